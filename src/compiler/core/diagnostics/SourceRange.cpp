#include "compiler/core/diagnostics/SourceRange.h"

#include <algorithm>

namespace korvel {
namespace {

int32_t gCurrentTokenLine = 0;

}  // namespace

SourceRange MergeSourceRange(const SourceRange& a, const SourceRange& b) {
  // Lines compare unsigned, characters signed, so that -1 (the whole line) wins at the start and
  // loses at the end.
  auto before = [](int32_t x, int32_t y) {
    return static_cast<uint32_t>(x) < static_cast<uint32_t>(y);
  };
  SourceRange merged;
  if (a.line == b.line) {
    merged.line = a.line;
    merged.character = std::min(a.character, b.character);
  } else {
    const SourceRange& first = before(a.line, b.line) ? a : b;
    merged.line = first.line;
    merged.character = first.character;
  }
  if (a.endLine == b.endLine) {
    merged.endLine = a.endLine;
    merged.endCharacter = std::max(a.endCharacter, b.endCharacter);
  } else {
    const SourceRange& last = before(a.endLine, b.endLine) ? b : a;
    merged.endLine = last.endLine;
    merged.endCharacter = last.endCharacter;
  }
  return merged;
}

int32_t CurrentTokenLine() { return gCurrentTokenLine; }

void SetCurrentTokenLine(int32_t line) { gCurrentTokenLine = line; }

}  // namespace korvel
