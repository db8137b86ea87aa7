// Calls by name, through pointers and through vtables; structures as parameters and results; the
// locks of reference-counted values; and how a script's names stay apart from the host's.
#include <cmath>
#include <cstdint>

#include <llvm/IR/Constants.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/Module.h>

#include "compiler/core/symbols/StructureSymbol.h"
#include "tests/compiler/backends/llvm/BackendTest.h"
#include "text/StringRecord.h"

namespace korvel {
namespace {

using Op = TacOpcode;

TacAddr* Param(TacProgram& program, TacAddr* variable) {
  program.Emit(Op::GetParam, nilTacAddr, nilTacAddr, variable);
  return variable;
}

TEST(CallsTest, ArgumentsReachTheirParametersAndCallsMayPrecedeTheCallee) {
  TacProgram program;
  program.Enter("Caller%i4%i4i4");
  TacAddr* y = Param(program, program.Local(kSInt32Type));
  TacAddr* x = Param(program, program.Local(kSInt32Type));
  TacAddr* r = program.Local(kSInt32Type);
  program.Call("Callee%i4%i4i4", {x, y}, r);
  program.Emit(Op::Leave, r);

  // The first GetParam receives the last argument.
  program.Enter("Callee%i4%i4i4");
  TacAddr* b = Param(program, program.Local(kSInt32Type));
  TacAddr* a = Param(program, program.Local(kSInt32Type));
  TacAddr* tens = program.Local(kSInt32Type);
  TacAddr* sum = program.Local(kSInt32Type);
  program.Emit(Op::Mul, a, program.Int(10), tens);
  program.Emit(Op::Add, tens, b, sum);
  program.Emit(Op::Leave, sum);

  program.Enter("% main");
  program.Emit(Op::Leave);

  SmartRef<LLVMCodeStorage> code = GenerateModule(program);
  ASSERT_TRUE(code.IsValid());
  EXPECT_TRUE(code->Module()->getFunction("Callee%i4%i4i4")->hasInternalLinkage());
  EXPECT_FALSE(code->Module()->getFunction("% main")->hasLocalLinkage());
  TestJit jit(*code, StubRoutines());
  EXPECT_EQ(jit.Function<int32_t(int32_t, int32_t)>("Caller%i4%i4i4")(1, 2), 12);
}

// Structures of 3 and 40 bytes: a result through the hidden parameter that the front end fetches,
// a result returned as a value, a result that the caller ignores, and a parameter that the callee
// changes as its own copy.
TEST(CallsTest, StructuresTravelInMemoryAtEverySize) {
  StructureSymbol large(KORVstring("Large"));
  large.SetStorageSize(40);
  large.SetLinkName(KORVstring("Large"));
  StructureSymbol small(KORVstring("Small"));
  small.SetStorageSize(3);
  small.SetLinkName(KORVstring("Small"));
  const IRDataType largeType(kStructureType, &large);
  const IRDataType smallType(kStructureType, &small);

  TacProgram program;
  // MakeLarge(n): result.bytes(36..39) := n, through the hidden result address.
  program.Enter("MakeLarge%S%i4");
  TacAddr* n = Param(program, program.Local(kSInt32Type));
  TacAddr* result = program.Local(largeType.AsReference());
  program.Emit(Op::GetParam, program.Int(1), nilTacAddr, result);
  program.Emit(Op::Zero, nilTacAddr, nilTacAddr, program.Local(kSInt32Type));
  program.Emit(Op::Poke, n, program.Int(36), result);
  program.Emit(Op::Leave, result);

  // Spoil(s): reads s at 36, then overwrites its own copy.
  program.Enter("Spoil%i4%S");
  TacAddr* s = Param(program, program.Local(largeType));
  TacAddr* address = program.Local(kPtrType);
  TacAddr* read = program.Local(kSInt32Type);
  program.Emit(Op::Varptr, s, nilTacAddr, address);
  program.Emit(Op::Peek, address, program.Int(36), read);
  program.Emit(Op::Poke, program.Int(99), program.Int(36), address);
  program.Emit(Op::Leave, read);

  // MakeSmall(): a structure value whose byte 2 is 5.
  program.Enter("MakeSmall%S%");
  TacAddr* made = program.Local(smallType);
  TacAddr* madeAddress = program.Local(kPtrType);
  program.Emit(Op::Zero, nilTacAddr, nilTacAddr, made);
  program.Emit(Op::Varptr, made, nilTacAddr, madeAddress);
  program.Emit(Op::Poke, program.Int(5, kUInt8Type), program.Int(2), madeAddress);
  program.Emit(Op::Leave, made);

  // Use(n) = Spoil(MakeLarge(n)) * 100 + MakeLarge(n).bytes(36) * 10 + MakeSmall().bytes(2).
  program.Enter("Use%i4%i4");
  TacAddr* m = Param(program, program.Local(kSInt32Type));
  TacAddr* value = program.Local(largeType);
  TacAddr* spoilt = program.Local(kSInt32Type);
  TacAddr* valueAddress = program.Local(kPtrType);
  TacAddr* kept = program.Local(kSInt32Type);
  TacAddr* little = program.Local(smallType);
  TacAddr* littleAddress = program.Local(kPtrType);
  TacAddr* byte = program.Local(kUInt8Type);
  TacAddr* byteWide = program.Local(kSInt32Type);
  TacAddr* total = program.Local(kSInt32Type);
  program.Call("MakeLarge%S%i4", {m});  // The result ignored.
  program.Call("MakeLarge%S%i4", {m}, value);
  program.Call("Spoil%i4%S", {value}, spoilt);
  program.Emit(Op::Varptr, value, nilTacAddr, valueAddress);
  program.Emit(Op::Peek, valueAddress, program.Int(36), kept);
  program.Call("MakeSmall%S%", {}, little);
  program.Emit(Op::Varptr, little, nilTacAddr, littleAddress);
  program.Emit(Op::Peek, littleAddress, program.Int(2), byte);
  program.Emit(Op::Cvt, byte, nilTacAddr, byteWide);
  program.Emit(Op::Mul, spoilt, program.Int(100), total);
  program.Emit(Op::Mul, kept, program.Int(10), kept);
  program.Emit(Op::Add, total, kept, total);
  program.Emit(Op::Add, total, byteWide, total);
  program.Emit(Op::Leave, total);

  AtEachLevel(program, StubRoutines(), [&](TestJit& jit) {
    EXPECT_EQ(jit.Function<int32_t(int32_t)>("Use%i4%i4")(7), 775);
  });
}

int32_t VirtualTwice(void*, int32_t x) { return 2 * x; }
int32_t Target() { return 42; }

TEST(CallsTest, VirtualCallsGoThroughTheVtableAndCarryTheirSlot) {
  TacProgram program;
  program.Enter("Virtual%i4%oi4");
  TacAddr* x = Param(program, program.Local(kSInt32Type));
  TacAddr* object = Param(program, program.Local(kObjectType));
  TacAddr* r = program.Local(kSInt32Type);
  program.Emit(Op::PushParam, object);
  program.Emit(Op::PushParam, x);
  program.Emit(Op::CallVirtual, program.Int(2), nilTacAddr, r);
  program.Emit(Op::Leave, r);

  // The address of a function that comes later, taken and called.
  program.Enter("ByAddress%i4%");
  TacAddr* pointer = program.Local(kPtrType);
  TacAddr* got = program.Local(kSInt32Type);
  program.Emit(Op::FuncPtr, program.Text("Later%i4%"), nilTacAddr, pointer);
  program.Emit(Op::CallPtr, pointer, nilTacAddr, got);
  program.Emit(Op::Leave, got);
  program.Enter("Later%i4%");
  program.Emit(Op::Intrinsic, program.Int(static_cast<int32_t>(Intrinsic::RuntimeInit)), nilTacAddr,
               program.Local(kSInt32Type));
  program.Emit(Op::Leave, program.Int(1));

  SmartRef<LLVMCodeStorage> code = GenerateModule(program);
  ASSERT_TRUE(code.IsValid());
  bool tagged = false;
  for (llvm::Instruction& instruction :
       llvm::instructions(*code->Module()->getFunction("Virtual%i4%oi4"))) {
    if (llvm::MDNode* tag = instruction.getMetadata("kv.vcall")) {
      tagged = llvm::mdconst::extract<llvm::ConstantInt>(tag->getOperand(1))->getZExtValue() == 2;
    }
  }
  EXPECT_TRUE(tagged);
  EXPECT_EQ(code->Module()->getGlobalVariable("Later%i4%"), nullptr);

  std::map<std::string, void*> routines = StubRoutines();
  routines["RuntimeInit"] = reinterpret_cast<void*>(&Target);
  TestJit jit(*code, routines);
  void* vtable[4] = {nullptr, nullptr, reinterpret_cast<void*>(&VirtualTwice), nullptr};
  struct {
    void** vtable;
    char rest[16];
  } instance{vtable, {}};
  EXPECT_EQ(jit.Function<int32_t(void*, int32_t)>("Virtual%i4%oi4")(&instance, 21), 42);
  EXPECT_EQ(jit.Function<int32_t()>("ByAddress%i4%")(), 1);
}

TEST(CallsTest, MathRoutinesBecomeLLVMsOwn) {
  TacProgram program;
  program.Enter("Hypotenuse%f8%f8");
  TacAddr* x = Param(program, program.Local(kReal64Type));
  TacAddr* magnitude = program.Local(kReal64Type);
  TacAddr* root = program.Local(kReal64Type);
  program.Call("abs%f8%f8", {x}, magnitude);
  program.Call("Sqrt%f8%f8", {magnitude}, root);
  program.Emit(Op::Leave, root);
  SmartRef<LLVMCodeStorage> code = GenerateModule(program);
  ASSERT_TRUE(code.IsValid());
  EXPECT_EQ(code->Module()->getFunction("Sqrt%f8%f8"), nullptr);
  EXPECT_NE(code->Module()->getFunction("fabs"), nullptr);
  TestJit jit(*code, StubRoutines());
  EXPECT_EQ(jit.Function<double(double)>("Hypotenuse%f8%f8")(-16.0), 4.0);
}

// What the release routines see of the variable that held the value.
void** gWatched = nullptr;
struct Release {
  void* value;
  void* variableThen;
};
std::vector<Release> gReleases;
void UnlockString(void* value) { gReleases.push_back({value, *gWatched}); }
void SwapStrings(void* retained, void* released) {
  EXPECT_NE(retained, released);
  gReleases.push_back({released, *gWatched});
}

TEST(CallsTest, AVariableLetsGoOfItsValueBeforeTheValueIsReleased) {
  TacProgram program;
  program.Enter("Replace%%ss");
  TacAddr* second = Param(program, program.Local(kStringType));
  TacAddr* first = Param(program, program.Local(kStringType));
  TacAddr* global = program.Global(kStringType, "held");
  program.Emit(Op::Store, first, nilTacAddr, global);
  program.Emit(Op::SwapLocks, second, global);
  program.Emit(Op::Store, second, nilTacAddr, global);
  program.Emit(Op::Unlock, global);
  program.Emit(Op::Leave);
  // A script function that bears a run-time routine's name does not take its place.
  program.Enter("RuntimeUnlockString");
  program.Emit(Op::Leave);

  SmartRef<LLVMCodeStorage> code = GenerateModule(program);
  ASSERT_TRUE(code.IsValid());
  EXPECT_TRUE(code->Module()->getFunction("RuntimeUnlockString")->isDeclaration());
  std::map<std::string, void*> routines = StubRoutines();
  routines["RuntimeUnlockString"] = reinterpret_cast<void*>(&UnlockString);
  routines["RuntimeLockUnlockStrings"] = reinterpret_cast<void*>(&SwapStrings);
  TestJit jit(*code, routines);
  gWatched = static_cast<void**>(jit.Address(ProgramSymbolName(KORVstring("held"))));
  ASSERT_TRUE(gWatched);
  int a = 0;
  int b = 0;
  gReleases.clear();
  jit.Function<void(void*, void*)>("Replace%%ss")(&a, &b);
  ASSERT_EQ(gReleases.size(), 2U);
  EXPECT_EQ(gReleases[0].value, &a);
  EXPECT_EQ(gReleases[0].variableThen, &b);
  EXPECT_EQ(gReleases[1].value, &b);
  EXPECT_EQ(gReleases[1].variableThen, nullptr);
  EXPECT_EQ(*gWatched, nullptr);
}

StringRecord gJoined{};
void* JoinStrings(void*, void*) { return &gJoined; }

// The assignment of a call's result to a variable, as the front end writes it, lets go of the
// variable's old value after the variable has the new one, and writes neither temporary: nothing
// in it can raise, so no handler could see them.
TEST(CallsTest, AnAssignmentOfACallsResultLeavesItsTemporariesAlone) {
  TacProgram program;
  program.Enter("% main");
  TacAddr* variable = program.Global(kStringType, "held");
  TacAddr* result = program.Global(kStringType, "result");
  TacAddr* old = program.Global(kStringType, "old");
  program.Emit(Op::PushParam, program.Text("7"));
  program.Emit(Op::PushParam, variable);
  program.Emit(Op::Intrinsic, program.Int(static_cast<int32_t>(Intrinsic::RuntimeAddString)),
               nilTacAddr, result);
  program.Emit(Op::Store, variable, nilTacAddr, old);
  program.Emit(Op::Store, result, nilTacAddr, variable);
  program.Emit(Op::Zero, nilTacAddr, nilTacAddr, result);
  program.Emit(Op::Unlock, old);
  program.Emit(Op::Leave);

  SmartRef<LLVMCodeStorage> code = GenerateModule(program, true);
  ASSERT_TRUE(code.IsValid());
  // Joining texts runs no script code, so the value read for the join is the old one as well.
  int loads = 0;
  for (const llvm::Instruction& instruction :
       llvm::instructions(*code->Module()->getFunction("% main"))) {
    if (const auto* store = llvm::dyn_cast<llvm::StoreInst>(&instruction)) {
      EXPECT_EQ(store->getPointerOperand()->getName(), ProgramSymbolName(KORVstring("held")));
    }
    loads += llvm::isa<llvm::LoadInst>(instruction);
  }
  EXPECT_EQ(loads, 1);
  std::map<std::string, void*> routines = StubRoutines();
  routines["RuntimeUnlockString"] = reinterpret_cast<void*>(&UnlockString);
  routines["RuntimeAddString"] = reinterpret_cast<void*>(&JoinStrings);
  TestJit jit(*code, routines);
  gWatched = static_cast<void**>(jit.Address(ProgramSymbolName(KORVstring("held"))));
  ASSERT_TRUE(gWatched);
  StringRecord first{};
  first.mUsageCount = 1;
  *gWatched = &first;
  gReleases.clear();
  jit.Function<void*()>("% main")();
  ASSERT_EQ(gReleases.size(), 1U);
  EXPECT_EQ(gReleases[0].value, &first);
  EXPECT_EQ(gReleases[0].variableThen, &gJoined);
  EXPECT_EQ(*gWatched, &gJoined);
}

std::vector<void*> gLastReleases;
void ReleaseLast(void* value) { gLastReleases.push_back(value); }

// A reference is counted in place, the last one left to the host. Compact counting, for code that
// is not optimised, does it by a call of one function of the module each time, so that such code
// is a block per statement rather than three per count.
TEST(CallsTest, AReferenceIsCountedInPlaceInLineOrByAFunctionOfTheModule) {
  TacProgram program;
  program.Enter("Count%%s");
  TacAddr* text = Param(program, program.Local(kStringType));
  TacAddr* copy = program.Local(kStringType);
  program.Emit(Op::Lock, text);
  program.Emit(Op::Store, text, nilTacAddr, copy);
  program.Emit(Op::Unlock, copy);
  program.Emit(Op::Store, text, nilTacAddr, copy);
  program.Emit(Op::Unlock, copy);
  program.Emit(Op::Leave);

  for (const bool compact : {false, true}) {
    SmartRef<LLVMCodeStorage> code = GenerateModule(program, compact);
    ASSERT_TRUE(code.IsValid());
    const llvm::Function* counting = code->Module()->getFunction("Count%%s");
    ASSERT_TRUE(counting);
    if (compact) {
      EXPECT_EQ(counting->size(), 1U);
    }
    std::map<std::string, void*> routines = StubRoutines();
    routines["RuntimeUnlockString"] = reinterpret_cast<void*>(&ReleaseLast);
    TestJit jit(*code, routines);
    StringRecord record{};
    gLastReleases.clear();
    for (const uint32_t count : {1U, 3U}) {
      record.mUsageCount = count;
      jit.Function<void(void*)>("Count%%s")(&record);
      // Up one, then down two: the last reference is the host's to let go of.
      EXPECT_EQ(record.mUsageCount, count == 1 ? 1U : count - 1) << count << compact;
    }
    EXPECT_EQ(gLastReleases, std::vector<void*>{&record}) << compact;
  }
}

}  // namespace
}  // namespace korvel
