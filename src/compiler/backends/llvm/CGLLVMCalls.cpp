// Calls of every kind, the locks of reference-counted values, and exceptions.
#include <algorithm>
#include <array>
#include <string_view>

#include <llvm/IR/CallingConv.h>
#include <llvm/IR/InlineAsm.h>
#include <llvm/IR/Intrinsics.h>
#include <llvm/IR/MDBuilder.h>

#include "abi/Intrinsics.h"
#include "abi/RuntimeLayout.h"
#include "abi/RuntimeRecords.h"
#include "compiler/backends/llvm/CGLLVM.h"
#include "compiler/backends/llvm/LLVMBackend.h"

namespace korvel {

llvm::CallBase* CGLLVM::Emit(const Prototype& prototype, llvm::Value* callee,
                             llvm::ArrayRef<llvm::Value*> arguments, bool mayInvoke,
                             bool runsScriptCode) {
  llvm::CallBase* call = nullptr;
  auto* function = llvm::dyn_cast<llvm::Function>(callee);
  if (function and function->doesNotThrow()) mayInvoke = false;
  if (mayInvoke and mUnwindBlock) {
    // The invoke stands in a block of its own: unoptimised translation selects the instructions of
    // a block that ends in an invoke the slow way, and so only the invoke's are.
    llvm::BasicBlock* invoke = NewBlock();
    invoke->moveAfter(mBuilder.GetInsertBlock());
    mBuilder.CreateBr(invoke);
    mBuilder.SetInsertPoint(invoke);
    llvm::BasicBlock* next = NewBlock();
    call = mBuilder.CreateInvoke(prototype.mType, callee, next, mUnwindBlock, arguments);
    mBuilder.SetInsertPoint(next);
  } else {
    call = mBuilder.CreateCall(prototype.mType, callee, arguments);
  }
  call->setAttributes(prototype.mAttributes);
  if (runsScriptCode) InvalidateCachedLoads(false);
  return call;
}

llvm::CallBase* CGLLVM::EmitCall(llvm::Value* callee, bool mayInvoke, const TacAddr* result,
                                 const IRDataType* ignoredStructure, bool runsScriptCode) {
  if (!KV_CHECK_AS(callee, "funcPtr", AtLine("")) or !KV_CHECK(result, AtLine("result"))) {
    mCallingParameters.clear();
    return nullptr;
  }
  const bool ignored = ignoredStructure and result == nilTacAddr;
  const Prototype prototype =
      PrototypeFor(TypesOf(mCallingParameters), ignored ? *ignoredStructure : result->GetType());
  std::vector<llvm::Value*> arguments;
  // A structure result is written into the result's storage, and a structure argument is copied
  // by the call from its own.
  if (ignored) {
    llvm::IRBuilder<> entry(&mFunction->getEntryBlock(), mFunction->getEntryBlock().begin());
    arguments.push_back(entry.CreateAlloca(TypeFor(*ignoredStructure)));
  } else if (prototype.mStructResult) {
    arguments.push_back(GetStorage(result));
  }
  for (const TacAddr* pushed : mCallingParameters) {
    arguments.push_back(IsStructure(pushed->GetType()) ? GetStorage(pushed) : GetValue(pushed));
  }
  mCallingParameters.clear();
  llvm::CallBase* call = Emit(prototype, callee, arguments, mayInvoke, runsScriptCode);
  if (result != nilTacAddr and !prototype.mStructResult) StoreValue(call, result);
  return call;
}

llvm::CallBase* CGLLVM::CallNamed(const std::string& name, const TacAddr* result) {
  return EmitCall(GetFunction(name, PrototypeForPushed(result)), true, result);
}

llvm::CallBase* CGLLVM::CallScriptFunction(const KORVstring& linkName, const TacAddr* result) {
  const std::string name = CalleeName(linkName);
  auto structure = mStructureResults.find(std::string(linkName.View()));
  if (result != nilTacAddr or structure == mStructureResults.end()) {
    return CallNamed(name, result);
  }
  return EmitCall(GetFunction(name, PrototypeFor(TypesOf(mCallingParameters), structure->second)),
                  true, result, &structure->second);
}

void CGLLVM::CallIntrinsic(llvm::Intrinsic::ID intrinsic, const TacAddr* result) {
  if (!KV_CHECK(!mCallingParameters.empty(), AtLine("An intrinsic takes arguments"))) return;
  // Each of these is overloaded on the type of its first operand alone.
  llvm::Function* declaration = llvm::Intrinsic::getDeclaration(
      mModule.get(), intrinsic, {TypeFor(mCallingParameters.front()->GetType())});
  EmitCall(declaration, !declaration->doesNotThrow(), result);
}

void CGLLVM::CallLockRoutine(Intrinsic routine, const IRDataType& type,
                             std::initializer_list<llvm::Value*> values) {
  if (routine == Intrinsic::None) return;
  const Prototype prototype = PrototypeFor(std::vector<IRDataType>(values.size(), type), {});
  EmitHostCall(routine, prototype, values);
}

llvm::CallBase* CGLLVM::EmitHostCall(Intrinsic routine, const Prototype& prototype,
                                     llvm::ArrayRef<llvm::Value*> arguments) {
  return Emit(prototype, GetHostFunction(routine, prototype.mType), arguments, true,
              RunsScriptCode(routine));
}

namespace {

const CountedRoutine* FindCountedRoutine(Intrinsic routine) {
  const auto* const counted = std::ranges::find_if(
      kCountedRoutines,
      [routine](const CountedRoutine& entry) { return entry.routine == routine; });
  return counted == kCountedRoutines.end() ? nullptr : &*counted;
}

}  // namespace

// Nil needs no lock, and most values that a statement lets go of are nil, so the call is made only
// for a value that exists; LLVM drops it where the value is known to be nil. A reference that
// compiled code counts itself is counted by a call of CountingFunction, which optimisation can
// tell apart from other calls: the engine drops the counts that cancel out and then puts the rest
// in line.
void CGLLVM::CallLockRoutineUnlessNil(Intrinsic routine, const IRDataType& type,
                                      llvm::Value* value) {
  if (routine == Intrinsic::None or llvm::isa<llvm::ConstantPointerNull>(value)) return;
  if (const CountedRoutine* counted = FindCountedRoutine(routine)) {
    llvm::Function* function = CountingFunction(counted->routine, counted->count, counted->adds);
    Emit(PrototypeFor({type}, {}), function, {value}, true, RunsScriptCode(counted->routine));
    return;
  }
  llvm::BasicBlock* present = NewBlock();
  llvm::BasicBlock* join = NewBlock();
  mBuilder.CreateCondBr(mBuilder.CreateIsNull(value), join, present);
  mBuilder.SetInsertPoint(present);
  CallLockRoutine(routine, type, {value});
  mBuilder.CreateBr(join);
  mBuilder.SetInsertPoint(join);
}

// Adds a reference to a value that exists, or lets one go of in place while others remain: only
// the last one, which destroys the value, is the host's to let go of. The builder ends in the
// block that goes on to the join.
void CGLLVM::EmitCountInPlace(llvm::IRBuilder<>& builder, const CountedRoutine& counted,
                              llvm::Value* value, llvm::BasicBlock* join) {
  llvm::Value* field = builder.CreateConstInBoundsGEP1_64(
      builder.getInt8Ty(), value, Target().RuntimeStructureOffset(counted.count));
  llvm::Value* count = builder.CreateLoad(builder.getInt32Ty(), field);
  if (counted.adds) {
    builder.CreateStore(builder.CreateAdd(count, builder.getInt32(1)), field);
    return;
  }
  llvm::Function* function = builder.GetInsertBlock()->getParent();
  auto* shared = llvm::BasicBlock::Create(*mContext, "shared", function);
  auto* last = llvm::BasicBlock::Create(*mContext, "last", function);
  builder.CreateCondBr(builder.CreateICmpUGT(count, builder.getInt32(1)), shared, last);
  builder.SetInsertPoint(shared);
  builder.CreateStore(builder.CreateSub(count, builder.getInt32(1)), field);
  builder.CreateBr(join);
  builder.SetInsertPoint(last);
  llvm::FunctionType* type =
      llvm::FunctionType::get(builder.getVoidTy(), {PointerType()}, /*isVarArg=*/false);
  builder.CreateCall(GetHostFunction(counted.routine, type), {value});
}

// Counts as EmitCountInPlace does, for a value that may be nil.
llvm::Function* CGLLVM::CountingFunction(Intrinsic routine, LayoutField countField, bool adds) {
  const std::string name = CountingFunctionName(routine);
  if (llvm::Function* known = mModule->getFunction(name)) return known;
  llvm::FunctionType* type =
      llvm::FunctionType::get(mBuilder.getVoidTy(), {PointerType()}, /*isVarArg=*/false);
  llvm::Function* host = GetHostFunction(routine, type);
  llvm::Function* function =
      llvm::Function::Create(type, llvm::GlobalValue::InternalLinkage, name, *mModule);
  function->addFnAttrs(llvm::AttrBuilder(*mContext, host->getAttributes().getFnAttrs()));

  llvm::IRBuilder<> builder(*mContext);
  llvm::Value* value = function->getArg(0);
  auto* entry = llvm::BasicBlock::Create(*mContext, "", function);
  auto* present = llvm::BasicBlock::Create(*mContext, "present", function);
  auto* done = llvm::BasicBlock::Create(*mContext, "done", function);
  builder.SetInsertPoint(entry);
  builder.CreateCondBr(builder.CreateIsNull(value), done, present);
  builder.SetInsertPoint(present);
  EmitCountInPlace(builder, {routine, countField, adds}, value, done);
  builder.CreateBr(done);
  builder.SetInsertPoint(done);
  builder.CreateRetVoid();
  return function;
}

// Counts a reference up on the first value, then one down on the second, as CountingFunction
// does each: one call where counting is compact.
llvm::Function* CGLLVM::SwappingFunction(Intrinsic lockRoutine, Intrinsic unlockRoutine) {
  const std::string name = "% swapped " + std::string(RuntimeName(lockRoutine).View());
  if (llvm::Function* known = mModule->getFunction(name)) return known;
  const CountedRoutine& lock = *FindCountedRoutine(lockRoutine);
  const CountedRoutine& unlock = *FindCountedRoutine(unlockRoutine);
  llvm::Function* adds = CountingFunction(lock.routine, lock.count, lock.adds);
  llvm::Function* removes = CountingFunction(unlock.routine, unlock.count, unlock.adds);
  llvm::FunctionType* type = llvm::FunctionType::get(
      mBuilder.getVoidTy(), {PointerType(), PointerType()}, /*isVarArg=*/false);
  llvm::Function* function =
      llvm::Function::Create(type, llvm::GlobalValue::InternalLinkage, name, *mModule);
  function->addFnAttrs(llvm::AttrBuilder(*mContext, removes->getAttributes().getFnAttrs()));
  llvm::IRBuilder<> builder(llvm::BasicBlock::Create(*mContext, "", function));
  builder.CreateCall(adds, {function->getArg(0)});
  builder.CreateCall(removes, {function->getArg(1)});
  builder.CreateRetVoid();
  return function;
}

void CGLLVM::tac_Lock(const TacLine& line) {
  if (!KV_CHECK_AS(line.opA->GetType().RefCounted(), "line.opA->mType.RefCounted()", AtLine("")) or
      !KV_CHECK_AS(mCallingParameters.empty(), "mCallingParameters.size() == 0", AtLine(""))) {
    return;
  }
  const IRDataType& type = line.opA->GetType();
  CallLockRoutineUnlessNil(LockFunction(type.GetMainType()), type, GetValue(line.opA));
}

// The variable lets go of its value before the value is released, so that a destructor that runs
// meanwhile cannot reach the value through it.
void CGLLVM::tac_Unlock(const TacLine& line) {
  if (AssignedAlready(line)) return;
  if (!KV_CHECK_AS(line.opA->GetType().RefCounted(), "line.opA->mType.RefCounted()", AtLine("")) or
      !KV_CHECK_AS(mCallingParameters.empty(), "mCallingParameters.size() == 0", AtLine(""))) {
    return;
  }
  const IRDataType& type = line.opA->GetType();
  llvm::Value* old = GetValue(line.opA);
  if (llvm::isa<llvm::ConstantPointerNull>(old)) return;
  StoreNull(line.opA);
  CallLockRoutineUnlessNil(UnlockFunction(type.GetMainType()), type, old);
}

// B takes A's value, which the assignment after this line stores again, before B's old value is
// released, for the same reason. The swap is the lock of the one and the unlock of the other.
void CGLLVM::tac_SwapLocks(const TacLine& line) {
  if (!KV_CHECK_AS(line.opA->GetType().RefCounted(), "line.opA->mType.RefCounted()", AtLine("")) or
      !KV_CHECK_AS(line.opA->GetType().GetMainType() == line.opB->GetType().GetMainType(),
                   "line.opA->mType.GetMainType() == line.opB->mType.GetMainType()", AtLine("")) or
      !KV_CHECK_AS(mCallingParameters.empty(), "mCallingParameters.size() == 0", AtLine(""))) {
    return;
  }
  const IRDataType& type = line.opA->GetType();
  llvm::Value* value = GetValue(line.opA);
  llvm::Value* old = GetValue(line.opB);
  StoreValue(value, line.opB);
  const MainType main = type.GetMainType();
  const CountedRoutine* lock = FindCountedRoutine(LockFunction(main));
  const CountedRoutine* unlock = FindCountedRoutine(UnlockFunction(main));
  if (lock and unlock and
      (llvm::isa<llvm::ConstantPointerNull>(value) or llvm::isa<llvm::ConstantPointerNull>(old))) {
    CallLockRoutineUnlessNil(lock->routine, type, value);
    CallLockRoutineUnlessNil(unlock->routine, type, old);
  } else if (lock and unlock and !mCompactCounting) {
    // Apart, so that a count that another cancels can go.
    CallLockRoutineUnlessNil(lock->routine, type, value);
    CallLockRoutineUnlessNil(unlock->routine, type, old);
  } else if (lock and unlock) {
    Emit(PrototypeFor({type, type}, {}), SwappingFunction(lock->routine, unlock->routine),
         {value, old}, true);
  } else {
    CallLockRoutine(SwapLocksFunction(main), type, {value, old});
  }
}

void CGLLVM::tac_PushParam(const TacLine& line) { mCallingParameters.push_back(line.opA); }

void CGLLVM::tac_Intrinsic(const TacLine& line) {
  if (!KV_CHECK(line.opA->IsConstant() and line.opA->GetType().GetMainType() == kSInt32Type,
                AtLine("An intrinsic is named by its number"))) {
    mCallingParameters.clear();
    return;
  }
  const auto routine = static_cast<Intrinsic>(line.opA->GetValue().SInt32());
  if (routine == Intrinsic::RuntimeCheckStack and mCallingParameters.empty() and
      line.result == nilTacAddr) {
    CheckStack();
    return;
  }
  if (routine == Intrinsic::RuntimeAddString and AdditionInPlace(line)) return;
  if (routine == Intrinsic::RuntimeStringCompare and EqualityInPlace(line)) return;
  const Prototype prototype = PrototypeForPushed(line.result);
  EmitCall(GetHostFunction(routine, prototype.mType), true, line.result, nullptr,
           RunsScriptCode(routine));
}

// The code generator's prologue then compares the stack pointer, less the frame as it is finally
// laid out (spills and the outgoing arguments of calls included), with the limit that the host
// keeps in the thread control block, and calls the host's kFrameOverflowEntry, which raises,
// before it makes a frame that would not fit. A frame of a few hundred bytes costs one comparison
// of the stack pointer itself. The raise comes before anything of the function runs; an empty
// instruction that may raise says so at its start, so that optimisation keeps the function from
// being taken for one that never raises, and the handlers of calls to it.
void CGLLVM::CheckStack() {
  mFunction->addFnAttr(kStackCheckAttribute);
  auto* mayRaise = llvm::InlineAsm::get(llvm::FunctionType::get(mBuilder.getVoidTy(), false), "",
                                        "", true, false, llvm::InlineAsm::AD_ATT, true);
  mBuilder.CreateCall(mayRaise)->setMemoryEffects(llvm::MemoryEffects::none());
}

namespace {

struct MathRoutine {
  std::string_view linkName;
  llvm::Intrinsic::ID intrinsic;  // not_intrinsic: the C library's function of that name.
};

constexpr std::array kMathRoutines = {
    MathRoutine{"Abs%f8%f8", llvm::Intrinsic::not_intrinsic},
    MathRoutine{"Cos%f8%f8", llvm::Intrinsic::cos},
    MathRoutine{"Exp%f8%f8", llvm::Intrinsic::exp},
    MathRoutine{"Log%f8%f8", llvm::Intrinsic::log},
    MathRoutine{"Pow%f8%f8f8", llvm::Intrinsic::pow},
    MathRoutine{"Sin%f8%f8", llvm::Intrinsic::sin},
    MathRoutine{"Sqrt%f8%f8", llvm::Intrinsic::sqrt},
};

}  // namespace

void CGLLVM::tac_Call(const TacLine& line) {
  if (!KV_CHECK_AS(line.opA->IsConstant() and line.opA->GetType().GetMainType() == kStringType,
                   "line.opA->IsConstant() and line.opA->mType.GetMainType() == kStringType",
                   AtLine(""))) {
    mCallingParameters.clear();
    return;
  }
  const KORVstring name = line.opA->GetValue().String();
  const KORVstring library = line.opB == nilTacAddr ? KORVstring() : line.opB->GetValue().String();
  if (&line == mCharacterCodeMade) {
    mCharacterCodeMade = nullptr;
    mCallingParameters.clear();
    return;
  }
  if (library.IsEmpty() and (CharacterCodeInPlace(line, name) or LengthInPlace(line, name))) {
    return;
  }
  if (library.IsEmpty()) {
    for (const MathRoutine& routine : kMathRoutines) {
      if (!(name == KORVstring(routine.linkName))) continue;
      if (routine.intrinsic == llvm::Intrinsic::not_intrinsic) {
        CallNamed("fabs", line.result);
      } else {
        CallIntrinsic(routine.intrinsic, line.result);
      }
      return;
    }
  }
  CallScriptFunction(name, line.result);
}

namespace {

constexpr std::string_view kMidLinkName = "Mid%s%si4i4";
constexpr std::string_view kAscLinkName = "Asc%i4%s";
constexpr std::string_view kLenLinkName = "Len%i4%s";

bool IsPlainNumber(const TacAddr* operand) {
  const IRDataType& type = operand->GetType();
  return operand == nilTacAddr or (!type.IsArray() and (type.IsInteger() or type.IsFloat() or
                                                        type.GetMainType() == kBooleanType));
}

// A line of numbers that can neither raise nor branch, so that a value it does not name is read
// by nothing while it runs.
bool IsPlainNumberLine(const TacLine& line) {
  switch (line.opcode) {
    case TacOpcode::Store:
    case TacOpcode::Add:
    case TacOpcode::Sub:
    case TacOpcode::Mul:
    case TacOpcode::EQ:
    case TacOpcode::NE:
    case TacOpcode::LT:
    case TacOpcode::LE:
    case TacOpcode::BitAnd:
    case TacOpcode::BitOr:
    case TacOpcode::BitXor: break;
    case TacOpcode::Div:
    case TacOpcode::Mod:
      if (!line.opB->IsConstant() or !line.opB->GetType().IsInteger() or
          line.opB->GetValue().SInt32() == 0 or line.opB->GetValue().SInt32() == -1) {
        return false;
      }
      break;
    default: return false;
  }
  return IsPlainNumber(line.opA) and IsPlainNumber(line.opB) and IsPlainNumber(line.result);
}

bool Names(const TacLine& line, const TacAddr* operand) {
  return line.opA == operand or line.opB == operand or line.result == operand;
}

// Whether the next thing done with the value after the line is to let go of it, with nothing
// between that could read it, raise or go elsewhere.
bool OnlyReleasedAfter(const TacLine* line, const TacAddr* value) {
  for (line = line->next; line; line = line->next) {
    if (line->opcode == TacOpcode::Unlock and line->opA == value) return true;
    if (Names(*line, value) or !IsPlainNumberLine(*line)) return false;
  }
  return false;
}

// Whether no line of the function from its Enter on reads the value but the one push, and the
// releases and zeroings of it, so that it may be nil wherever else it is read.
bool ReadOnlyBy(const TacLine* enter, const TacAddr* value, const TacLine* push) {
  for (const TacLine* line = enter; line; line = line->next) {
    if (line->opcode == TacOpcode::Leave) return line->opA != value;
    if (line == push or !Names(*line, value)) continue;
    const bool kept = (line->opcode == TacOpcode::Unlock and line->opB == nilTacAddr) or
                      ((line->opcode == TacOpcode::Zero or line->opcode == TacOpcode::Call) and
                       line->opA != value and line->opB != value);
    if (!kept) return false;
  }
  return false;
}

}  // namespace

namespace {

bool IsStringAddition(const TacLine& line) {
  return line.opcode == TacOpcode::Intrinsic and line.opA->IsConstant() and
         line.opA->GetValue().SInt32() == static_cast<int32_t>(Intrinsic::RuntimeAddString);
}

// The addition of strings whose left operand is the sum that the line makes, when nothing else
// reads the sum before it is released.
const TacLine* AdditionOntoSum(const TacLine& line) {
  const TacAddr* sum = line.result;
  const TacLine* left = line.next;
  while (left and !Names(*left, sum)) left = left->next;
  const TacLine* right = left ? left->next : nullptr;
  const TacLine* addition = right ? right->next : nullptr;
  if (!addition or left->opcode != TacOpcode::PushParam or right->opcode != TacOpcode::PushParam or
      Names(*right, sum) or !IsStringAddition(*addition) or addition->result == sum) {
    return nullptr;
  }
  for (const TacLine* after = addition->next; after; after = after->next) {
    if (after->opcode == TacOpcode::Unlock and after->opA == sum) return addition;
    if (Names(*after, sum)) return nullptr;
  }
  return nullptr;
}

}  // namespace

// In a chain of additions of strings, the sum of each is the left operand of the next and is
// released unread after it. The first appends to a reference of its own on its left operand,
// which the host copies with room to grow, and each after it to the sum before, which the host
// extends in place: the chain copies its first text once. The sum that an addition takes over is
// nil from the call on, for its release and for the handler of an exception.
bool CGLLVM::AdditionInPlace(const TacLine& line) {
  if (AdditionOntoVariable(line)) return true;
  const auto onto = mAdditionsOntoSums.find(&line);
  const TacAddr* sum = nullptr;
  if (onto != mAdditionsOntoSums.end()) {
    sum = onto->second;
    mAdditionsOntoSums.erase(onto);
  }
  const TacLine* next = line.result == nilTacAddr ? nullptr : AdditionOntoSum(line);
  if (next) mAdditionsOntoSums[next] = line.result;
  if (mCallingParameters.size() != 2 or line.result == nilTacAddr or
      (sum ? mCallingParameters[0] != sum : !next)) {
    return false;
  }
  const IRDataType string(kStringType);
  llvm::Value* text = GetValue(mCallingParameters[0]);
  llvm::Value* more = GetValue(mCallingParameters[1]);
  if (sum) {
    StoreNull(sum);
  } else {
    CallLockRoutineUnlessNil(LockFunction(kStringType), string, text);
  }
  mCallingParameters.clear();
  const Prototype prototype = PrototypeFor({string, string}, string);
  StoreValue(EmitHostCall(Intrinsic::RuntimeAppendString, prototype, {text, more}), line.result);
  return true;
}

namespace {

// Whether the value is let go of after the line with no line between that names it.
bool ReleasedUnreadAfter(const TacLine& line, const TacAddr* value) {
  for (const TacLine* after = line.next; after; after = after->next) {
    if (after->opcode == TacOpcode::Unlock and after->opA == value) return true;
    if (Names(*after, value)) return false;
  }
  return false;
}

}  // namespace

// The chain starts where the assignment after its last addition gives its sum to the variable
// that is its first left operand, or gives it through an address where the first left operand
// is a text just read through one and locked, with nothing run since, which the chain takes over
// (v = v + ... of a ByRef parameter or another object's field). Either way the text was the
// target's when the chain took its reference, so that the target and the chain alone hold it
// when its count is 2. A chain of one addition onto a variable is one call, which extends the
// variable's text in place when the variable alone holds it. A longer chain takes a reference of
// its own to the text, which each step takes over and hands on through the sum it makes; no line
// of the chain reads a sum but the next addition. A sum's slot is nil from the call on that
// takes it over, for its release and for the handler of an exception. The routines run no script
// code: the variables keep their loaded values.
bool CGLLVM::AdditionOntoVariable(const TacLine& line) {
  if (mCallingParameters.size() != 2 or line.result == nilTacAddr) return false;
  const TacAddr* left = mCallingParameters[0];
  const TacAddr* part = mCallingParameters[1];
  const bool first = !mChain.assignment or left != mChain.sum;
  const TacLine* last = &line;
  bool taken = false;
  if (first) {
    while (const TacLine* next = AdditionOntoSum(*last)) last = next;
    const std::optional<Assignment> stored = last->next ? AssignmentAt(*last->next) : std::nullopt;
    const std::optional<Assignment> poked =
        last->next ? AssignmentThroughAt(*last->next) : std::nullopt;
    const Assignment* assignment = stored ? &*stored : poked ? &*poked : nullptr;
    if (left->IsConstant() or !assignment or assignment->temporary != last->result) return false;
    if (assignment->variable != left) {
      const TacLine* peek = mPeekMade;
      const TacLine* lock = peek ? peek->next : nullptr;
      const TacLine* push = lock ? lock->next : nullptr;
      taken = peek and peek->result == left and peek->opB == nilTacAddr and
              lock->opcode == TacOpcode::Lock and lock->opA == left and push and
              push->opcode == TacOpcode::PushParam and push->opA == left and push->next and
              push->next->next == &line and ReleasedUnreadAfter(line, left);
      if (!taken) return false;
    }
    mChain = {assignment->variable, assignment->address, nullptr, last->next, nullptr};
  }
  const IRDataType string(kStringType);
  mCallingParameters.clear();
  if (first and last == &line and !taken and mChain.variable) {
    const Prototype prototype = PrototypeFor({string, string}, string);
    StoreValue(EmitHostCall(Intrinsic::RuntimeAppendToVariable, prototype,
                            {GetValue(left), GetValue(part)}),
               left);
    MarkAssigned(mChain.assignment, 4);
    mChain = {};
    return true;
  }
  llvm::Value* text = GetValue(left);
  llvm::Value* state = mBuilder.getInt32(kChainStart);
  if (first) {
    if (taken) {
      StoreNull(left);
    } else {
      CallLockRoutineUnlessNil(LockFunction(kStringType), string, text);
    }
    llvm::IRBuilder<> entry(&mFunction->getEntryBlock(), mFunction->getEntryBlock().begin());
    mChain.state = entry.CreateAlloca(mBuilder.getInt32Ty(), nullptr, "chain");
  } else {
    StoreNull(left);
    state = mBuilder.CreateLoad(mBuilder.getInt32Ty(), mChain.state);
  }
  // A ChainStep (abi/RuntimeRecords.h): the chain's text and its state.
  llvm::Type* step = llvm::StructType::get(*mContext, {PointerType(), mBuilder.getInt32Ty()});
  const Prototype prototype{
      llvm::FunctionType::get(step, {PointerType(), mBuilder.getInt32Ty(), PointerType()}, false),
      {},
      false};
  llvm::Value* made =
      EmitHostCall(Intrinsic::RuntimeAppendToChain, prototype, {text, state, GetValue(part)});
  StoreValue(mBuilder.CreateExtractValue(made, 0), line.result);
  mBuilder.CreateStore(mBuilder.CreateExtractValue(made, 1), mChain.state);
  mChain.sum = line.result;
  return true;
}

bool CGLLVM::EndChainOntoVariable(const TacLine& line) {
  if (!mChain.assignment or &line != mChain.assignment) return false;
  const IRDataType string(kStringType);
  const Prototype prototype = PrototypeFor({string, IRDataType(kUInt32Type), string}, string);
  llvm::Value* state = mBuilder.CreateLoad(mBuilder.getInt32Ty(), mChain.state);
  llvm::Value* text = GetValue(mChain.sum);
  StoreNull(mChain.sum);
  if (mChain.variable) {
    StoreValue(EmitHostCall(Intrinsic::RuntimeEndChain, prototype,
                            {text, state, GetValue(mChain.variable)}),
               mChain.variable);
  } else {
    llvm::Value* address = AddressAt(mChain.address, nilTacAddr);
    llvm::Value* old = mBuilder.CreateAlignedLoad(PointerType(), address, llvm::MaybeAlign(1));
    mBuilder.CreateAlignedStore(
        EmitHostCall(Intrinsic::RuntimeEndChain, prototype, {text, state, old}), address,
        llvm::MaybeAlign(1));
    InvalidateCachedLoads(true);
  }
  MarkAssigned(line.next, 3);
  mChain = {};
  return true;
}

// The character's text is wanted only for its code: the Mid's result is released unread after
// the Asc. Where the text's characters are bytes, seven-bit in ASCII or UTF-8, the code is its
// byte at the position, or 0 past the end, as the two routines answer, and no text is made;
// the Mid's result is then nil, which its release skips. Any other text goes through both.
bool CGLLVM::CharacterCodeInPlace(const TacLine& line, const KORVstring& name) {
  const TacLine* push = line.next;
  const TacLine* asc = push ? push->next : nullptr;
  if (!(name == KORVstring(kMidLinkName)) or mCallingParameters.size() != 3 or
      !mCallingParameters[2]->IsConstant() or mCallingParameters[2]->GetValue().SInt32() != 1 or
      line.result == nilTacAddr or !asc or push->opcode != TacOpcode::PushParam or
      push->opA != line.result or asc->opcode != TacOpcode::Call or !asc->opA->IsConstant() or
      asc->opB != nilTacAddr or !(asc->opA->GetValue().String() == KORVstring(kAscLinkName)) or
      asc->result == nilTacAddr or asc->result == line.result or
      !(OnlyReleasedAfter(asc, line.result) or ReadOnlyBy(mFunctionEnter, line.result, push))) {
    return false;
  }
  llvm::Value* text = GetValue(mCallingParameters[0]);
  llvm::Value* position = GetValue(mCallingParameters[1]);
  InPlaceOrOtherwise(
      {[&] { return mBuilder.CreateIsNotNull(text); }, [&] { return CharactersAreBytes(text); }},
      [&] {
        // Mid takes a position before the first character for the first. A record holds at
        // least one byte, after its length byte: past the end the first byte is read, and 0
        // taken instead.
        llvm::Value* offset = mBuilder.CreateSelect(
            mBuilder.CreateICmpSLT(position, mBuilder.getInt32(1)), mBuilder.getInt32(0),
            mBuilder.CreateSub(position, mBuilder.getInt32(1)));
        llvm::Value* inside = mBuilder.CreateICmpULT(
            offset, StringField(text, LayoutField::StringLength, mBuilder.getInt32Ty()));
        llvm::Value* at = mBuilder.CreateInBoundsGEP(
            mBuilder.getInt8Ty(), StringField(text, LayoutField::StringText, PointerType()),
            mBuilder.CreateAdd(
                mBuilder.CreateZExt(mBuilder.CreateSelect(inside, offset, mBuilder.getInt32(0)),
                                    mBuilder.getInt64Ty()),
                mBuilder.getInt64(1)));
        llvm::Value* byte = mBuilder.CreateZExt(mBuilder.CreateLoad(mBuilder.getInt8Ty(), at),
                                                mBuilder.getInt32Ty());
        StoreValue(mBuilder.CreateSelect(inside, byte, mBuilder.getInt32(0)), asc->result);
        StoreNull(line.result);
      },
      [&] {
        const std::vector<const TacAddr*> arguments = mCallingParameters;
        CallScriptFunction(name, line.result);
        mCallingParameters.push_back(line.result);
        CallScriptFunction(KORVstring(kAscLinkName), asc->result);
        mCallingParameters = arguments;
      });
  mCallingParameters.clear();
  mCharacterCodeMade = asc;
  return true;
}

// The length of a text whose characters are bytes is its length in bytes.
bool CGLLVM::LengthInPlace(const TacLine& line, const KORVstring& name) {
  if (!(name == KORVstring(kLenLinkName)) or mCallingParameters.size() != 1 or
      line.result == nilTacAddr) {
    return false;
  }
  llvm::Value* text = GetValue(mCallingParameters[0]);
  InPlaceOrOtherwise(
      {[&] { return mBuilder.CreateIsNotNull(text); }, [&] { return CharactersAreBytes(text); }},
      [&] {
        StoreValue(StringField(text, LayoutField::StringLength, mBuilder.getInt32Ty()),
                   line.result);
      },
      [&] {
        const std::vector<const TacAddr*> arguments = mCallingParameters;
        CallScriptFunction(name, line.result);
        mCallingParameters = arguments;
      });
  mCallingParameters.clear();
  return true;
}

// The front end tests the host's three-way order with 0. Where only = or <> reads it, the order
// may be any number of the same truth, and the module's TextsDifferFunction answers it, 0 or 1,
// where it can; the host answers the rest.
bool CGLLVM::EqualityInPlace(const TacLine& line) {
  const TacLine* test = line.next;
  if (mCallingParameters.size() != 2 or line.result == nilTacAddr or !test or
      (test->opcode != TacOpcode::EQ and test->opcode != TacOpcode::NE) or
      test->opA != line.result or !test->opB->IsConstant() or test->opB->GetValue().SInt32() != 0) {
    return false;
  }
  llvm::CallInst* differ = mBuilder.CreateCall(
      TextsDifferFunction(), {GetValue(mCallingParameters[0]), GetValue(mCallingParameters[1])});
  differ->setCallingConv(llvm::CallingConv::Fast);
  InPlaceOrOtherwise(
      mBuilder.CreateICmpULT(differ, mBuilder.getInt32(kUndecided)),
      [&] { StoreValue(differ, line.result); },
      [&] {
        const Prototype prototype = PrototypeForPushed(line.result);
        EmitCall(GetHostFunction(Intrinsic::RuntimeStringCompare, prototype.mType), true,
                 line.result, nullptr, RunsScriptCode(Intrinsic::RuntimeStringCompare));
      });
  mCallingParameters.clear();
  return true;
}

// Nil, the empty string, equals only itself, as a record does, and no record is empty. Texts
// whose characters are bytes are unequal when their lengths differ, since folding the case of
// seven-bit letters keeps the length, and are compared byte by byte when they agree. Any other
// pair is undecided.
llvm::Function* CGLLVM::TextsDifferFunction() {
  const char* const name = "% texts differ";
  if (llvm::Function* known = mModule->getFunction(name)) return known;
  llvm::FunctionType* type = llvm::FunctionType::get(
      mBuilder.getInt32Ty(), {PointerType(), PointerType()}, /*isVarArg=*/false);
  llvm::Function* function =
      llvm::Function::Create(type, llvm::GlobalValue::InternalLinkage, name, *mModule);
  function->setCallingConv(llvm::CallingConv::Fast);
  function->setDoesNotThrow();
  function->setOnlyReadsMemory();
  function->addFnAttr(llvm::Attribute::WillReturn);
  // A call costs less than the loop in line at every comparison, which optimisation and code
  // generation pay for at each (tokens: 2% fewer instructions in all, 7% less to compile).
  function->addFnAttr(llvm::Attribute::NoInline);
  const llvm::IRBuilderBase::InsertPointGuard guard(mBuilder);
  llvm::Function* const caller = std::exchange(mFunction, function);
  llvm::Value* a = function->getArg(0);
  llvm::Value* b = function->getArg(1);
  auto answerWhere = [&](llvm::Value* condition, llvm::Value* value) {
    llvm::BasicBlock* on = NewBlock();
    llvm::BasicBlock* decided = NewBlock();
    mBuilder.CreateCondBr(condition, decided, on);
    mBuilder.SetInsertPoint(decided);
    mBuilder.CreateRet(value);
    mBuilder.SetInsertPoint(on);
  };
  mBuilder.SetInsertPoint(NewBlock());
  answerWhere(mBuilder.CreateICmpEQ(a, b), mBuilder.getInt32(0));
  answerWhere(mBuilder.CreateOr(mBuilder.CreateIsNull(a), mBuilder.CreateIsNull(b)),
              mBuilder.getInt32(1));
  answerWhere(mBuilder.CreateNot(mBuilder.CreateAnd(CharactersAreBytes(a), CharactersAreBytes(b))),
              mBuilder.getInt32(kUndecided));
  llvm::Value* length = StringField(a, LayoutField::StringLength, mBuilder.getInt32Ty());
  answerWhere(mBuilder.CreateICmpNE(
                  length, StringField(b, LayoutField::StringLength, mBuilder.getInt32Ty())),
              mBuilder.getInt32(1));
  mBuilder.CreateRet(BytesDifferInCase(a, b, length));
  mFunction = caller;
  return function;
}

llvm::Value* CGLLVM::BytesDifferInCase(llvm::Value* a, llvm::Value* b, llvm::Value* length) {
  // The text follows the length byte.
  auto firstByte = [&](llvm::Value* text) {
    return mBuilder.CreateConstInBoundsGEP1_64(
        mBuilder.getInt8Ty(), StringField(text, LayoutField::StringText, PointerType()), 1);
  };
  llvm::Value* x = firstByte(a);
  llvm::Value* y = firstByte(b);
  llvm::Value* count = mBuilder.CreateZExt(length, mBuilder.getInt64Ty());
  llvm::BasicBlock* entry = mBuilder.GetInsertBlock();
  llvm::BasicBlock* loop = NewBlock();
  llvm::BasicBlock* fold = NewBlock();
  llvm::BasicBlock* next = NewBlock();
  llvm::BasicBlock* done = NewBlock();
  mBuilder.CreateBr(loop);

  mBuilder.SetInsertPoint(loop);
  llvm::PHINode* index = mBuilder.CreatePHI(mBuilder.getInt64Ty(), 2);
  index->addIncoming(mBuilder.getInt64(0), entry);
  llvm::Value* left = mBuilder.CreateLoad(
      mBuilder.getInt8Ty(), mBuilder.CreateInBoundsGEP(mBuilder.getInt8Ty(), x, index));
  llvm::Value* right = mBuilder.CreateLoad(
      mBuilder.getInt8Ty(), mBuilder.CreateInBoundsGEP(mBuilder.getInt8Ty(), y, index));
  mBuilder.CreateCondBr(mBuilder.CreateICmpEQ(left, right), next, fold);

  // Seven-bit bytes that differ only in the bit of case are one letter when that is a letter.
  mBuilder.SetInsertPoint(fold);
  llvm::Value* lower = mBuilder.CreateOr(left, mBuilder.getInt8(0x20));
  llvm::Value* sameLetter = mBuilder.CreateAnd(
      mBuilder.CreateICmpEQ(lower, mBuilder.CreateOr(right, mBuilder.getInt8(0x20))),
      mBuilder.CreateICmpULT(mBuilder.CreateSub(lower, mBuilder.getInt8('a')),
                             mBuilder.getInt8(26)));
  mBuilder.CreateCondBr(sameLetter, next, done);

  mBuilder.SetInsertPoint(next);
  llvm::Value* following = mBuilder.CreateAdd(index, mBuilder.getInt64(1), "", true, true);
  index->addIncoming(following, next);
  mBuilder.CreateCondBr(mBuilder.CreateICmpEQ(following, count), done, loop);

  mBuilder.SetInsertPoint(done);
  llvm::PHINode* differ = mBuilder.CreatePHI(mBuilder.getInt32Ty(), 2);
  differ->addIncoming(mBuilder.getInt32(1), fold);
  differ->addIncoming(mBuilder.getInt32(0), next);
  return differ;
}

llvm::Value* CGLLVM::CharactersAreBytes(llvm::Value* text) {
  llvm::Value* encoding = StringField(text, LayoutField::StringEncoding, mBuilder.getInt32Ty());
  return mBuilder.CreateAnd(
      mBuilder.CreateICmpEQ(StringField(text, LayoutField::StringSevenBit, mBuilder.getInt32Ty()),
                            mBuilder.getInt32(kSevenBitOnly)),
      mBuilder.CreateOr(mBuilder.CreateICmpEQ(encoding, mBuilder.getInt32(kEncodingUTF8)),
                        mBuilder.CreateICmpEQ(encoding, mBuilder.getInt32(kEncodingASCII))));
}

void CGLLVM::tac_CallPtr(const TacLine& line) {
  if (!KV_CHECK_AS(line.opA->GetType().GetMainType() == kPtrType,
                   "line.opA->mType.GetMainType() == kPtrType", AtLine(""))) {
    mCallingParameters.clear();
    return;
  }
  EmitCall(GetValue(line.opA), true, line.result);
}

namespace {

// The element types whose values compiled code reads and writes in place, as the host holds them.
bool HeldInPlace(const IRDataType& element) {
  switch (element.GetMainType()) {
    case kBooleanType:
    case kSInt8Type:
    case kUInt8Type:
    case kSInt16Type:
    case kUInt16Type:
    case kSInt32Type:
    case kUInt32Type:
    case kSInt64Type:
    case kUInt64Type:
    case kReal32Type:
    case kReal64Type:
    case kCurrencyType:
    case kColorType:
    case kPtrType:
    case kStringType:
    case kObjectType: return true;
    default: return false;
  }
}

}  // namespace

// A read or write of an element of one or two dimensions is done in place when each subscript
// is below the array's direct extent of its dimension, and by the table's routine otherwise; that
// is where every fault is raised.
void CGLLVM::tac_CallArrayPtr(const TacLine& line) {
  const int32_t dimensions =
      !mCallingParameters.empty() and mCallingParameters.front()->GetType().IsArray()
          ? mCallingParameters.front()->GetType().GetDimensions()
          : 0;
  const bool known =
      line.opB != nilTacAddr and line.opB->IsConstant() and (dimensions == 1 or dimensions == 2);
  const auto entry =
      known ? static_cast<LayoutField>(line.opB->GetValue().SInt32()) : LayoutField::ArrayRedim;
  if (entry == LayoutField::ArrayUBound) {
    UpperBoundInPlace(line, dimensions);
    return;
  }
  const bool reads =
      entry == LayoutField::ArrayGetChecked or entry == LayoutField::ArrayGetUnchecked;
  const bool writes =
      entry == LayoutField::ArraySetChecked or entry == LayoutField::ArraySetUnchecked;
  const IRDataType element =
      known ? mCallingParameters.front()->GetType().AsElement() : IRDataType();
  if (!(reads or writes) or !HeldInPlace(element) or
      mCallingParameters.size() != static_cast<size_t>((reads ? 1 : 2) + dimensions) or
      reads != (line.result != nilTacAddr) or
      mModule->getDataLayout().getTypeStoreSize(TypeFor(element)).getFixedValue() !=
          static_cast<uint64_t>(element.StorageSize())) {
    tac_CallPtr(line);
    return;
  }
  llvm::Value* array = GetValue(mCallingParameters.front());
  llvm::Value* stored = writes ? GetValue(mCallingParameters[1]) : nullptr;
  llvm::Value* elements = ArrayField(array, LayoutField::ArrayElements, PointerType());
  // The last subscript varies fastest.
  llvm::Value* subscript = GetValue(mCallingParameters.back());
  llvm::Value* inside = mBuilder.CreateICmpULT(
      subscript, ArrayField(array, LayoutField::ArrayDirectCount, mBuilder.getInt32Ty()));
  llvm::Value* index = mBuilder.CreateZExt(subscript, mBuilder.getInt64Ty());
  if (dimensions == 2) {
    llvm::Value* row = GetValue(mCallingParameters[mCallingParameters.size() - 2]);
    llvm::Value* columns =
        ArrayField(array, LayoutField::ArrayDirectColumns, mBuilder.getInt32Ty());
    inside = mBuilder.CreateAnd(
        mBuilder.CreateICmpULT(
            row, ArrayField(array, LayoutField::ArrayDirectCount, mBuilder.getInt32Ty())),
        mBuilder.CreateICmpULT(subscript, columns));
    index = mBuilder.CreateAdd(
        mBuilder.CreateMul(mBuilder.CreateZExt(row, mBuilder.getInt64Ty()),
                           mBuilder.CreateZExt(columns, mBuilder.getInt64Ty()), "", true, true),
        index, "", true, true);
  }
  // Past the direct extents of an array that holds its elements there are none; only a view, of
  // one dimension and of objects, reaches its elements through the table. Elsewhere the way out
  // is a raise known never to return, so that no way round a loop writes memory and the header's
  // fields stay in registers across it.
  const bool mayBeView = dimensions == 1 and element.GetMainType() == kObjectType;
  InPlaceOrOtherwise(
      inside, [&] { ElementInPlace(line, element, elements, index, stored, reads); },
      [&] {
        if (mayBeView) {
          tac_CallPtr(line);
        } else {
          Raise(Intrinsic::RaiseOutOfBoundsException);
        }
      });
}

llvm::LoadInst* CGLLVM::RecordField(llvm::Value* record, LayoutField which, llvm::Type* type,
                                    llvm::MDNode* access) {
  llvm::LoadInst* load = mBuilder.CreateLoad(
      type, mBuilder.CreateConstInBoundsGEP1_64(mBuilder.getInt8Ty(), record,
                                                Target().RuntimeStructureOffset(which)));
  load->setMetadata(llvm::LLVMContext::MD_tbaa, access);
  return load;
}

void CGLLVM::ElementInPlace(const TacLine& line, const IRDataType& element, llvm::Value* elements,
                            llvm::Value* index, llvm::Value* stored, bool reads) {
  llvm::Type* type = TypeFor(element);
  llvm::Value* at = mBuilder.CreateInBoundsGEP(type, elements, index);
  llvm::LoadInst* value = nullptr;
  if (reads or element.RefCounted()) {
    value = mBuilder.CreateLoad(type, at);
    value->setMetadata(llvm::LLVMContext::MD_tbaa, mArrayElementAccess);
  }
  const MainType main = element.GetMainType();
  if (reads) {
    StoreValue(value, line.result);
    if (element.RefCounted()) CallLockRoutineUnlessNil(LockFunction(main), element, value);
  } else {
    // The array holds the new value before the old one is let go of, whose destructor may use the
    // array.
    if (element.RefCounted()) CallLockRoutineUnlessNil(LockFunction(main), element, stored);
    mBuilder.CreateStore(stored, at)->setMetadata(llvm::LLVMContext::MD_tbaa, mArrayElementAccess);
    if (element.RefCounted()) CallLockRoutineUnlessNil(UnlockFunction(main), element, value);
  }
}

void CGLLVM::InPlaceOrOtherwise(std::initializer_list<Condition> likely,
                                const std::function<void()>& inPlace,
                                const std::function<void()>& otherwise) {
  llvm::BasicBlock* otherwiseBlock = NewBlock();
  const auto weights = llvm::MDBuilder(*mContext).createLikelyBranchWeights();
  for (const Condition& condition : likely) {
    llvm::BasicBlock* holds = NewBlock();
    mBuilder.CreateCondBr(condition(), holds, otherwiseBlock, weights);
    mBuilder.SetInsertPoint(holds);
  }
  llvm::BasicBlock* inPlaceBlock = mBuilder.GetInsertBlock();
  llvm::BasicBlock* join = NewBlock();

  // What a later condition loaded is not there on the other way.
  mBuilder.SetInsertPoint(otherwiseBlock);
  if (likely.size() > 1) InvalidateCachedLoads(true);
  otherwise();
  if (!mBuilder.GetInsertBlock()->getTerminator()) mBuilder.CreateBr(join);
  InvalidateCachedLoads(true);

  mBuilder.SetInsertPoint(inPlaceBlock);
  inPlace();
  mBuilder.CreateBr(join);
  mBuilder.SetInsertPoint(join);
  InvalidateCachedLoads(true);
}

void CGLLVM::Raise(Intrinsic routine) {
  mCallingParameters.clear();
  EmitCall(GetHostFunction(routine, PrototypeForPushed(nilTacAddr).mType), true, nilTacAddr);
  mBuilder.CreateUnreachable();
}

// The upper bound of a dimension of an array that holds its elements is one below its direct
// extent; the table answers for an empty dimension and every other array. A loop whose end is the
// upper bound then reads two fields on each round, which LLVM may keep.
void CGLLVM::UpperBoundInPlace(const TacLine& line, int32_t dimensions) {
  const TacAddr* dimension = mCallingParameters.size() == 2 ? mCallingParameters[1] : nullptr;
  if (!dimension or !dimension->IsConstant() or dimension->GetValue().SInt32() < 1 or
      dimension->GetValue().SInt32() > dimensions or line.result == nilTacAddr) {
    tac_CallPtr(line);
    return;
  }
  llvm::Value* extent =
      ArrayField(GetValue(mCallingParameters.front()),
                 dimension->GetValue().SInt32() == 1 ? LayoutField::ArrayDirectCount
                                                     : LayoutField::ArrayDirectColumns,
                 mBuilder.getInt32Ty());
  InPlaceOrOtherwise(
      mBuilder.CreateIsNotNull(extent),
      [&] { StoreValue(mBuilder.CreateSub(extent, mBuilder.getInt32(1)), line.result); },
      [&] {
        // Of one of the array's own dimensions, the routine reads and never raises.
        llvm::CallBase* call = EmitCall(GetValue(line.opA), false, line.result);
        if (!call) return;
        call->setOnlyReadsMemory();
        call->setDoesNotThrow();
        call->addFnAttr(llvm::Attribute::WillReturn);
      });
}

void CGLLVM::tac_CallVirtual(const TacLine& line) {
  if (!KV_CHECK_AS(!mCallingParameters.empty(), "mCallingParameters.size() > 0", AtLine("")) or
      !KV_CHECK_AS(line.opA->IsConstant() and line.opA->GetType().GetMainType() == kSInt32Type,
                   "kSInt32Type == line.opA->mType.GetMainType()", AtLine("")) or
      !KV_CHECK_AS(mCallingParameters.front()->GetType().GetMainType() == kObjectType,
                   "kObjectType == objArg->mType.GetMainType()", AtLine(""))) {
    mCallingParameters.clear();
    return;
  }
  const int32_t slot = line.opA->GetValue().SInt32();
  const IRDataType objectType = mCallingParameters.front()->GetType();
  llvm::Value* object = GetValue(mCallingParameters.front());
  llvm::Value* vtable = mBuilder.CreateLoad(
      PointerType(), mBuilder.CreateConstInBoundsGEP1_64(
                         mBuilder.getInt8Ty(), object,
                         Target().RuntimeStructureOffset(LayoutField::ObjectVtable)));
  const int64_t slotOffset =
      int64_t{slot} * Target().RuntimeStructureSize(LayoutRecord::VtableSlot) +
      Target().RuntimeStructureOffset(LayoutField::VtableFirstSlot);
  llvm::Value* function = mBuilder.CreateLoad(
      PointerType(), mBuilder.CreateConstInBoundsGEP1_64(mBuilder.getInt8Ty(), vtable, slotOffset));
  llvm::CallBase* call = EmitCall(function, true, line.result);
  if (!call) return;
  // The devirtualizer finds the method of the class and slot by these.
  llvm::Metadata* operands[] = {
      llvm::MDString::get(*mContext, objectType.ToString().CString()),
      llvm::ConstantAsMetadata::get(mBuilder.getInt32(static_cast<uint32_t>(slot)))};
  call->setMetadata("kv.vcall", llvm::MDNode::get(*mContext, operands));
}

void CGLLVM::tac_FuncPtr(const TacLine& line) {
  if (!KV_CHECK_AS(line.opA->IsConstant() and line.opA->GetType().GetMainType() == kStringType,
                   "line.opA->mType.GetMainType() == kStringType", AtLine(""))) {
    return;
  }
  const std::string name = CalleeName(line.opA->GetValue().String());
  llvm::Value* address = mModule->getFunction(name);
  if (!address) address = mModule->getGlobalVariable(name, true);
  if (!address) {
    // Stands for the function until it is made, which takes its place.
    address = NewGlobal(name, PointerType());
  }
  StoreValue(address, line.result);
}

// Exceptions.

// The handler that an exception raised after the current line reaches: the next handler line of
// the same try statement, or, after its last handler, the next one of the statement around it.
const TacLine* CGLLVM::FindHandlerLine() const {
  int32_t depth = 0;
  int32_t level = 0;
  for (const TacLine* line = CurrentLine()->next; line; line = line->next) {
    switch (line->opcode) {
      case TacOpcode::Leave: return nullptr;
      case TacOpcode::BeginTry: ++depth; break;
      case TacOpcode::EndTry: level = std::min(level, --depth); break;
      case TacOpcode::HandleException:
        if (depth == level) return line;
        break;
      default: break;
    }
  }
  return nullptr;
}

void CGLLVM::ComputeUnwindBlock() {
  const TacLine* handler = FindHandlerLine();
  if (!handler) {
    mUnwindBlock = nullptr;
    return;
  }
  llvm::BasicBlock*& landing = mLandingBlocks[handler];
  if (!landing) landing = NewBlock();
  mUnwindBlock = landing;
}

llvm::Function* CGLLVM::PersonalityFunction() {
  constexpr const char* kName = "__kv_exception_personality";
  if (llvm::Function* known = mModule->getFunction(kName)) return known;
  return llvm::Function::Create(llvm::FunctionType::get(mBuilder.getInt32Ty(), true),
                                llvm::GlobalValue::ExternalLinkage, kName, *mModule);
}

void CGLLVM::tac_HandleException(const TacLine& line) {
  if (!KV_CHECK(mFunction, AtLine("A handler lies in a function"))) return;
  // Ordinary flow passes the handler by, with no exception in its variable.
  llvm::BasicBlock* join = nullptr;
  if (!mBuilder.GetInsertBlock()->getTerminator()) {
    if (line.result == nilTacAddr) {
      if (line.opA != nilTacAddr) StoreNull(line.opA);
      join = NewBlock();
      mBuilder.CreateBr(join);
    } else {
      mBuilder.CreateBr(LabelBlock(line.result));
    }
  } else if (line.result == nilTacAddr) {
    join = NewBlock();
  }

  llvm::BasicBlock*& landing = mLandingBlocks[&line];
  if (!landing) landing = NewBlock();
  mBuilder.SetInsertPoint(landing);
  InvalidateCachedLoads(true);

  // Every pad catches all, so that the unwinder stops here and the personality decides.
  mFunction->setPersonalityFn(PersonalityFunction());
  llvm::Type* padType = llvm::StructType::get(*mContext, {PointerType(), mBuilder.getInt32Ty()});
  llvm::LandingPadInst* pad = mBuilder.CreateLandingPad(padType, 1);
  pad->addClause(llvm::ConstantPointerNull::get(mBuilder.getPtrTy()));
  llvm::Value* thrown = mBuilder.CreateExtractValue(pad, 0);
  llvm::FunctionCallee take =
      mModule->getOrInsertFunction("__kv_take_current_exception",
                                   llvm::FunctionType::get(PointerType(), {PointerType()}, false));
  llvm::Value* exception = mBuilder.CreateCall(take, {thrown});

  // The handler's own code may raise; that goes to the handler after this one.
  ComputeUnwindBlock();
  if (line.opA == nilTacAddr) {
    CallLockRoutine(Intrinsic::RuntimeUnlockObject, IRDataType(kObjectType), {exception});
  } else {
    StoreValue(exception, line.opA);
  }
  if (join) {
    mBuilder.CreateBr(join);
    mBuilder.SetInsertPoint(join);
    InvalidateCachedLoads(true);
  }
}

void CGLLVM::tac_BeginTry(const TacLine&) { ComputeUnwindBlock(); }
void CGLLVM::tac_EndTry(const TacLine&) { ComputeUnwindBlock(); }

// The standard-call convention exists on 32-bit machines only.
void CGLLVM::tac_SetCallingConvention(const TacLine& line) {
  if (!mFunction or line.opA->GetValue().SInt32() != 0) return;
  switch (line.opB->GetValue().SInt32()) {
    case 0: mFunction->setCallingConv(llvm::CallingConv::C); break;
    case 1:
      if (!Target().Is64Bit()) mFunction->setCallingConv(llvm::CallingConv::X86_StdCall);
      break;
    default: break;
  }
}

}  // namespace korvel
