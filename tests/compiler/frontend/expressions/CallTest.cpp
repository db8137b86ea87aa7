// Calls of one resolved method as printed TAC: the values pushed for each parameter (arguments,
// defaults, addresses of ByRef variables), the call each dispatch value makes, the receiver held
// across the arguments, and the mistakes of argument passing.

#include "compiler/frontend/expressions/Calls.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "abi/RuntimeLayout.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/frontend/expressions/Objects.h"
#include "compiler/frontend/statements/Calls.h"
#include "tests/compiler/core/symbols/Builders.h"
#include "tests/compiler/frontend/expressions/ExpressionFixture.h"

namespace korvel {
namespace {

using ::testing::ElementsAre;
using testing::Int32Term;
using ::testing::IsEmpty;
using testing::Method;

const IRDataType kInt32(kSInt32Type);

// Holds the methods under test for as long as the test runs, because CompileCall and the code it
// returns work with raw pointers to them.
class CallTest : public ExpressionFixture {
 protected:
  // The link name is set to the plain name, which is why the expected text reads Call "f". The
  // returned pointer stays valid when owned grows, since the vector moves its unique_ptrs and not
  // the symbols behind them.
  MethodSymbol* Add(std::unique_ptr<MethodSymbol> method) {
    method->SetLinkName(method->Name());
    owned.push_back(std::move(method));
    return owned.back().get();
  }
  // Appends the values in the order written. An empty list comes back as null, the same value the
  // tests pass for a call without arguments.
  static SemBase* Args(std::initializer_list<SemBase*> values) {
    SemBase* list = nullptr;
    for (SemBase* value : values) list = AppendSem(list, value);
    return list;
  }

  std::vector<std::unique_ptr<MethodSymbol>> owned;
};

TEST_F(CallTest, OmittedOptionalParametersPushTheirDefaults) {
  MethodSymbol* f = Add(Method("f", {{"a", kInt32}, {"b", kInt32}, {"c", kInt32}}));
  f->GetParameter(1)->SetDefaultValue(std::make_unique<ParameterDefaultValue>(Int32Term(5)));
  f->GetParameter(2)->SetDefaultValue(std::make_unique<ParameterDefaultValue>(Int32Term(7)));
  SemBase* x = Var("x", kSInt32Type);
  EXPECT_EQ(Tac(CompileCall(f, nullptr, x)),
            "  PushParam x:Int32\n  PushParam 5\n  PushParam 7\n  Call \"f\"\n");
  // The written 2 takes the place of the default 5, and c alone still falls back to its default 7.
  EXPECT_EQ(Tac(CompileCall(f, nullptr, Args({x, Int32(2)}))),
            "  PushParam x:Int32\n  PushParam 2\n  PushParam 7\n  Call \"f\"\n");
  EXPECT_THAT(Codes(), IsEmpty());
}

TEST_F(CallTest, AHiddenParameterPassesTheValueTheHostGaveIt) {
  const IRDataType address(kSInt64Type);
  MethodSymbol* print =
      Add(Method("Print", {{"engine", address}, {"text", IRDataType(kStringType)}}));
  // A hidden parameter takes nothing from the argument list: the single argument, text, goes to
  // the second parameter. The default is pushed as a number, 0x7F0012345678 printed in decimal as
  // 139638282147448.
  print->GetParameter(0)->SetParameterKind(ParameterSymbol::kHidden);
  print->GetParameter(0)->SetDefaultValue(
      std::make_unique<ParameterDefaultValue>(ConstantValue(int64_t{0x7F0012345678}), address));
  SemBase* text = Var("text", kStringType);
  EXPECT_EQ(Tac(CompileCall(print, nullptr, text)),
            "  PushParam 139638282147448\n  PushParam text:String\n  Call \"Print\"\n");
  EXPECT_THAT(Codes(), IsEmpty());
}

TEST_F(CallTest, AnOptionalParameterWithoutAUsableDefaultGetsAFreshTemporary) {
  MethodSymbol* f = Add(Method("f", {{"a", kInt32}, {"b", kInt32}}));
  f->GetParameter(0)->SetParameterKind(ParameterSymbol::kOptional);
  // The default of b refers to a constant named Missing that this test does not declare, while a
  // is optional with no default at all. Both get a temporary of their own, t1 and t2, yet the call
  // reports just one error, 11.
  f->GetParameter(1)->SetDefaultValue(
      std::make_unique<ParameterDefaultValue>(MakeConstantReference(KORVstring("Missing"), false)));
  EXPECT_EQ(Tac(CompileCall(f, nullptr, nullptr)),
            "  PushParam t1:Int32\n  PushParam t2:Int32\n  Call \"f\"\n");
  EXPECT_THAT(Codes(), ElementsAre(11));
}

TEST_F(CallTest, AFunctionResultIsATemporaryReleasedBeforeTheCall) {
  MethodSymbol* text = Add(Method("Text", {}, IRDataType(kStringType)));
  MethodSymbol* sub = Add(Method("Go", {}));
  EXPECT_EQ(Tac(CompileCall(text, nullptr, nullptr)),
            "  Unlock t1:String\n  Call \"Text\" -> t1:String\n");
  // A method without a return type has no result temporary, so the address of its call is
  // nilTacAddr and there is nothing to unlock.
  SemCode* call = CompileCall(sub, nullptr, nullptr);
  EXPECT_EQ(Tac(call), "  Call \"Go\"\n");
  EXPECT_EQ(call->GetAddr(), nilTacAddr);
}

TEST_F(CallTest, CountMistakesAreReportedAndTheCallIsStillBuilt) {
  MethodSymbol* f = Add(Method("f", {{"a", kInt32}}));
  // The surplus argument is dropped with error 6. In the next call the missing one is replaced by
  // 0 with error 7, so that the call still pushes one value for its one parameter. The codes of
  // both calls pile up in the listener in that order.
  EXPECT_EQ(Tac(CompileCall(f, nullptr, Args({Int32(1), Int32(2)}))),
            "  PushParam 1\n  Call \"f\"\n");
  EXPECT_EQ(Tac(CompileCall(f, nullptr, nullptr)), "  PushParam 0\n  Call \"f\"\n");
  EXPECT_THAT(Codes(), ElementsAre(6, 7));
}

TEST_F(CallTest, AByRefParameterTakesTheAddressOfAVariableOfItsType) {
  auto one = testing::Named<ClassSymbol>("One");
  auto other = testing::Named<ClassSymbol>("Other");
  const IRDataType oneObject(kObjectType, one.get());
  const IRDataType otherObject(kObjectType, other.get());
  // An empty tac means that the argument passes through without code. A plain variable has its
  // address taken by Varptr, and one that is already a reference goes as it stands. A constant or
  // a computed value has no variable behind it and reports 21. A variable of another type or class
  // reports 2, since ByRef allows no conversion: an Int16 is refused where an Int32 is wanted.
  const struct {
    IRDataType parameter;
    SemBase* argument;
    const char* tac;
    std::vector<int32_t> errors;
  } cases[] = {
      {kInt32.AsReference(), Var("n", kSInt32Type), "  Varptr n:Int32 -> t1:Int32\n", {}},
      {kInt32.AsReference(), Var("r", kInt32.AsReference()), "", {}},
      {kInt32.AsReference(), Int32(3), "", {21}},
      {kInt32.AsReference(), Computed(kSInt32Type, 9), "", {21}},
      {kInt32.AsReference(), Var("s", kSInt16Type), "", {2}},
      {oneObject.AsReference(), Var("o", oneObject), "  Varptr o:One -> t1:One\n", {}},
      {oneObject.AsReference(), Var("p", otherObject), "", {2}},
  };
  for (const auto& each : cases) {
    // Reports accumulate in the listener, so without this the 21 of one row would turn up in the
    // rows after it.
    listener.heard.clear();
    SemCode* code = NewCode();
    // No PushParam is expected here: the code holds just the step that prepares the argument, and
    // the returned value is what the call would push.
    SemBase* passed = PushOneArgument(each.parameter, each.argument, code);
    EXPECT_EQ(Tac(code), each.tac) << each.parameter.ToString().View();
    EXPECT_EQ(Codes(), each.errors) << each.parameter.ToString().View();
    if (each.tac[0] == '\0') {
      EXPECT_EQ(passed, each.argument);
    }
  }
}

TEST_F(CallTest, AVirtualCallHoldsItsReceiverWhileTheArgumentsAreComputed) {
  auto shape = testing::Named<ClassSymbol>("Shape");
  const IRDataType object(kObjectType, shape.get());
  MethodSymbol* draw = Add(Method("Draw", {{"n", kInt32}}, {}, /*instance=*/true));
  // An instance method carries its receiver as parameter 0, ahead of the written ones, so n is
  // parameter 1 here.
  draw->GetParameter(0)->SetType(object);
  draw->SetDispatchMethod(MethodSymbol::Virtual);
  draw->SetSlot(3);
  // The Store and Lock of the receiver must precede Nop 1, the line that stands for computing the
  // argument. The code run there could drop the last reference to the object in g, and t1 keeps it
  // alive until the call.
  EXPECT_EQ(Tac(CompileCall(draw, Parameter("g", object), Computed(kSInt32Type, 1))),
            "  Store g:Shape -> t1:Shape\n"
            "  Lock t1:Shape\n"
            "  Nop 1\n"
            "  PushParam t1:Shape\n"
            "  PushParam t2:Int32\n"
            "  CallVirtual 3\n");
  // A local keeps its object through arguments that cannot reach it; passed as an argument, which
  // a ByRef parameter could clear, it is held.
  SemBase* local = Var("l", object);
  EXPECT_EQ(Tac(CompileCall(draw, local, Computed(kSInt32Type, 2))),
            "  Nop 2\n  PushParam l:Shape\n  PushParam t1:Int32\n  CallVirtual 3\n");
  MethodSymbol* pair = Add(Method("Pair", {{"other", object}}, {}, /*instance=*/true));
  pair->GetParameter(0)->SetType(object);
  // Searches for the hold alone and leaves the rest of the text open. The same local l was passed
  // without a hold above; what differs is that it is now an argument as well.
  EXPECT_NE(Tac(CompileCall(pair, local, local)).find("  Store l:Shape -> t1:Shape\n  Lock"),
            std::string::npos);
  MethodSymbol* size = Add(Method("Size", {}, kInt32, true));
  size->GetParameter(0)->SetType(object);
  size->SetDispatchMethod(MethodSymbol::Virtual);
  // With no arguments, nothing runs between reading h and the call, so it is pushed without a
  // hold. SetSlot was not called, and the slot prints as 0.
  EXPECT_EQ(Tac(CompileCall(size, Var("h", object), nullptr)),
            "  PushParam h:Shape\n  CallVirtual 0 -> t1:Int32\n");
}

// An extension method that takes its receiver ByRef may replace it: the variable's own address is
// passed, never that of a held copy.
TEST_F(CallTest, AByRefReceiverIsPassedAsTheVariablesAddress) {
  const IRDataType string(kStringType);
  // The receiver is given to CompileCall as for an instance method, although Letter is not one:
  // the kExtends parameter at position 0 receives it, and the written argument fills at.
  MethodSymbol* letter = Add(Method(
      "Letter", {{"text", string.AsReference(), ParameterSymbol::kExtends}, {"at", kInt32}}));
  // Varptr comes before Nop 1, so the address is taken before the argument is computed, and no
  // Store or Lock of a copy appears.
  EXPECT_EQ(Tac(CompileCall(letter, Var("word", string), Computed(kSInt32Type, 1))),
            "  Varptr word:String -> t1:String\n"
            "  Nop 1\n"
            "  PushParam t1:String\n"
            "  PushParam t2:Int32\n"
            "  Call \"Letter\"\n");
  EXPECT_THAT(Codes(), IsEmpty());
}

TEST_F(CallTest, AnEventIsCalledOnlyWhenAHandlerIsAttached) {
  auto button = testing::Named<ClassSymbol>("Button");
  const IRDataType object(kObjectType, button.get());
  MethodSymbol* pressed = Add(Method("Pressed", {}, {}, true));
  pressed->GetParameter(0)->SetType(object);
  pressed->SetDispatchMethod(MethodSymbol::Event);
  pressed->SetSlot(2);
  const BuildTarget& target = context.mTarget;
  // Slot 2 lies two whole entries into the table, so its handler is at the handler's offset within
  // an entry plus twice the entry size. Taking the numbers from the target keeps the expectation
  // valid when the layout changes.
  const int32_t handler = target.RuntimeStructureOffset(LayoutField::EventHandler) +
                          2 * target.RuntimeStructureSize(LayoutRecord::EventEntry);
  // The first Peek reads the event table out of the object and the second reads the handler out of
  // the table. When the handler is 0, the jump to L1 skips the push together with the call, so no
  // pushed parameter is left without its call.
  EXPECT_EQ(Tac(CompileCall(pressed, Var("b", object), nullptr)),
            "  Peek b:Button, " +
                std::to_string(target.RuntimeStructureOffset(LayoutField::ObjectEvents)) +
                " -> t1:Ptr\n"
                "  Peek t1:Ptr, " +
                std::to_string(handler) +
                " -> t2:Ptr\n"
                "  IfEQI t2:Ptr, 0 -> L1\n"
                "  PushParam b:Button\n"
                "  CallPtr t2:Ptr\n"
                "L1:\n");
}

TEST_F(CallTest, ASoftDeclareLooksItsFunctionUpAtEveryCall) {
  MethodSymbol* beep = Add(Method("Beep", {}));
  beep->SetDispatchMethod(MethodSymbol::WeakLinked);
  beep->SetLibrary(
      MakeConstantValue(ConstantValue(KORVstring("libsound")), IRDataType(kStringType)));
  // The code opens with the lookup by function and library name, and nothing keeps its result for
  // a later call. A pointer other than 0 jumps to L1 and is called; on 0, Intrinsic 129 runs first
  // with the same two names.
  EXPECT_EQ(Tac(CompileCall(beep, nullptr, nullptr)),
            "  PushParam \"Beep\"\n"
            "  PushParam \"libsound\"\n"
            "  Intrinsic 63 -> t1:Ptr\n"
            "  IfNEI t1:Ptr, 0 -> L1\n"
            "  PushParam \"Beep\"\n"
            "  PushParam \"libsound\"\n"
            "  Intrinsic 129\n"
            "L1:\n"
            "  CallPtr t1:Ptr\n");
}

TEST_F(CallTest, ACFStringIsLockedUnlessTheFunctionMadeIt) {
  // Under Core Foundation's naming rule a function with Create or Copy in its name hands its
  // caller a reference, so locking that result again would leave one too many. The match respects
  // case: Getcreated does not count as Create and is locked. With the library PlugIn:Tools, or
  // with none, GetTitle is not locked either.
  const struct {
    const char* name;
    const char* library;
    bool locked;
  } cases[] = {
      {"CFStringCreateWithBytes", "Carbon", false},
      {"CFCopyDescription", "Carbon", false},
      {"GetTitle", "Carbon", true},
      {"Getcreated", "Carbon", true},
      {"GetTitle", "PlugIn:Tools", false},
      {"GetTitle", "", false},
  };
  for (const auto& each : cases) {
    // This method does not go through Add, so the link name is set by hand. It is destroyed at the
    // end of the pass, after its code has been printed.
    auto method = Method(each.name, {}, IRDataType(kCFStringRefType));
    method->SetLinkName(KORVstring(each.name));
    method->SetExternal(true);
    if (each.library[0]) {
      method->SetLibrary(
          MakeConstantValue(ConstantValue(KORVstring(each.library)), IRDataType(kStringType)));
    }
    const std::string tac = Tac(CompileCall(method.get(), nullptr, nullptr));
    // Intrinsic 159 in the text is the sign of the lock.
    EXPECT_EQ(tac.find("Intrinsic 159") != std::string::npos, each.locked)
        << each.name << " " << each.library;
  }
}

TEST_F(CallTest, TheSandboxRefusesDeclaresButNotTheHostsFunctions) {
  // Three kinds of method are told apart: beep is external and marked as a declare, hosts is
  // external without that mark, and own is neither. The mark decides, not being external.
  MethodSymbol* beep = Add(Method("Beep", {}));
  beep->SetExternal(true);
  beep->MarkAsDeclare();
  MethodSymbol* hosts = Add(Method("Hosts", {}));
  hosts->SetExternal(true);
  MethodSymbol* own = Add(Method("Own", {}));
  context.mSandbox = true;
  EXPECT_EQ(Tac(CompileCall(beep, nullptr, nullptr)), "");
  EXPECT_EQ(Tac(CompileCall(hosts, nullptr, nullptr)), "  Call \"Hosts\"\n");
  EXPECT_EQ(Tac(CompileCall(own, nullptr, nullptr)), "  Call \"Own\"\n");
  // One 132 for three calls: the refused declare gives no code, and the other two compile as
  // usual.
  EXPECT_THAT(Codes(), ElementsAre(132));
}

TEST_F(CallTest, ACallStatementNeedsCode) {
  MethodSymbol* text = Add(Method("Text", {}, IRDataType(kStringType)));
  SemBase* call = CompileCall(text, nullptr, nullptr);
  EXPECT_EQ(CompileCallStatement(call), call);
  EXPECT_THAT(Codes(), IsEmpty());
  // A plain variable has no code to run, so as a statement it reports 15 and yields nothing. The
  // call above came back as the same object.
  EXPECT_EQ(Tac(CompileCallStatement(Var("v", kSInt32Type))), "");
  EXPECT_THAT(Codes(), ElementsAre(15));
}

// The surplus arguments fill a new array of one dimension, element by element; none leave it
// empty. The Array function does the same with the type that its values share.
TEST_F(CallTest, AParamArrayPacksTheSurplusArgumentsIntoANewArray) {
  const IRDataType doubles = IRDataType(kReal64Type).AsArray(1);
  MethodSymbol* f = Add(Method(
      "f", {{"a", IRDataType(kStringType)}, {"rest", doubles, ParameterSymbol::kParamArray}}));
  const std::string table =
      std::to_string(context.mTarget.RuntimeStructureOffset(LayoutField::ArrayTable));
  const std::string store =
      std::to_string(context.mTarget.RuntimeStructureOffset(LayoutField::ArraySetUnchecked));
  // The third push is the last index of the new array, one less than the number of surplus
  // arguments: 1 for two values and -1 for none.
  const std::string made = "  PushParam 1\n  PushParam 2\n  PushParam ";
  // The routine that stores elements is found through the array's own table: t2 is the table and
  // t3 the routine. It is read once, ahead of the elements, and also when there are none.
  const std::string loads = "  Intrinsic 125 -> t1:Double()\n  Peek t1:Double(), " + table +
                            " -> t2:Ptr\n  Peek t2:Ptr, " + store + " -> t3:Ptr\n";
  // Each store pushes the array, the value and the index. The Int32 constant 1 is already folded
  // to 1.0, so no Cvt appears among the stores.
  const std::string elements =
      "  PushParam t1:Double()\n  PushParam 1.0\n  PushParam 0\n  CallArrayPtr t3:Ptr\n"
      "  PushParam t1:Double()\n  PushParam 2.5\n  PushParam 1\n  CallArrayPtr t3:Ptr\n";
  const std::string call = "  PushParam \"x\"\n  PushParam t1:Double()\n  Call \"f\"\n";
  EXPECT_EQ(Tac(CompileCall(f, nullptr, Args({String("x"), Int32(1), Double(2.5)}))),
            made + "1\n" + loads + elements + call);
  EXPECT_EQ(Tac(CompileCall(f, nullptr, String("x"))), made + "-1\n" + loads + call);
  // Int32 and Double share the type Double, so the same code is expected as for the parameter
  // array, only without the call at the end.
  SemBase* array = BuildArrayFromArguments(Args({Int32(1), Double(2.5)}));
  EXPECT_EQ(array->GetType(), doubles);
  EXPECT_EQ(Tac(array), made + "1\n" + loads + elements);
  EXPECT_THAT(Codes(), IsEmpty());
}

}  // namespace
}  // namespace korvel
