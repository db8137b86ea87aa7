#include <gtest/gtest.h>

#include <string>

#include "compiler/core/symbols/KnownNames.h"
#include "compiler/core/symbols/StructureSymbol.h"
#include "tests/compiler/miner/MinerTestSupport.h"
#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

// The code that most refusals in the table share. Only too many dimensions (18) and modules nested
// too deep (5) have codes of their own there.
constexpr int32_t kSyntax = 1;

// One text with the errors it must give. An empty list means that the text is accepted and a unit
// comes back.
struct ErrorCase {
  // Becomes part of the GoogleTest name, so it has to be unique within the table and made of
  // letters and digits.
  const char* name;
  // Owned by the case, because some texts are put together at run time, such as those of Nested.
  std::string text;
  // (code, line from 0) of every error, in order.
  std::vector<std::pair<int32_t, int32_t>> errors;
};

std::string Nested(int32_t depth) {
  std::string text;
  for (int32_t i = 0; i < depth; ++i) text += "Module M" + std::to_string(i) + "\n";
  for (int32_t i = 0; i < depth; ++i) text += "End Module\n";
  return text;
}

class DeclarationErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(DeclarationErrors, AreReportedAtTheirLinesAndDiscardTheUnit) {
  // Created ahead of the parse so that it can record what fails during it. A mistake in the text
  // must come out as an error in the log and not as an internal failure.
  RecordingHandler failures;
  const ErrorCase& test = GetParam();
  ErrorLog log;
  std::unique_ptr<UnitSymbol> unit = ParseUnit(test.text.c_str(), &log);
  EXPECT_EQ(log.errors, test.errors);
  // Compares two truth values: the unit is null exactly when errors are expected, so one error is
  // enough to discard everything that was parsed.
  EXPECT_EQ(unit == nullptr, !test.errors.empty());
  EXPECT_TRUE(failures.TakeConditions().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Miner, DeclarationErrors,
    testing::Values(
        ErrorCase{"ClassAtEndOfInput", "Class A\n  Sub F()\n  End Sub\n", {{kSyntax, 3}}},
        ErrorCase{"EndSubClosesTheClass", "Class A\nEnd Sub\nEnd Class\n", {{kSyntax, 1}}},
        ErrorCase{"ConstWithoutValue", "Const A\nConst B = 1\n", {{kSyntax, 0}}},
        ErrorCase{"ConstWithoutConstantValue", "Const A = (1)\n", {{kSyntax, 0}}},
        ErrorCase{"EndFunctionInsideSub", "Sub F()\n  x = 1\nEnd Function\n", {{kSyntax, 2}}},
        ErrorCase{"SubAtEndOfInput", "Sub F()\n  If x Then\n  End If\n", {{kSyntax, 3}}},
        ErrorCase{"MissingName", "Class 5\nEnd Class\n", {{kSyntax, 0}}},
        ErrorCase{"EnumValueMissing",
                  "Module M\n  Enum E\n    A =\n  End Enum\nEnd Module\n",
                  {{kSyntax, 2}}},
        ErrorCase{"PropertyClosedBySub",
                  "Class A\n  Property P As Integer\n    Get\n    End Get\n  End Sub\nEnd Class\n",
                  {{kSyntax, 4}}},
        ErrorCase{"InterfaceAtEndOfInput", "Interface I\n  Sub F()\n", {{kSyntax, 2}}},
        // Only the enclosing class reports: a structure may run to the end of the text.
        ErrorCase{
            "StructureAtEndOfInput", "Class A\n  Structure S\n    x As Integer\n", {{kSyntax, 3}}},
        ErrorCase{
            "InternalAttributeName", "Attributes(\"__Shared\") Sub F()\nEnd Sub\n", {{kSyntax, 0}}},
        ErrorCase{"InternalAttributeIdentifier",
                  "Class A\n  Attributes(Hidden, __Scope = \"Private\")\n  Sub F()\n  End Sub\n"
                  "End Class\n",
                  {{kSyntax, 1}}},
        ErrorCase{"TooManyDimensions",
                  "Dim a(" + std::string(255, ',') +
                      ") As Integer\n"
                      "Sub F(x As Integer(" +
                      std::string(255, ',') + "))\nEnd Sub\n",
                  {{18, 0}, {18, 1}}},
        ErrorCase{"FieldCountTooLarge",
                  "Module M\n  Structure S\n    x(5000000000) As Integer\n    y As String * "
                  "&hFFFFFFFF\n  End Structure\nEnd Module\n",
                  {{kSyntax, 2}, {kSyntax, 3}}},
        // Typed constants are refused when they are compiled, not here.
        ErrorCase{"TypedConstants", "Const A As Integer = K\nConst B As Double = -2\n", {}},
        ErrorCase{"ModulesNestedTooDeep", Nested(101), {{5, 100}}},
        ErrorCase{"ModulesNestedDeep", Nested(100), {}},
        ErrorCase{"AllFine",
                  "Class A\n  Dim x(" + std::string(254, ',') + ") As Integer\nEnd Class\n",
                  {}}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

TEST(DeclarationParser, AttributesAttachOnTheirLineAtTheTopAndToTheNextMemberInBlocks) {
  // At the top level a list belongs only to a declaration on its own line, so Dropped stays
  // visible, and a list in front of a variable is not handed on to the next method. Inside a block
  // a list waits for the next member, even across a blank line.
  std::unique_ptr<UnitSymbol> unit = ParseUnit(R"(
Attributes(Hidden)
Sub Dropped()
End Sub
Attributes(Hidden) Sub Kept()
End Sub
Attributes(Hidden) Dim x As Integer
Sub AfterVariable()
End Sub
Class A
  Attributes(Hidden, "Note" = 3)

  Sub M()
  End Sub
End Class
)");
  ASSERT_TRUE(unit);
  EXPECT_FALSE(FindMethod(*unit, "Dropped")->IsHidden());
  EXPECT_TRUE(FindMethod(*unit, "Kept")->IsHidden());
  EXPECT_FALSE(FindMethod(*unit, "AfterVariable")->IsHidden());
  MethodSymbol* method = FindMethod(*FindClass(*unit, "A"), "M");
  EXPECT_TRUE(method->IsHidden());
  // The attribute is written "Note" and looked up as "note", so names match without regard to
  // case.
  Attribute* note = method->LookupAttribute(KORVstring("note"));
  ASSERT_TRUE(note);
  EXPECT_EQ(note->GetType().GetMainType(), kSInt32Type);
  EXPECT_EQ(note->GetValue().SInt32(), 3);
}

TEST(DeclarationParser, TellsNoMoreToAListenerThatAsksToStop) {
  ErrorLog log;
  // The text has a mistake on each of its three lines. With stop set, the first report is also the
  // last, and the unit is still refused.
  log.stop = true;
  EXPECT_FALSE(ParseUnit("Const A\nConst B\nClass 5\n", &log));
  EXPECT_EQ(log.errors, (std::vector<std::pair<int32_t, int32_t>>{{kSyntax, 0}}));
}

TEST(DeclarationParser, KeepsEveryAttributeOfALongList) {
  std::string list;
  // Builds "A0, A1" and so on up to A69, with the comma left out before the first name.
  for (int32_t i = 0; i < 70; ++i) list += (i ? ", A" : "A") + std::to_string(i);
  std::string text =
      "Class C\n  Attributes(" + list + ")\n  Shared Sub M()\n  End Sub\nEnd Class\n";
  std::unique_ptr<UnitSymbol> unit = ParseUnit(text.c_str());
  ASSERT_TRUE(unit);
  AttributeList* attributes = FindMethod(*FindClass(*unit, "C"), "M")->GetAttributes();
  ASSERT_TRUE(attributes);
  // Seventy, the scope and Shared.
  EXPECT_EQ(attributes->GetCount(), 72U);
  // The last name written is looked up because it would be the first to go if a long list were cut
  // short.
  EXPECT_TRUE(attributes->Lookup(KORVstring("A69")));
}

TEST(DeclarationParser, ClassMembersTakeScopeDispatchAndSelf) {
  // The text mixes valid members with lines that declare nothing: a second Inherits, a stray End
  // If and "Dim 5". Those are passed over without an error, otherwise the unit would be null.
  std::unique_ptr<UnitSymbol> unit = ParseUnit(R"(
Class Shape
  Sub A()
  End Sub
  Private Sub B()
  End Sub
  Shared Sub C()
  End Sub
  Public Event Changed(level As Integer)
  Soft Declare Function F Lib "m" (x As Double) As Double
  Inherits Base
  Inherits Other
  Implements I, J
  Global Structure S
    x As Integer
  End Structure
  End If
  Dim 5
End Class
)");
  ASSERT_TRUE(unit);
  ClassSymbol* shape = FindClass(*unit, "Shape");
  ASSERT_TRUE(shape);
  MethodSymbol* a = FindMethod(*shape, "A");
  // An instance method that is not private can be overridden and is dispatched as virtual. Private
  // and Shared methods, such as B and C below, stay normal.
  EXPECT_EQ(a->GetDispatchMethod(), MethodSymbol::Virtual);
  EXPECT_TRUE(a->IsInstanceMethod());
  EXPECT_EQ(FindMethod(*shape, "B")->GetDispatchMethod(), MethodSymbol::Normal);
  MethodSymbol* c = FindMethod(*shape, "C");
  EXPECT_EQ(c->GetDispatchMethod(), MethodSymbol::Normal);
  EXPECT_TRUE(c->IsShared());
  // A Shared method gets no hidden parameter, so its count is just what the text declares.
  EXPECT_EQ(c->CountParameters(), 0U);

  MethodSymbol* changed = shape->LookupEvent(KORVstring("Changed"));
  ASSERT_TRUE(changed);
  // An event is private whatever scope is written in front of it; here the text says Public.
  EXPECT_EQ(changed->GetScope(), MemberSymbol::kPrivate);
  // The declared level and one hidden parameter that the parser adds, as it also does for the
  // interface method Run.
  EXPECT_EQ(changed->CountParameters(), 2U);

  MethodSymbol* f = FindMethod(*shape, "F");
  // Soft in front of Declare selects weak linking. The declared x remains the only parameter,
  // because an external function gets no hidden one.
  EXPECT_EQ(f->GetDispatchMethod(), MethodSymbol::WeakLinked);
  EXPECT_TRUE(f->External());
  EXPECT_EQ(f->CountParameters(), 1U);
  EXPECT_EQ(f->GetReturnType().GetMainType(), kReal64Type);

  // The first Inherits wins; the later one neither replaces it nor counts as an error.
  EXPECT_EQ(shape->GetSuperclass().Name().View(), "Base");
  ASSERT_EQ(shape->GetInterfaceCount(), 2U);
  EXPECT_EQ(shape->GetInterface(1).Name().View(), "J");
  EXPECT_TRUE(Find<StructureSymbol>(*shape, "S", Symbol::kStructure));
  // Nothing else was declared: neither the second superclass nor the number.
  EXPECT_FALSE(FindProperty(*shape, "Other"));
  // A, B, C, Changed, F and S.
  EXPECT_EQ(shape->GetMemberTable().Count(), 6U);
}

TEST(DeclarationParser, InterfaceMethodsAreVirtualPrototypes) {
  // A scope word is not accepted in front of an interface method, so the line of Skipped is passed
  // over while the lines after it are still read. The methods have no End Sub, since an interface
  // holds only their headings.
  std::unique_ptr<UnitSymbol> unit = ParseUnit(R"(
Interface I
  Aggregates J, K
  Public Sub Skipped()
  Sub Run(n As Integer)
  Function Size() As Integer
End Interface
)");
  ASSERT_TRUE(unit);
  auto* interface = Find<InterfaceSymbol>(*unit, "I", Symbol::kInterface);
  ASSERT_TRUE(interface);
  EXPECT_FALSE(FindMethod(*interface, "Skipped"));
  MethodSymbol* run = FindMethod(*interface, "Run");
  EXPECT_EQ(run->GetDispatchMethod(), MethodSymbol::Virtual);
  // The declared n and one hidden parameter.
  EXPECT_EQ(run->CountParameters(), 2U);
  EXPECT_EQ(interface->GetAggregateCount(), 2U);
}

TEST(DeclarationParser, TopLevelVariablesKeepEveryNameAndType) {
  // A type at the end of a list holds for the names before it, so a is a Double as well.
  // Constructor arguments and initial values are skipped with their parentheses matched, because
  // the commas inside them must not start a new variable: n and s are found only if "(1, (2))" and
  // "Max(1, 2)" are passed as a whole.
  std::unique_ptr<UnitSymbol> unit = ParseUnit(R"(
Dim a, b(,) As Double
Dim o As New Foo(1, (2)), n As Integer
Dim c As Integer = Max(1, 2), s As String
Dim m((1 + 2) * 3) As String
Dim g As Foo Of Integer
Dim p, _
  q As Integer
)");
  ASSERT_TRUE(unit);
  // Dimensions is 0 for anything that is no array; "b(,)" has one comma and so two dimensions.
  struct Expected {
    const char* name;
    MainType mainType;
    int32_t dimensions;
  };
  for (const Expected& expected :
       {Expected{"a", kReal64Type, 0}, Expected{"b", kArrayType, 2}, Expected{"o", kNamedType, 0},
        Expected{"n", kSInt32Type, 0}, Expected{"c", kSInt32Type, 0}, Expected{"s", kStringType, 0},
        Expected{"m", kArrayType, 1}, Expected{"g", kNamedType, 0}}) {
    PropertySymbol* property = FindProperty(*unit, expected.name);
    ASSERT_TRUE(property) << expected.name;
    EXPECT_EQ(property->GetType().GetMainType(), expected.mainType) << expected.name;
    EXPECT_EQ(property->GetType().GetDimensions(), expected.dimensions) << expected.name;
  }
  EXPECT_EQ(FindProperty(*unit, "o")->GetType().Name().View(), "Foo");
  // The type argument after Of is read but is no part of the type's name.
  EXPECT_EQ(FindProperty(*unit, "g")->GetType().Name().View(), "Foo");
  // Each where its name stands.
  EXPECT_EQ(FindProperty(*unit, "p")->GetLine(), 6);
  // The continuation puts q on the line after p, and each variable keeps the line of its own name,
  // not that of the Dim.
  EXPECT_EQ(FindProperty(*unit, "q")->GetLine(), 7);
}

TEST(DeclarationParser, ConstantValuesKeepTheirTypesAndSigns) {
  // -5000000000 does not fit 32 bits and becomes an Int64. A minus in front of True leaves it at
  // 1, and Not turns True into 0 but leaves the integer 5 as it is. A dotted name cannot be
  // resolved here and is kept as text.
  std::unique_ptr<UnitSymbol> unit = ParseUnit(R"(
Const A = -5
Const B = -5000000000
Const C = -True
Const D = Not True
Const E = Not 5
Const F = -2.5
Const G = Nil
Const H = &cFF0000
Const I = "text"
Const J = Outer.Inner.K
Const L = Outer.
)");
  ASSERT_TRUE(unit);
  struct Expected {
    const char* name;
    MainType type;
    int64_t value;
  };
  for (const Expected& expected :
       {Expected{"A", kSInt32Type, -5}, Expected{"B", kSInt64Type, -5000000000},
        Expected{"C", kBooleanType, 1}, Expected{"D", kBooleanType, 0},
        Expected{"E", kSInt32Type, 5}, Expected{"H", kColorType, 0xFF0000}}) {
    ConstantTerm* term = FindConstant(*unit, expected.name)->GetValueTerm();
    // The value is read only from a literal term, so a missing or unresolved one ends the test
    // before it is used.
    ASSERT_TRUE(term && term->IsLiteral()) << expected.name;
    EXPECT_EQ(term->GetType().GetMainType(), expected.type) << expected.name;
    EXPECT_EQ(IntegerValueOf(term->GetValue()), expected.value) << expected.name;
  }
  EXPECT_EQ(FindConstant(*unit, "F")->GetValue().Real64(), -2.5);
  EXPECT_EQ(FindConstant(*unit, "G")->GetType().GetMainType(), kNilType);
  EXPECT_EQ(FindConstant(*unit, "I")->GetValue().String().View(), "text");
  for (const char* name : {"J", "L"}) {
    auto* term = FindConstant(*unit, name)->GetValueTerm();
    // The names stay unresolved terms that hold their written text. "Outer." keeps its trailing
    // dot and is not reported.
    ASSERT_FALSE(term->IsLiteral());
    // The first letter of the constant's name picks which of the two texts is expected.
    EXPECT_EQ(term->toString().View(), name[0] == 'J' ? "Outer.Inner.K" : "Outer.");
  }
}

TEST(DeclarationParser, ParametersTakeRolesKindsAndTypes) {
  std::unique_ptr<UnitSymbol> unit = ParseUnit(
      "Sub P(ByRef x As Integer, Optional y As String = \"a\", ParamArray z As Integer, "
      "Extends e As String, Assigns v As Integer, w() As Integer, q As Foo Of Integer, alone, "
      "late Optional As Integer)\nEnd Sub\n");
  ASSERT_TRUE(unit);
  MethodSymbol* p = FindMethod(*unit, "P");
  ASSERT_TRUE(p);
  // The sub stands at the top level, so no hidden parameter is added. The check also protects the
  // loop below, which uses the parameter's index in a table of nine entries.
  ASSERT_EQ(p->CountParameters(), 9U);
  // What one parameter must become. Role and kind are separate: y is ordinary in its role and
  // optional in its kind.
  struct Expected {
    const char* name;
    MainType mainType;
    int32_t role;
    int32_t kind;
  };
  // The rows follow the order of the parameters. ByRef and ParamArray change the type itself: x
  // becomes a reference and z an array, though both are written As Integer. A parameter without As
  // has no type yet and is still accepted.
  const Expected expected[] = {
      {"x", kReferenceType, ParameterSymbol::kOrdinary, ParameterSymbol::kRequired},
      {"y", kStringType, ParameterSymbol::kOrdinary, ParameterSymbol::kOptional},
      {"z", kArrayType, ParameterSymbol::kParamArray, ParameterSymbol::kRequired},
      {"e", kStringType, ParameterSymbol::kExtends, ParameterSymbol::kRequired},
      {"v", kSInt32Type, ParameterSymbol::kAssigns, ParameterSymbol::kRequired},
      {"w", kArrayType, ParameterSymbol::kOrdinary, ParameterSymbol::kRequired},
      {"q", kNamedType, ParameterSymbol::kOrdinary, ParameterSymbol::kRequired},
      {"alone", kNoType, ParameterSymbol::kOrdinary, ParameterSymbol::kRequired},
      // Optional after the name makes nothing optional.
      {"late", kSInt32Type, ParameterSymbol::kOrdinary, ParameterSymbol::kRequired},
  };
  for (uint32_t i = 0; i < p->CountParameters(); ++i) {
    ParameterSymbol* parameter = p->GetParameter(i);
    EXPECT_EQ(parameter->Name().View(), expected[i].name);
    EXPECT_EQ(parameter->GetType().GetMainType(), expected[i].mainType) << expected[i].name;
    EXPECT_EQ(parameter->GetRole(), expected[i].role) << expected[i].name;
    EXPECT_EQ(parameter->GetParameterKind(), expected[i].kind) << expected[i].name;
  }
  // The declared type of a ByRef parameter lives on as the element type of the reference.
  EXPECT_EQ(p->GetParameter(0)->GetType().GetElementType(), kSInt32Type);
  EXPECT_EQ(p->GetParameter(1)->GetDefaultValue()->GetValue().String().View(), "a");
  EXPECT_EQ(p->GetParameter(6)->GetType().Name().View(), "Foo");
}

TEST(DeclarationParser, DeclaresOfModulesTakeSelectorsAndSoftness) {
  // Selector makes a Declare an Objective-C message and Soft makes it weakly linked. Soft may also
  // stand alone on the line before its Declare, as it does for Weak.
  std::unique_ptr<UnitSymbol> unit = ParseUnit(R"(
Module M
  Declare Sub Send Lib "objc" Selector "run:" (target As Ptr, arg As Integer)
  Declare Sub Hash Lib "objc" Selector "#x" (a As Ptr, b As Ptr)
  Declare Sub Bare Lib "objc" Selector "go"
  Soft
  Declare Function Weak Lib "x" Alias "weak_fn" () As Integer
  Soft Declare Sub Both Lib "objc" Selector "both"
End Module
)");
  ASSERT_TRUE(unit);
  auto* module = Find<ModuleSymbol>(*unit, "M", Symbol::kModule);
  ASSERT_TRUE(module);
  // Writes each parameter name followed by a space, so the expected texts end in one too.
  auto names = [](const MethodSymbol* method) {
    std::string text;
    for (uint32_t i = 0; i < method->CountParameters(); ++i) {
      text += std::string(method->GetParameter(i)->Name().View()) + " ";
    }
    return text;
  };
  // The hidden _sel goes right after the first argument, the target of the message. With the
  // selector "#x" it comes last instead, and without declared arguments it is the only parameter.
  EXPECT_EQ(names(FindMethod(*module, "Send")), "target _sel arg ");
  EXPECT_EQ(names(FindMethod(*module, "Hash")), "a b _sel ");
  EXPECT_EQ(names(FindMethod(*module, "Bare")), "_sel ");
  EXPECT_EQ(FindMethod(*module, "Send")->GetDispatchMethod(), MethodSymbol::ObjCMessage);
  // For a message the selector serves as the link name; for an ordinary Declare the Alias does, as
  // with weak_fn below.
  EXPECT_EQ(FindMethod(*module, "Send")->GetLinkName().View(), "run:");
  MethodSymbol* weak = FindMethod(*module, "Weak");
  EXPECT_EQ(weak->GetDispatchMethod(), MethodSymbol::WeakLinked);
  EXPECT_EQ(weak->GetLinkName().View(), "weak_fn");
  EXPECT_EQ(weak->GetReturnType().GetMainType(), kSInt32Type);
  // When a Declare has both, Selector decides and Soft has no effect on the dispatch.
  EXPECT_EQ(FindMethod(*module, "Both")->GetDispatchMethod(), MethodSymbol::ObjCMessage);
}

TEST(DeclarationParser, PropertyBlocksAddTheirAccessorsToTheirOwner) {
  // P is an instance property with both accessors. Q is Shared and has only a Get, which shows
  // what is left out in each case.
  std::unique_ptr<UnitSymbol> unit = ParseUnit(R"(
Class A
  Property P As Integer
    Get
      Return 1
    End Get
    Set
    End Set
  End Property
  Shared Property Q As String
    Get
    End Get
  End Property
End Class
)");
  ASSERT_TRUE(unit);
  ClassSymbol* a = FindClass(*unit, "A");
  PropertySymbol* p = FindProperty(*a, "P");
  ASSERT_TRUE(p && p->mCustomAccessors);
  ASSERT_TRUE(p->Getter() && p->Setter());
  // The accessor is an ordinary method of the class, entered under the property's name with ".Get"
  // added, and the property points to that same symbol.
  EXPECT_EQ(p->Getter(), FindMethod(*a, "P.Get"));
  // Nothing is declared in the text, so both parameters are hidden ones, the second of them named
  // as the selector. The setter has the new value after them as its third.
  EXPECT_EQ(p->Getter()->CountParameters(), 2U);
  EXPECT_EQ(p->Getter()->GetParameter(1)->Name(), WellKnownName(KnownName::Selector));
  EXPECT_EQ(p->Getter()->GetReturnType().GetMainType(), kSInt32Type);
  EXPECT_EQ(p->Setter()->CountParameters(), 3U);
  EXPECT_EQ(p->Setter()->GetParameter(2)->Name().View(), "value");
  // The setter is private although the text gives neither it nor the property a scope.
  EXPECT_EQ(p->Setter()->GetScope(), MemberSymbol::kPrivate);
  PropertySymbol* q = FindProperty(*a, "Q");
  ASSERT_TRUE(q->Getter());
  // A Shared accessor takes no hidden parameters, and leaving out the Set block leaves the setter
  // null.
  EXPECT_EQ(q->Getter()->CountParameters(), 0U);
  EXPECT_FALSE(q->Setter());
}

TEST(DeclarationParser, EnumerationsAndStructuresHoldTheirMembers) {
  // A member without a value is one more than the member before it: A is 0, B is set to 10 and C
  // becomes 11. D names something unknown at this point, so neither D nor the F that follows it
  // can be given a number yet.
  std::unique_ptr<UnitSymbol> unit = ParseUnit(R"(
Module M
  Enum E
    A
    B = 10
    C
    D = K
    F
  End Enum
  Enum Names As String
    X
  End Enum
  Structure S
    counts(4) As Integer
    label As String * 32
    back(-1) As Int8
  End Structure
End Module
)");
  ASSERT_TRUE(unit);
  auto* module = Find<ModuleSymbol>(*unit, "M", Symbol::kModule);
  auto* e = Find<EnumSymbol>(*module, "E", Symbol::kEnum);
  ASSERT_TRUE(e);
  EXPECT_EQ(FindConstant(*e, "A")->GetValue().SInt32(), 0);
  EXPECT_EQ(FindConstant(*e, "C")->GetValue().SInt32(), 11);
  EXPECT_FALSE(FindConstant(*e, "D")->GetValueTerm()->IsLiteral());
  // F still gets a term although it depends on D, so its value is not simply missing.
  EXPECT_TRUE(FindConstant(*e, "F")->GetValueTerm()->IsBound());
  auto* names = Find<EnumSymbol>(*module, "Names", Symbol::kEnum);
  // Counting on makes no sense for strings, so a String member without a value has no term at all.
  EXPECT_FALSE(FindConstant(*names, "X")->GetValueTerm());

  auto* s = Find<StructureSymbol>(*module, "S", Symbol::kStructure);
  ASSERT_TRUE(s);
  FieldSymbol* counts = s->LookupField(KORVstring("counts"));
  EXPECT_EQ(counts->GetType().GetMainType(), kArrayType);
  EXPECT_EQ(counts->GetType().GetElementType(), kSInt32Type);
  // The number in parentheses is kept as the upper bound, not as a count of elements. A bound of
  // -1 is accepted as written, as the last check shows.
  EXPECT_EQ(counts->mUpperBound, 4);
  FieldSymbol* label = s->LookupField(KORVstring("label"));
  EXPECT_EQ(label->GetType().GetMainType(), kStringType);
  EXPECT_EQ(label->mStringLength, 32U);
  EXPECT_EQ(s->LookupField(KORVstring("back"))->mUpperBound, -1);
}

TEST(DeclarationParser, MethodClausesRecordEventsAndImplementations) {
  // "Handles Event" takes the event's name from the method, here Tick. A clause followed by
  // something that is no name is still recorded, with an empty event name.
  std::unique_ptr<UnitSymbol> unit = ParseUnit(R"(
Class A
  Sub Tick() Handles Event
  End Sub
  Sub Other() Handles 5
  End Sub
  Sub Run() Implements Outer.Shapes.I.Run, J.Go, Plain
  End Sub
End Class
)");
  ASSERT_TRUE(unit);
  ClassSymbol* a = FindClass(*unit, "A");
  ASSERT_EQ(a->GetHandledEventCount(), 2U);
  EXPECT_EQ(a->GetHandledEvent(0)->GetEventName().View(), "Tick");
  EXPECT_EQ(a->GetHandledEvent(1)->GetEventName().View(), "");
  // Three names are listed but Plain has no dot, so it names no interface and is left out.
  ASSERT_EQ(a->GetImplementedMethodCount(), 2U);
  // The name is split at its last dot: everything before it is the interface, however deeply
  // qualified, and the rest is the method.
  EXPECT_EQ(a->GetImplementedMethod(0)->GetInterface().Name().View(), "Outer.Shapes.I");
  EXPECT_EQ(a->GetImplementedMethod(0)->GetMethodName().View(), "Run");
  EXPECT_EQ(a->GetImplementedMethod(1)->GetInterface().Name().View(), "J");
}

TEST(DeclarationParser, ReservedWordsNameWhatTheGrammarRefusesItself) {
  RecordingHandler failures;
  ErrorLog log;
  // Property, In, Try, Each, Lib and Catch are all words with a meaning of their own elsewhere,
  // yet each serves here as a name.
  std::unique_ptr<UnitSymbol> unit = ParseUnit(R"(
Sub Property(In As Integer, Optional Try As String)
End Sub
Dim Each As Integer
Class A
  Dim Lib As String
  Catch As Integer
End Class
)",
                                               &log);
  // The message is evaluated only when the check fails. A null unit comes with at least one error
  // in the log, so front has something to return.
  ASSERT_TRUE(unit) << log.errors.front().second;
  MethodSymbol* method = FindMethod(*unit, "Property");
  ASSERT_TRUE(method);
  ASSERT_EQ(method->CountParameters(), 2U);
  EXPECT_EQ(method->GetParameter(0)->Name().View(), "In");
  // Optional still works as a modifier when the name after it is itself a reserved word.
  EXPECT_EQ(method->GetParameter(1)->GetParameterKind(), ParameterSymbol::kOptional);
  EXPECT_TRUE(FindProperty(*unit, "Each"));
  ClassSymbol* a = FindClass(*unit, "A");
  EXPECT_EQ(FindProperty(*a, "Lib")->GetType().GetMainType(), kStringType);
  // Inside a class a name followed by As declares a property even without Dim, and even when that
  // name is Catch.
  EXPECT_TRUE(FindProperty(*a, "Catch"));
  EXPECT_TRUE(failures.TakeConditions().empty());
}

TEST(DeclarationParser, HostDeclarationsReadOneMember) {
  // Attributes and modifiers in front of the heading are taken in, and no End Function is needed,
  // because only the heading is read.
  std::unique_ptr<MethodSymbol> method = ExtractMethodDeclaration(
      "Attributes(Hidden) Protected Shared Function Now() As Double", nullptr);
  ASSERT_TRUE(method);
  EXPECT_TRUE(method->IsShared());
  EXPECT_TRUE(method->IsHidden());
  EXPECT_EQ(method->GetScope(), MemberSymbol::kProtected);
  EXPECT_EQ(method->GetReturnType().GetMainType(), kReal64Type);

  std::unique_ptr<PropertySymbol> property =
      ExtractPropertyDeclaration("Private Dim Count As Int64");
  ASSERT_TRUE(property);
  EXPECT_EQ(property->GetScope(), MemberSymbol::kPrivate);
  EXPECT_EQ(property->GetType().GetMainType(), kSInt64Type);

  // A declaration of the other kind gives null in both directions, so a caller has to check the
  // result before using it.
  EXPECT_FALSE(ExtractMethodDeclaration("Dim x As Integer", nullptr));
  EXPECT_FALSE(ExtractPropertyDeclaration("Sub F()"));
}

}  // namespace
}  // namespace korvel
