/*
 * Checks how a registry of scopes becomes debug tables. A method scope with visible variables, a
 * method scope with one internal variable and a module scope go through
 * CopyLocalSymbolsToDebugData together, and just the first comes out as a local table.
 */
#include "compiler/backends/DebuggerSymbolFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compiler/core/symbols/LocalSymbolTable.h"

namespace korvel {
namespace {

TEST(DebuggerSymbolFactoryTest, MethodScopesWithSourceVariablesBecomeLocalTables) {
  LocalTableRegistry scopes;
  auto method = std::make_unique<MethodSymbolTable>(KORVstring("Main.Run"));
  method->SetParentScope(nullptr, 3);
  // The pointer is kept for the comparisons of offset and link name below. The method later moves
  // into scopes, but the symbol itself stays where it is.
  VariableSymbol* count = method->NewVariable("count", IRDataType(kSInt32Type));
  method->NewVariable("ratio", IRDataType(kReal64Type));
  method->NewVariable("temp", IRDataType(kSInt32Type))->MarkInternal();
  method->CloseScope(9);
  auto onlyTemporaries = std::make_unique<MethodSymbolTable>(KORVstring("Main.Empty"));
  onlyTemporaries->NewVariable("t", IRDataType(kStringType))->MarkInternal();
  auto module = std::make_unique<ModuleSymbolTable>(KORVstring("Main"));
  module->NewVariable("shared", IRDataType(kSInt32Type));
  scopes.Add(std::move(method));
  scopes.Add(std::move(onlyTemporaries));
  scopes.Add(std::move(module));

  DebugData debug;
  CopyLocalSymbolsToDebugData("unit", scopes, debug);
  // One of three scopes is left: Main.Empty has only an internal variable, and Main is a module.
  ASSERT_EQ(debug.mLocalTables.size(), 1U);
  const DebugSymbolTable& table = *debug.mLocalTables[0];
  EXPECT_EQ(table.Name(), KORVstring("Main.Run"));
  EXPECT_EQ(table.mUnitName, KORVstring("unit"));
  EXPECT_EQ(table.mFirstLine, 3);
  EXPECT_EQ(table.mLastLine, 9);
  // temp is marked internal and gets no entry, so three variables give two entries, in the order
  // of their creation.
  ASSERT_EQ(table.Count(), 2U);
  const DebugSymbolEntry& first = table.Entry(0);
  EXPECT_EQ(first.mDisplayName, KORVstring("count"));
  EXPECT_EQ(first.mTypeName, KORVstring("Int32"));
  EXPECT_EQ(first.mLocationKind, kDebugStackFrame);
  EXPECT_EQ(first.mLocationOffset, count->Storage().StorageOffset());
  EXPECT_EQ(first.mStorageSize, 4);
  EXPECT_EQ(first.mLinkName, count->Storage().LinkID());
  EXPECT_FALSE(first.mComputed);
  EXPECT_EQ(table.Entry(1).mTypeName, KORVstring("Double"));
  EXPECT_EQ(table.Entry(1).mStorageSize, 8);
}

}  // namespace
}  // namespace korvel
