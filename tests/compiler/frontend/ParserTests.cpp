// The grammar over actions that do nothing: which texts it accepts, the diagnostics it makes
// itself, recovery after a bad statement, the depth it can nest to, stopping on request, and that
// nothing a script can hold, whole or cut short or random, makes it fail.

#include "compiler/frontend/Parser.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/types/BuildTarget.h"
#include "compiler/lexer/Lexer.h"
#include "support/Failure.h"

namespace korvel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// The listener keeps each error with its full range, while Parsed keeps only the line. A test that
// checks columns or progress reports therefore passes its own listener to Parse and reads it
// afterwards.
class RecordingListener final : public ErrorListener {
 public:
  // The answer false lets the parse go on after a diagnostic, which the recovery tests depend on.
  // With no listener set, the first error ends the parse.
  bool CompilerError(const DiagnosticRecord& record) override {
    errors.emplace_back(record.GetCode(), record.GetSourceRange());
    return false;
  }
  // The count is raised before it is compared, so a limit of 2 lets reports 1 and 2 pass and
  // answers true at the third. The default limit is the largest int32_t, which no count can
  // exceed.
  bool ParseProgress(int32_t, int32_t) override { return ++progressReports > stopAfterReports; }

  std::vector<std::pair<int32_t, int32_t>> CodesAndLines() const {
    std::vector<std::pair<int32_t, int32_t>> codes;
    codes.reserve(errors.size());
    for (const auto& [code, range] : errors) codes.emplace_back(code, range.line);
    return codes;
  }

  std::vector<std::pair<int32_t, SourceRange>> errors;
  int32_t progressReports = 0;
  int32_t stopAfterReports = INT32_MAX;
};

// While installed, this handler turns internal failures into text, so that a test can assert there
// were none and print those there were.
class RecordingFailures final : public FailureHandler {
 public:
  int32_t Handle(const char*, const char*, int32_t, const char* condition,
                 const char* message) override {
    // Either pointer may be null here, and building a std::string from a null pointer is
    // undefined, so null becomes an empty string.
    failures.push_back(std::string(condition ? condition : "") + ": " + (message ? message : ""));
    return 1;
  }

  std::vector<std::string> failures;
};

// One compilation of one text, with its diagnostics and any internal failure. The text ends in a
// line feed, as every source does that a script is given.
struct Parsed {
  int result;
  std::vector<std::pair<int32_t, int32_t>> errors;  // code and line
  std::vector<std::string> failures;
};

// Installs the failure handler, parses under a fresh context and puts the old handler back. Errors
// are read from the listener's whole record, so a listener passed to two calls gives the second
// result the errors of both.
Parsed Parse(const std::string& text, RecordingListener* listener = nullptr) {
  RecordingFailures failures;
  FailureHandler* previous = SetFailureHandler(&failures);
  RecordingListener own;
  // There is a listener in each case, because without one the parse would stop at its first error
  // and the tests of recovery would see nothing after it.
  if (!listener) listener = &own;
  Parsed parsed;
  {
    // The inner block ends the context while the handler, the listener and their records still
    // exist, so a failure raised during its destruction is recorded too.
    SrcContext context(HostBuildTarget());
    context.mErrorListener = listener;
    // The named string keeps the pointer from c_str() valid until yyparse returns. The lexer is
    // given no length, so a zero byte in the text would end it early.
    const std::string source = text + "\n";
    LexerSetSource(source.c_str());
    parsed.result = yyparse();
  }
  // The handler is a local object, so the previous one must be back in place before this function
  // returns, or a dangling pointer would stay installed.
  SetFailureHandler(previous);
  parsed.errors = listener->CodesAndLines();
  parsed.failures = std::move(failures.failures);
  return parsed;
}

// Binary mode keeps line endings and odd bytes as they are on disk. A file that cannot be opened
// gives an empty string, not an error.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Directory iteration has no specified order, so the list is sorted to give the same sequence on
// each run. A missing folder makes the iterator throw.
std::vector<std::filesystem::path> Scripts() {
  std::vector<std::filesystem::path> scripts;
  for (const char* folder : {"tests/acceptance", "bench"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             std::filesystem::path(KORVEL_SOURCE_DIR) / folder)) {
      if (entry.path().extension() == ".kv") scripts.push_back(entry.path());
    }
  }
  std::ranges::sort(scripts);
  return scripts;
}

constexpr int32_t kSyntax = static_cast<int32_t>(ErrorCode::Syntax);
constexpr int32_t kTooDeep = static_cast<int32_t>(ErrorCode::ParserStackOverflow);

// Scripts whose syntax errors only the actions decide: they skip false #If branches, and after a
// bad line they find a mistake of their own where the grammar alone would go on differently.
const std::set<std::string> kDecidedByTheActions{
    "conditional_compilation.kv", "unbalanced_branches.kv", "recovery_stray_comma.kv",
    "recovery_value_as_statement.kv", "recovery_address_outside_class.kv"};

// The check goes one way: a syntax or depth error must lie on a marked line, but a marked line
// without an error does not fail here. Diagnostics with other codes are passed over.
TEST(ParserTest, EveryScriptParsesWithNoSyntaxErrorButThoseItExpects) {
  const std::vector<std::filesystem::path> scripts = Scripts();
  // A floor on the count keeps the test from passing on an almost empty list.
  ASSERT_GT(scripts.size(), 100U);
  for (const auto& script : scripts) {
    if (kDecidedByTheActions.contains(script.filename())) continue;
    const std::string text = ReadFile(script);
    std::set<int32_t> expectedLines;
    std::istringstream lines(text);
    int32_t line = 0;
    for (std::string each; std::getline(lines, each); ++line) {
      if (each.find("// expect error: Syntax") != std::string::npos ||
          each.find("// expect error: ParserStackOverflow") != std::string::npos) {
        expectedLines.insert(line);
      }
    }
    const Parsed parsed = Parse(text);
    for (const auto& [code, at] : parsed.errors) {
      if (code == kSyntax || code == kTooDeep) {
        EXPECT_TRUE(expectedLines.contains(at)) << script << ":" << at + 1 << " error " << code;
      }
    }
    // Acceptance is required only of scripts without a marker, since an expected error may also
    // end the parse, as an overflow of the stack does.
    if (expectedLines.empty()) {
      EXPECT_EQ(parsed.result, kParseAccepted) << script;
    }
    EXPECT_THAT(parsed.failures, IsEmpty()) << script;
  }
}

// Every case is accepted, even those with a diagnostic, and an empty list means no diagnostic at
// all. An unclosed block If is reported at the line of the If, not at its End If. Words such as
// Try, In and Property pass as names here; refusing them is not the grammar's work.
TEST(ParserTest, TheGrammarReportsWhatItFindsItself) {
  const struct {
    const char* text;
    std::vector<std::pair<int32_t, int32_t>> errors;
  } cases[] = {
      {"", {}},
      {"// only a comment\n\n", {}},
      {"If ready\n  Go\nEnd If\n", {{86, 0}}},
      {"If ready Go\n", {{86, 0}}},
      {"Print \"open\n", {{68, 0}}},
      {"Declare Function f Lib \"x\"\n", {{65, 0}}},
      {"Sub Property()\nEnd Sub\nSub m(Try As Integer)\nDim In As Integer\nEnd Sub\n", {}},
      {"Sub m() Handles Event\nEnd Sub\nFunction f() As Integer(,)\nEnd Function\n", {}},
      {"Try\nCatch e\nCatch e As MyError\nException\nFinally\nEnd\n", {}},
  };
  for (const auto& each : cases) {
    const Parsed parsed = Parse(each.text);
    EXPECT_EQ(parsed.result, kParseAccepted) << each.text;
    EXPECT_EQ(parsed.errors, each.errors) << each.text;
  }
}

TEST(ParserTest, AnUnterminatedStringIsReportedAtItsRange) {
  RecordingListener listener;
  Parse("x = 1\nPrint \"abc", &listener);
  ASSERT_EQ(listener.errors.size(), 1U);
  EXPECT_EQ(listener.errors[0].first, static_cast<int32_t>(ErrorCode::MissingEndQuote));
  EXPECT_EQ(listener.errors[0].second, (SourceRange{1, 6, 1, 10}));
}

TEST(ParserTest, ABadStatementAfterAnotherIsReportedOnceAndTheParseGoesOn) {
  const struct {
    const char* text;
    int result;
    std::vector<std::pair<int32_t, int32_t>> errors;
  } cases[] = {
      {"Sub m()\n  a = 1\n  x = = 1\n  y = 2\nEnd Sub", kParseAccepted, {{kSyntax, 2}}},
      {"Sub m()\n  a = 1\n  x = = 1\n  y = = 2\nEnd Sub", kParseAccepted, {{kSyntax, 2}}},
      {"Sub m()\n  a = 1\n  x = = 1\n  b = 2\n  y = = 2\nEnd Sub",
       kParseAccepted,
       {{kSyntax, 2}, {kSyntax, 4}}},
      {"While c\n  a = 1\n  ) \nWend\nx = 1", kParseAccepted, {{kSyntax, 2}}},
      // The first statement of a block and the top level recover too; the end of the text ends
      // recovery.
      {"Sub m()\n  x = = 1\n  y = 2\nEnd Sub", kParseAccepted, {{kSyntax, 1}}},
      {"x = )\na = 1\nSub m()\nEnd Sub\nSub )\nClass c\nEnd Class\nWhile c\n  ) \nWend",
       kParseAccepted,
       {{kSyntax, 0}, {kSyntax, 4}, {kSyntax, 8}}},
      {"Sub m()\n  a = 1\n  x = )", kParseAborted, {{kSyntax, 2}}},
  };
  for (const auto& each : cases) {
    const Parsed parsed = Parse(each.text);
    EXPECT_EQ(parsed.result, each.result) << each.text;
    EXPECT_EQ(parsed.errors, each.errors) << each.text;
  }
}

// Nested(2, "(", "1", ")") gives ((1)). An empty close suits prefix operators, and a depth of 0
// leaves only the middle.
std::string Nested(int32_t depth, const std::string& open, const std::string& middle,
                   const std::string& close) {
  std::string text;
  for (int32_t level = 0; level < depth; ++level) text += open;
  text += middle;
  for (int32_t level = 0; level < depth; ++level) text += close;
  return text;
}

// The cases bracket the limit without fixing it: 50 nested Ifs fit and 120 do not, 150 parentheses
// fit and 400 do not. A level of If takes more of the stack than a parenthesis does, so the two
// need separate bounds.
TEST(ParserTest, NestingDeeperThanTheStackIsError5) {
  const struct {
    std::string text;
    int result;
  } cases[] = {
      {Nested(50, "If c Then\n", "x = 1\n", "End If\n"), kParseAccepted},
      {Nested(120, "If c Then\n", "x = 1\n", "End If\n"), kParseStackExhausted},
      {"x = " + Nested(150, "(", "1", ")") + "\n", kParseAccepted},
      {"x = " + Nested(400, "(", "1", ")") + "\n", kParseStackExhausted},
      {"x = " + Nested(500, "-", "1", "") + "\n", kParseStackExhausted},
  };
  for (const auto& each : cases) {
    const Parsed parsed = Parse(each.text);
    EXPECT_EQ(parsed.result, each.result) << each.text.substr(0, 20);
    if (each.result == kParseStackExhausted) {
      // Overflow must give exactly one error, on whichever line it happens, with no syntax error
      // after it.
      EXPECT_THAT(parsed.errors, ElementsAre(Pair(kTooDeep, ::testing::_)));
    } else {
      EXPECT_THAT(parsed.errors, IsEmpty());
    }
  }
}

TEST(ParserTest, TheParseStopsWhenTheHostAsks) {
  RecordingListener listener;
  listener.stopAfterReports = 2;
  EXPECT_EQ(Parse("a = 1\nb = 2\nc = 3\n", &listener).result, kParseAborted);
  // The third report is the first to answer true, and a count of exactly 3 shows that the parser
  // does not ask again after that.
  EXPECT_EQ(listener.progressReports, 3);
}

// With a listener this same text is accepted with one error. Parse cannot be used here because it
// supplies a listener whenever the caller gives none.
TEST(ParserTest, WithoutAListenerTheFirstErrorStopsTheParse) {
  RecordingFailures failures;
  FailureHandler* previous = SetFailureHandler(&failures);
  int result;
  {
    SrcContext context(HostBuildTarget());
    LexerSetSource("Sub m()\n  x = = 1\n  y = 2\nEnd Sub\n");
    result = yyparse();
    // The flag belongs to the context, so it has to be read before the block ends.
    EXPECT_TRUE(context.mErrorReported);
  }
  SetFailureHandler(previous);
  EXPECT_EQ(result, kParseAborted);
  EXPECT_THAT(failures.failures, IsEmpty());
}

// What the grammar and the lexer report by themselves.
const std::set<int32_t> kGrammarErrors{kSyntax, kTooDeep, 65, 68, 86};

// The result of the parse is left unchecked, because a cut or random text may rightly be accepted,
// aborted or too deep. Only internal failures and unlisted codes count against it.
void ExpectOnlyDiagnostics(const std::string& text, const std::string& what) {
  const Parsed parsed = Parse(text);
  EXPECT_THAT(parsed.failures, IsEmpty()) << what;
  for (const auto& [code, line] : parsed.errors) {
    EXPECT_TRUE(kGrammarErrors.contains(code)) << what << ": error " << code;
  }
}

TEST(ParserTest, EveryPrefixOfAScriptGivesDiagnosticsOnly) {
  for (const char* name :
       {"bench/dispatch.kv", "tests/acceptance/basics/conditional_compilation.kv",
        "tests/acceptance/types/structure_calls.kv"}) {
    const std::string text = ReadFile(std::filesystem::path(KORVEL_SOURCE_DIR) / name);
    // ReadFile returns an empty text for a missing file, and the loop would then try only length 0
    // and pass.
    ASSERT_FALSE(text.empty()) << name;
    // Both ends are included, from the empty text to the whole one. Each prefix is parsed from its
    // start, so the time grows with the square of the script's size.
    for (size_t length = 0; length <= text.size(); ++length) {
      ExpectOnlyDiagnostics(text.substr(0, length),
                            std::string(name) + " cut at " + std::to_string(length));
    }
  }
}

TEST(ParserTest, RandomBytesGiveDiagnosticsOnly) {
  // The fixed seed and plain remainders give the same texts with every standard library, so the
  // round number in a message is enough to find a failing text again.
  std::mt19937 random(20261229);
  const std::string words[] = {"If ", "Then", "End ", "Sub ", "(", ")",    "\n",
                               "x",   " = ",  "\"",   "\\\"", "_", "#If ", "#Else",
                               "&h",  "&c",   "1.5e", ",",    ".", "'"};
  for (int32_t round = 0; round < 2000; ++round) {
    std::string text;
    const auto length = static_cast<int32_t>(random() % 200);
    for (int32_t at = 0; at < length; ++at) {
      // Odd rounds join pieces of the language, which get further into the grammar than the loose
      // bytes of even rounds.
      if (round % 2) {
        text += words[random() % std::size(words)];
      } else {
        // The remainder is 0 to 254, so the byte is 1 to 255. A zero would end the text early,
        // since Parse passes it on as a C string.
        text += static_cast<char>(random() % 255 + 1);
      }
    }
    ExpectOnlyDiagnostics(text, "round " + std::to_string(round));
  }
}

}  // namespace
}  // namespace korvel
