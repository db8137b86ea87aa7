/*
 * Checks how the global symbol table takes in symbols and finds them again. Units are merged by
 * copying, and lookups made while a SrcContext lives decide which units CopyDependencyList
 * reports. Modules are handed over whole, and their public members answer to bare names. The later
 * tests cover the outward method walk from a nested module, the cloning of a module and the unit
 * of target constants. The helpers set scopes and use method aliases as tags.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "compiler/core/context/SrcContext.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/symbols/PropertySymbol.h"
#include "compiler/core/symbols/TargetConstants.h"
#include "compiler/core/types/BuildTarget.h"
#include "tests/compiler/core/symbols/Builders.h"
#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

using testing::Method;
using testing::Text;

// Stands for the driver's map of dependencies.
struct DependencyMap {
  void DeleteAll() { entries.clear(); }
  void SetEntry(const KORVstring& key, const KORVstring& value) {
    entries[Text(key)] = Text(value);
  }
  std::map<std::string, std::string> entries;
};

template <typename T>
T* AddScoped(MemberSymbol& owner, std::unique_ptr<T> member, int32_t scope) {
  member->SetScope(scope);
  // T picks the call at compile time and the other branch is discarded, so the result needs no
  // cast. T has to be PropertySymbol or MethodSymbol.
  if constexpr (std::is_same_v<T, PropertySymbol>) return owner.AddProperty(std::move(member));
  if constexpr (std::is_same_v<T, MethodSymbol>) return owner.AddMethod(std::move(member));
}

// Returns the aliases of the methods in list order. An invalid list, which is how a lookup reports
// no match, gives an empty vector.
std::vector<std::string> Owners(const MethodList& list) {
  std::vector<std::string> names;
  if (list.IsValid()) {
    for (const MethodSymbol* method : *list) names.push_back(Text(method->GetAlias()));
  }
  return names;
}

// Several methods share one name in a test, so the alias works as a label that Owners reads back.
std::unique_ptr<MethodSymbol> Tagged(const char* name, const char* tag) {
  auto method = Method(name, {});
  method->SetAlias(KORVstring(tag));
  return method;
}

TEST(GlobalSymbolTable, CopiesUnitsAndReportsTheUsedOnes) {
  GlobalSymbolTable global;
  UnitSymbol framework(KORVstring("Framework"));
  UnitSymbol script(KORVstring("Script"));
  // This unit has an empty name. Its constant is merged and found like other members, but the unit
  // gets no entry in the dependency list below.
  UnitSymbol constants{KORVstring()};
  framework.AddMethod(Method("Print", {}));
  script.AddMethod(Method("Main", {}));
  script.AddProperty(std::make_unique<PropertySymbol>(KORVstring("Count")));
  constants.AddConstant(testing::Constant("Flag", testing::Int32Term(1)));
  global.MergeUnitSymbols(&constants, KORVstring());
  global.MergeUnitSymbols(&framework, KORVstring("framework text"));
  global.MergeUnitSymbols(&script, KORVstring("script text"));
  EXPECT_TRUE(global.VerifyContent());
  EXPECT_EQ(global.GetMemberTable().Count(), 4U);

  DependencyMap used;
  global.CopyDependencyList(&used);
  EXPECT_TRUE(used.entries.empty());  // No compilation has stepped on anything.
  {
    // Use is tracked per compilation, so both the lookups and the copy must happen while this
    // context lives. Print marks Framework; nothing looks up Main or Count, so Script stays out.
    SrcContext context(HostBuildTarget());
    EXPECT_TRUE(global.LookupMethods(KORVstring("print"), kAnyCall).IsValid());
    EXPECT_NE(global.LookupConstant(KORVstring("Flag")), nullptr);
    global.CopyDependencyList(&used);
  }
  EXPECT_EQ(used.entries, (std::map<std::string, std::string>{{"Framework", "framework text"}}));
  global.CopyDependencyList(&used);
  EXPECT_TRUE(used.entries.empty());

  // This unit has no members, so the check fails on its name alone, which equals Script except for
  // case.
  UnitSymbol again(KORVstring("SCRIPT"));
  global.MergeUnitSymbols(&again, KORVstring());
  EXPECT_FALSE(global.VerifyContent());
}

TEST(GlobalSymbolTable, GivesCopiedPropertiesTheCopiedAccessors) {
  UnitSymbol host(KORVstring("Host"));
  // The unit owns the method and the property only points to it. If the merge copied that pointer
  // unchanged, the global property would depend on a symbol of host.
  MethodSymbol* getter = host.AddMethod(Method("GetLevel", {}, IRDataType(kSInt32Type)));
  auto level = std::make_unique<PropertySymbol>(KORVstring("Level"));
  level->mCustomAccessors = true;
  level->SetGetter(getter);
  host.AddProperty(std::move(level));

  GlobalSymbolTable global;
  global.MergeUnitSymbols(&host, KORVstring());
  const PropertySymbol* copy = global.LookupProperty(KORVstring("Level"));
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->Getter(), nullptr);
  EXPECT_NE(copy->Getter(), getter);
  EXPECT_EQ(copy->Getter()->GetOwner(), &global.GetMemberTable());
  EXPECT_EQ(copy->Setter(), nullptr);
}

TEST(GlobalSymbolTable, FindsThePublicMembersOfModulesByTheirBareNames) {
  GlobalSymbolTable global;
  for (const char* name : {"First", "Second"}) {
    auto module = std::make_unique<ModuleSymbol>(KORVstring(name));
    AddScoped(*module, std::make_unique<PropertySymbol>(KORVstring("Hidden")),
              MemberSymbol::kPrivate);
    AddScoped(*module, std::make_unique<PropertySymbol>(KORVstring("Guarded")),
              MemberSymbol::kProtected);
    AddScoped(*module, std::make_unique<PropertySymbol>(KORVstring("Shown")),
              MemberSymbol::kPublic);
    global.AddModule(std::move(module));
  }
  // Both modules have a public Shown. The module added first wins, and case does not matter.
  const PropertySymbol* shown = global.LookupProperty(KORVstring("SHOWN"));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->GetOwner(), &global.GetGlobalModules()[0]->GetMemberTable());
  EXPECT_EQ(global.LookupProperty(KORVstring("Hidden")), nullptr);
  EXPECT_EQ(global.LookupProperty(KORVstring("Guarded")), nullptr);
  // A property of the table itself goes before those of its modules, even though an earlier lookup
  // found the module's.
  PropertySymbol* own = global.AddProperty(std::make_unique<PropertySymbol>(KORVstring("Shown")));
  EXPECT_EQ(global.LookupProperty(KORVstring("Shown")), own);
  // Added after the module joined the table, so the lookup must see the module's present members,
  // not a list taken by AddModule.
  PropertySymbol* late =
      AddScoped(*global.GetGlobalModules()[1], std::make_unique<PropertySymbol>(KORVstring("Late")),
                MemberSymbol::kPublic);
  EXPECT_EQ(global.LookupProperty(KORVstring("late")), late);
}

TEST(GlobalSymbolTable, ListsMethodsOutwardFromANestedModule) {
  GlobalSymbolTable global;
  global.AddMethod(Tagged("Go", "root"));
  auto outer = std::make_unique<ModuleSymbol>(KORVstring("Outer"));
  AddScoped(*outer, Tagged("Go", "outer"), MemberSymbol::kPublic);
  AddScoped(*outer, Tagged("Go", "outer private"), MemberSymbol::kPrivate);
  ModuleSymbol* outerModule = global.AddModule(std::move(outer));
  ModuleSymbol* inner = outerModule->AddModule(std::make_unique<ModuleSymbol>(KORVstring("Inner")));
  inner->AddMethod(Tagged("Go", "inner"));
  outerModule->SetContainer(&global);
  inner->SetContainer(outerModule);

  // Outer's two methods come with the later added one first, whatever their scope. The global
  // table then gives its own root, followed by the public methods of its modules, so "outer"
  // appears twice and "outer private" once.
  EXPECT_EQ(Owners(inner->LookupMethodsRecursive(KORVstring("go"), kPlainCall)),
            (std::vector<std::string>{"inner", "outer private", "outer", "root", "outer"}));
  EXPECT_FALSE(inner->LookupMethodsRecursive(KORVstring("Stop"), kAnyCall).IsValid());
}

TEST(GlobalSymbolTable, CopiesAModuleOnlyWhileItHasNoContainer) {
  RecordingHandler failures;
  UnitSymbol unit(KORVstring("U"));
  SourceUnitDependencyLink link(KORVstring("U"), KORVstring(), nullptr);
  // The cast selects the copying of a module, and the copy is a plain kModule although its source
  // is a unit.
  EXPECT_EQ(CloneSymbol(static_cast<const ModuleSymbol&>(unit), &link)->Kind(), Symbol::kModule);
  EXPECT_TRUE(failures.calls.empty());
  ModuleSymbol parent(KORVstring("P"));
  ModuleSymbol child(KORVstring("C"));
  child.SetContainer(&parent);
  CloneSymbol(child, &link);
  EXPECT_EQ(failures.TakeConditions(), (std::vector<std::string>{"not original.mParent"}));
}

TEST(TargetConstants, DeclareEveryFlagThenTheWordSize) {
  TargetFlags flags;
  flags.TargetMacOS = true;
  flags.TargetLittleEndian = true;
  for (const MachineType machine : {kI386, kX86_64}) {
    const std::unique_ptr<UnitSymbol> unit = CreateTargetConstants(flags, BuildTarget(machine, 2));
    EXPECT_TRUE(unit->NameRef().IsEmpty());
    std::vector<std::string> trueOnes;
    uint32_t count = 0;
    for (ConstantIterator it(unit->GetMemberTable()); it.Next(); ++count) {
      EXPECT_EQ(it.Value()->GetType().GetMainType(), kBooleanType);
      EXPECT_EQ(it.Value()->GetScope(), MemberSymbol::kPublic);
      if (it.Value()->GetValue().SInt32()) trueOnes.push_back(Text(it.Value()->Name()));
    }
    EXPECT_EQ(count, 22U);
    const char* width = machine == kX86_64 ? "Target64Bit" : "Target32Bit";
    EXPECT_EQ(trueOnes, (std::vector<std::string>{"TargetMacOS", "TargetLittleEndian", width}));
    // A flag left false is still declared: this one is missing from trueOnes and is found, here in
    // lower case.
    EXPECT_NE(unit->LookupConstant(KORVstring("targetzumicloud")), nullptr);
  }
}

}  // namespace
}  // namespace korvel
