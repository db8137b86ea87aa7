/*
 * Tests how errors and warnings travel through the current compile context to its listener. An
 * error marks the compilation as failed even with no listener attached, while a warning does not.
 * The listener can ask for silence, which drops later reports and ends the parse, or can stop the
 * parse alone. The remaining tests cover calls made without a context, the ranges and type names
 * put into reports, and the names of the codes.
 */
#include "compiler/core/diagnostics/Diagnostics.h"

#include <gtest/gtest.h>

#include "compiler/core/types/IRDataType.h"
#include "tests/compiler/core/context/CompileFixture.h"
#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

using Info = std::vector<std::pair<std::string, std::string>>;
using DiagnosticsTest = CompileFixture;

TEST_F(DiagnosticsTest, AnErrorReachesTheListenerAndFailsTheCompilation) {
  const SourceRange where{2, 4, 2, 9};
  Error(ErrorCode::UndefinedIdentifier, where, {{KORVstring("Name"), KORVstring("x")}});
  EXPECT_TRUE(context.mErrorReported);
  ASSERT_EQ(listener.heard.size(), 1U);
  EXPECT_TRUE(listener.heard[0].error);
  EXPECT_EQ(listener.heard[0].code, 11);
  EXPECT_EQ(listener.heard[0].range, where);
  EXPECT_EQ(listener.heard[0].info, (Info{{"Name", "x"}}));
}

TEST_F(DiagnosticsTest, AWarningLeavesTheCompilationGood) {
  Warning(WarningCode::UnusedLocal, SourceRange::Line(1), {{KORVstring("Name"), KORVstring("y")}});
  WarningWithoutInfo(WarningCode::UnknownPragmaWarning, SourceRange::Line(2));
  EXPECT_FALSE(context.mErrorReported);
  ASSERT_EQ(listener.Codes(), (std::vector<int32_t>{9, 4}));
  EXPECT_FALSE(listener.heard[0].error);
  EXPECT_TRUE(listener.heard[1].info.empty());
}

TEST_F(DiagnosticsTest, AListenerThatAsksToStopHearsNothingMore) {
  // The first error is still delivered, and the listener's answer to it sets mStopReporting. The
  // error and the warning after it are dropped, so code 1 is all that is heard.
  listener.stopAfterErrors = 1;
  ErrorAtCurrentLine(ErrorCode::Syntax);
  Error(ErrorCode::TypeMismatch, SourceRange::Line(3));
  Warning(WarningCode::Custom, SourceRange::Line(3));
  EXPECT_EQ(listener.Codes(), (std::vector<int32_t>{1}));
  EXPECT_TRUE(context.mStopReporting);
  EXPECT_TRUE(context.mErrorReported);
  // stopParse was not set on the listener; being told to stop reporting is enough to end the
  // parse.
  EXPECT_TRUE(ParseShouldStop(3, 10));
}

TEST_F(DiagnosticsTest, WithoutAListenerAnErrorStillFailsTheCompilation) {
  context.mErrorListener = nullptr;
  // With no listener to ask, the parse goes on until an error has been reported. The warning in
  // between must not change that.
  EXPECT_FALSE(ParseShouldStop(0, 10));
  Warning(WarningCode::Custom, SourceRange::Line(0));
  EXPECT_FALSE(context.mErrorReported);
  Error(ErrorCode::Syntax, SourceRange::Line(0));
  EXPECT_TRUE(context.mErrorReported);
  EXPECT_TRUE(ParseShouldStop(0, 10));
}

TEST_F(DiagnosticsTest, TheParseStopsWhenTheListenerSays) {
  EXPECT_FALSE(ParseShouldStop(1, 10));
  // The listener is asked again on each call, so a changed answer takes effect at the next check.
  listener.stopParse = true;
  EXPECT_TRUE(ParseShouldStop(2, 10));
}

TEST_F(DiagnosticsTest, ErrorAtCurrentLineCoversTheWholeLine) {
  SetCurrentTokenLine(7);
  ErrorAtCurrentLine(ErrorCode::IfWithoutThen);
  ASSERT_EQ(listener.heard.size(), 1U);
  // Column -1 at both ends marks the whole line.
  EXPECT_EQ(listener.heard[0].range, (SourceRange{7, -1, 7, -1}));
}

TEST_F(DiagnosticsTest, ATypeMismatchNamesBothTypes) {
  // The rank shows as commas: two dimensions print as String(,). Below, kReal64Type prints as
  // Double, and a named type prints its name without being resolved.
  TypeMismatchError(SourceRange::Line(5), IRDataType(kSInt32Type),
                    IRDataType(kStringType).AsArray(2));
  ErrorWithTypes(ErrorCode::IllegalConversionTo, SourceRange::Line(6), IRDataType(kReal64Type),
                 IRDataType(KORVstring("Widget")));
  ASSERT_EQ(listener.Codes(), (std::vector<int32_t>{2, 146}));
  EXPECT_EQ(listener.heard[0].info, (Info{{"FirstType", "Int32"}, {"SecondType", "String(,)"}}));
  EXPECT_EQ(listener.heard[1].info, (Info{{"FirstType", "Double"}, {"SecondType", "Widget"}}));
}

TEST(Diagnostics, WithoutACompileContextNothingIsReported) {
  RecordingHandler failures;
  // No fixture means no current context. Each of the two calls then ends in one internal failure.
  Error(ErrorCode::Syntax, SourceRange::Line(0));
  Warning(WarningCode::Custom, SourceRange::Line(0));
  EXPECT_EQ(failures.calls.size(), 2U);
}

TEST(Diagnostics, CodesHaveTheirHostNames) {
  EXPECT_STREQ(ErrorName(ErrorCode::JumpToMissingLabel), "JumpToMissingLabel");
  EXPECT_STREQ(ErrorName(ErrorCode::Syntax), "Syntax");
  // Numbers that name no code are what is asked about.
  // NOLINTBEGIN(clang-analyzer-optin.core.EnumCastOutOfRange)
  EXPECT_EQ(ErrorName(static_cast<ErrorCode>(3)), nullptr);
  EXPECT_EQ(ErrorName(static_cast<ErrorCode>(87)), nullptr);
  EXPECT_EQ(ErrorName(static_cast<ErrorCode>(171)), nullptr);
  EXPECT_STREQ(WarningName(WarningCode::ShadowedConstant), "ShadowedConstant");
  EXPECT_EQ(WarningName(static_cast<WarningCode>(0)), nullptr);
  // NOLINTEND(clang-analyzer-optin.core.EnumCastOutOfRange)
  int32_t errors = 0;
  for (int32_t number = 0; number <= 171; ++number) {
    errors += ErrorName(static_cast<ErrorCode>(number)) != nullptr;
  }
  // 0 to 171 is 172 numbers, of which 167 have a name and 5 have none; 3, 87 and 171 are among
  // those. Adding or removing a code changes this total.
  EXPECT_EQ(errors, 167);
}

}  // namespace
}  // namespace korvel
