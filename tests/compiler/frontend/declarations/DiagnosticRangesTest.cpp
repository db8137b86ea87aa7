// Where a diagnostic lies: over the construct it names, also when that construct is a folded
// constant, a keyword, or code that the compiler adds to it.

#include <gtest/gtest.h>

#include <string>

#include "tests/compiler/frontend/Compilation.h"

namespace korvel {
namespace {

using testing::Compilation;
using testing::Compile;

// Each class prepares a mistake: the constructor of D0 takes no arguments, RO has a getter but no
// setter, and P does not inherit from RuntimeException, so it cannot be raised.
const char* const kClasses =
    "Class D0\n"
    "  Sub Constructor()\n"
    "  End Sub\n"
    "End Class\n"
    "Class P\n"
    "  Property RO As Integer\n"
    "    Get\n"
    "      Return 1\n"
    "    End Get\n"
    "  End Property\n"
    "End Class\n"
    "Class RuntimeException\n"
    "End Class\n";
constexpr int32_t kLine = 13;  // the line after the classes

// The end lies one past the last character: in "Dim b(-2)" the value fills 6 and 7, giving 6 to 8.
// With too many arguments the range runs from the first to the last, 16 to 24.
TEST(DiagnosticRangesTest, EachDiagnosticLiesOverWhatItNames) {
  const struct {
    const char* text;
    ErrorCode code;
    int32_t character;  // on the line after the classes
    int32_t endCharacter;
  } cases[] = {
      {"Dim b(-2) As Integer", ErrorCode::ArrayNegativeSize, 6, 8},
      {"Dim b(- 2) As Integer", ErrorCode::ArrayNegativeSize, 6, 9},
      {"Dim s As String = -2", ErrorCode::TypeMismatch, 18, 20},
      {"Dim s As String = -&hFF", ErrorCode::TypeMismatch, 18, 23},
      {"Dim d As New D0(Nil, Nil)", ErrorCode::TooManyParameters, 16, 24},
      {"Dim q As New P\nq.RO = 3", ErrorCode::AssignToReadOnlyProperty, 0, 1},
      {"Raise New P", ErrorCode::TypeMismatch, 6, 11},
      {"Dim i As Integer = New P", ErrorCode::TypeMismatch, 19, 24},
  };
  for (const auto& each : cases) {
    const std::string text = each.text;
    const Compilation compiled = Compile(kClasses + text);
    ASSERT_EQ(compiled.errorRecords.size(), 1U) << text;
    const DiagnosticRecord& error = compiled.errorRecords[0];
    EXPECT_EQ(error.GetCode(), static_cast<int32_t>(each.code)) << text;
    // A case of two lines has its mistake on the second, so the line moves down by one.
    const int32_t line = kLine + (text.find('\n') == std::string::npos ? 0 : 1);
    EXPECT_EQ(error.GetSourceRange(), (SourceRange{line, each.character, line, each.endCharacter}))
        << text;
  }
}

TEST(DiagnosticRangesTest, TheInline68kWarningLiesOverItsKeywordAndParenthesis) {
  const Compilation compiled = Compile("Declare Sub Old Lib \"x\"  Inline68k (\"0000\")");
  ASSERT_EQ(compiled.warningRecords.size(), 1U);
  const DiagnosticRecord& warning = compiled.warningRecords[0];
  EXPECT_EQ(warning.GetCode(), static_cast<int32_t>(WarningCode::Deprecated));
  // The keyword starts at 25, after two spaces, and the opening parenthesis is character 35, so
  // the range ends at 36 and leaves out the string.
  EXPECT_EQ(warning.GetSourceRange(), (SourceRange{0, 25, 0, 36}));
}

}  // namespace
}  // namespace korvel
