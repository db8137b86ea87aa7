// The handlers that move, compute, compare, convert and branch.
#include "compiler/backends/llvm/CGLLVM.h"

namespace korvel {

void CGLLVM::tac_Nop(const TacLine&) {}

void CGLLVM::tac_Debugout(const TacLine&) { KV_CHECK(false, AtLine("kOpDebugout not supported.")); }

void CGLLVM::tac_Store(const TacLine& line) {
  // A line already covered by an earlier rewrite emits nothing. The mark is tested first because
  // AssignedAlready also clears it. AssignInPlace then tries to handle this line and the next
  // three together, and the plain copy below is what remains when none of the three applies.
  if (AssignedAlready(line) or EndChainOntoVariable(line) or AssignInPlace(line)) return;
  StoreValue(GetValue(line.opA), line.result);
}

void CGLLVM::tac_Zero(const TacLine& line) {
  // AssignedAlready goes before KnownNil so that the line's mark is used up even when the result
  // is known to be nil.
  if (!AssignedAlready(line) and !KnownNil(line.result)) StoreNull(line.result);
}

// Recognises four consecutive lines that replace a counted reference: old = variable, variable =
// temporary, temporary = nil, Unlock old. It only inspects the lines and emits nothing, so
// EndInstruction can use it to look ahead before AssignInPlace acts on the same match.
std::optional<CGLLVM::Assignment> CGLLVM::AssignmentAt(const TacLine& line) {
  const TacLine* store = line.next;
  const TacLine* zero = store ? store->next : nullptr;
  const TacLine* unlock = zero ? zero->next : nullptr;
  // Each step above passes on a null, so a null unlock covers a list that ends anywhere within the
  // next three lines.
  if (line.opcode != TacOpcode::Store or !unlock) return std::nullopt;
  const Assignment assignment{line.opA, line.result, store->opA};
  const IRDataType& type = assignment.variable->GetType();
  const auto sameType = [&](const TacAddr* operand) {
    return !operand->IsConstant() and operand->GetType() == type;
  };
  // The three operands must be distinct. Were variable and temporary the same, zeroing the
  // temporary would wipe out the value just assigned. Equal types let one unlock routine and one
  // nil constant serve the whole pattern.
  if (!type.RefCounted() or IsStructure(type) or !sameType(assignment.variable) or
      !sameType(assignment.old) or !sameType(assignment.temporary) or
      assignment.variable == assignment.old or assignment.variable == assignment.temporary or
      assignment.old == assignment.temporary or store->opcode != TacOpcode::Store or
      store->result != assignment.variable or zero->opcode != TacOpcode::Zero or
      zero->result != assignment.temporary or unlock->opcode != TacOpcode::Unlock or
      unlock->opA != assignment.old) {
    return std::nullopt;
  }
  return assignment;
}

// The same replacement as in AssignmentAt, but through a pointer: old = Peek address, Poke
// temporary to address, temporary = nil, Unlock old. The variable field of the answer is null here
// and the address field is set instead, so a user of the result must not read variable.
std::optional<CGLLVM::Assignment> CGLLVM::AssignmentThroughAt(const TacLine& line) {
  const TacLine* poke = line.next;
  const TacLine* zero = poke ? poke->next : nullptr;
  const TacLine* unlock = zero ? zero->next : nullptr;
  if (line.opcode != TacOpcode::Peek or !unlock) return std::nullopt;
  const Assignment assignment{nullptr, line.result, poke->opA, line.opA};
  const IRDataType& type = assignment.old->GetType();
  // Both opB operands must be nilTacAddr: with an offset on either line, Peek and Poke could reach
  // different places although their address operand is the same.
  if (!type.RefCounted() or IsStructure(type) or assignment.address->IsConstant() or
      line.opB != nilTacAddr or poke->opcode != TacOpcode::Poke or poke->opB != nilTacAddr or
      poke->result != assignment.address or assignment.temporary->IsConstant() or
      !(assignment.temporary->GetType() == type) or assignment.temporary == assignment.old or
      zero->opcode != TacOpcode::Zero or zero->result != assignment.temporary or
      unlock->opcode != TacOpcode::Unlock or unlock->opA != assignment.old) {
    return std::nullopt;
  }
  return assignment;
}

// Emits the whole pattern at its first line: load the old value, store the new one, clear the
// temporary, then unlock the old value. The copy into assignment->old is left out, as the unlock
// takes the loaded value directly. Returns false without emitting anything when the pattern does
// not match or call parameters are pending.
bool CGLLVM::AssignInPlace(const TacLine& line) {
  const std::optional<Assignment> assignment = AssignmentAt(line);
  if (!assignment or !mCallingParameters.empty()) return false;
  const IRDataType& type = assignment->variable->GetType();
  // The old value has to be read before the store below overwrites it, as the unlock at the end
  // still needs it.
  llvm::Value* old = GetValue(assignment->variable);
  // True when EndInstruction held back the result of the call just before this line. The value
  // then comes from mKeptValue, since the store into the temporary's slot was erased and a load
  // from there would not find it.
  const bool kept = mKeptTemporary == assignment->temporary;
  StoreValue(kept ? mKeptValue : GetValue(assignment->temporary), assignment->variable);
  if (kept) {
    // The call's result was never left in the slot, so nil goes into the temporary's record and no
    // StoreNull is made.
    Cache(*RecordFor(assignment->temporary), llvm::Constant::getNullValue(TypeFor(type)));
  } else {
    StoreNull(assignment->temporary);
  }
  mKeptTemporary = nullptr;
  mKeptValue = nullptr;
  // Unlocking comes after the store, so the variable already holds its new value when the old one
  // is given up.
  CallLockRoutineUnlessNil(UnlockFunction(type.GetMainType()), type, old);
  // The three lines after this one, Store, Zero and Unlock, are now done. Without the marks their
  // handlers would emit them a second time.
  MarkAssigned(line.next, 3);
  return true;
}

// Rewrites the whole array: the first entries take consecutive lines starting at from, and the
// rest become null. With lines = 3 the entries are from, from->next and from->next->next. Marks
// left from before are lost, and lines beyond the size of mAssigned are not recorded.
void CGLLVM::MarkAssigned(const TacLine* from, size_t lines) {
  for (size_t at = 0; at < mAssigned.size(); ++at) {
    mAssigned[at] = at < lines ? from : nullptr;
    if (mAssigned[at]) from = from->next;
  }
}

// Answers true once for each mark, since a hit clears it. Lines are matched by address, so the
// handler must be given the very object that MarkAssigned walked over, not a copy.
bool CGLLVM::AssignedAlready(const TacLine& line) {
  for (const TacLine*& assigned : mAssigned) {
    if (assigned == &line) {
      assigned = nullptr;
      return true;
    }
  }
  return false;
}

// A call's result that the assignment after the line hands on at once stays out of the
// temporary's slot: the store that the call made, the last instruction so far, goes again.
void CGLLVM::EndInstruction(const TacLine& line) {
  // Works on the line just finished. For t = Call followed by old = v, v = t, t = nil, Unlock old,
  // the call's value can go straight into v without passing through t's slot.
  if ((line.opcode != TacOpcode::Call and line.opcode != TacOpcode::Intrinsic) or
      line.result == nilTacAddr or !line.next) {
    return;
  }
  const std::optional<Assignment> assignment = AssignmentAt(*line.next);
  llvm::BasicBlock* block = mBuilder.GetInsertBlock();
  // The builder must stand at the very end of the block. Otherwise the block's last instruction
  // need not be the one emitted last, and the wrong store could be removed.
  if (!assignment or assignment->temporary != line.result or !block or block->empty() or
      mBuilder.GetInsertPoint() != block->end()) {
    return;
  }
  auto* store = llvm::dyn_cast<llvm::StoreInst>(&block->back());
  // The store must go to this result's slot and carry the call's value itself. If the value was
  // converted on its way, the stored operand is no longer a call and the store stays.
  if (!store or store->getPointerOperand() != GetStorage(line.result) or
      !llvm::isa<llvm::CallBase>(store->getValueOperand())) {
    return;
  }
  // From here the value lives only in mKeptValue until AssignInPlace takes it up and resets both
  // fields. It is read from the store before the store is erased, and the call instruction itself
  // remains in the block.
  mKeptTemporary = line.result;
  mKeptValue = store->getValueOperand();
  store->eraseFromParent();
}

void CGLLVM::tac_EndianSwap(const TacLine& line) {
  if (!KV_CHECK_AS(line.opA != nilTacAddr, "line.opA && line.opA != nilTacAddr", AtLine("")) or
      !KV_CHECK(mCallingParameters.empty(), AtLine("mCallingParameters.empty()"))) {
    return;
  }
  // Any value swaps as the integer of its width; a byte stays as it is.
  llvm::Value* value = GetValue(line.opA);
  llvm::Type* type = value->getType();
  const uint64_t bits = mModule->getDataLayout().getTypeSizeInBits(type);
  // LLVM defines bswap only for widths that are a multiple of 16 bits. A 16-bit 0x1234 becomes
  // 0x3412; other widths are stored unchanged.
  if (bits >= 16 and bits % 16 == 0) {
    llvm::Type* integer = mBuilder.getIntNTy(static_cast<unsigned>(bits));
    // A bitcast cannot turn a pointer into an integer, so pointers go through ptrtoint and
    // inttoptr, while reals keep their bit pattern through bitcasts.
    llvm::Value* swapped = mBuilder.CreateUnaryIntrinsic(
        llvm::Intrinsic::bswap, type->isPointerTy() ? mBuilder.CreatePtrToInt(value, integer)
                                                    : mBuilder.CreateBitCast(value, integer));
    value = type->isPointerTy() ? mBuilder.CreateIntToPtr(swapped, type)
                                : mBuilder.CreateBitCast(swapped, type);
  }
  StoreValue(value, line.result);
}

// GetStorage yields the address of the operand's slot, where GetValue would yield its contents.
void CGLLVM::tac_Varptr(const TacLine& line) { StoreValue(GetStorage(line.opA), line.result); }

// Computes address plus offset in bytes; nilTacAddr as the offset means none. An address held as
// an integer is first converted to a pointer.
llvm::Value* CGLLVM::AddressAt(const TacAddr* address, const TacAddr* offset) {
  llvm::Value* pointer = GetValue(address);
  if (!pointer->getType()->isPointerTy()) {
    pointer = ConvertValue(pointer, address->GetType(), IRDataType(kPtrType));
  }
  if (offset == nilTacAddr) return pointer;
  // AsInteger widens by the offset's own signedness: a signed 16-bit 0xFFFC moves back 4 bytes, an
  // unsigned one moves forward 65532. Its result already has 64 bits, so the outer cast changes
  // nothing.
  llvm::Value* bytes = mBuilder.CreateSExtOrTrunc(
      AsInteger(GetValue(offset), offset->GetType(), mBuilder.getInt64Ty()), mBuilder.getInt64Ty());
  return mBuilder.CreateGEP(mBuilder.getInt8Ty(), pointer, bytes);
}

// Fields of structures need not be aligned, so memory behind a pointer is read and written a
// byte-aligned way.
void CGLLVM::tac_Peek(const TacLine& line) {
  if (EndChainOntoVariable(line)) return;
  mPeekMade = &line;
  if (!KV_CHECK_AS(line.opA != nilTacAddr, "line.opA && line.opA != nilTacAddr", AtLine("")) or
      !KV_CHECK_AS(line.result != nilTacAddr, "line.result && line.result != nilTacAddr",
                   AtLine(""))) {
    return;
  }
  llvm::Value* address = AddressAt(line.opA, line.opB);
  const IRDataType& type = line.result->GetType();
  // A structure is copied from memory to memory, not loaded as one value.
  if (IsStructure(type)) {
    CopyStructure(GetStorage(line.result), address, type);
    return;
  }
  // The alignment of 1 has to be given. Without it LLVM assumes the type's natural alignment, and
  // reading a misaligned field would be undefined.
  StoreValue(mBuilder.CreateAlignedLoad(TypeFor(type), address, llvm::MaybeAlign(1)), line.result);
}

// Here line.result names the address written to and is not itself assigned; opA is the value and
// opB the optional byte offset. The line may already be done, since a Poke can be the second line
// of a reference replacement.
void CGLLVM::tac_Poke(const TacLine& line) {
  if (AssignedAlready(line)) return;
  if (!KV_CHECK_AS(line.opA != nilTacAddr, "line.opA && line.opA != nilTacAddr", AtLine("")) or
      !KV_CHECK_AS(line.result != nilTacAddr, "line.result && line.result != nilTacAddr",
                   AtLine(""))) {
    return;
  }
  llvm::Value* value = GetValue(line.opA);
  llvm::Value* address = AddressAt(line.result, line.opB);
  if (IsStructure(line.opA->GetType())) {
    CopyStructure(address, value, line.opA->GetType());
  } else {
    mBuilder.CreateAlignedStore(value, address, llvm::MaybeAlign(1));
  }
  // The write went through a pointer and may have hit a variable whose loaded value is cached, so
  // later reads must load again.
  InvalidateCachedLoads(true);
}

// Arithmetic.

llvm::Value* CGLLVM::AsInteger(llvm::Value* value, const IRDataType& type, llvm::Type* to) {
  if (value->getType()->isPointerTy()) return mBuilder.CreatePtrToInt(value, to);
  if (value->getType() == to) return value;
  return type.IsSigned() ? mBuilder.CreateSExtOrTrunc(value, to)
                         : mBuilder.CreateZExtOrTrunc(value, to);
}

namespace {

bool IsAddress(const TacAddr* operand) {
  const MainType type = operand->GetType().GetMainType();
  // An object's fields lie at offsets from it.
  return type == kPtrType or type == kReferenceType or type == kWindowPtrType or
         type == kExternalCStringType or type == kExternalPStringType or type == kObjectType;
}

}  // namespace

// An address plus or minus a byte offset, or the distance between two addresses. Offsets widen
// by their sign.
llvm::Value* CGLLVM::PointerArithmetic(const TacLine& line) {
  llvm::Type* wide = mBuilder.getInt64Ty();
  const bool subtract = line.opcode == TacOpcode::Sub;
  // In a sum the address may stand on either side; the other operand becomes the byte offset.
  const TacAddr* base = IsAddress(line.opA) ? line.opA : line.opB;
  const TacAddr* other = base == line.opA ? line.opB : line.opA;
  llvm::Value* offset = AsInteger(GetValue(other), other->GetType(), wide);
  // With two addresses, base is opA and offset already holds opB as an integer, so 1000 - 990
  // gives a distance of 10.
  if (subtract and IsAddress(line.opA) and IsAddress(line.opB)) {
    return mBuilder.CreateSub(AsInteger(GetValue(line.opA), line.opA->GetType(), wide), offset);
  }
  if (subtract) offset = mBuilder.CreateNeg(offset);
  llvm::Value* pointer = GetValue(base);
  if (!pointer->getType()->isPointerTy()) pointer = mBuilder.CreateIntToPtr(pointer, PointerType());
  llvm::Value* moved = mBuilder.CreateGEP(mBuilder.getInt8Ty(), pointer, offset);
  // The caller gets a pointer or a 64-bit integer, depending on the result's type.
  return line.result->GetType().IsPointerType() ? moved : mBuilder.CreatePtrToInt(moved, wide);
}

// Arithmetic computes in the result's type, to which both operands are brought.
CGLLVM::Operands CGLLVM::ResultOperands(const TacLine& line) {
  const IRDataType& type = line.result->GetType();
  Operands operands;
  operands.a = ConvertValue(GetValue(line.opA), line.opA->GetType(), type);
  // For a line with one operand, such as Negate or BitNot, only a is filled, and those handlers
  // use nothing else.
  if (line.opB != nilTacAddr) {
    operands.b = ConvertValue(GetValue(line.opB), line.opB->GetType(), type);
  }
  return operands;
}

void CGLLVM::tac_Add(const TacLine& line) {
  if (IsAddress(line.opA) or IsAddress(line.opB)) {
    StoreValue(PointerArithmetic(line), line.result);
    return;
  }
  const auto [a, b] = ResultOperands(line);
  const bool real = BinaryArithClass(line) == ArithmeticClass::kFloat;
  // The integer add carries no overflow flags, so it wraps: 2147483647 + 1 in 32 bits gives
  // -2147483648. Currency takes this path too, as values of equal scale add directly.
  StoreValue(real ? mBuilder.CreateFAdd(a, b) : mBuilder.CreateAdd(a, b), line.result);
}

void CGLLVM::tac_Sub(const TacLine& line) {
  if (IsAddress(line.opA) or IsAddress(line.opB)) {
    llvm::Value* value = PointerArithmetic(line);
    // A distance arrives with 64 bits and is cut to the result's width. CreateTrunc hands back the
    // same value when the widths already agree.
    if (value->getType()->isIntegerTy() and !line.result->GetType().IsPointerType()) {
      value = mBuilder.CreateTrunc(value, TypeFor(line.result->GetType()));
    }
    StoreValue(value, line.result);
    return;
  }
  const auto [a, b] = ResultOperands(line);
  const bool real = BinaryArithClass(line) == ArithmeticClass::kFloat;
  StoreValue(real ? mBuilder.CreateFSub(a, b) : mBuilder.CreateSub(a, b), line.result);
}

void CGLLVM::tac_Mul(const TacLine& line) {
  const ArithmeticClass arithmetic = BinaryArithClass(line);
  // Multiplying two scaled values would apply the scale twice. With a scale of 100, for
  // illustration, 2.00 * 3.00 would be 200 * 300 = 60000 instead of 600, so the runtime routine
  // does the work.
  if (arithmetic == ArithmeticClass::kCurrency) {
    StoreValue(CallRuntime(Intrinsic::RuntimeMulCurrency, mBuilder.getInt64Ty(),
                           {GetValue(line.opA), GetValue(line.opB)}),
               line.result);
    return;
  }
  const auto [a, b] = ResultOperands(line);
  const bool real = arithmetic == ArithmeticClass::kFloat;
  StoreValue(real ? mBuilder.CreateFMul(a, b) : mBuilder.CreateMul(a, b), line.result);
}

// Integer division never traps: a zero divisor gives 0, and the most negative value divided by -1
// wraps, with a remainder of 0.
llvm::Value* CGLLVM::GuardedDivide(const TacLine& line, bool remainder) {
  const auto [a, b] = ResultOperands(line);
  llvm::Type* resultType = TypeFor(line.result->GetType());
  if (!KV_CHECK(b and b->getType()->isIntegerTy(), AtLine("A division has an integer divisor"))) {
    // The callers store whatever comes back, so a failed check still yields a value of the right
    // type.
    return llvm::PoisonValue::get(resultType);
  }
  const ArithmeticClass arithmetic = BinaryArithClass(line);
  const bool isSigned = arithmetic == ArithmeticClass::kSigned32 or
                        arithmetic == ArithmeticClass::kSigned64 or
                        arithmetic == ArithmeticClass::kCurrency;
  llvm::Constant* zero = llvm::ConstantInt::get(resultType, 0);
  llvm::Constant* one = llvm::ConstantInt::get(resultType, 1);
  llvm::Value* byZero = mBuilder.CreateICmpEQ(b, zero);
  if (!isSigned) {
    // Both selects and the division always execute, as there is no branch. The divisor itself must
    // therefore be made harmless, because LLVM leaves division by zero undefined. For 7 / 0 the
    // code divides 7 by 1 and then picks 0.
    llvm::Value* safe = mBuilder.CreateSelect(byZero, one, b);
    llvm::Value* quotient = remainder ? mBuilder.CreateURem(a, safe) : mBuilder.CreateUDiv(a, safe);
    return mBuilder.CreateSelect(byZero, zero, quotient);
  }
  // Dividing the most negative value by -1 overflows, which LLVM also leaves undefined, so -1 is
  // replaced by 1 as well. The unsigned path needs no such step, since all bits set is just a
  // large divisor there.
  llvm::Value* byMinusOne = mBuilder.CreateICmpEQ(b, llvm::ConstantInt::getSigned(resultType, -1));
  llvm::Value* safe = mBuilder.CreateSelect(mBuilder.CreateOr(byZero, byMinusOne), one, b);
  llvm::Value* quotient = remainder ? mBuilder.CreateSRem(a, safe) : mBuilder.CreateSDiv(a, safe);
  // Negation gives the right quotient for every dividend: 7 / -1 is -7, and in 32 bits -2147483648
  // wraps to itself. The remainder by -1 is always 0.
  llvm::Value* wrapped = remainder ? static_cast<llvm::Value*>(zero) : mBuilder.CreateNeg(a);
  return mBuilder.CreateSelect(byZero, zero, mBuilder.CreateSelect(byMinusOne, wrapped, quotient));
}

void CGLLVM::tac_Div(const TacLine& line) {
  switch (BinaryArithClass(line)) {
    case ArithmeticClass::kFloat: {
      const auto [a, b] = ResultOperands(line);
      // Real division needs no guard: under IEEE rules 1.0 / 0.0 is infinity.
      StoreValue(mBuilder.CreateFDiv(a, b), line.result);
      return;
    }
    case ArithmeticClass::kCurrency:
      // Dividing scaled values directly would lose the scale: at a scale of 100, 6.00 / 3.00 would
      // be 600 / 300 = 2 instead of 200.
      StoreValue(CallRuntime(Intrinsic::RuntimeDivCurrency, mBuilder.getInt64Ty(),
                             {GetValue(line.opA), GetValue(line.opB)}),
                 line.result);
      return;
    default: StoreValue(GuardedDivide(line, false), line.result);
  }
}

// Currency's remainder is that of its scaled values.
void CGLLVM::tac_Mod(const TacLine& line) {
  if (BinaryArithClass(line) == ArithmeticClass::kFloat) {
    const auto [a, b] = ResultOperands(line);
    // The remainder takes the sign of the dividend, as with fmod: -7.5 by 2.0 gives -1.5.
    StoreValue(mBuilder.CreateFRem(a, b), line.result);
    return;
  }
  // Scaled values need no correction here: at a scale of 100, 7.50 mod 2.00 is 750 % 200 = 150,
  // which is 1.50.
  StoreValue(GuardedDivide(line, true), line.result);
}

void CGLLVM::tac_Pow(const TacLine& line) {
  if (!KV_CHECK_AS(line.opA->GetType().GetMainType() == kReal64Type,
                   "line.opA->mType == kReal64Type", AtLine("")) or
      !KV_CHECK_AS(line.opB->GetType().GetMainType() == kReal64Type,
                   "line.opB->mType == kReal64Type", AtLine("")) or
      !KV_CHECK(mCallingParameters.empty(), AtLine("mCallingParameters.empty()"))) {
    return;
  }
  // CallIntrinsic gets its arguments through this list, which is why it had to be empty above:
  // parameters pending for another call would be overwritten. The operands are not converted,
  // hence the checks for Real64.
  mCallingParameters = {line.opA, line.opB};
  CallIntrinsic(llvm::Intrinsic::pow, line.result);
}

void CGLLVM::tac_Negate(const TacLine& line) {
  if (line.opA->GetType().IsFloat()) {
    // FNeg flips the sign, so 0.0 becomes -0.0, which subtracting from zero would not give.
    StoreValue(mBuilder.CreateFNeg(GetValue(line.opA)), line.result);
    return;
  }
  const auto [a, b] = ResultOperands(line);
  StoreValue(mBuilder.CreateNeg(a), line.result);
}

// CompareLine picks the predicate from line.opcode, so the four handlers can share one body.
void CGLLVM::tac_EQ(const TacLine& line) { StoreValue(CompareLine(line), line.result); }
void CGLLVM::tac_NE(const TacLine& line) { StoreValue(CompareLine(line), line.result); }
void CGLLVM::tac_LT(const TacLine& line) { StoreValue(CompareLine(line), line.result); }
void CGLLVM::tac_LE(const TacLine& line) { StoreValue(CompareLine(line), line.result); }

void CGLLVM::tac_Cvt(const TacLine& line) {
  StoreValue(ConvertValue(GetValue(line.opA), line.opA->GetType(), line.result->GetType()),
             line.result);
}

void CGLLVM::tac_BitAnd(const TacLine& line) {
  const auto [a, b] = ResultOperands(line);
  StoreValue(mBuilder.CreateAnd(a, b), line.result);
}

void CGLLVM::tac_BitOr(const TacLine& line) {
  const auto [a, b] = ResultOperands(line);
  StoreValue(mBuilder.CreateOr(a, b), line.result);
}

void CGLLVM::tac_BitNot(const TacLine& line) {
  const auto [a, b] = ResultOperands(line);
  StoreValue(mBuilder.CreateNot(a), line.result);
}

void CGLLVM::tac_BitXor(const TacLine& line) {
  const auto [a, b] = ResultOperands(line);
  StoreValue(mBuilder.CreateXor(a, b), line.result);
}

// Shifts compute in a register of at least 32 bits, where the count goes modulo the register's
// width, as the machine does it; a shift by the width or more is then no undefined value.
void CGLLVM::Shift(const TacLine& line, bool left) {
  const IRDataType& type = line.result->GetType();
  // Only 8-byte results use a 64-bit register; narrower ones are widened to 32 bits by the sign of
  // the result's type.
  llvm::Type* work = type.StorageSize() == 8 ? mBuilder.getInt64Ty() : mBuilder.getInt32Ty();
  llvm::Value* value =
      AsInteger(ConvertValue(GetValue(line.opA), line.opA->GetType(), type), type, work);
  // The mask is 31 or 63, so a 32-bit shift by 33 shifts by 1. For a 16-bit result a count of 17
  // stays 17, and a left shift then leaves 0 after the final cut.
  llvm::Value* count =
      mBuilder.CreateAnd(AsInteger(GetValue(line.opB), line.opB->GetType(), work),
                         llvm::ConstantInt::get(work, work->getIntegerBitWidth() - 1));
  // The widening decides what a right shift brings into a narrow value: a byte 0x80 shifted by 1
  // gives 0xC0 if signed and 0x40 if unsigned.
  llvm::Value* shifted =
      left ? mBuilder.CreateShl(value, count) : mBuilder.CreateAShr(value, count);
  StoreValue(mBuilder.CreateTrunc(shifted, TypeFor(type)), line.result);
}

void CGLLVM::tac_BitShiftLeft(const TacLine& line) { Shift(line, true); }
void CGLLVM::tac_BitShiftRight(const TacLine& line) { Shift(line, false); }

// Comparisons.

namespace {

using Predicate = llvm::CmpInst::Predicate;

// Addresses compare as unsigned numbers, except where the line asks for a signed comparison.
Predicate AddressPredicate(TacOpcode opcode) {
  switch (opcode) {
    case TacOpcode::EQ:
    case TacOpcode::IfEQI: return Predicate::ICMP_EQ;
    case TacOpcode::NE:
    case TacOpcode::IfNEI: return Predicate::ICMP_NE;
    case TacOpcode::LE: return Predicate::ICMP_ULE;
    case TacOpcode::IfLTI: return Predicate::ICMP_SLT;
    // LT and IfLTU arrive here. Any other opcode would too, without a check, so only comparison
    // lines may be passed in.
    default: return Predicate::ICMP_ULT;
  }
}

// LT and LE follow the operands' signedness; the branches name theirs. Reals compare as IEEE says,
// as constant folding does: a NaN makes every comparison false but "not equal".
Predicate NumberPredicate(TacOpcode opcode, bool real, bool isSigned) {
  using P = Predicate;
  switch (opcode) {
    case TacOpcode::EQ:
    case TacOpcode::IfEQI: return real ? P::FCMP_OEQ : P::ICMP_EQ;
    case TacOpcode::NE:
    // FCMP_UNE is also true when an operand is NaN, which makes it the exact opposite of FCMP_OEQ.
    case TacOpcode::IfNEI: return real ? P::FCMP_UNE : P::ICMP_NE;
    case TacOpcode::LT: return real ? P::FCMP_OLT : isSigned ? P::ICMP_SLT : P::ICMP_ULT;
    case TacOpcode::LE: return real ? P::FCMP_OLE : isSigned ? P::ICMP_SLE : P::ICMP_ULE;
    // The branch's own signedness wins over that of the operands: with 0xFFFFFFFF and 1 in 32
    // bits, IfLTI sees -1 < 1 and is true, while IfLTU is false.
    case TacOpcode::IfLTI: return real ? P::FCMP_OLT : P::ICMP_SLT;
    case TacOpcode::IfLTU: return real ? P::FCMP_OLT : P::ICMP_ULT;
    default: KV_CHECK(false, "Not a comparison"); return P::ICMP_EQ;
  }
}

// The type in which operands of the class compare.
MainType ComparisonType(ArithmeticClass arithmetic) {
  switch (arithmetic) {
    case ArithmeticClass::kSigned32: return kSInt32Type;
    case ArithmeticClass::kUnsigned32: return kUInt32Type;
    case ArithmeticClass::kSigned64: return kSInt64Type;
    case ArithmeticClass::kFloat: return kReal64Type;
    default: return kUInt64Type;
  }
}

}  // namespace

// Yields a one-bit value for both uses: the comparison handlers store it and Branch jumps on it.
llvm::Value* CGLLVM::CompareLine(const TacLine& line) {
  const IRDataType& typeA = line.opA->GetType();
  const IRDataType& typeB = line.opB->GetType();

  // Addresses compare at their full width; an Int32 0 stands for nil.
  if (typeA.IsPointerType() or typeB.IsPointerType()) {
    // Cutting the address to the width of a 32-bit operand would make 0x100000000 look equal to
    // nil, so the narrower side is widened instead.
    llvm::Type* wide = mBuilder.getInt64Ty();
    llvm::Value* a = AsInteger(GetValue(line.opA), typeA, wide);
    llvm::Value* b = AsInteger(GetValue(line.opB), typeB, wide);
    return mBuilder.CreateICmp(AddressPredicate(line.opcode), a, b);
  }

  const ArithmeticClass arithmetic = BinaryArithClass(line);
  const bool real = arithmetic == ArithmeticClass::kFloat;
  const bool isSigned = arithmetic == ArithmeticClass::kSigned32 or
                        arithmetic == ArithmeticClass::kSigned64 or
                        arithmetic == ArithmeticClass::kCurrency;
  // Both operands must reach the same type before the compare, as LLVM rejects mixed ones; for the
  // real class that is Real64.
  const IRDataType common(ComparisonType(arithmetic));
  // Currency compares as its scaled value, which no conversion may touch.
  const auto operand = [&](const TacAddr* addr) {
    const IRDataType& type = addr->GetType();
    llvm::Value* value = GetValue(addr);
    if (type.GetMainType() == kCurrencyType) return value;
    return ConvertValue(value, type, common);
  };
  llvm::Value* a = operand(line.opA);
  llvm::Value* b = operand(line.opB);
  const Predicate predicate = NumberPredicate(line.opcode, real, isSigned);
  return real ? mBuilder.CreateFCmp(predicate, a, b) : mBuilder.CreateICmp(predicate, a, b);
}

// Labels and branches.

void CGLLVM::tac_Label(const TacLine& line) {
  // A label can be reached from several jumps, so a value loaded on the path above need not hold
  // on the others.
  InvalidateCachedLoads(true);
  llvm::BasicBlock* block = LabelBlock(line.opA);
  // An LLVM block must end in exactly one terminator. Falling into the label needs an explicit
  // branch, unless the block has already been closed.
  if (!mBuilder.GetInsertBlock()->getTerminator()) mBuilder.CreateBr(block);
  mBuilder.SetInsertPoint(block);
}

void CGLLVM::tac_Jump(const TacLine& line) {
  mBuilder.CreateBr(LabelBlock(line.result));
  // The branch closed the current block, yet following lines still need somewhere to go. Nothing
  // branches to this new block, and the next label closes it like any other.
  mBuilder.SetInsertPoint(NewBlock("unused"));
}

void CGLLVM::Branch(const TacLine& line) {
  llvm::Value* condition = CompareLine(line);
  llvm::BasicBlock* taken = LabelBlock(line.result);
  // The fall-through block is entered only from the block that ends here, so values cached before
  // the branch still hold and nothing is invalidated, unlike at a label.
  llvm::BasicBlock* next = NewBlock();
  mBuilder.CreateCondBr(condition, taken, next);
  mBuilder.SetInsertPoint(next);
}

void CGLLVM::tac_IfEQI(const TacLine& line) { Branch(line); }
void CGLLVM::tac_IfNEI(const TacLine& line) { Branch(line); }
void CGLLVM::tac_IfLTI(const TacLine& line) { Branch(line); }
void CGLLVM::tac_IfLTU(const TacLine& line) { Branch(line); }

}  // namespace korvel
