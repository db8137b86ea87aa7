// The debugger records of a machine-code compilation, read back: the tables of the program's
// classes, structures, enumerations and modules, a table for each scope with variables written in
// the source, and each function's line index.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "compiler/backends/CodeStorage.h"
#include "compiler/backends/DebuggerSymbolFactory.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/tac/IntrinsicOperands.h"
#include "compiler/driver/Compiler.h"
#include "compiler/miner/DeclarationParser.h"
#include "compiler/miner/Miner.h"

namespace korvel {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

class Listener final : public ErrorListener {
 public:
  bool CompilerError(const DiagnosticRecord& record) override {
    errors.push_back(record.GetCode());
    return false;
  }
  std::vector<int32_t> errors;
};

// Parses the declarations of a source text and resolves them through the miner. The caller owns
// the returned table, which outlives both the parsed unit and the miner.
std::unique_ptr<GlobalSymbolTable> Declarations(const std::string& source, Listener& listener) {
  std::unique_ptr<UnitSymbol> unit =
      ParseDeclarationString(KORVstring("Script"), source.c_str(), &listener);
  // A text that cannot be parsed gives null, with the error codes left in the listener; callers
  // assert on the result before using it.
  if (!unit) return nullptr;
  Miner miner;
  miner.Add(*unit, KORVstring("Script"));
  return miner.Resolve();
}

// Display name and type name of each entry.
std::vector<std::pair<std::string, std::string>> Entries(const DebugSymbolTable& table) {
  // Table order is kept, because the tests check the position of entries as well as their
  // presence.
  std::vector<std::pair<std::string, std::string>> entries;
  entries.reserve(table.Count());
  for (uint32_t index = 0; index < table.Count(); ++index) {
    entries.emplace_back(table.Entry(index).mDisplayName.View(),
                         table.Entry(index).mTypeName.View());
  }
  return entries;
}

// The records describe a 32-bit machine, which lays the declarations out.
class DebugRecordsTest : public ::testing::Test {
 protected:
  // The pointer size is a setting shared by the whole process and must be in place before
  // declarations are read, since they are laid out with it. The destructor puts the host's size
  // back for tests that run later.
  DebugRecordsTest() { SetTargetPointerSize(kTarget); }
  ~DebugRecordsTest() override { SetTargetPointerSize(HostBuildTarget()); }

  // Also used as the build target of a full compilation, so that layout and generated code agree
  // on the machine.
  static inline const BuildTarget kTarget{kI386, 2};
};

// Gives an invalid reference for a missing name, because the result of GetEntry is ignored and
// found then keeps its empty state. The check for the hidden class depends on this.
template <typename T>
SmartRef<T> Find(const StringMap<SmartRef<T>>& map, const char* name) {
  SmartRef<T> found;
  map.GetEntry(KORVstring(name), found);
  return found;
}

TEST_F(DebugRecordsTest, ClassesStructuresEnumerationsAndModulesGetTheirTables) {
  Listener listener;
  // The classes stand in the order C, B, A, each ahead of its superclass, so the inherited entries
  // can only come out right if inheritance is resolved after the whole text is read.
  std::unique_ptr<GlobalSymbolTable> global = Declarations(R"(
Class C
  Inherits B
  c1 As Boolean
End Class
Class B
  Inherits A
  b1 As Integer
  b2 As Double
  Shared counter As Integer
End Class
Class A
  a1 As String
  a2 As Int16
  Attributes(Hidden) secret As Integer
End Class
Attributes(Hidden) Class Unseen
  x As Integer
End Class
Module Shapes
  Structure Point
    x As Int16
    levels(9) As Int16
    label As String * 20
  End Structure
  Enum Wide As Int64
    Small = 1
    Large = &h100000000
  End Enum
  Dim count As Integer
  Module Inner
    Dim depth As Double
  End Module
End Module
)",
                                                           listener);
  ASSERT_TRUE(global) << ::testing::PrintToString(listener.errors);
  DebugData debug;
  // Called directly on the resolved declarations: no code is generated in this test.
  CopyGlobalSymbolsToDebugData(*global, debug);

  SmartRef<DebugSymbolTable> a = Find(debug.classSymbols, "A");
  SmartRef<DebugSymbolTable> b = Find(debug.classSymbols, "B");
  SmartRef<DebugSymbolTable> c = Find(debug.classSymbols, "C");
  ASSERT_TRUE(a.IsValid() and b.IsValid() and c.IsValid());
  EXPECT_FALSE(Find(debug.classSymbols, "Unseen").IsValid()) << "a hidden class has no table";
  // The hidden property secret is left out, although its class has a table.
  EXPECT_THAT(Entries(*a), ElementsAre(Pair("a1", "String"), Pair("a2", "Int16")));
  // Inherited entries come first, in the reverse of the superclass table's order, then the class's
  // own in source order: A's a1, a2 become a2, a1 ahead of b1, b2 and counter.
  EXPECT_THAT(Entries(*b),
              ElementsAre(Pair("a2", "Int16"), Pair("a1", "String"), Pair("b1", "Int32"),
                          Pair("b2", "Double"), Pair("counter", "Int32")));
  // The reversal applies to B's whole table, inherited part included: a2, a1, b1, b2, counter
  // turns into counter, b2, b1, a1, a2. A's entries are thus back in their first order, and c1
  // follows.
  EXPECT_THAT(Entries(*c),
              ElementsAre(Pair("counter", "Int32"), Pair("b2", "Double"), Pair("b1", "Int32"),
                          Pair("a1", "String"), Pair("a2", "Int16"), Pair("c1", "Boolean")));
  // A table refers to its superclass by name; a class without one, such as A, has an empty name
  // here.
  EXPECT_EQ(c->mSuperclassName, b->Name());
  EXPECT_TRUE(a->mSuperclassName.IsEmpty());
  // Indexes count the inherited entries: a2 and a1 take 0 and 1, b1 is 2, b2 is 3 and counter is
  // 4.
  const DebugSymbolEntry& b2 = b->Entry(3);
  EXPECT_EQ(b2.mLocationKind, kDebugObjectMember);
  EXPECT_EQ(b2.mStorageSize, 8);
  EXPECT_EQ(b->Entry(4).mLocationKind, kDebugGlobal) << "a shared property lies among the globals";

  SmartRef<DebugSymbolTable> point = Find(debug.structSymbols, "Shapes.Point");
  ASSERT_TRUE(point.IsValid()) << "structures by link name";
  EXPECT_THAT(Entries(*point), ElementsAre(Pair("x", "Int16"), Pair("levels", "Int16(9)"),
                                           Pair("label", "String*20")));
  EXPECT_EQ(point->Entry(1).mStorageSize, 2) << "the element's size";
  EXPECT_EQ(point->Entry(2).mStorageSize, 20);
  EXPECT_EQ(point->Entry(2).mLocationKind, kDebugStructureField);
  // Only the order of the two fields is checked, not their exact offsets.
  EXPECT_GT(point->Entry(2).mLocationOffset, point->Entry(1).mLocationOffset);

  SmartRef<DebugEnumTable> wide = Find(debug.enumSymbols, "Shapes.Wide");
  ASSERT_TRUE(wide.IsValid());
  EXPECT_EQ(wide->mStorageSize, 8U);
  ASSERT_EQ(wide->mValues.size(), 2U);
  // The value is 2 to the power 32, whose low 32 bits are zero, so a table that kept only 32 bits
  // would show 0.
  EXPECT_EQ(wide->mValues[1].value, int64_t{0x100000000}) << "64 bits kept";

  SmartRef<DebugSymbolTable> shapes = Find(debug.moduleSymbols, "Shapes");
  ASSERT_TRUE(shapes.IsValid());
  // Only the module's own variable is listed: the structure and the enumeration have tables
  // elsewhere, and the inner module hangs below as a nested table.
  EXPECT_THAT(Entries(*shapes), ElementsAre(Pair("count", "Int32")));
  ASSERT_EQ(shapes->mNestedTables.size(), 1U);
  EXPECT_THAT(Entries(*shapes->mNestedTables[0]), ElementsAre(Pair("depth", "Double")));
}

TEST_F(DebugRecordsTest, AProgramWithAClassAStructureAndNestedScopesIsDescribed) {
  const std::string source = R"(Module Shapes
  Structure Point
    x As Int16
    label As String * 8
  End Structure
End Module
Class Shape
  Width As Integer
End Class
Function Grow(by As Integer) As Integer
  Dim k As Integer = by
  If k > 0 Then
    Dim inner As Double = 1.5
    k = k + inner
  End If
  Return k
End Function
Dim total As Integer = Grow(3)
)";
  Listener listener;
  std::unique_ptr<GlobalSymbolTable> global = Declarations(source, listener);
  ASSERT_TRUE(global);
  CompileOptions options;
  options.mBuildTarget = kTarget;
  options.mIntrinsicNames = IntrinsicNames();
  options.mDebugSymbols = true;
  options.SetErrorListener(&listener);
  // Compile gets the source text again together with the table already resolved from it, so both
  // must come from the same string.
  SmartRef<CodeStorage> code =
      Compile(options, KORVstring(source.c_str()), KORVstring("Script"), global.get());
  ASSERT_TRUE(code.IsValid()) << ::testing::PrintToString(listener.errors);
  const auto& machine = static_cast<const MachineCodeStorage&>(*code);
  constexpr int32_t kFirst = 9;  // the line of Grow, from 0

  SmartRef<DebugSymbolTable> shape = Find(machine.mDebugData.classSymbols, "Shape");
  ASSERT_TRUE(shape.IsValid());
  EXPECT_THAT(Entries(*shape), ElementsAre(Pair("Width", "Int32")));
  SmartRef<DebugSymbolTable> point = Find(machine.mDebugData.structSymbols, "Shapes.Point");
  ASSERT_TRUE(point.IsValid());
  EXPECT_THAT(Entries(*point), ElementsAre(Pair("x", "Int16"), Pair("label", "String*8")));

  // Scope name, first and last line, and the variables.
  std::map<std::string, std::vector<std::string>> scopes;
  std::map<std::string, std::pair<int32_t, int32_t>> lines;
  for (const SmartRef<DebugSymbolTable>& table : machine.mDebugData.mLocalTables) {
    // The subscript creates an entry even for a table without variables, and tables of the same
    // name share one list, so the size of scopes counts distinct names.
    std::vector<std::string>& names = scopes[std::string(table->Name().View())];
    for (const auto& [name, type] : Entries(*table))
      names.emplace_back(name).append(" ").append(type);
    lines[std::string(table->Name().View())] = {table->mFirstLine, table->mLastLine};
    EXPECT_EQ(table->mUnitName.View(), "Script");
  }
  std::vector<std::string> all;
  for (const auto& [scope, names] : scopes) all.insert(all.end(), names.begin(), names.end());
  // Sorting makes the check independent of scope names and table order. Capitals sort before small
  // letters, which puts Return ahead of by.
  std::ranges::sort(all);
  // The main program's variables are globals, and the function's result is a variable of its own.
  EXPECT_THAT(all, ElementsAre("Return Int32", "by Int32", "inner Double", "k Int32"))
      << "source variables only, each in the table of its own scope";
  ASSERT_GE(scopes.size(), 2U) << "the If block is a scope of its own";
  for (const auto& [scope, names] : scopes) {
    // The If block is recognised by the variable it holds, since the test does not fix the name of
    // its scope.
    if (std::ranges::find(names, "inner Double") == names.end()) continue;
    EXPECT_EQ(names.size(), 1U);
    EXPECT_GE(lines[scope].first, kFirst + 2);
    EXPECT_LE(lines[scope].second, kFirst + 5);
  }

  const RelocatableCodeBuffer* grow = nullptr;
  for (const SmartRef<RelocatableCodeBuffer>& function : machine.mFunctions) {
    // A part of the name is enough for a match. The pointer is borrowed from the storage and stays
    // valid while code holds it.
    if (function->mName.View().find("Grow") != std::string_view::npos) grow = function.Get();
  }
  ASSERT_TRUE(grow);
  const LineIndex& index = grow->mLineIndex;
  EXPECT_EQ(index.mUnitName.View(), "Script");
  // Besides its own check, this makes the later access to entry 0 valid.
  ASSERT_GE(index.mIndex.size(), 4U);
  std::vector<int32_t> seen;
  for (uint32_t entry = 0; entry < index.mIndex.size(); ++entry) {
    if (entry > 0) {
      // Equal offsets are allowed, as two entries may begin at the same place; going backwards is
      // not.
      EXPECT_LE(index.mIndex[entry - 1].offset, index.mIndex[entry].offset);
    }
    // Strictly below the length, so that an entry points at a byte of the function and not past
    // its end.
    EXPECT_LT(index.mIndex[entry].offset, grow->Length());
    seen.push_back(index.mIndex[entry].line);
  }
  // Every statement of the body starts an entry of its own, behind the prologue.
  for (int32_t line : {kFirst + 1, kFirst + 2, kFirst + 3, kFirst + 4, kFirst + 6}) {
    EXPECT_NE(std::ranges::find(seen, line), seen.end())
        << "line " << line << " in " << ::testing::PrintToString(seen);
  }
  EXPECT_GT(index.mIndex[0].offset, 0U);
}

}  // namespace
}  // namespace korvel
