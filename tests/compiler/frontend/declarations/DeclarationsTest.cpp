// Constants, variables, types, modules and the scopes of members.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/compiler/frontend/Compilation.h"

namespace korvel {
namespace {

using testing::Compile;
using ::testing::IsEmpty;

// Dimensions(1) is "()" and Dimensions(3) is "(,,)", one comma fewer than the dimensions. The
// count must be at least 1: zero would ask for a string of negative length, which becomes a huge
// size and throws.
std::string Dimensions(int count) { return "(" + std::string(count - 1, ',') + ")"; }

// The cases stand in pairs around a rule where they can: 255 dimensions pass and 256 do not, and a
// method of an inner module passes only when it is Private. One mistake may give two codes on the
// same line, as the constant of type Object does.
TEST(DeclarationsTest, DeclarationsReportTheirMistakes) {
  const struct {
    std::string text;
    std::vector<std::pair<int32_t, int32_t>> errors;  // code and line
  } cases[] = {
      {"Dim Try As Integer", {{62, 0}}},
      {"Dim a(3), b(2, 4), c() As Integer", {}},
      {"Dim x As Nope", {{63, 0}}},
      {"Sub S()\n  Const c = 5\n  Const d As Integer = 5\nEnd Sub", {{1, 2}}},
      {"Sub S()\n  Const d As Object = 5\nEnd Sub", {{1, 1}, {148, 1}}},
      {"Sub S()\n  Const d As Integer = \"a\"\nEnd Sub", {{1, 1}, {2, 1}}},
      {"Module Outer\n  Module Inner\n    Sub S()\n    End Sub\n  End Module\nEnd Module",
       {{124, 2}}},
      {"Module Outer\n  Module Inner\n    Private Sub S()\n    End Sub\n  End Module\nEnd Module",
       {}},
      {"Module M\n  Sub S()\n  End Sub\nEnd Module", {}},
      {"Sub S(a" + Dimensions(255) + " As Integer)\nEnd Sub", {}},
      {"Sub S(a" + Dimensions(256) + " As Integer)\nEnd Sub", {{18, 0}}},
      // An array whose element type is left out is none, for the code above it too.
      {"n = grid(1)\ngrid(0) = 2\nDim n As Integer\nDim grid() As", {{16, 0}, {16, 1}, {1, 3}}},
  };
  for (const auto& each : cases) {
    const testing::Compilation compiled = Compile(each.text);
    // The lists must agree in full and in order, so a mistake that sets off further errors has to
    // name them all.
    EXPECT_EQ(compiled.errors, each.errors) << each.text;
    EXPECT_THAT(compiled.failures, IsEmpty()) << each.text;
  }
}

// Where only a constant may stand, a name must be one: of this scope, of a later line, of a module.
TEST(DeclarationsTest, ANameInAConstantValueMustBeAConstant) {
  // The value is followed through to code: A takes its value from B on the next line, so calling S
  // without an argument pushes 12. In the third case the parameter's default is 1, so the 4 can
  // only have come through Far and Near.
  const struct {
    std::string text;
    std::vector<std::pair<int32_t, int32_t>> errors;  // code and line
    // Null where the case has errors, since there is then no pushed value to look for.
    const char* pushed;                               // by the call in the main program
  } cases[] = {
      {"Const A = B\nConst B = 12\nSub S(n As Integer = A)\nEnd Sub\nS", {}, "PushParam 12"},
      {"Module M\n  Const Limit = 7\nEnd Module\nConst Q = M.Limit\n"
       "Sub S(n As Integer = Q)\nEnd Sub\nS",
       {},
       "PushParam 7"},
      {"Sub S(n As Integer = 1)\n  Const Near = 4\n  Const Far = Near\n  S(Far)\nEnd Sub",
       {},
       "PushParam 4"},
      {"Dim v As Integer\nConst Bad = v", {{126, 1}}, nullptr},
      {"Sub S()\nEnd Sub\nConst Bad = S", {{67, 2}, {126, 2}}, nullptr},
      {"Const Bad = Nowhere", {{11, 0}, {126, 0}}, nullptr},
  };
  for (const auto& each : cases) {
    const testing::Compilation compiled = Compile(each.text);
    // A name that is unknown, or is a method, gets an error of its own besides code 126. A
    // variable is a valid name, so it gets 126 alone.
    EXPECT_EQ(compiled.errors, each.errors) << each.text;
    EXPECT_THAT(compiled.failures, IsEmpty()) << each.text;
    if (each.pushed) {
      EXPECT_NE(compiled.tac.find(each.pushed), std::string::npos) << compiled.tac;
    }
  }
}

// A declared array comes from the host, told the dimension count, what the elements are and each
// upper bound.
TEST(DeclarationsTest, ADeclaredArrayIsMadeWithItsBounds) {
  // In the first case 2 is the count of dimensions, the first 3 stands for String, and the second
  // 3 and the -1 are the upper bounds. A bound of -1 is allowed but -2 is an error. An array of
  // structures passes the structure's name too and goes to another intrinsic. After a bad bound
  // the call is still generated, so those cases expect both an error and code.
  const struct {
    std::string text;
    std::vector<std::string> lines;
    std::vector<std::pair<int32_t, int32_t>> errors;  // code and line
  } cases[] = {
      {"Dim a(3, -1) As String",
       {"PushParam 2", "PushParam 3", "PushParam 3", "PushParam -1", "Intrinsic 125 -> "},
       {}},
      {"Dim a(127) As Boolean",
       {"PushParam 1", "PushParam 16", "PushParam 127", "Intrinsic 125 -> "},
       {}},
      {"Module M\n  Structure P\n    x As Int16\n    y As Int16\n  End Structure\nEnd Module\n"
       "Dim a(4) As M.P",
       {"PushParam \"M.P\"", "PushParam 1", "PushParam 4", "PushParam 4", "Intrinsic 127 -> "},
       {}},
      {"Dim a(-2) As Integer", {"Intrinsic 125"}, {{30, 0}}},
      {"Dim a(2.5) As Integer", {"Intrinsic 125"}, {{14, 0}}},
      {"Dim n As Integer = 3\nDim a(n) As Integer",
       {"PushParam @n:Int32", "Intrinsic 125"},
       {{48, 1}}},
      {"Dim a(2) As CString", {}, {{129, 0}}},
  };
  for (const auto& each : cases) {
    const testing::Compilation compiled = Compile(each.text);
    EXPECT_EQ(compiled.errors, each.errors) << each.text;
    EXPECT_THAT(compiled.failures, IsEmpty()) << each.text;
    // Statements outside any method are compiled into the main function, so the array is made
    // there. An empty list of lines, as for CString, asks nothing of the code.
    EXPECT_TRUE(
        testing::InOrder(testing::FunctionLines(compiled.tac, "Enter \"% main\""), each.lines))
        << compiled.tac;
  }
}

TEST(DeclarationsTest, AModuleMethodIsNamedForItsModule) {
  const testing::Compilation compiled =
      Compile("Module M\n  Sub S(a As Integer)\n  End Sub\nEnd Module");
  // A function that is not found has no lines, so a result that is not empty proves the name,
  // module prefix and signature included.
  EXPECT_FALSE(testing::FunctionLines(compiled.tac, "Enter \"M.S%%i4\"").empty()) << compiled.tac;
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

TEST(ModulesTest, OfTwoModulesOfOneNameTheFirstReports) {
  EXPECT_EQ(testing::Compile("Module M\nEnd Module\nModule M\nEnd Module").errors,
            (std::vector<std::pair<int32_t, int32_t>>{{22, 0}}));
}

TEST(ModulesTest, AComputedPropertyIsAFunctionPerAccessor) {
  const testing::Compilation compiled = testing::Compile(
      "Module M\n  Property Size As Integer\n    Get\n      Return 1\n    End Get\n"
      "    Set\n    End Set\n  End Property\nEnd Module");
  // The Return in the getter becomes a jump to its end, where the value is handed back from a
  // variable named for the accessor.
  EXPECT_TRUE(testing::InOrder(testing::FunctionLines(compiled.tac, "Enter \"M.Size.Get%i4%\""),
                               {"Jump", "Leave M.Size.Get.Return:Int32"}))
      << compiled.tac;
  // A module's setter takes the value alone.
  const std::vector<std::string> setter =
      testing::FunctionLines(compiled.tac, "Enter \"M.Size.Set%%i4\"");
  EXPECT_TRUE(testing::InOrder(setter, {"GetParam -> M.Size.Set.value:Int32", "Leave"}));
  // Each pattern needs a line of its own, so this fails to match when there is just one GetParam.
  // A second would mean that the setter also takes an object.
  EXPECT_FALSE(testing::InOrder(setter, {"GetParam", "GetParam"}));
  EXPECT_TRUE(compiled.errors.empty());

  EXPECT_EQ(testing::Compile("Module M\n  Property Size As Integer\n    Get\n    End Set\n"
                             "  End Property\nEnd Module")
                .errors,
            (std::vector<std::pair<int32_t, int32_t>>{{92, 2}}));
}

// An accessor of an unknown kind is reported, and nothing is said of the self that nobody wrote.
TEST(ModulesTest, AnUnknownAccessorIsReportedWithoutAWordOnSelf) {
  const testing::Compilation compiled = testing::Compile(
      "Class Gauge\n  Property Reading As Integer\n    Fetch\n    End Fetch\n"
      "  End Property\nEnd Class");
  // Other errors may stand beside this one, so the list is searched and not compared. The warnings
  // must be empty altogether.
  EXPECT_THAT(compiled.errors, ::testing::Contains(std::pair<int32_t, int32_t>{91, 2}));
  EXPECT_THAT(compiled.warnings, ::testing::IsEmpty());
}

TEST(ModulesTest, AStoredPropertyOfACountedTypeHasAFinalizer) {
  testing::Options options;
  std::string finalizer;
  // The hook sees the context, which the finished compilation does not show here. The name is
  // copied into a string outside the hook so that it can be checked afterwards.
  options.inspect = [&](SrcContext& context) {
    KORVstring name;
    // If the property has no entry, the string stays empty and the comparison below fails.
    if (context.mFinalizerNames.GetEntry(KORVstring("M.Name"), name)) {
      finalizer = std::string(name.View());
    }
  };
  const testing::Compilation compiled =
      testing::Compile("Module M\n  Name As String\n  Count As Integer\nEnd Module", options);
  EXPECT_EQ(finalizer, "M.Name.__Exit");
  EXPECT_FALSE(testing::FunctionLines(compiled.tac, "Enter \"M.Name.__Exit\"").empty());
  // An Integer holds nothing to release, so Count must not get a finalizer.
  EXPECT_EQ(compiled.tac.find("M.Count.__Exit"), std::string::npos);
}

}  // namespace
}  // namespace korvel
