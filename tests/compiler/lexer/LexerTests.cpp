// The lexer seen through yylex: the codes, ranges and values of tokens, the `=` that assigns, line
// ends, continuations and comments, literals of every kind, and the look ahead of conditional
// compilation.

#include "compiler/lexer/Lexer.h"

#include <clocale>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/tac/TacAddr.h"
#include "compiler/core/types/BuildTarget.h"

namespace korvel {
namespace {

using ::testing::ElementsAre;

// Each KEYWORD entry of Keywords.def expands to its text alone, so the array has the order of that
// file. TokenName indexes it by token code and relies on the codes following the same order
// without gaps.
constexpr const char* kKeywordTexts[] = {
#define KEYWORD(name, text) text,
#include "compiler/lexer/Keywords.def"
};

// Turns a code into the word used in the expected strings. Keywords take their spelling from the
// table, which is why "#ELSEIF" in a source is expected as "#ElseIf".
std::string TokenName(int32_t code) {
  // Keyword codes run from just after BeforeKeywords up to WeakAddressOf. The extra 1 in the index
  // maps the first of them to entry 0. A keyword placed after WeakAddressOf would miss this
  // branch.
  if (code > token::BeforeKeywords && code <= token::WeakAddressOf) {
    return kKeywordTexts[code - token::BeforeKeywords - 1];
  }
  switch (code) {
    case token::EndOfInput: return "end";
    case token::IDENTIFIER: return "IDENTIFIER";
    case token::INTEGER_LITERAL: return "INTEGER_LITERAL";
    case token::STRING_LITERAL: return "STRING_LITERAL";
    case token::ASSIGN: return "ASSIGN";
    case token::GE: return "GE";
    case token::LE: return "LE";
    case token::NE: return "NE";
    case token::FLOAT_LITERAL: return "FLOAT_LITERAL";
    case token::EOL: return "EOL";
    case token::UNTERMINATED_STRING: return "UNTERMINATED_STRING";
    case token::COLOR_LITERAL: return "COLOR_LITERAL";
    case token::LINE_CONTINUATION: return "LINE_CONTINUATION";
    // Single-character tokens use the character itself as their code. A new named token needs a
    // case above, or its code is cut down to one char here.
    default: return std::string(1, static_cast<char>(code));
  }
}

// A snapshot of one token. The lexer keeps only the current range and value, so both are stored
// before the next call of yylex.
struct Token {
  int32_t code;
  SourceRange range;
  // Borrowed from the compilation, and not to be used once the fixture's context is gone.
  SemBase* value;
};

// Every test scans inside a compilation, whose end frees what was scanned.
class LexerTest : public ::testing::Test {
 protected:
  // Collects tokens up to the end of the input, which is not put in the list, so an empty vector
  // means the text held no token.
  std::vector<Token> Scan(const char* text) {
    LexerSetSource(text);
    std::vector<Token> tokens;
    for (int32_t code = yylex(); code != token::EndOfInput; code = yylex()) {
      tokens.push_back({code, CurrentTokenRange(), yylval});
    }
    return tokens;
  }

  // Joins the token names with single spaces, so that "x = 1" reads "IDENTIFIER ASSIGN
  // INTEGER_LITERAL" and a whole scan compares as one string.
  std::string Codes(const char* text) {
    std::string names;
    for (const Token& scanned : Scan(text)) {
      names += (names.empty() ? "" : " ") + TokenName(scanned.code);
    }
    return names;
  }

  // GoogleTest builds a new fixture for every test, so each test starts with its own context and
  // scanned values do not outlive it.
  SrcContext mContext{HostBuildTarget()};
};

TEST_F(LexerTest, AnEqualsSignAssignsOnlyAfterOneNameAtTheStartOfAStatement) {
  // In "x = y = z" the first sign assigns and the second compares. Then and Else start a new
  // statement, so the signs after them can assign again. A leading dot, a comma, or a keyword such
  // as Dim or For before the name keeps the sign a plain "=", and so does standing inside
  // parentheses.
  const struct {
    const char* text;
    const char* codes;
  } cases[] = {
      {"x = 1", "IDENTIFIER ASSIGN INTEGER_LITERAL"},
      {"If x = 1 Then y = 2 Else z = 3",
       "If IDENTIFIER = INTEGER_LITERAL Then IDENTIFIER ASSIGN INTEGER_LITERAL Else IDENTIFIER "
       "ASSIGN INTEGER_LITERAL"},
      {"a(1) = 2", "IDENTIFIER ( INTEGER_LITERAL ) ASSIGN INTEGER_LITERAL"},
      {"Me.p.q = 2", "Me . IDENTIFIER . IDENTIFIER ASSIGN INTEGER_LITERAL"},
      {"Dim a As Integer = 1", "Dim IDENTIFIER As IDENTIFIER = INTEGER_LITERAL"},
      {"x = y = z", "IDENTIFIER ASSIGN IDENTIFIER = IDENTIFIER"},
      {"For i = 1 To 9", "For IDENTIFIER = INTEGER_LITERAL To INTEGER_LITERAL"},
      {".x = 1", ". IDENTIFIER = INTEGER_LITERAL"},
      {"f(a = b)", "IDENTIFIER ( IDENTIFIER = IDENTIFIER )"},
      {"a, b = 1", "IDENTIFIER , IDENTIFIER = INTEGER_LITERAL"},
      {"x = 1\ny = 2", "IDENTIFIER ASSIGN INTEGER_LITERAL EOL IDENTIFIER ASSIGN INTEGER_LITERAL"},
      // A continuation is no part of the statement.
      {"a _\n= 1", "IDENTIFIER ASSIGN INTEGER_LITERAL"},
      {"a _ ' why\n  = 1", "IDENTIFIER ASSIGN INTEGER_LITERAL"},
      {"a _ b", "IDENTIFIER LINE_CONTINUATION IDENTIFIER"},
  };
  for (const auto& each : cases) EXPECT_EQ(Codes(each.text), each.codes) << each.text;
}

TEST_F(LexerTest, LineEndsCommentsAndBlankLinesFoldIntoOneEndOfLine) {
  // Blank and comment lines before the first token give no EOL at all, and later ones join the EOL
  // already given. REM starts a comment only as a whole word, so Remark stays a name. A word after
  // # that is no directive is swallowed and leaves a bare "#", while "&z" splits into an ampersand
  // and a name.
  const struct {
    const char* text;
    const char* codes;
  } cases[] = {
      {"\n\n  \t\nx\n\n' note\n// note\nREM note\n\ny\n", "IDENTIFIER EOL IDENTIFIER EOL"},
      {"a rem b\nrEm\nRemark", "IDENTIFIER EOL IDENTIFIER"},
      {"a / b // c", "IDENTIFIER / IDENTIFIER"},
      {"a\r\nb\rc\n", "IDENTIFIER EOL IDENTIFIER EOL IDENTIFIER EOL"},
      {"a >= b <= c <> d < e > f",
       "IDENTIFIER GE IDENTIFIER LE IDENTIFIER NE IDENTIFIER < "
       "IDENTIFIER > IDENTIFIER"},
      {"#If #ELSEIF #else #EndIf #Pragma #tag #x1", "#if #ElseIf #else #endif #pragma # #"},
      {"$ ; ? @ [ & &z", "$ ; ? @ [ & & IDENTIFIER"},
      {"sub End FUNCTION weakaddressof", "Sub End Function WeakAddressOf"},
  };
  for (const auto& each : cases) EXPECT_EQ(Codes(each.text), each.codes) << each.text;
}

TEST_F(LexerTest, TokensCarryTheirLineAndColumns) {
  const std::vector<Token> tokens = Scan("x = 1\n  Dim name$ \"ab\" &cFF 2.5\n\n  &h1F");
  std::vector<SourceRange> ranges;
  ranges.reserve(tokens.size());
  for (const Token& scanned : tokens) ranges.push_back(scanned.range);
  EXPECT_THAT(
      ranges,
      ElementsAre(SourceRange{0, 0, 0, 1}, SourceRange{0, 2, 0, 2}, SourceRange{0, 4, 0, 5},
                  SourceRange{0, 5, 0, 5}, SourceRange{1, 2, 1, 5}, SourceRange{1, 6, 1, 10},
                  SourceRange{1, 10, 1, 10}, SourceRange{1, 12, 1, 16}, SourceRange{1, 17, 1, 17},
                  SourceRange{1, 22, 1, 25}, SourceRange{1, 25, 1, 25}, SourceRange{3, 2, 3, 6}));
  EXPECT_EQ(tokens[5].value->GetSourceRange(), tokens[5].range) << "the identifier's value";
  // Reaching the end of the input leaves the current line at that of the last line scanned.
  EXPECT_EQ(CurrentTokenLine(), 3);
}

// One literal with what it must scan to. The value is 64 bits wide so that one field can hold the
// signed, unsigned and colour results.
struct Literal {
  const char* text;
  int32_t code;
  MainType type;
  int64_t value;
};

TEST_F(LexerTest, LiteralsHaveTheTypeTheirFormAndSizeGive) {
  // Decimal literals are signed and grow to 64 bits at 2147483648, one past the largest Int32.
  // 18446744073709551617 is 2 to the 64th plus 1, so it wraps to 1 and is an Int32 again. Prefixed
  // literals are unsigned, and a prefix without digits is 0. In an eight-digit colour the last two
  // digits move to the top byte, which turns 11223344 into 44112233.
  const Literal cases[] = {
      {"2147483647", token::INTEGER_LITERAL, kSInt32Type, 2147483647},
      {"2147483648", token::INTEGER_LITERAL, kSInt64Type, 2147483648},
      {"18446744073709551617", token::INTEGER_LITERAL, kSInt32Type, 1},
      {"&hFF", token::INTEGER_LITERAL, kUInt32Type, 255},
      {"&h100000000", token::INTEGER_LITERAL, kUInt64Type, 4294967296},
      {"&H", token::INTEGER_LITERAL, kUInt32Type, 0},
      {"&o17", token::INTEGER_LITERAL, kUInt32Type, 15},
      {"&B101", token::INTEGER_LITERAL, kUInt32Type, 5},
      {"&cFF0000", token::COLOR_LITERAL, kColorType, 0x00FF0000},
      {"&c11223344", token::COLOR_LITERAL, kColorType, 0x44112233},
      {"True", token::True, kBooleanType, 1},
      {"false", token::False, kBooleanType, 0},
  };
  for (const Literal& each : cases) {
    const std::vector<Token> tokens = Scan(each.text);
    ASSERT_EQ(tokens.size(), 1U) << each.text;
    EXPECT_EQ(tokens[0].code, each.code) << each.text;
    EXPECT_EQ(tokens[0].value->GetType().GetMainType(), each.type) << each.text;
    const ConstantValue value = tokens[0].value->GetValue();
    // Both 64-bit types are read back through SInt64. A 32-bit value passes through uint32_t
    // first, because widening it directly would turn a set top bit into a negative number.
    EXPECT_EQ(value.StoredKind() == ConstantValue::kStoredSInt64
                  ? value.SInt64()
                  : static_cast<uint32_t>(value.SInt32()),
              each.value)
        << each.text;
  }
}

TEST_F(LexerTest, FloatingLiteralsEndWhereTheirFormEnds) {
  // The rest column names the tokens left over after the number. "5.e" takes the e along although
  // no exponent follows, but a number that starts with a dot takes no exponent, so ".5e3" is 0.5
  // and the name e3. A value too large for a double becomes infinity.
  const struct {
    const char* text;
    double value;
    const char* rest;
  } cases[] = {
      {"1.5e3", 1500, ""},
      {"1e5", 100000, ""},
      {"5.", 5, ""},
      {".5", 0.5, ""},
      {"5.e", 5, ""},
      {".5e3", 0.5, "IDENTIFIER"},
      {"2E-2x", 0.02, "IDENTIFIER"},
      {"1e999", HUGE_VAL, ""},
  };
  for (const auto& each : cases) {
    const std::vector<Token> tokens = Scan(each.text);
    ASSERT_FALSE(tokens.empty()) << each.text;
    EXPECT_EQ(tokens[0].code, token::FLOAT_LITERAL) << each.text;
    EXPECT_EQ(tokens[0].value->GetType().GetMainType(), kReal64Type) << each.text;
    EXPECT_EQ(tokens[0].value->GetValue().Real64(), each.value) << each.text;
    std::string rest;
    for (size_t at = 1; at < tokens.size(); ++at) rest += TokenName(tokens[at].code);
    EXPECT_EQ(rest, each.rest) << each.text;
  }
}

TEST_F(LexerTest, FloatingLiteralsLeaveTheHostsLocaleAlone) {
  // Copied into a string because later calls of setlocale may overwrite the text it returns.
  const std::string before = setlocale(LC_ALL, nullptr);
  // The name differs from plain "C", so a lexer that switched to "C" to read the number and did
  // not switch back would be noticed below.
  ASSERT_NE(setlocale(LC_NUMERIC, "C.UTF-8"), nullptr);
  const std::vector<Token> tokens = Scan("0.25");
  EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C.UTF-8");
  EXPECT_EQ(tokens[0].value->GetValue().Real64(), 0.25);
  // The locale belongs to the whole process, so it is put back for the tests that run later.
  setlocale(LC_ALL, before.c_str());
}

TEST_F(LexerTest, StringLiteralsGiveTheirBytes) {
  // Three forms are covered. Plain quotes know only the doubled quote as an escape and end
  // unterminated at a line end. A backslash before the opening quote turns on backslash escapes,
  // where an unknown one such as \q gives its letter. &u takes a hexadecimal code point and gives
  // its UTF-8 bytes, or an empty string for 200000, which lies above the last code point, 10FFFF.
  const struct {
    const char* text;
    int32_t code;
    // A std::string and not a char pointer, since "\x" without digits gives a zero byte that a C
    // string would end at.
    std::string bytes;
  } cases[] = {
      {R"("say ""hi""")", token::STRING_LITERAL, R"(say "hi")"},
      {"\"open\nx", token::UNTERMINATED_STRING, "open"},
      {"\"open", token::UNTERMINATED_STRING, "open"},
      {R"(\"a\tb\\\"c\x41\x4a\'\?\q")", token::STRING_LITERAL, "a\tb\\\"cAJ'?q"},
      {R"(\"\a\b\f\n\r\v")", token::STRING_LITERAL, "\a\b\f\n\r\v"},
      // Texts that end inside an escape stop there.
      {R"(\"ab\)", token::STRING_LITERAL, "ab"},
      {R"(\"ab\x)", token::STRING_LITERAL, std::string("ab\0", 3)},
      {R"(\"ab\x4)", token::STRING_LITERAL, "ab\x04"},
      {"&u41", token::STRING_LITERAL, "A"},
      {"&u20AC", token::STRING_LITERAL, "\xE2\x82\xAC"},
      {"&u1F600", token::STRING_LITERAL, "\xF0\x9F\x98\x80"},
      {"&u200000", token::STRING_LITERAL, ""},
  };
  for (const auto& each : cases) {
    const std::vector<Token> tokens = Scan(each.text);
    ASSERT_GE(tokens.size(), 1U) << each.text;
    EXPECT_EQ(tokens[0].code, each.code) << each.text;
    EXPECT_EQ(tokens[0].value->GetValue().String().View(), each.bytes) << each.text;
    EXPECT_EQ(tokens[0].value->GetType().GetMainType(), kStringType) << each.text;
  }
}

TEST_F(LexerTest, AColourLiteralTakesAtMostEightDigits) {
  // The first eight digits, 12345678, form the colour, whose last pair moves to the top as
  // 0x78123456. The remaining "90" is scanned as an ordinary integer.
  const std::vector<Token> tokens = Scan("&c1234567890");
  ASSERT_EQ(tokens.size(), 2U);
  EXPECT_EQ(tokens[0].value->GetValue().SInt32(), 0x78123456);
  EXPECT_EQ(tokens[1].value->GetValue().SInt32(), 90);
}

TEST_F(LexerTest, LinesGoOnBeingCountedInsideABackslashString) {
  const std::vector<Token> tokens = Scan("a = \\\"one\ntwo\"\nb");
  ASSERT_EQ(tokens.size(), 5U);
  EXPECT_EQ(tokens[2].range, (SourceRange{0, 4, 1, 4}));
  EXPECT_EQ(tokens[4].range.line, 2);
}

TEST_F(LexerTest, LongWordsAndNumbersStayWhole) {
  const std::string name(5000, 'n');
  // A 1 with 4000 zeros scaled by ten to the minus 3990 is 1e10, and the .5 is far too small to
  // matter. Dropping any zero or part of the exponent would change the result.
  const std::string digits = "1" + std::string(4000, '0') + ".5e-3990";
  const std::string directive = "#" + std::string(3000, 'z');
  const std::string text = name + " " + digits + " " + directive + " #ENDIF";
  const std::vector<Token> tokens = Scan(text.c_str());
  ASSERT_EQ(tokens.size(), 4U);
  EXPECT_EQ(tokens[0].value->toString().View(), name);
  EXPECT_EQ(tokens[0].range.endCharacter, 5000);
  EXPECT_EQ(tokens[1].code, token::FLOAT_LITERAL);
  EXPECT_DOUBLE_EQ(tokens[1].value->GetValue().Real64(), 1e10);
  // The 3000 letters after # belong to the same token; otherwise a name would follow and the count
  // would be five.
  EXPECT_EQ(tokens[2].code, '#');
  EXPECT_EQ(tokens[3].code, token::HashEndIf);
}

TEST_F(LexerTest, TheEndOfTheTextComesAgainAndAgain) {
  LexerSetSource("x");
  EXPECT_EQ(yylex(), token::IDENTIFIER);
  for (int32_t time = 0; time < 3; ++time) EXPECT_EQ(yylex(), token::EndOfInput);
  // A null source counts as an empty text with no lines.
  LexerSetSource(nullptr);
  EXPECT_EQ(yylex(), token::EndOfInput);
  EXPECT_EQ(SourceLineCount(), 0);
}

TEST_F(LexerTest, OnlyLineFeedsCountAsSourceLines) {
  LexerSetSource("a\rb\rc");
  EXPECT_EQ(SourceLineCount(), 0);
  LexerSetSource("a\r\nb\nc");
  EXPECT_EQ(SourceLineCount(), 2);
  EXPECT_EQ(Codes("a\rb"), "IDENTIFIER EOL IDENTIFIER");
  EXPECT_EQ(CurrentTokenLine(), 1);
}

TEST_F(LexerTest, LookingAheadLeavesTheNextTokenInPlace) {
  LexerSetSource("a b\nc");
  EXPECT_EQ(yylex(), token::IDENTIFIER);
  EXPECT_FALSE(PeekEndOfLine());
  // Skipping passes over b and stops in front of the line end. It returns EOL without consuming
  // it, so the next yylex delivers that EOL and the current line is still 0.
  EXPECT_EQ(SkipToEndOfStatement(), token::EOL);
  EXPECT_EQ(CurrentTokenLine(), 0);
  EXPECT_EQ(yylex(), token::EOL);
  EXPECT_FALSE(PeekEndOfLine()) << "line ends fold into the one just read";
  EXPECT_EQ(yylex(), token::IDENTIFIER);
  EXPECT_EQ(yylval->toString().View(), "c");
  EXPECT_EQ(SkipToEndOfStatement(), token::EndOfInput);

  // Whether a line end follows Then is what tells a block #If from the one-line form. The peek
  // must not use the EOL up, since the parser still has to read it.
  LexerSetSource("#If c Then\nb");
  EXPECT_EQ(yylex(), token::HashIf);
  EXPECT_EQ(yylex(), token::IDENTIFIER);
  EXPECT_EQ(yylex(), token::Then);
  EXPECT_TRUE(PeekEndOfLine());
  EXPECT_EQ(yylex(), token::EOL);
}

TEST_F(LexerTest, ASkippedBranchEndsWhereTheParserGoesOn) {
  // With skipAll false, the skip stops in front of #ElseIf, whose condition must still be read,
  // but goes past #Else and its line end, right to the branch body. With skipAll true a branch was
  // already taken, so only #EndIf ends it. Nested #If blocks are passed over whole.
  const struct {
    const char* text;
    bool skipAll;
    // Inside a method End Sub also ends the skip, so that an unclosed block cannot swallow what
    // follows the method. Outside, whole methods may lie in the skipped text. "End If" and a bare
    // End stop it in neither case shown.
    bool insideMethod;
    int32_t next;  // the token after the skipped text
    // Null where the code of the next token says enough.
    const char* name;
  } cases[] = {
      {"a\n#ElseIf b\n", false, true, token::HashElseIf, nullptr},
      {"a\n#Else\nbody\n", false, true, token::IDENTIFIER, "body"},
      {"#If x\n#Else\n#EndIf\nb\n#EndIf\n", false, true, token::HashEndIf, nullptr},
      {"a\n#ElseIf b\n#Else\nc\n#EndIf\nafter", true, true, token::HashEndIf, nullptr},
      {"a\nEnd Sub\nafter", true, true, token::End, nullptr},
      {"Sub m()\nEnd Sub\nFunction f() As Integer\nEnd Function\n#Else\nafter", false, false,
       token::IDENTIFIER, "after"},
      {"End If\nEnd\n#EndIf", false, true, token::HashEndIf, nullptr},
      {"never closed", false, true, token::EndOfInput, nullptr},
  };
  for (const auto& each : cases) {
    LexerSetSource(each.text);
    SkipConditionalBlock(each.skipAll, each.insideMethod);
    EXPECT_EQ(yylex(), each.next) << each.text;
    if (each.name) {
      EXPECT_EQ(yylval->toString().View(), each.name) << each.text;
    }
  }
}

}  // namespace

TEST(StandaloneLexerTest, LiteralsScannedOutsideACompilationAreFreedOnRequest) {
  // With a context present the literals would belong to it and be freed at its end, so this test
  // is only meaningful without one.
  ASSERT_EQ(gContext, nullptr);
  LexerSetSource("x = 1.5 + \"text\" + &hFFFF1 + 123456");
  // The tokens do not matter; the loop runs to fill the literal table.
  while (yylex() != token::EndOfInput) {
  }
  // The text holds four literals: 1.5, "text", &hFFFF1 and 123456.
  EXPECT_GT(GetLiteralTable().OperandCount(), 3U);
  ReleaseStandaloneLiterals();
  EXPECT_EQ(GetLiteralTable().OperandCount(), 0U);
  // Releasing an already empty table has to do no harm.
  ReleaseStandaloneLiterals();
}

}  // namespace korvel
