// Members after a dot and RaiseEvent: private module members seen from outside, a stored object
// property written while the object is held, members that nothing provides, and events raised
// from code without an instance.

#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/symbols/PropertySymbol.h"
#include "compiler/frontend/expressions/Lookup.h"
#include "compiler/frontend/statements/Calls.h"
#include "tests/compiler/core/symbols/Builders.h"
#include "tests/compiler/frontend/expressions/ExpressionFixture.h"

namespace korvel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Method;
using testing::Named;

// Shared by the property set-ups below and by the check of the type that a failed lookup gives
// back.
const IRDataType kInt32(kSInt32Type);

// Each test builds its symbols by hand, compiles one access and compares two things: the TAC as
// Tac prints it and the error codes from Codes(). The codes add up over a test, so a later check
// repeats the earlier ones unless listener.heard is cleared between them.
class ScopeLookupTest : public ExpressionFixture {
 protected:
  // With the global table entered as the outermost block, a test only has to add symbols to it or
  // enter further blocks inside it.
  ScopeLookupTest() { context.blocks.Enter(&global); }
  // Some tests end with a module, class or method still entered. The blocks are left from the
  // innermost outwards, each with its own owner, and this happens before the member global is
  // destroyed.
  ~ScopeLookupTest() override {
    while (context.blocks.Count() > 0) context.blocks.Leave(context.blocks.Innermost().GetOwner());
  }
  static SemBase* Name(const char* text) { return NewSemIdentifier(KORVstring(text)); }
  // A parameter holds no reference of its own unless the method locks it.
  GlobalSymbolTable global;
};

// Whether a private member may be used depends on the block the access is compiled in, so the same
// call is compiled twice: first from the global scope, then with the module entered.
TEST_F(ScopeLookupTest, APrivateModuleMethodIsCalledOnlyFromInside) {
  ModuleSymbol* tools = global.AddModule(Named<ModuleSymbol>("Tools"));
  auto hidden = Method("Hidden", {});
  hidden->SetLinkName(KORVstring("Tools.Hidden"));
  hidden->SetScope(MemberSymbol::kPrivate);
  tools->AddMethod(std::move(hidden));
  // A lambda rather than one stored result, because the access has to be compiled again after the
  // scope has changed.
  const auto call = [&] {
    return CompileScopeLookup(SemName::New(tools), Name("Hidden"), nullptr, nullptr,
                              kProhibitFunctionResult);
  };
  EXPECT_EQ(Tac(call()), "");
  EXPECT_THAT(Codes(), ElementsAre(54));
  // From here the code counts as the module's own. The list of codes stays at the single 54 of the
  // first attempt, which shows that the second one reports nothing.
  context.blocks.Enter(tools);
  EXPECT_EQ(Tac(call()), "  Call \"Tools.Hidden\"\n");
  EXPECT_THAT(Codes(), ElementsAre(54));
  // Inside the module privacy can't be the reason for a refusal, so the 11 added here is for the
  // name alone.
  SemBase* missing = CompileScopeLookup(SemName::New(tools), Name("Absent"), nullptr, nullptr,
                                        kRequireFunctionResult);
  EXPECT_THAT(Codes(), ElementsAre(54, 11));
  // Where a value is required the miss stands for an Int32, so that nothing else is reported.
  EXPECT_EQ(missing->GetType().GetMainType(), kSInt32Type);
}

// The object is held for the store only when the value's code may run script code that could
// clear the variable; a check that can only raise leaves the store undone instead. A local
// variable keeps its object itself, unless the statement writes it.
TEST_F(ScopeLookupTest, AStoredPropertyIsWrittenThroughAHeldObjectWhenTheValueRunsCode) {
  auto point = Named<ClassSymbol>("Point");
  auto x = Named<PropertySymbol>("x");
  x->SetType(kInt32);
  // The offset counts from the end of the object header, which is why the expected address below
  // adds the header's size to 4.
  x->mStorageOffset = 4;
  point->AddProperty(std::move(x));
  SemBase* g = Parameter("g", IRDataType(kObjectType, point.get()));
  // Taken from the build target instead of written as a number, since the header's size belongs to
  // the target. With a header of 24 bytes, for example, the Add lines would show 28.
  const std::string offset =
      std::to_string(context.mTarget.RuntimeStructureSize(LayoutRecord::ObjectHeader) + 4);
  // The code that precedes each access to g: a non-zero object jumps over the intrinsic that
  // raises. The label is a parameter because labels count on through the test (L2, L3, L4), while
  // temporaries start again at t1 in each expected text.
  const auto nilCheck = [](const std::string& label) {
    return "  IfNEI g:Point, 0 -> " + label + "\n  Intrinsic 128\n" + label + ":\n";
  };

  // The value contains a Call, so g is copied to t1 and locked before the value's code runs. The
  // address is then taken from t1, and the final Poke still hits the same object if the call
  // changes g.
  SemBase* calling = Computed(kSInt32Type, 7);
  calling->AddLine(TacOpcode::Call, StringLiteral(KORVstring("Next")));
  EXPECT_EQ(Tac(CompileScopeLookup(g, Name("x"), nullptr, calling, kProhibitFunctionResult)),
            nilCheck("L2") + "  Store g:Point -> t1:Point\n  Lock t1:Point\n  Add t1:Point, " +
                offset + " -> t2:Int32\n  Nop 7\n  Call \"Next\"\n  Poke t3:Int32 -> t2:Int32\n");

  // Intrinsic 128 is expected twice here, once from the nil check on g and once from the value
  // itself. It isn't a Call to script code, so there is no Store and no Lock, and the address
  // comes straight from g.
  SemBase* checked = Computed(kSInt32Type, 8);
  checked->AsCode()->CallIntrinsic(Intrinsic::RuntimeNilObject);
  EXPECT_EQ(Tac(CompileScopeLookup(g, Name("x"), nullptr, checked, kProhibitFunctionResult)),
            nilCheck("L3") + "  Add g:Point, " + offset +
                " -> t1:Int32\n  Nop 8\n  Intrinsic 128\n  Poke t2:Int32 -> t1:Int32\n");

  // The value is the same kind of Call as in the first case; only the base differs. Being a local
  // variable, l is used directly without a held copy.
  SemBase* local = Var("l", IRDataType(kObjectType, point.get()));
  const std::string localCheck = "  IfNEI l:Point, 0 -> L4\n  Intrinsic 128\nL4:\n";
  SemBase* next = Computed(kSInt32Type, 7);
  next->AddLine(TacOpcode::Call, StringLiteral(KORVstring("Next")));
  EXPECT_EQ(Tac(CompileScopeLookup(local, Name("x"), nullptr, next, kProhibitFunctionResult)),
            localCheck + "  Add l:Point, " + offset +
                " -> t1:Int32\n  Nop 7\n  Call \"Next\"\n  Poke t2:Int32 -> t1:Int32\n");
  // A call that takes the variable ByRef may clear it.
  SemCode* clearing = Computed(kSInt32Type, 9)->AsCode();
  // Taking the address of l is what marks the value's code as able to write it. Without this line
  // the case would equal the one before, and no copy would be expected.
  clearing->AddLine(TacOpcode::Varptr, local->GetAddr(), nilTacAddr,
                    clearing->NewTemp(IRDataType(kPtrType), nullptr, true, false)->GetAddr());
  clearing->AddLine(TacOpcode::Call, StringLiteral(KORVstring("Clear")));
  // Only the copy and its Lock are searched for, as they are what separates this case from the
  // previous one.
  EXPECT_NE(Tac(CompileScopeLookup(local, Name("x"), nullptr, clearing, kProhibitFunctionResult))
                .find("  Store l:Point -> t1:Point\n  Lock t1:Point\n"),
            std::string::npos);
  EXPECT_THAT(Codes(), IsEmpty());
}

TEST_F(ScopeLookupTest, AComputedPropertyIsSetOnAHeldObject) {
  auto dial = Named<ClassSymbol>("Dial");
  auto set = Method("Angle.Set", {});
  set->SetLinkName(KORVstring("Angle.Set"));
  auto angle = Named<PropertySymbol>("Angle");
  angle->SetType(kInt32);
  // Makes the store go through the setter instead of a Poke at a storage offset, so no offset is
  // set for this property.
  angle->mCustomAccessors = true;
  // The class takes over the method and AddMethod hands back the pointer that the property keeps,
  // so the setter has to be added to the class first.
  angle->SetSetter(dial->AddMethod(std::move(set)));
  dial->AddProperty(std::move(angle));
  SemBase* g = Parameter("g", IRDataType(kObjectType, dial.get()));
  // The object is locked before the value is computed (Nop 7) and stays the receiver of the call:
  // the setter gets the held t1 first and the new value last.
  EXPECT_EQ(Tac(CompileScopeLookup(g, Name("Angle"), nullptr, Computed(kSInt32Type, 7),
                                   kProhibitFunctionResult)),
            "  IfNEI g:Dial, 0 -> L2\n"
            "  Intrinsic 128\n"
            "L2:\n"
            "  Store g:Dial -> t1:Dial\n"
            "  Lock t1:Dial\n"
            "  Nop 7\n"
            "  PushParam t1:Dial\n"
            "  PushParam 0\n"
            "  PushParam t2:Int32\n"
            "  Call \"Angle.Set\"\n");
  EXPECT_THAT(Codes(), IsEmpty());
  // Without a getter, a read is refused at the object.
  CompileScopeLookup(g, Name("Angle"), nullptr, nullptr, kRequireFunctionResult);
  EXPECT_THAT(Codes(), ElementsAre(71));
}

TEST_F(ScopeLookupTest, AMemberThatNothingProvidesIsReportedOverTheWholeAccess) {
  SemBase* number = Var("n", kSInt32Type);
  // The base lies at characters 4 to 5 and the member at 6 to 10. The error must run from the
  // start of the first to the end of the second, 4 to 10.
  number->SetSourceRange({2, 4, 2, 5});
  SemBase* member = Name("Size");
  member->SetSourceRange({2, 6, 2, 10});
  SemBase* result = CompileScopeLookup(number, member, nullptr, nullptr, kRequireFunctionResult);
  EXPECT_EQ(result->GetType(), kInt32);
  ASSERT_THAT(Codes(), ElementsAre(11));
  EXPECT_EQ(Last().range.character, 4);
  EXPECT_EQ(Last().range.endCharacter, 10);
}

// A number, colour or array has members of its own; every other name after it is an extension
// method's, and a refusal of its own members is what a miss reports.
TEST_F(ScopeLookupTest, BuiltInValuesTakeTheirOwnMembersAndExtensionMethods) {
  const IRDataType real(kReal64Type);
  // The parameter marked kExtends receives the value before the dot, so x.Twice passes x as the
  // method's one argument.
  auto twice = Method("Twice", {{"x", real, ParameterSymbol::kExtends}}, real);
  twice->SetLinkName(KORVstring("Twice"));
  global.AddMethod(std::move(twice));
  SemBase* x = Var("x", kReal64Type);
  const auto member = [&](SemBase* base, const char* name, SemBase* arguments,
                          SemBase* value = nullptr, ResultUsage usage = kRequireFunctionResult) {
    return Tac(CompileScopeLookup(base, Name(name), arguments, value, usage));
  };
  EXPECT_EQ(member(x, "Twice", nullptr), "  PushParam x:Double\n  Call \"Twice\" -> t1:Double\n");
  // Member names are matched without regard to case. With the second argument left out, a 1 is
  // passed to the intrinsic in its place; the literal 0 below gives a plain EQ instead.
  EXPECT_EQ(member(x, "equals", Var("y", kReal64Type)),
            "  PushParam x:Double\n  PushParam y:Double\n  PushParam 1\n"
            "  Intrinsic 140 -> t1:Boolean\n");
  EXPECT_EQ(member(x, "Equals", AppendSem(Var("y", kReal64Type), Literal(0, kSInt32Type))),
            "  EQ x:Double, y:Double -> t1:Boolean\n");
  EXPECT_THAT(Codes(), IsEmpty());

  // One mistake to a row: a result nobody takes, a second argument that is no constant, one that
  // is a constant but refused for its value, a missing argument, an unknown name, a write to a
  // colour's member, and Sort on an array made with AsArray(2).
  const struct {
    SemBase* base;
    const char* name;
    SemBase* arguments;
    SemBase* value;
    ResultUsage usage;
    int32_t error;
  } refusals[] = {
      {x, "Equals", Var("y", kReal64Type), nullptr, kProhibitFunctionResult, 31},
      {x, "Equals", AppendSem(Var("y", kReal64Type), Var("n", kSInt32Type)), nullptr,
       kRequireFunctionResult, 152},
      {x, "Equals", AppendSem(Var("y", kReal64Type), Literal(4194304, kSInt32Type)), nullptr,
       kRequireFunctionResult, 153},
      {x, "Equals", nullptr, nullptr, kRequireFunctionResult, 7},
      {x, "Halve", nullptr, nullptr, kRequireFunctionResult, 11},
      {Var("c", kColorType), "Red", nullptr, Int32(1), kProhibitFunctionResult, 70},
      {Var("grid", IRDataType(kSInt32Type).AsArray(2)), "Sort", nullptr, nullptr,
       kProhibitFunctionResult, 19},
  };
  for (const auto& each : refusals) {
    // Without this the codes of earlier rows would still be in the list, and the single-element
    // match would fail from the second row on.
    listener.heard.clear();
    member(each.base, each.name, each.arguments, each.value, each.usage);
    EXPECT_THAT(Codes(), ElementsAre(each.error)) << each.name;
  }
}

TEST_F(ScopeLookupTest, RaiseEventNeedsAnInstance) {
  // No class is entered yet, so the event's name isn't found at all.
  CompileRaiseEvent(Name("Changed"), nullptr, kProhibitFunctionResult);
  EXPECT_THAT(Codes(), ElementsAre(11));

  auto button = Named<ClassSymbol>("Button");
  auto changed = Method("Changed", {}, {}, /*instance=*/true);
  // The instance flag gives the method its object as parameter 0, which needs the class as its
  // type.
  changed->GetParameter(0)->SetType(IRDataType(kObjectType, button.get()));
  changed->SetDispatchMethod(MethodSymbol::Event);
  button->AddEvent(std::move(changed));
  // Make is built without the instance flag, so code inside it has no object to raise the event
  // on.
  MethodSymbol* make = button->AddMethod(Method("Make", {}));
  // Class first, then method, as they nest in source. The event is now found through the class, so
  // the error changes from 11 to 106, and no code is made.
  context.blocks.Enter(button.get());
  context.blocks.Enter(make);
  EXPECT_EQ(Tac(CompileRaiseEvent(Name("Changed"), nullptr, kProhibitFunctionResult)), "");
  EXPECT_THAT(Codes(), ElementsAre(11, 106));
}

}  // namespace
}  // namespace korvel
