// An index of the lines of a source text, made once per text, so that placing each diagnostic of
// a compilation costs the length of its lines, not that of the whole text.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "compiler/core/diagnostics/SourceRange.h"
#include "plugin/ScriptClasses.h"

namespace korvel {

class SourceLines {
 public:
  // The text must outlive the index. CR, LF and CR LF each end a line.
  explicit SourceLines(std::string_view text);

  // Where a range of the compiler lies. A range that does not fit the text is brought into it:
  // lines past the end to the end of the last line, offsets past a line's end to its end, offsets
  // inside a character to its start, and an end before the start to the start.
  LocationData Locate(const SourceRange& range) const;

 private:
  // One line of the text, without its break.
  struct Line {
    std::string_view mBytes;
    int32_t mFirstCharacter;  // From the start of the text.
    int32_t mLength;          // In characters.
  };
  struct Place {
    int32_t mLine;
    int32_t mColumn;
    int32_t mCharacter;
  };

  Place Locate(int32_t lineIndex, int32_t offset, bool isEnd) const;

  std::vector<Line> mLines;  // Never empty.
};

}  // namespace korvel
