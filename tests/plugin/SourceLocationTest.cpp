// Where the ranges of compiler diagnostics lie in the source, counted in characters.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "plugin/ScriptEvents.h"
#include "tests/plugin/PluginFixture.h"

namespace korvel {
namespace {

// A location's numbers in the order of its fields, so that a mismatch shows every one of them.
std::string Shown(const LocationData& l) {
  std::ostringstream out;
  out << "{" << l.mLine << "," << l.mEndLine << "," << l.mColumn << "," << l.mEndColumn << ","
      << l.mCharacter << "," << l.mEndCharacter << "}";
  return out.str();
}

struct Case {
  const char* name;
  const char* text;
  SourceRange range;
  LocationData expected;  // Line, EndLine, Column, EndColumn, Character, EndCharacter.
};

TEST(SourceLocationTest, RangesBecomeLinesFromOneAndCharacterPositions) {
  // "é" and "→" are two and three bytes; each counts as one character.
  const Case cases[] = {
      {"a range in the first line", "Dim x\n", {0, 4, 0, 5}, {1, 1, 4, 5, 4, 5}},
      {"after a two-byte character", "s = \"é\" + y\n", {0, 11, 0, 12}, {1, 1, 10, 11, 10, 11}},
      {"on a later line after multi-byte text",
       "x = \"→→\"\nbad\n",
       {1, 0, 1, 3},
       {2, 2, 0, 3, 9, 12}},
      {"a whole line", "a\nbcd\n", SourceRange::Line(1), {2, 2, -1, -1, 2, 5}},
      {"across lines ended by CR LF", "ab\r\ncd\r\nef\r\n", {0, 1, 2, 1}, {1, 3, 1, 1, 1, 9}},
      {"lines ended by a lone CR", "ab\rcd\r", {1, 0, 1, 2}, {2, 2, 0, 2, 3, 5}},
      {"the line after the last one", "a\nb\n", SourceRange::Line(2), {2, 2, 1, 1, 3, 3}},
      // Ranges that do not fit the text are brought into it.
      {"an offset past the line's end", "abc\nd\n", {0, 1, 0, 99}, {1, 1, 1, 3, 1, 3}},
      {"an offset inside a character", "é\n", {0, 1, 0, 2}, {1, 1, 0, 1, 0, 1}},
      {"lines far past the end", "ab\n", {7, 2, 9, 4}, {1, 1, 2, 2, 2, 2}},
      {"an end before the start", "abcdef\n", {0, 4, 0, 1}, {1, 1, 4, 4, 4, 4}},
      {"a negative line", "ab\n", {-3, 0, 0, 1}, {1, 1, 0, 1, 0, 1}},
      {"no text at all", "", SourceRange::Line(0), {1, 1, -1, -1, 0, 0}},
      {"no place in the text", "ab\n", SourceRange::Nowhere(), {0, 0, -1, -1, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Shown(LocateSourceRange(c.text, c.range)), Shown(c.expected)) << c.name;
  }
}

using SourceLocationEventTest = PluginFixture;

TEST_F(SourceLocationEventTest, AZumiScriptErrorArrivesWithItsLocationAndDetails) {
  Script script("ZumiScript");
  script.SetSource("x = \"→\"\nPrint y\n");
  ScriptLocation location;
  ScriptDetails details;
  int32_t code = 0;
  script.OnCompilerError([&](const ScriptLocation& l, int32_t c, const ScriptDetails& d) {
    location = l;
    code = c;
    details = d;
    return false;
  });
  EngineOf(script).CompilerError(
      DiagnosticRecord(11, {1, 6, 1, 7}, {{"Name", "y"}, {"Scope", "→"}}));
  EXPECT_EQ(code, 11);
  EXPECT_EQ(location.mLine, 2);
  EXPECT_EQ(location.mColumn, 6);
  EXPECT_EQ(location.mCharacter, 14);
  EXPECT_EQ(location.mEndCharacter, 15);
  EXPECT_EQ(details, (ScriptDetails{{"Name", "y"}, {"Scope", "→"}}));
}

TEST_F(SourceLocationEventTest, ANewSourceIsLocatedInItsOwnLines) {
  Script script("ZumiScript");
  ScriptLocation location;
  script.OnCompilerError([&](const ScriptLocation& l, int32_t, const ScriptDetails&) {
    location = l;
    return false;
  });
  script.SetSource("a\nb\n");
  EngineOf(script).CompilerError(DiagnosticRecord(11, {1, 0, 1, 1}, {}));
  EXPECT_EQ(location.mCharacter, 2);
  script.SetSource("\u2192\u2192\u2192\nb\nc\n");
  EngineOf(script).CompilerError(DiagnosticRecord(11, {2, 0, 2, 1}, {}));
  EXPECT_EQ(location.mCharacter, 6);
}

}  // namespace
}  // namespace korvel
