// Which host members a script is offered, and under which link names. The declarations are built
// here as the declaration pass would read them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/core/symbols/LinkNames.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "plugin/HostCallbacks.h"

namespace korvel {
namespace {

// The role defaults to an ordinary parameter, so a test spells it out just where it matters, as
// for an Extends parameter.
struct Parameter {
  const char* name;
  IRDataType type;
  int32_t role = ParameterSymbol::kOrdinary;
};

// Builds the symbol by hand, with parameters in the order given. The caller owns the result and
// usually moves it straight into HostMethodList::Accept.
std::unique_ptr<MethodSymbol> Method(const char* name, const IRDataType& result,
                                     const std::vector<Parameter>& parameters = {}) {
  auto method = std::make_unique<MethodSymbol>(KORVstring(name));
  method->SetReturnType(result);
  for (const Parameter& p : parameters) {
    auto parameter = std::make_unique<ParameterSymbol>(KORVstring(p.name));
    parameter->SetType(p.type);
    parameter->SetRole(p.role);
    method->AddParameter(std::move(parameter));
  }
  return method;
}

const IRDataType kInteger{kSInt32Type};
const IRDataType kString{kStringType};
const IRDataType kNone{kNoType};

// These addresses are small made-up numbers that the tests compare and do not call, so each one
// identifies the declaration it came with.
CodeAddress Address(uintptr_t value) { return reinterpret_cast<CodeAddress>(value); }
// Library and Context differ in the last field alone, which decides whether the accepted method
// gets the hidden context argument.
HostMethod Library(uintptr_t entry) { return {Address(entry), KORVstring(), false}; }
HostMethod Context(uintptr_t entry) { return {Address(entry), KORVstring(), true}; }

class HostCallbacksTest : public testing::Test {
 protected:
  // A made-up pointer wider than 32 bits, so a context cut down to an Int32 on its way into the
  // hidden argument would not compare equal.
  HostObject context = reinterpret_cast<HostObject>(uintptr_t{0x7F00'1234'5678});
  HostEntryMap entries;
  // Members are initialised in the order of their declaration, so context and entries must stay
  // above the list that is built from them.
  HostMethodList list{context, entries};

  // Gives names in the order of the list, with their original letter case, so a test sees both
  // which declaration survived and where it stands.
  std::vector<std::string> Offered() const {
    std::vector<std::string> names;
    for (const auto& accepted : list.Methods()) {
      names.push_back(std::string(accepted.mMethod->Name().View()) +
                      (accepted.mIsContextMember ? " context" : " library"));
    }
    return names;
  }
  // The result of GetEntry is dropped: a link name without an entry leaves the null that entry
  // starts with, and tests use that to show that nothing was bound.
  CodeAddress EntryOf(const KORVstring& link) const {
    CodeAddress entry = nullptr;
    entries.GetEntry(link, entry);
    return entry;
  }
};

// The two library functions differ just in the role of their parameter, ordinary against Extends,
// and both stay. The context method of the same name is added behind them and displaces neither.
TEST_F(HostCallbacksTest, AContextMethodNeverHidesALibraryFunction) {
  list.Accept(Method("Len", kInteger, {{"text", kString}}), Library(1));
  list.Accept(Method("Len", kInteger, {{"text", kString, ParameterSymbol::kExtends}}), Library(2));
  list.Accept(Method("Len", kInteger), Context(3));
  EXPECT_EQ(Offered(), (std::vector<std::string>{"Len library", "Len library", "Len context"}));
}

// Signatures match by name in any letter case and by parameter types; parameter names do not
// count. BEEP(times As Integer) thus takes the place of Beep(count As Integer) at the front of the
// list, while Beep(text As String) and both forms of Asc remain.
TEST_F(HostCallbacksTest, ALaterDeclarationOfTheSameSignatureReplacesTheEarlier) {
  list.Accept(Method("Beep", kNone, {{"count", kInteger}}), Context(1));
  list.Accept(Method("Beep", kNone, {{"text", kString}}), Context(2));
  list.Accept(Method("BEEP", kNone, {{"times", kInteger}}), Context(3));
  list.Accept(Method("Asc", kInteger, {{"text", kString}}), Library(4));
  list.Accept(Method("Asc", kInteger, {{"code", kInteger}}), Library(5));
  EXPECT_EQ(Offered(), (std::vector<std::string>{"BEEP context", "Beep context", "Asc library",
                                                 "Asc library"}));
  // The replacement must also win in the entry map, or a call would still reach the function at
  // address 1.
  EXPECT_EQ(EntryOf(list.Methods()[0].mMethod->GetLinkName()), Address(3));
}

TEST_F(HostCallbacksTest, AContextMethodCarriesTheContextAsAHiddenFirstArgument) {
  auto method = Method("Volume", kInteger, {{"channel", kInteger}});
  // The expected name is taken before the method is moved into the list, and before the hidden
  // argument is added, so it is mangled from the visible parameters alone.
  const KORVstring link = KORVstring("_ctxt_") + MangledMethodName(method.get(), KORVstring());
  list.Accept(std::move(method), Context(0x42));
  const MethodSymbol& accepted = *list.Methods().at(0).mMethod;
  EXPECT_EQ(accepted.GetLinkName().View(), link.View());
  EXPECT_TRUE(accepted.External());
  EXPECT_EQ(EntryOf(link), Address(0x42));
  // One declared parameter plus the hidden one, which comes first and pushes channel to index 1.
  ASSERT_EQ(accepted.CountParameters(), 2U);
  const ParameterSymbol& self = *accepted.GetParameter(0);
  EXPECT_EQ(self.Name().View(), "self");
  EXPECT_EQ(self.GetParameterKind(), ParameterSymbol::kHidden);
  EXPECT_EQ(self.GetType(), IRDataType(kSInt64Type));
  // The context travels as the default value of the hidden parameter: a script's call leaves the
  // argument out, and the pointer is filled in as an Int64.
  EXPECT_EQ(self.GetDefaultValue()->GetValue().SInt64(), reinterpret_cast<int64_t>(context));

  list.Accept(Method("Time", kInteger), Library(0x43));
  EXPECT_EQ(list.Methods().at(1).mMethod->CountParameters(), 0U) << "a library function has none";
}

// Variants, objects and class types are refused as parameter or result, also inside an array or
// behind ByRef, and for library and context members alike. An array of Integer passes, so it is
// the element type that decides, not the array.
TEST_F(HostCallbacksTest, MembersOfTypesThatCannotCrossAreNotOffered) {
  const IRDataType variant{kVariantType};
  list.Accept(Method("Find", kInteger, {{"key", variant}}), Library(1));
  list.Accept(Method("Items", IRDataType(kObjectType)), Context(2));
  list.Accept(Method("Fill", kNone, {{"values", variant.AsArray(1)}}), Context(3));
  list.Accept(Method("Point", IRDataType(KORVstring("Point"))), Context(4));
  list.Accept(Method("Swap", kNone, {{"value", variant.AsReference()}}), Context(5));
  list.Accept(Method("Sort", kNone, {{"values", kInteger.AsArray(1)}}), Context(6));
  EXPECT_EQ(Offered(), (std::vector<std::string>{"Sort context"}));
}

TEST_F(HostCallbacksTest, APropertyBecomesItsAccessors) {
  UnitSymbol unit(KORVstring("KvScriptFramework"));
  // The fields are the getter, the setter and a selector, here 12, which comes back below as a
  // default value of the accessor.
  const HostProperty volume{Address(0xAB), Address(0xCD), 12, KORVstring()};
  DeclareHostProperty(unit, KORVstring("Volume"), kInteger, volume, context, entries);
  // A null getter makes the property write-only: a setter is declared and plain calls find
  // nothing.
  const HostProperty onlySetter{nullptr, Address(0xEF), 0, KORVstring()};
  DeclareHostProperty(unit, KORVstring("Level"), kString, onlySetter, context, entries);
  const HostProperty any{Address(1), Address(2), 0, KORVstring()};
  // These types are refused for properties, an Integer array among them although a method may take
  // one. The addresses 1 and 2 are used for nothing else, so their absence from the map shows that
  // a refusal leaves no entry behind.
  for (const IRDataType& type :
       {IRDataType(kVariantType), IRDataType(kObjectType), kInteger.AsArray(1)}) {
    DeclareHostProperty(unit, KORVstring("Refused"), type, any, context, entries);
  }
  // An accessor is linked by its address: an underscore and the upper-case hexadecimal digits,
  // padded to the width of a pointer. AB therefore becomes sixteen digits on a 64-bit host and
  // eight on a 32-bit one.
  const std::string getter = sizeof(void*) == 8 ? "_00000000000000AB" : "_000000AB";
  EXPECT_EQ(AccessorLinkName(Address(0xAB)).View(), getter);
  EXPECT_EQ(EntryOf(KORVstring(getter.c_str())), Address(0xAB));
  EXPECT_EQ(EntryOf(AccessorLinkName(Address(0xCD))), Address(0xCD));
  EXPECT_EQ(EntryOf(AccessorLinkName(Address(0xEF))), Address(0xEF));
  EXPECT_EQ(EntryOf(AccessorLinkName(Address(1))), nullptr);
  EXPECT_EQ(EntryOf(AccessorLinkName(Address(2))), nullptr);

  // The script reads Volume as a function and assigns to it as a setter; Level only takes values.
  const MethodList read = unit.LookupMethods(KORVstring("Volume"), kPlainCall);
  // The lookup may come back empty, so this is asserted before the list is dereferenced.
  ASSERT_FALSE(IsEmpty(read));
  ASSERT_EQ(read->size(), 1U);
  const MethodSymbol& reader = *(*read)[0];
  EXPECT_EQ(reader.GetReturnType(), kInteger);
  ASSERT_EQ(reader.CountParameters(), 2U);
  // The selector sits at index 1 as a default value, so reading Volume needs no argument from the
  // script.
  EXPECT_EQ(reader.GetParameter(1)->GetDefaultValue()->GetValue().SInt64(), 12);
  const MethodList assigned = unit.LookupMethods(KORVstring("Volume"), kAssignmentCall);
  ASSERT_FALSE(IsEmpty(assigned));
  // The setter has the assigned value at index 2, after the two parameters that the getter has as
  // well.
  EXPECT_EQ((*assigned)[0]->GetParameter(2)->GetType(), kInteger);
  EXPECT_TRUE(IsEmpty(unit.LookupMethods(KORVstring("Level"), kPlainCall)));
  EXPECT_FALSE(IsEmpty(unit.LookupMethods(KORVstring("Level"), kAssignmentCall)));
  EXPECT_TRUE(IsEmpty(unit.LookupMethods(KORVstring("Refused"), kAnyCall)));
}

// An empty name means that the declaration is not of the plain form. The keyword must come first
// and be a whole word, so a leading Protected or the word Functional fails. The name must be an
// identifier without a dot, and the opening parenthesis is required even without parameters.
TEST(PlainMethodNameTest, NamesOnlyAFunctionOrSubFollowedByItsParameters) {
  const struct {
    const char* declaration;
    const char* name;
  } cases[] = {
      {"Function Abs(val As Double) As Double", "Abs"},
      {"  sub  Beep_2 ( )", "Beep_2"},
      {"FUNCTION Len(Extends text As String) As Integer", "Len"},
      {"Sub Beep", ""},
      {"Protected Function Hidden() As Integer", ""},
      {"Function 2Abs()", ""},
      {"Functional(x As Integer)", ""},
      {"Function Pair.Left(x As Integer)", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PlainMethodName(c.declaration), c.name) << c.declaration;
}

// The search looks at letters, not at tokens: ABS is found behind a digit, len behind an accented
// letter and atan2 inside a comment. It may thus report a name that the script does not use, but a
// miss means that the text does not contain it.
TEST(NameSearchTest, FindsANameAnywhereInAnyCaseOfItsLetters) {
  const NameSearch search("x = 2ABS(y)+\u00e9len(s) ' atan2");
  for (const char* name : {"Abs", "abs", "Len", "ATan2", "x"}) {
    EXPECT_TRUE(search.MayMention(name)) << name;
  }
  // Lens and absy share their first letters with text in the source but break off at a
  // parenthesis, so a matching beginning is not enough.
  for (const char* name : {"Mid", "Lens", "absy"}) EXPECT_FALSE(search.MayMention(name)) << name;
}

}  // namespace
}  // namespace korvel
