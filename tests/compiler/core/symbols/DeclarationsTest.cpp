/*
 * Checks the declaration symbols: what they record, how members are looked up, what a copy keeps,
 * and the source text they print. Most tests build a small class or module by hand, and table rows
 * vary one property at a time. Containers take ownership of the members added to them and hand
 * back raw pointers, which later checks compare by identity. The container matters twice: the one
 * set on a member shapes its recorded scope, and the one passed to MakePrototype shapes the
 * printed text.
 */
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "compiler/core/symbols/KnownNames.h"
#include "compiler/core/symbols/PropertySymbol.h"
#include "compiler/core/symbols/StructureSymbol.h"
#include "tests/compiler/core/symbols/Builders.h"

namespace korvel {
namespace {

using testing::Method;
using testing::Param;
using testing::Text;

const IRDataType kInt32(kSInt32Type), kString(kStringType);

// The scope is read back from the attribute that SetScope records. The lookup result is used
// without a null check, so SetScope must have run on the member before.
std::string ScopeText(const MemberSymbol& member) {
  return Text(member.LookupAttribute(WellKnownName(KnownName::Scope))->GetValueText());
}

// The word for public depends on the container: Global in a module, empty in a unit or the global
// table, and Public in a class or with no container. Private and protected are written out as they
// are, as the module and class rows show.
TEST(MemberSymbol, RecordsItsScopeByItsContainer) {
  GlobalSymbolTable global;
  UnitSymbol unit(KORVstring("U"));
  ModuleSymbol module(KORVstring("M"));
  ClassSymbol owner(KORVstring("C"));
  const struct {
    MemberSymbol* container;
    int32_t scope;
    const char* text;
  } cases[] = {
      {&module, MemberSymbol::kPublic, "Global"},
      {&unit, MemberSymbol::kPublic, ""},
      {&global, MemberSymbol::kPublic, ""},
      {&owner, MemberSymbol::kPublic, "Public"},
      {nullptr, MemberSymbol::kPublic, "Public"},
      {&module, MemberSymbol::kPrivate, "Private"},
      {&owner, MemberSymbol::kProtected, "Protected"},
  };
  for (const auto& each : cases) {
    MethodSymbol method(KORVstring("F"));
    method.SetContainer(each.container);
    // The scope is set twice on purpose: the count of 1 below shows that the second call replaces
    // the first entry instead of adding another.
    method.SetScope(MemberSymbol::kPrivate);
    method.SetScope(each.scope);
    EXPECT_EQ(ScopeText(method), each.text);
    EXPECT_EQ(method.GetAttributes()->GetCount(), 1U);
  }
}

// Names are compared without regard to case, and a later entry replaces the earlier one. Scope and
// Shared are kept in the same list but are left out of the printed attributes.
TEST(Attributes, KeepOneEntryPerNameAndPrintOnlyTheSourceOnes) {
  MethodSymbol method(KORVstring("F"));
  EXPECT_FALSE(method.HasAttribute(KORVstring("Hidden")));
  // The list does not exist until the first attribute is added, so callers of GetAttributes must
  // expect null. HasAttribute copes with that by itself.
  EXPECT_EQ(method.GetAttributes(), nullptr);
  method.SetScope(MemberSymbol::kPublic);
  method.AddAttribute(std::make_unique<Attribute>(WellKnownName(KnownName::Shared)));
  EXPECT_TRUE(method.IsShared());
  EXPECT_TRUE(Text(method.AttributesPrototype()).empty());

  method.AddAttribute(std::make_unique<Attribute>(KORVstring("hidden")));
  method.AddAttribute(std::make_unique<Attribute>(
      KORVstring("Deprecated"), MakeConstantValue(ConstantValue(KORVstring("G")), kString)));
  // Replaces "hidden" with the new spelling and value. The count is therefore 4, for Scope,
  // Shared, Hidden and Deprecated, and the entry still prints ahead of Deprecated, which was added
  // after the first spelling.
  method.AddAttribute(std::make_unique<Attribute>(KORVstring("HIDDEN"), testing::Int32Term(5)));
  EXPECT_EQ(method.GetAttributes()->GetCount(), 4U);
  EXPECT_TRUE(method.IsHidden());
  EXPECT_TRUE(method.IsDeprecated());
  EXPECT_EQ(Text(method.LookupAttribute(KORVstring("Hidden"))->GetName()), "HIDDEN");
  EXPECT_EQ(Text(method.LookupAttribute(KORVstring("Hidden"))->GetValueText()), "5");
  // The value text of a string comes without quotes; the printed attribute list below puts them
  // around it.
  EXPECT_EQ(Text(method.LookupAttribute(KORVstring("Deprecated"))->GetValueText()), "G");
  EXPECT_TRUE(Text(method.LookupAttribute(KORVstring("__shared"))->GetValueText()).empty());
  EXPECT_EQ(Text(method.AttributesPrototype()),
            "Attributes( \"HIDDEN\" = 5, \"Deprecated\" = \"G\" ) ");
}

TEST(MemberSymbol, LooksMethodsUpWithoutEvents) {
  ClassSymbol owner(KORVstring("C"));
  owner.AddEvent(testing::Event("Fire"));
  MethodSymbol* older = owner.AddMethod(Method("Draw", {}));
  MethodSymbol* newer = owner.AddMethod(Method("draw", {{"n", kInt32}}));
  // The qualified call picks the MemberSymbol implementation even if the class overrides it. An
  // event must not come back as a method; LookupEvent is the way to find it.
  EXPECT_FALSE(owner.MemberSymbol::LookupMethods(KORVstring("Fire"), kAnyCall).IsValid());
  EXPECT_NE(owner.LookupEvent(KORVstring("fire")), nullptr);
  const MethodList both = owner.MemberSymbol::LookupMethods(KORVstring("DRAW"), kAnyCall);
  // Overloads come back with the newest first, whatever the case of their names.
  EXPECT_EQ(std::vector<MethodSymbol*>(both->begin(), both->end()),
            (std::vector<MethodSymbol*>{newer, older}));
}

// The index answers for the table as it is now: after a member is added, or a method of the
// container takes another link name; a link name set elsewhere leaves it as it is.
TEST(MemberSymbol, FindsMethodsByTheirCurrentLinkNames) {
  ClassSymbol owner(KORVstring("C"));
  ClassSymbol other(KORVstring("D"));
  // Copies the result into a vector, because a span into the index should not be held across a
  // change that may rebuild it.
  const auto linked = [&](const char* name) {
    const auto found = owner.MethodsLinkedAs(name);
    return std::vector<MethodSymbol*>(found.begin(), found.end());
  };
  const auto add = [](ClassSymbol& container, const char* name) {
    MethodSymbol* method = container.AddMethod(Method(name, {}));
    // The container has to be set before the link name changes, as the index that must notice the
    // change belongs to the container.
    method->SetContainer(&container);
    return method;
  };
  MethodSymbol* first = add(owner, "A");
  first->SetLinkName(KORVstring("C.A"));
  EXPECT_EQ(linked("C.A"), (std::vector<MethodSymbol*>{first}));
  MethodSymbol* second = add(owner, "B");
  second->SetLinkName(KORVstring("C.A"));
  // Methods that share a link name are listed in the order they were added, the reverse of what
  // LookupMethods gives.
  EXPECT_EQ(linked("C.A"), (std::vector<MethodSymbol*>{first, second}));
  // Renaming the first method must take it out of the old entry as well as put it in the new one.
  first->SetLinkName(KORVstring("C.A%1"));
  EXPECT_EQ(linked("C.A"), (std::vector<MethodSymbol*>{second}));
  EXPECT_EQ(linked("C.A%1"), (std::vector<MethodSymbol*>{first}));
  EXPECT_TRUE(linked("C.B").empty());
  // Kept for its address alone. Neither a method of another class that takes the same link name
  // nor a class's own link name may rebuild this index, so the same storage has to be returned
  // afterwards.
  const std::span<MethodSymbol* const> kept = owner.MethodsLinkedAs("C.A");
  add(other, "E")->SetLinkName(KORVstring("C.A"));
  other.SetLinkName(KORVstring("D"));
  EXPECT_EQ(owner.MethodsLinkedAs("C.A").data(), kept.data());
}

// A copied property cannot keep pointers into the original class, so its accessors are found again
// by name among the copied methods. GetValue exists once and is found. SetValue exists twice, so
// the copy has no setter and is marked ambiguous, although the original pointed at one exact
// overload.
TEST(MemberSymbol, RelinksTheAccessorsOfCopiedProperties) {
  ClassSymbol owner(KORVstring("C"));
  MethodSymbol* getter = owner.AddMethod(Method("GetValue", {}));
  MethodSymbol* setter = owner.AddMethod(Method("SetValue", {}));
  owner.AddMethod(Method("SetValue", {{"n", kInt32}}));
  auto property = std::make_unique<PropertySymbol>(KORVstring("Value"));
  property->mCustomAccessors = true;
  property->mStorageOffset = 12;
  property->SetGetter(getter);
  property->SetSetter(setter);
  property->SetInitialValue(testing::Int32Term(3));
  PropertySymbol* original = owner.AddProperty(std::move(property));

  SourceUnitDependencyLink unit(KORVstring("U"), KORVstring(), nullptr);
  auto copy = CloneSymbol(owner, &unit);
  const PropertySymbol* copied = copy->LookupProperty(KORVstring("value"));
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, original);
  ASSERT_NE(copied->Getter(), nullptr);
  // Shows that the getter is the copy's own method and not the one of the original class.
  EXPECT_EQ(copied->Getter()->GetOwner(), &copy->GetMemberTable());
  EXPECT_EQ(copied->Setter(), nullptr);
  EXPECT_TRUE(copied->HasAmbiguousAccessor());
  EXPECT_EQ(copied->mStorageOffset, 12U);
  // The initial value is a term of its own in the copy, equal in value but not shared.
  EXPECT_NE(copied->mDefaultValue.get(), original->mDefaultValue.get());
  EXPECT_EQ(copied->mDefaultValue->GetValue().SInt32(), 3);
}

// The roles of the parameters decide the form: kExtends makes an extension call, kAssigns an
// assignment, both together the combined form, and neither a plain call. Being an instance method
// or taking a parameter array changes nothing in that choice. The fifth row shows that the array
// may stand before the assigned value and still count as one.
TEST(MethodSymbol, FitsTheCallFormsByItsRoles) {
  const auto self = Param{"self", IRDataType(), ParameterSymbol::kImplicitSelf};
  const auto value = Param{"value", kInt32, ParameterSymbol::kAssigns};
  const auto target = Param{"target", kInt32, ParameterSymbol::kExtends};
  const auto rest = Param{"rest", kInt32.AsArray(1), ParameterSymbol::kParamArray};
  const struct {
    std::unique_ptr<MethodSymbol> method;
    bool instance, setter, extension, paramArray;
    std::vector<CallForm> fits;
  } cases[] = {
      {Method("M", {}), false, false, false, false, {kAnyCall, kPlainCall}},
      {Method("M", {self, {"x", kInt32}, value}),
       true,
       true,
       false,
       false,
       {kAnyCall, kAssignmentCall}},
      {Method("M", {target}), false, false, true, false, {kAnyCall, kExtensionCall}},
      {Method("M", {target, value}),
       false,
       true,
       true,
       false,
       {kAnyCall, kExtensionAssignmentCall}},
      {Method("M", {rest, value}), false, true, false, true, {kAnyCall, kAssignmentCall}},
      {Method("M", {{"x", kInt32}, rest}), false, false, false, true, {kAnyCall, kPlainCall}},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(each.method->IsInstanceMethod(), each.instance);
    EXPECT_EQ(each.method->IsSetterMethod(), each.setter);
    EXPECT_EQ(each.method->IsExtensionMethod(), each.extension);
    EXPECT_EQ(each.method->IsParamArrayMethod(), each.paramArray);
    // Filled in the order of the loop below, so the lists in the table must name their forms in
    // that same order. The unnamed number must fit none of the methods.
    std::vector<CallForm> fits;
    // NOLINTNEXTLINE(clang-analyzer-optin.core.EnumCastOutOfRange): a number that names no form.
    const auto unnamed = static_cast<CallForm>(5);
    for (const CallForm form : {kAnyCall, kPlainCall, kExtensionCall, kAssignmentCall,
                                kExtensionAssignmentCall, unnamed}) {
      if (MatchesCallForm(each.method.get(), form)) fits.push_back(form);
    }
    EXPECT_EQ(fits, each.fits);
  }
}

// Parameter names do not matter, but their number, types, roles and passing by reference do. A
// result type counts just as present or absent: String matches Int32, while none against Int32
// does not. Conversion operators are the exception, because their result is what tells them apart.
// Their name is matched without regard to case.
TEST(SignaturesMatchExactly, ComparesKindParametersAndConversionResults) {
  const auto f = [](std::initializer_list<Param> params, IRDataType result = {},
                    const char* name = "F") {
    return Method(name, params, std::move(result), true);
  };
  const struct {
    std::unique_ptr<MethodSymbol> a, b;
    bool match;
  } cases[] = {
      {f({{"x", kInt32}}), f({{"y", kInt32}}), true},
      {f({{"x", kInt32}}), f({{"x", kString}}), false},
      {f({{"x", kInt32}}), f({{"x", kInt32.AsReference()}}), false},
      {f({{"x", kInt32}}), f({{"x", kInt32, ParameterSymbol::kAssigns}}), false},
      {f({{"x", kInt32}}), f({{"x", kInt32}, {"y", kInt32}}), false},
      {f({}), f({}, kInt32), false},
      {f({}, kString), f({}, kInt32), true},
      {f({}, kString, "Operator_Convert"), f({}, kInt32, "Operator_Convert"), false},
      {f({}, kInt32, "operator_convert"), f({}, kInt32, "Operator_Convert"), true},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(SignaturesMatchExactly(each.a.get(), each.b.get()), each.match);
  }
}

// Setting a default turns an ordinary parameter into an optional one, but a hidden parameter stays
// hidden. A default object without a term is still a default, so a null check is what tells
// whether there is one.
TEST(ParameterSymbol, BecomesOptionalWithADefault) {
  ParameterSymbol plain(KORVstring("n"));
  ParameterSymbol hidden(KORVstring("h"));
  EXPECT_EQ(plain.GetDefaultValue(), nullptr);
  plain.SetDefaultValue(std::make_unique<ParameterDefaultValue>(testing::Int32Term(5)));
  EXPECT_EQ(plain.GetParameterKind(), ParameterSymbol::kOptional);
  hidden.SetParameterKind(ParameterSymbol::kHidden);
  hidden.SetDefaultValue(std::make_unique<ParameterDefaultValue>());
  EXPECT_EQ(hidden.GetParameterKind(), ParameterSymbol::kHidden);
  EXPECT_NE(hidden.GetDefaultValue(), nullptr);
}

// The text follows the symbol passed in. A method without an instance is marked Shared in a class
// but not in a module, and an interface gets neither scope nor End line. Array ranks are shown by
// commas, so rank 2 prints as (,).
TEST(Prototypes, WriteDeclarationsAsSourceWouldDeclareThem) {
  ModuleSymbol module(KORVstring("M"));
  ClassSymbol owner(KORVstring("C"));
  InterfaceSymbol shape(KORVstring("Shape"));

  auto method = Method(
      "Fill",
      {{"target", kString, ParameterSymbol::kExtends}, {"cells", kInt32.AsArray(2).AsReference()}},
      IRDataType(kBooleanType), false);
  // An optional parameter without a default needs the Optional keyword. The next one has a
  // default, and its "= 5" takes the place of the keyword.
  auto optional = std::make_unique<ParameterSymbol>(KORVstring("n"));
  optional->SetType(kInt32);
  optional->SetParameterKind(ParameterSymbol::kOptional);
  method->AddParameter(std::move(optional));
  auto withDefault = std::make_unique<ParameterSymbol>(KORVstring("d"));
  withDefault->SetType(kInt32);
  withDefault->SetDefaultValue(std::make_unique<ParameterDefaultValue>(testing::Int32Term(5)));
  method->AddParameter(std::move(withDefault));
  method->SetScope(MemberSymbol::kPrivate);
  EXPECT_EQ(Text(method->MakePrototype(&module)),
            "Private Function Fill(Extends target As String, ByRef cells(,) As Int32, "
            "Optional n As Int32, d As Int32 = 5) As Boolean\nEnd Function\n");
  EXPECT_EQ(Text(method->MakePrototype(&owner)).substr(0, 24), "Private Shared Function ");
  EXPECT_EQ(Text(Method("Area", {}, IRDataType(kReal64Type), true)->MakePrototype(&shape)),
            "Function Area() As Double\n");

  auto declare = Method("Beep", {});
  declare->SetLibrary(MakeConstantValue(ConstantValue(KORVstring("libc")), kString));
  // Differs from the declared name by case alone, so no Alias is printed; sound_beep is another
  // name and needs one.
  declare->SetLinkName(KORVstring("beep"));
  EXPECT_EQ(Text(declare->MakePrototype(&module)), "Global Declare Sub Beep Lib \"libc\" ()\n");
  declare->SetLinkName(KORVstring("sound_beep"));
  EXPECT_EQ(Text(declare->MakePrototype(&module)),
            "Global Declare Sub Beep Lib \"libc\" Alias \"sound_beep\" ()\n");
  EXPECT_TRUE(declare->External());

  auto event = testing::Event("Changed");
  event->SetScope(MemberSymbol::kPublic);
  // The scope set above is not printed for an event.
  EXPECT_EQ(Text(event->MakePrototype(&owner)), "Event Changed()\n");

  // Without custom accessors a property prints as a Dim with its initial value. With them it
  // prints as a Property block.
  PropertySymbol stored(KORVstring("Grid"));
  stored.SetType(kInt32.AsArray(2));
  stored.SetInitialValue(testing::Int32Term(0));
  EXPECT_EQ(Text(stored.MakePrototype(&owner)), "Public Dim Grid(,) As Int32 = 0\n");
  PropertySymbol computed(KORVstring("Size"));
  computed.mCustomAccessors = true;
  computed.SetType(kInt32);
  // Nothing of the accessor itself appears in the text, so the event can serve as the getter. With
  // no setter, the Set part is left out.
  computed.SetGetter(event.get());
  EXPECT_EQ(Text(computed.MakePrototype(&owner)),
            "Public Property Size As Int32\nGet\nEnd Get\nEnd Property\n");
}

// Invoke takes over the parameters, result and scope of the method but not the extension role,
// since a delegate is called with its arguments in plain order. The delegate's own scope stays
// Public even though Invoke is Protected.
TEST(DelegateSymbol, TakesTheSignatureOfAMethod) {
  ClassSymbol owner(KORVstring("C"));
  auto function = Method("F", {{"x", kInt32, ParameterSymbol::kExtends}, {"y", kString}},
                         IRDataType(kBooleanType), true);
  function->SetScope(MemberSymbol::kProtected);
  DelegateSymbol delegate(KORVstring("Check"), *function);
  const MethodSymbol* invoke = delegate.GetInvokeMethod();
  EXPECT_EQ(invoke->GetDispatchMethod(), MethodSymbol::Delegate);
  EXPECT_EQ(invoke->GetScope(), MemberSymbol::kProtected);
  // The implicit self comes first, so x is parameter 1 and y is parameter 2. Self is not printed
  // in the prototype below.
  ASSERT_EQ(invoke->CountParameters(), 3U);
  EXPECT_TRUE(invoke->IsInstanceMethod());
  EXPECT_EQ(invoke->GetParameter(1)->GetRole(), ParameterSymbol::kOrdinary);
  EXPECT_TRUE(invoke->GetReturnType() == IRDataType(kBooleanType));
  EXPECT_EQ(Text(delegate.MakePrototype(&owner)),
            "Public Delegate Function Check (x As Int32, y As String) As Boolean\n");
  EXPECT_TRUE(delegate.LookupMethods(KORVstring("INVOKE"), kPlainCall).IsValid());
  EXPECT_FALSE(delegate.LookupMethods(KORVstring("Call"), kAnyCall).IsValid());
}

}  // namespace
}  // namespace korvel
