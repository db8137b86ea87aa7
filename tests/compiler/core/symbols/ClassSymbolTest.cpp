/*
 * Tests how class and interface symbols find members through inheritance and aggregation, and how
 * copies keep their inner references. A class looks in itself and then up a single chain of
 * superclasses, and a type lookup goes on to the container. An interface gathers from the
 * interfaces it aggregates, a graph that may contain repeats and cycles, so its walks have to
 * remember what they have visited. The helpers give each new member to its owner and return a raw
 * pointer that is valid while the owner lives.
 */
#include "compiler/core/symbols/ClassSymbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/core/symbols/KnownNames.h"
#include "tests/compiler/core/symbols/Builders.h"
#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

using testing::Method;
using testing::Named;
using testing::Text;

// A lookup that finds nothing returns an invalid list; it becomes an empty vector here without
// being dereferenced.
std::vector<std::string> Names(const MethodList& list) {
  std::vector<std::string> names;
  if (list.IsValid()) {
    for (const MethodSymbol* method : *list) names.push_back(Text(method->Name()));
  }
  return names;
}

// The method is virtual and carries a slot because overriding is decided by slot, not by name
// alone. Scope and slot are set after the owner has taken the method.
MethodSymbol* AddMethod(MemberSymbol& owner, const char* name, int32_t scope = 0,
                        uint32_t slot = 0) {
  MethodSymbol* method = owner.AddMethod(Method(name, {}));
  method->SetScope(scope);
  method->SetDispatchMethod(MethodSymbol::Virtual);
  method->SetSlot(slot);
  return method;
}

// The raw pointer is taken before the symbol is moved into the owner. T must be PropertySymbol,
// ConstantSymbol or a kind of TypeSymbol: for another type no branch takes ownership, and the
// symbol would be destroyed on return.
template <typename T>
T* Add(MemberSymbol& owner, const char* name, int32_t scope) {
  auto symbol = std::make_unique<T>(KORVstring(name));
  symbol->SetScope(scope);
  T* raw = symbol.get();
  if constexpr (std::is_same_v<T, PropertySymbol>) owner.AddProperty(std::move(symbol));
  if constexpr (std::is_same_v<T, ConstantSymbol>) owner.AddConstant(std::move(symbol));
  if constexpr (std::is_base_of_v<TypeSymbol, T>) owner.AddType(std::move(symbol));
  return raw;
}

TEST(ClassSymbol, FindsWhatItsSuperclassDoesNotKeepPrivate) {
  ModuleSymbol module(KORVstring("M"));
  auto base = Named<ClassSymbol>("Base");
  auto derived = Named<ClassSymbol>("Derived");
  derived->SetContainer(&module);
  derived->SetSuperclass(base->InstanceType());
  Add<PropertySymbol>(*base, "Open", MemberSymbol::kProtected);
  Add<PropertySymbol>(*base, "Hidden", MemberSymbol::kPrivate);
  Add<ConstantSymbol>(*base, "Limit", MemberSymbol::kPublic);
  Add<ConstantSymbol>(*base, "Secret", MemberSymbol::kPrivate);
  // This private Inner hides nothing from Derived: the lookup passes over it and goes on to the
  // module's public Inner.
  Add<ClassSymbol>(*base, "Inner", MemberSymbol::kPrivate);
  auto* outer = Add<ClassSymbol>(module, "Inner", MemberSymbol::kPublic);
  Add<PropertySymbol>(module, "ModuleOnly", MemberSymbol::kPublic);

  // Names match without regard to letter case, so "open" finds Open.
  EXPECT_NE(derived->LookupProperty(KORVstring("open")), nullptr);
  EXPECT_EQ(derived->LookupProperty(KORVstring("Hidden")), nullptr);
  // Derived lies in the module, yet a property lookup stops at the end of the superclass chain.
  // Only the type lookup below goes on to the container.
  EXPECT_EQ(derived->LookupProperty(KORVstring("ModuleOnly")), nullptr);
  EXPECT_NE(derived->LookupConstant(KORVstring("Limit")), nullptr);
  EXPECT_EQ(derived->LookupConstant(KORVstring("Secret")), nullptr);
  EXPECT_EQ(derived->LookupType(KORVstring("Inner")), outer);
  // Private members stay visible to a lookup that starts at the class that declares them.
  EXPECT_EQ(base->LookupType(KORVstring("inner"))->GetScope(), MemberSymbol::kPrivate);
}

TEST(ClassSymbol, ListsOwnMethodsThenTheInheritedOnesNotOverridden) {
  auto base = Named<ClassSymbol>("Base");
  auto derived = Named<ClassSymbol>("Derived");
  derived->SetSuperclass(base->InstanceType());
  AddMethod(*base, "Draw", MemberSymbol::kPublic, 0);
  AddMethod(*base, "Draw", MemberSymbol::kPublic, 1);
  AddMethod(*base, "Draw", MemberSymbol::kPrivate, 2);
  AddMethod(*base, "Only", MemberSymbol::kPublic, 3);
  // An event with the same name is no method and must not show up in the list, even for kAnyCall.
  base->AddEvent(testing::Event("Draw"));
  MethodSymbol* override = AddMethod(*derived, "Draw", MemberSymbol::kPublic, 1);

  const MethodList draw = derived->LookupMethods(KORVstring("draw"), kAnyCall);
  // Of the three Draw methods in Base, slot 1 is replaced by the override and slot 2 is private,
  // so only slot 0 is inherited. It comes after Derived's own method.
  ASSERT_EQ(draw->size(), 2U);
  EXPECT_EQ((*draw)[0], override);
  EXPECT_EQ((*draw)[1]->GetSlot(), 0U);
  EXPECT_EQ(Names(derived->LookupMethods(KORVstring("Only"), kPlainCall)),
            (std::vector<std::string>{"Only"}));
  EXPECT_FALSE(derived->LookupMethods(KORVstring("None"), kAnyCall).IsValid());
}

// A chain of thousands of classes: each class is walked once, and a lookup does not recurse per
// level.
TEST(SuperclassChain, WalksALongChainOnceWithoutRecursing) {
  constexpr size_t kLength = 5000;
  std::vector<std::unique_ptr<ClassSymbol>> chain;
  for (size_t index = 0; index < kLength; ++index) {
    chain.push_back(Named<ClassSymbol>(("C" + std::to_string(index)).c_str()));
    // Each class derives from the one after it: chain[0] is the most derived and chain[4999] the
    // root.
    if (index > 0) chain[index - 1]->SetSuperclass(chain[index]->InstanceType());
  }
  std::vector<const ClassSymbol*> walked;
  // The walk includes its starting point, so beginning at index 4997 it yields 4997, 4998 and
  // 4999.
  for (const ClassSymbol* level : SuperclassChain(chain[kLength - 3].get()))
    walked.push_back(level);
  EXPECT_EQ(walked,
            (std::vector<const ClassSymbol*>{chain[kLength - 3].get(), chain[kLength - 2].get(),
                                             chain[kLength - 1].get()}));
  EXPECT_TRUE(chain[0]->InheritsFrom(chain[kLength - 1].get()));
  // A class does not inherit from itself, unlike the walk above, which begins with the class
  // itself.
  EXPECT_FALSE(chain[0]->InheritsFrom(chain[0].get()));
  EXPECT_FALSE(chain[kLength - 1]->InheritsFrom(chain[0].get()));

  // Placed at the root, 4999 levels above chain[0], so that the lookup has to cross the whole
  // chain. Recursion per level would use stack in proportion to that.
  AddMethod(*chain[kLength - 1], "Far", MemberSymbol::kPublic, 1);
  Add<PropertySymbol>(*chain[kLength - 2], "Near", MemberSymbol::kPublic);
  EXPECT_EQ(Names(chain[0]->LookupMethods(KORVstring("Far"), kAnyCall)),
            (std::vector<std::string>{"Far"}));
  EXPECT_NE(chain[0]->LookupProperty(KORVstring("Near")), nullptr);
  // A miss walks the full chain as well and must end in null.
  EXPECT_EQ(chain[0]->LookupType(KORVstring("Nowhere")), nullptr);
}

TEST(ClassSymbol, PassesOverASuperclassThatIsNoClass) {
  auto shape = Named<InterfaceSymbol>("Shape");
  AddMethod(*shape, "Area");
  auto square = Named<ClassSymbol>("Square");
  // An interface given as superclass is ignored: it yields no superclass symbol, no inherited
  // methods and no implementation. Only AddInterface makes the class implement it.
  square->SetSuperclass(shape->InstanceType());
  EXPECT_EQ(square->SuperclassSymbol(), nullptr);
  EXPECT_FALSE(square->LookupMethods(KORVstring("Area"), kAnyCall).IsValid());
  EXPECT_FALSE(square->ImplementsInterface(shape.get()));
  square->AddInterface(shape->InstanceType());
  EXPECT_TRUE(square->ImplementsInterface(shape.get()));
  EXPECT_FALSE(square->ImplementsInterface(square.get()));
}

TEST(InterfaceSymbol, GathersAggregatedMethodsUntilACycle) {
  auto a = Named<InterfaceSymbol>("A");
  auto b = Named<InterfaceSymbol>("B");
  auto c = Named<InterfaceSymbol>("C");
  for (InterfaceSymbol* each : {a.get(), b.get(), c.get()}) AddMethod(*each, "Go");
  a->AddAggregate(b->InstanceType());
  // An aggregate that is no interface is skipped, so the count below is one Go each from a, b and
  // c.
  a->AddAggregate(IRDataType(kSInt32Type));
  a->AddAggregate(c->InstanceType());
  EXPECT_EQ(a->LookupMethods(KORVstring("Go"), kAnyCall)->size(), 3U);
  EXPECT_FALSE(a->HasCircularAggregation());
  EXPECT_TRUE(a->AggregatesInterface(c.get()));
  EXPECT_FALSE(c->AggregatesInterface(a.get()));

  // Closes the ring a -> b -> a. Both are circular now, but c is not, since it is merely reached
  // from a and leads nowhere.
  b->AddAggregate(a->InstanceType());
  EXPECT_TRUE(a->HasCircularAggregation());
  EXPECT_TRUE(b->HasCircularAggregation());
  EXPECT_FALSE(c->HasCircularAggregation());
  // Once the aggregation is circular, the lookup gives up on aggregates and returns only the
  // interface's own Go.
  EXPECT_EQ(a->LookupMethods(KORVstring("Go"), kAnyCall)->size(), 1U);
}

TEST(InterfaceSymbol, ComparesAggregatesBySymbolNotByName) {
  ModuleSymbol m(KORVstring("M"));
  ModuleSymbol n(KORVstring("N"));
  auto* mine = Add<InterfaceSymbol>(m, "I", MemberSymbol::kPublic);
  auto* other = Add<InterfaceSymbol>(n, "I", MemberSymbol::kPublic);
  mine->SetLinkName(KORVstring("M.I"));
  other->SetLinkName(KORVstring("N.I"));
  // Both interfaces are called I, so a cycle check by simple name would take this link for one
  // from mine to itself.
  mine->AddAggregate(other->InstanceType());
  EXPECT_FALSE(mine->HasCircularAggregation());
}

TEST(InterfaceSymbol, WalksADiamondOncePerInterface) {
  // Each level aggregates the next twice over; every walk must visit each interface once.
  std::vector<std::unique_ptr<InterfaceSymbol>> levels;
  levels.reserve(40);
  for (int level = 0; level < 40; ++level) {
    levels.push_back(Named<InterfaceSymbol>(("I" + std::to_string(level)).c_str()));
  }
  for (size_t level = 0; level + 1 < levels.size(); ++level) {
    // Two links per level make 2^39 paths from the first interface to the last, about 550 billion,
    // though there are only 40 interfaces. A walk that did not remember visited ones would not
    // finish in reasonable time.
    levels[level]->AddAggregate(levels[level + 1]->InstanceType());
    levels[level]->AddAggregate(levels[level + 1]->InstanceType());
  }
  MethodSymbol* deepest = AddMethod(*levels.back(), "Deep");
  // Deep is listed once, not once per path that leads to it.
  EXPECT_EQ(Names(levels.front()->LookupMethods(KORVstring("Deep"), kAnyCall)),
            (std::vector<std::string>{"Deep"}));
  auto stranger = Named<InterfaceSymbol>("Stranger");
  EXPECT_FALSE(levels.front()->HasCircularAggregation());
  EXPECT_FALSE(levels.front()->AggregatesInterface(stranger.get()));
  // The owner is the interface that declares the method, wherever the search starts, and null if
  // it cannot be reached from there.
  EXPECT_EQ(levels.front()->LookupMethodOwner(deepest), levels.back().get());
  EXPECT_EQ(levels.back()->LookupMethodOwner(deepest), levels.back().get());
  EXPECT_EQ(stranger->LookupMethodOwner(deepest), nullptr);
}

TEST(ClassSymbol, CopiesHandlersAndImplementedMethodsToTheCopysMethods) {
  auto original = Named<ClassSymbol>("C");
  // The event between the methods and the two overloads of Size matter to the copy: pairing old
  // and new methods by a shifted position or by name alone would pick a wrong one.
  original->AddMethod(Method("First", {}));
  original->AddEvent(testing::Event("Changed"));
  original->AddMethod(Method("Second", {}));
  MethodSymbol* third = original->AddMethod(Method("Third", {}));
  MethodSymbol* wide =
      original->AddMethod(Method("Size", {{"n", IRDataType(kSInt64Type)}}, {}, true));
  original->AddMethod(Method("Size", {{"n", IRDataType(kSInt32Type)}}, {}, true));
  // The handled event refers to a method of the original by pointer, so the copy has to redirect
  // it to its own Third.
  original->AddHandledEvent(std::make_unique<HandledEvent>(KORVstring("Changed"), third));
  original->AddImplementedMethod(
      std::make_shared<ImplementedMethod>(IRDataType(KORVstring("I")), KORVstring("Size"), wide));
  original->mSlotCount = 4;
  original->AddInterface(IRDataType(KORVstring("I")));

  SourceUnitDependencyLink unit(KORVstring("U"), KORVstring(), nullptr);
  auto copy = CloneSymbol(*original, &unit);
  ASSERT_EQ(copy->GetHandledEventCount(), 1U);
  const MethodSymbol* handler = copy->GetHandledEvent(0)->GetMethod();
  EXPECT_EQ(Text(handler->Name()), "Third");
  // The handler must belong to the copy's member table; a pointer kept from the original would
  // show the original's table and dangle once that class is gone.
  EXPECT_EQ(handler->GetOwner(), &copy->GetMemberTable());
  ASSERT_EQ(copy->GetImplementedMethodCount(), 1U);
  const MethodSymbol* implementing = copy->GetImplementedMethod(0)->GetMethod();
  // Index 0 is the implicit self, so n is parameter 1. Its Int64 type proves that the first
  // overload of Size was matched and not the Int32 one.
  EXPECT_EQ(implementing->GetParameter(1)->GetType().GetMainType(), kSInt64Type);
  EXPECT_EQ(implementing->GetSourceUnit(), &unit);
  EXPECT_EQ(copy->mSlotCount, 4U);
  EXPECT_EQ(copy->GetInterfaceCount(), 1U);
  EXPECT_NE(copy->LookupHandledEvent(KORVstring("CHANGED")), nullptr);
}

TEST(ClassSymbol, CopiesNoHandledEventWhoseHandlerIsNotAmongItsMethods) {
  RecordingHandler failures;
  auto original = Named<ClassSymbol>("C");
  MethodSymbol stranger(KORVstring("Elsewhere"));
  // The handler belongs to no class, so the copy has no counterpart to point to. The event is
  // dropped and a failure with the condition "handler" is recorded, instead of keeping a pointer
  // to a foreign method.
  original->AddHandledEvent(std::make_unique<HandledEvent>(KORVstring("Changed"), &stranger));
  SourceUnitDependencyLink unit(KORVstring("U"), KORVstring(), nullptr);
  EXPECT_EQ(CloneSymbol(*original, &unit)->GetHandledEventCount(), 0U);
  EXPECT_EQ(failures.TakeConditions(), (std::vector<std::string>{"handler"}));
}

TEST(GenericParameterSymbol, CopiesItself) {
  GenericParameterSymbol parameter(KORVstring("T"));
  SourceUnitDependencyLink unit(KORVstring("U"), KORVstring(), nullptr);
  auto copy = CloneSymbol(parameter, &unit);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Kind(), Symbol::kGenericParameter);
  EXPECT_TRUE(Text(copy->MakePrototype(&parameter)).empty());
}

TEST(ObjectTypes, AnswerForTheirKindsAndBases) {
  ClassSymbol c(KORVstring("C"));
  InterfaceSymbol i(KORVstring("I"));
  for (const Symbol::KindId kind :
       {Symbol::kClass, Symbol::kObjectType, Symbol::kType, Symbol::kMember}) {
    // IsA holds for the symbol's own kind and for its base kinds. Class and interface are siblings
    // under kObjectType, so neither answers for the other.
    EXPECT_TRUE(c.IsA(kind)) << kind;
  }
  EXPECT_FALSE(c.IsA(Symbol::kInterface));
  EXPECT_TRUE(i.IsA(Symbol::kObjectType));
  EXPECT_FALSE(i.IsA(Symbol::kClass));
  // The numbers themselves are fixed here, so inserting a kind before these two makes the test
  // fail.
  EXPECT_EQ(c.Kind(), 8);
  EXPECT_EQ(i.Kind(), 9);
  EXPECT_EQ(c.InstanceType().Declaration(), &c);
}

TEST(InterfaceSymbol, ResolvesTheDefaultsOfItsMethods) {
  ModuleSymbol module(KORVstring("M"));
  module.AddConstant(testing::Constant("Five", testing::Int32Term(5)));
  auto* shape = Add<InterfaceSymbol>(module, "Shape", MemberSymbol::kPublic);
  // Five is declared in the module, and the resolver looks it up from the interface's side
  // outward, so the container link is what leads there.
  shape->SetContainer(&module);
  MethodSymbol* scale = shape->AddMethod(Method("Scale", {{"by", IRDataType(kSInt32Type)}}));
  // The default is stored as a reference by name and has no literal value until ResolveConstants
  // has run.
  scale->GetParameter(0)->SetDefaultValue(
      std::make_unique<ParameterDefaultValue>(MakeConstantReference(KORVstring("Five"), false)));
  testing::LookupConstantVisitor constants;
  shape->ResolveConstants(constants);
  EXPECT_EQ(constants.replaced, 1);
  // The reference has been replaced by a clone of the constant's literal term, so the default now
  // yields 5 directly.
  EXPECT_EQ(scale->GetParameter(0)->GetDefaultValue()->GetValue().SInt32(), 5);
}

}  // namespace
}  // namespace korvel
