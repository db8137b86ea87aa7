/*
 * Checks the tables that hold the names of a scope while code is compiled. Tables are linked to
 * their parent, and lookups walk outward along these links. A method table gives its variables
 * places in the stack frame, or static storage while that mode is on. A block table keeps no
 * storage of its own: it makes a second variable, the shadow, in the enclosing table, and shares
 * its place.
 */
#include "compiler/core/symbols/LocalSymbolTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/core/symbols/StructureSymbol.h"
#include "tests/compiler/core/symbols/Builders.h"

namespace korvel {
namespace {

using testing::Text;

// The tables linked as the scope utilities link them.
template <typename T>
T* Enclosed(std::vector<std::unique_ptr<LocalSymbolTable>>& scopes, std::unique_ptr<T> table) {
  T* raw = table.get();
  // The parent is read before the push, since afterwards the last table would be this one. The
  // first table gets no parent.
  raw->SetParentScope(scopes.empty() ? nullptr : scopes.back().get(), 0);
  scopes.push_back(std::move(table));
  return raw;
}

TEST(MethodSymbolTable, PlacesEachStackVariableTwiceInTheFrame) {
  MethodSymbolTable method(KORVstring("F"));
  StructureSymbol empty(KORVstring("Empty"));
  CalculateStorageSize(&empty);
  // In each step the offset is a multiple of the size, and the counter ends one size beyond it. An
  // Int32 moves the counter from 0 to 8 with offset 4. The Real64 starts at 12; 12 plus 8 is 20,
  // which rounds up to offset 24, and the counter ends at 32. An empty structure moves nothing.
  const struct {
    IRDataType type;
    int32_t offset;
    uint32_t counter;
  } steps[] = {
      {IRDataType(kSInt32Type), 4, 8},
      {IRDataType(kSInt16Type), 10, 12},
      {empty.InstanceType(), 12, 12},
      {IRDataType(kReal64Type), 24, 32},
  };
  int index = 0;
  for (const auto& step : steps) {
    VariableSymbol* variable =
        method.NewVariable(KORVstring("v" + std::to_string(index++)), step.type);
    EXPECT_EQ(variable->Storage().StorageOffset(), step.offset);
    EXPECT_EQ(method.StorageCounter(), step.counter);
    EXPECT_EQ(variable->GetLocation(), kStackDataStorage);
    EXPECT_EQ(variable->Flags(), 0x1C);
  }
}

TEST(MethodSymbolTable, GivesAStaticLocalStorageByName) {
  std::vector<std::unique_ptr<LocalSymbolTable>> scopes;
  Enclosed(scopes, std::make_unique<ModuleSymbolTable>(KORVstring()));
  auto* method = Enclosed(scopes, std::make_unique<MethodSymbolTable>(KORVstring("F")));
  // The mode belongs to the table and holds for every variable made until it is switched back, as
  // x shows at the end.
  method->StaticStorageMode();
  VariableSymbol* counter = method->NewVariable(KORVstring("count"), IRDataType(kSInt32Type));
  method->NormalStorageMode();
  EXPECT_EQ(counter->GetLocation(), kStaticDataStorage);
  EXPECT_EQ(Text(counter->Storage().LinkID()), "F.count");
  EXPECT_FALSE(counter->NeedsInitialization());
  EXPECT_FALSE(counter->NeedsFinalization());
  EXPECT_EQ(method->StorageCounter(), 0U);
  EXPECT_EQ(method->NewVariable(KORVstring("x"), IRDataType(kSInt32Type))->GetLocation(),
            kStackDataStorage);
}

TEST(MethodSymbolTable, KeepsTheStaticLocalsOfOverloadsApart) {
  std::vector<std::unique_ptr<LocalSymbolTable>> scopes;
  Enclosed(scopes, std::make_unique<ModuleSymbolTable>(KORVstring("M")));
  std::vector<std::string> ids;
  for (const char* linkName : {"M.F%%i4", "M.F%%s"}) {
    auto* method = Enclosed(scopes, std::make_unique<MethodSymbolTable>(KORVstring("F")));
    // Both overloads are called F, so the link name with its signature becomes the table's name.
    // The qualified name puts the module in front of it, which is why M appears twice in the ids.
    method->SetName(KORVstring(linkName));
    method->StaticStorageMode();
    ids.push_back(
        Text(method->NewVariable(KORVstring("n"), IRDataType(kSInt32Type))->Storage().LinkID()));
    // Without this the second overload would be nested in the first instead of standing beside it
    // in the module.
    scopes.pop_back();
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"M.M.F%%i4.n", "M.M.F%%s.n"}));
}

TEST(BlockSymbolTable, KeepsItsVariablesInTheMethodUnderNamesOfTheirOwn) {
  std::vector<std::unique_ptr<LocalSymbolTable>> scopes;
  auto* method = Enclosed(scopes, std::make_unique<MethodSymbolTable>(KORVstring("M.F")));
  auto* outer = Enclosed(scopes, std::make_unique<BlockSymbolTable>());
  VariableSymbol* x = outer->NewVariable(KORVstring("x"), IRDataType(kStringType));
  auto* inner = Enclosed(scopes, std::make_unique<BlockSymbolTable>());
  VariableSymbol* y = inner->NewVariable(KORVstring("x"), IRDataType(kSInt32Type));

  std::vector<const VariableSymbol*> shadows;
  // Each shadow adds a space and eight hex digits to the name. The outer x becomes a name of 1 + 9
  // = 10 characters in the method. The inner x passes through two tables, which makes 10 + 9 = 19.
  for (LocalVariableIterator it(*method); it.Next();) shadows.push_back(it.Value());
  ASSERT_EQ(shadows.size(), 2U);
  EXPECT_NE(Text(shadows[0]->Name()), Text(shadows[1]->Name()));
  // The inner block's variable is shadowed in the outer block, whose shadow the method holds.
  EXPECT_EQ(Text(shadows[0]->Name()).size(), 10U);
  EXPECT_EQ(Text(shadows[1]->Name()).size(), 19U);
  for (const auto& [variable, shadow] : {std::pair{x, shadows[0]}, std::pair{y, shadows[1]}}) {
    const std::string name = Text(shadow->Name());
    EXPECT_EQ(name.substr(0, 2), "x ");
    EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF ", 2), std::string::npos);
    EXPECT_EQ(Text(shadow->Storage().LinkID()), "M.F." + name);
    EXPECT_FALSE(shadow->IsSourceVariable());
    EXPECT_TRUE(variable->IsSourceVariable());
    // Variable and shadow have the same link id and offset, so they are two symbols for one piece
    // of storage.
    EXPECT_EQ(Text(variable->Storage().LinkID()), Text(shadow->Storage().LinkID()));
    EXPECT_EQ(variable->Storage().StorageOffset(), shadow->Storage().StorageOffset());
    EXPECT_EQ(variable->GetLocation(), kStackDataStorage);
    EXPECT_TRUE(variable->GetType() == shadow->GetType());
  }
  EXPECT_TRUE(inner->IsMethodTable());
  EXPECT_EQ(inner->OwnerTable(), method);
}

TEST(LocalSymbolTable, LooksVariablesUpOutwardPastConstants) {
  std::vector<std::unique_ptr<LocalSymbolTable>> scopes;
  auto* method = Enclosed(scopes, std::make_unique<MethodSymbolTable>(KORVstring("F")));
  VariableSymbol* total = method->NewVariable(KORVstring("Total"), IRDataType(kSInt32Type));
  auto* block = Enclosed(scopes, std::make_unique<BlockSymbolTable>());
  // The constant is nearer than the variable and has the same name, yet LookupVariable passes it
  // by; LookupLocalConstant is the call that finds it.
  block->Add(testing::Constant("total", testing::Int32Term(1)));

  LocalSymbolTable* table = nullptr;
  VariableSymbol* found = nullptr;
  ASSERT_TRUE(block->LookupVariable(KORVstring("TOTAL"), &table, &found));
  EXPECT_EQ(table, method);
  EXPECT_EQ(found, total);
  EXPECT_NE(block->LookupLocalConstant(KORVstring("Total")), nullptr);
  EXPECT_FALSE(block->LookupVariable(KORVstring("none"), &table, &found));
  // A failed lookup leaves the output as it was, so callers have to go by the returned bool.
  EXPECT_EQ(found, total);
}

TEST(LocalSymbolTable, CollectsMethodsOfOuterScopesFirst) {
  std::vector<std::unique_ptr<LocalSymbolTable>> scopes;
  auto* module = Enclosed(scopes, std::make_unique<ModuleSymbolTable>(KORVstring("M")));
  auto* method = Enclosed(scopes, std::make_unique<MethodSymbolTable>(KORVstring("F")));
  MethodSymbol* outer = module->AddMethod(testing::Method("Beep", {}));
  // The dispatch setting applies to methods added while it is on, so inner is weak linked and
  // outer, already in the module, stays normal.
  method->SetWeakLinkedDispatch();
  MethodSymbol* inner = method->AddMethod(testing::Method("beep", {}));
  method->SetNormalDispatch();
  method->AddMethod(
      testing::Method("Beep", {{"v", IRDataType(kSInt32Type), ParameterSymbol::kAssigns}}));

  // A plain call leaves out the overload with an assigned parameter, which kAnyCall includes as
  // the third method.
  const MethodList plain = method->CollectMethods(KORVstring("BEEP"), kPlainCall);
  ASSERT_TRUE(plain.IsValid());
  EXPECT_EQ(std::vector<MethodSymbol*>(plain->begin(), plain->end()),
            (std::vector<MethodSymbol*>{outer, inner}));
  EXPECT_EQ(inner->GetDispatchMethod(), MethodSymbol::WeakLinked);
  EXPECT_EQ(outer->GetDispatchMethod(), MethodSymbol::Normal);
  EXPECT_EQ(method->CollectMethods(KORVstring("Beep"), kAnyCall)->size(), 3U);
  EXPECT_FALSE(method->CollectMethods(KORVstring("Other"), kAnyCall).IsValid());
}

TEST(ExternalMethodSymbolTable, MakesNoSourceVariables) {
  ExternalMethodSymbolTable declare(KORVstring("Beep"));
  EXPECT_FALSE(declare.NewVariable(KORVstring("n"), IRDataType(kSInt32Type))->IsSourceVariable());
}

}  // namespace
}  // namespace korvel
