// The main program that the top-level statements make, and where the methods go.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/core/symbols/LocalSymbolTable.h"
#include "tests/compiler/frontend/Compilation.h"

namespace korvel {
namespace {

using testing::Compile;
using ::testing::ElementsAre;
using testing::FunctionLines;
using testing::InOrder;
using ::testing::IsEmpty;
using ::testing::Pair;

constexpr const char* kMain = "Enter \"% main\"";

TEST(MainProgramTest, TopLevelStatementsRunBetweenInitializationAndFinalization) {
  const testing::Compilation compiled = Compile("Sub S()\nEnd Sub\nReturn");
  const std::vector<std::string> main = FunctionLines(compiled.tac, kMain);
  // A Return at the top level ends the statements; an exception that nothing caught still
  // finalises the program and then goes on to the host.
  EXPECT_TRUE(InOrder(
      main, {kMain, "Intrinsic 1", "Call \"% initialize\"", "Jump -> L1", "L1:", "HandleException",
             "Call \"% finalize\"", "Intrinsic 2", "Intrinsic 132", "Leave"}))
      << compiled.tac;
  // The methods follow the program.
  EXPECT_GT(compiled.tac.find("Enter \"S\""), compiled.tac.find("Leave"));
  EXPECT_THAT(compiled.failures, IsEmpty());
}

TEST(MainProgramTest, ASandboxedProgramAnswersTheExceptionThatEscaped) {
  testing::Options sandbox;
  sandbox.sandbox = true;
  const std::vector<std::string> main = FunctionLines(Compile("Return", sandbox).tac, kMain);
  ASSERT_FALSE(main.empty());
  EXPECT_TRUE(InOrder(main, {"HandleException @", "Call \"% finalize\""}));
  EXPECT_FALSE(testing::Contains(main, "Intrinsic 132"));
  EXPECT_NE(main.back().find(":Object"), std::string::npos) << main.back();
}

TEST(MainProgramTest, WithoutAMainProgramOnlyMethodsAreCompiled) {
  testing::Options options;
  options.noMainProgram = true;
  const testing::Compilation compiled = Compile("Sub S()\nEnd Sub\nReturn", options);
  EXPECT_TRUE(FunctionLines(compiled.tac, kMain).empty());
  EXPECT_FALSE(FunctionLines(compiled.tac, "Enter \"S\"").empty());
}

TEST(MainProgramTest, StaticLocalsAreReleasedWhenTheProgramEnds) {
  const testing::Compilation compiled = Compile("Sub S()\n  Static t As String\nEnd Sub");
  EXPECT_TRUE(InOrder(FunctionLines(compiled.tac, kMain), {"Call \"% finalize\"", "Unlock @S.t"}))
      << compiled.tac;
  EXPECT_FALSE(testing::Contains(FunctionLines(compiled.tac, "Enter \"S\""), "Unlock"));
}

TEST(MainProgramTest, ATopLevelDimIsAGlobal) {
  testing::Options options;
  StorageClass storage = kStackDataStorage;
  options.inspect = [&](SrcContext& context) {
    VariableSymbol* variable = nullptr;
    if (context.mSymbols->LookupVariable(KORVstring("x"), nullptr, &variable)) {
      storage = variable->GetLocation();
    }
  };
  Compile("Dim x As Integer", options);
  EXPECT_EQ(storage, kStaticDataStorage);
}

TEST(MainProgramTest, AConditionalBlockLeftOpenIsReportedAtTheEnd) {
  EXPECT_THAT(Compile("#If True\nReturn").errors, ElementsAre(Pair(139, 2)));
  // A false one has skipped the rest of the text, which is not compiled.
  EXPECT_THAT(Compile("#If False\nReturn 1").errors, ElementsAre(Pair(139, 2)));
}

}  // namespace
}  // namespace korvel
