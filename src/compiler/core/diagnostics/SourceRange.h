// Places in the source text, and the line that the lexer has reached.
#pragma once

#include <cstdint>

namespace korvel {

// Lines and characters count from 0; a character of -1 stands for the whole line, a line of -1
// for no place in the text at all.
struct SourceRange {
  int32_t line = 0;
  int32_t character = -1;
  int32_t endLine = 0;
  int32_t endCharacter = -1;

  static constexpr SourceRange Line(int32_t line) { return {line, -1, line, -1}; }
  // Of a diagnostic about the whole text, which no line of it shows.
  static constexpr SourceRange Nowhere() { return Line(-1); }
  bool operator==(const SourceRange&) const = default;
};

// The smallest range that covers both.
SourceRange MergeSourceRange(const SourceRange& a, const SourceRange& b);

// The line of the last token scanned. The lexer hands it down, so that symbols and semantic values
// know where they were made, also while no compile context exists.
int32_t CurrentTokenLine();
void SetCurrentTokenLine(int32_t line);

inline SourceRange CurrentLineRange() { return SourceRange::Line(CurrentTokenLine()); }

}  // namespace korvel
