/*
 * Splits a text into lines once, then turns the compiler's line indexes and byte offsets into line
 * numbers, columns and positions counted in UTF-8 characters. The constructor fills the table of
 * lines, and lookups only read it, scanning just the lines they name.
 */
#include "plugin/SourceLines.h"

#include <algorithm>

namespace korvel {
namespace {

bool IsContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Counts the bytes that start a character, so "é", two bytes, counts as 1.
int32_t CountCharacters(std::string_view bytes) {
  return static_cast<int32_t>(
      std::ranges::count_if(bytes, [](char b) { return !IsContinuationByte(b); }));
}

}  // namespace

SourceLines::SourceLines(std::string_view text) {
  int32_t character = 0;
  size_t start = 0;
  while (start < text.size()) {
    // With no break left the search gives npos, the largest size, which the minimum turns into the
    // text's end.
    const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    size_t next = end;
    if (next < text.size()) next += text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    const std::string_view bytes = text.substr(start, end - start);
    const int32_t length = CountCharacters(bytes);
    mLines.push_back({bytes, character, length});
    // A break's characters count towards the next line's start: in "ab\r\ncd" the second line
    // starts at character 4.
    character += length + static_cast<int32_t>(next - end);
    start = next;
  }
  if (mLines.empty()) mLines.push_back({{}, 0, 0});
}

// The place of a byte offset on a line; -1 for the whole line, at its start or its end.
SourceLines::Place SourceLines::Locate(int32_t lineIndex, int32_t offset, bool isEnd) const {
  const auto lastLine = static_cast<int32_t>(mLines.size()) - 1;
  if (lineIndex > lastLine) {
    const Line& last = mLines.back();
    return {lastLine + 1, last.mLength, last.mFirstCharacter + last.mLength};
  }
  const Line& line = mLines[std::max(lineIndex, 0)];
  const int32_t number = std::max(lineIndex, 0) + 1;
  if (offset < 0) return {number, -1, line.mFirstCharacter + (isEnd ? line.mLength : 0)};
  auto bytes = static_cast<size_t>(offset);
  // In "aéb", offset 2 falls inside "é", steps back to 1 and gives column 1.
  bytes = std::min(bytes, line.mBytes.size());
  while (bytes > 0 && bytes < line.mBytes.size() && IsContinuationByte(line.mBytes[bytes])) --bytes;
  const int32_t column = CountCharacters(line.mBytes.substr(0, bytes));
  return {number, column, line.mFirstCharacter + column};
}

LocationData SourceLines::Locate(const SourceRange& range) const {
  if (range == SourceRange::Nowhere()) return {0, 0, -1, -1, 0, 0};
  const Place start = Locate(range.line, range.character, false);
  Place end = Locate(range.endLine, range.endCharacter, true);
  if (end.mCharacter < start.mCharacter) end = start;
  return {start.mLine, end.mLine, start.mColumn, end.mColumn, start.mCharacter, end.mCharacter};
}

}  // namespace korvel
