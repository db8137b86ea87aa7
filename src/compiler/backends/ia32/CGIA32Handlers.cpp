// The handlers of data movement, memory access through pointers, arithmetic, bit operations,
// comparisons, conversions, branches and reference-count locks.
#include "compiler/backends/ia32/CGIA32.h"
#include "support/Failure.h"

namespace korvel {

namespace {

bool LineIsWide(const TacLine& line) {
  return CGIA32::IsWide(line.opA) || CGIA32::IsWide(line.opB) || CGIA32::IsWide(line.result);
}

TacConstantAddr* Zero() {
  static TacConstantAddr zero(0);
  return &zero;
}

enum Condition { kEqual, kNotEqual, kLess, kLessOrEqual };

}  // namespace

void CGIA32::tac_Nop(const TacLine&) { ia32_nop(); }

void CGIA32::tac_Debugout(const TacLine&) { KV_CHECK(0); }

void CGIA32::tac_Store(const TacLine& line) {
  if (!KV_CHECK(not line.result->IsConstant())) return;
  if (line.opA->GetType().IsFloat()) {
    if (SSE2()) {
      StoreTacAddr(LoadTacAddr(line.opA, kSelectXMM), line.result);
    } else {
      PushFloatTacAddr(line.opA);
      PopFloatTacAddr(line.result);
    }
  } else if (LineIsWide(line)) {
    int32_t high = kNoRegister;
    int32_t low = kNoRegister;
    LoadInt64TacAddr(line.opA, &high, &low, kSelectAnyGPR);
    StoreInt64TacAddr(high, low, line.result);
  } else if (line.result->GetType().GetMainType() == kStructureType) {
    const int32_t d = LoadSymbolAddress(line.result, kSelectAnyGPR);
    const int32_t s = LoadSymbolAddress(line.opA, SchemeExclude(d, kSelectAnyGPR));
    CopyStructure(d, s, line.result->GetType().StorageSize(), kSelectAnyGPR);
    ForgetOperand(line.result);
  } else {
    StoreTacAddr(LoadTacAddr(line.opA, kSelectAnyGPR), line.result);
  }
}

void CGIA32::tac_Zero(const TacLine& line) {
  if (!KV_CHECK(line.result != nilTacAddr) || !KV_CHECK(not line.result->IsConstant())) return;
  const IRDataType& type = line.result->GetType();
  if (type.GetMainType() == kStructureType) {
    ZeroStructure(line.result);
    return;
  }
  if (type.IsFloat()) {
    static TacConstantAddr zero(ConstantValue(0.0), IRDataType(kReal64Type));
    if (SSE2()) {
      StoreTacAddr(LoadTacAddr(&zero, kSelectXMM), line.result);
    } else {
      PushFloatTacAddr(&zero);
      PopFloatTacAddr(line.result);
    }
    return;
  }
  if (LineIsWide(line)) {
    int32_t high = kNoRegister;
    int32_t low = kNoRegister;
    LoadInt64TacAddr(Zero(), &high, &low, kSelectAnyGPR);
    StoreInt64TacAddr(high, low, line.result);
    return;
  }
  StoreTacAddr(LoadTacAddr(Zero(), kSelectAnyGPR), line.result);
}

void CGIA32::ZeroStructure(const TacAddr* target) {
  const int32_t bytes = target->GetType().StorageSize();
  const RegisterScheme free = SchemeExclude(kECX, kSelectAnyGPR);
  const int32_t a = LoadSymbolAddress(target, free);
  int32_t z = AllocateRegister(SchemeExclude(a, free));
  ia32_xor_r32_rm32(3, z, z);
  ForgetOperand(target);
  int32_t rest = bytes;
  if (bytes > 32) {
    const int32_t iterations = bytes / 32;
    if (!KV_CHECK(iterations > 0)) return;
    Touch(kECX);
    Touch(a);
    ia32_mov_r32_imm32(kECX, iterations);
    const uint32_t start = CodeBufferLength();
    for (int32_t k = 0; k < 32; k += 4) {
      const Memory m = At(a, k);
      ia32_mov_rm32_r32(m.mod, z, m.rm, m.disp);
    }
    ia32_add_rm32_imm32(3, a, 32);
    ia32_loop(int32_t(start) - int32_t(CodeBufferLength() + 2));
    rest = bytes % 32;
  }
  int32_t k = 0;
  for (; k + 4 <= rest; k += 4) {
    const Memory m = At(a, k);
    ia32_mov_rm32_r32(m.mod, z, m.rm, m.disp);
  }
  if (rest - k >= 2) {
    const Memory m = At(a, k);
    ia32_mov_rm16_r16(m.mod, z, m.rm, m.disp);
    k += 2;
  }
  if (rest - k == 1) {
    if (!RegMatchesScheme(z, kSelect8BitGPR)) {
      z = AllocateRegister(SchemeExclude(a, free) & kSelect8BitGPR);
      ia32_xor_r32_rm32(3, z, z);
    }
    const Memory m = At(a, k);
    ia32_mov_rm8_r8(m.mod, z, m.rm, m.disp);
    k += 1;
  }
  KV_CHECK_AS(k == rest, "offset == bytes");
}

void CGIA32::tac_EndianSwap(const TacLine& line) {
  if (!KV_CHECK(line.opA != nilTacAddr) || !KV_CHECK(line.result != nilTacAddr) ||
      !KV_CHECK(line.opA->GetType() == line.result->GetType()) ||
      !KV_CHECK(not line.opA->GetType().RefCounted())) {
    return;
  }
  const int32_t s = LoadSymbolAddress(line.opA, kSelectAnyGPR);
  const int32_t d = LoadSymbolAddress(line.result, SchemeExclude(s, kSelectAnyGPR));
  const RegisterScheme free = SchemeExclude(s, SchemeExclude(d, kSelectAnyGPR));
  switch (line.opA->GetType().StorageSize()) {
    case 2: {
      const int32_t t = AllocateRegister(free & kSelect8BitGPR);
      ia32_mov_r16_rm16(0, t, s);
      ia32_xchg_swap8(t);
      ia32_mov_rm16_r16(0, t, d);
      break;
    }
    case 4: {
      const int32_t t = AllocateRegister(free);
      ia32_mov_r32_rm32(0, t, s);
      ia32_bswap(t);
      ia32_mov_rm32_r32(0, t, d);
      break;
    }
    case 8: {
      const int32_t t1 = AllocateRegister(free);
      const int32_t t2 = AllocateRegister(SchemeExclude(t1, free));
      ia32_mov_r32_rm32(0, t1, s);
      ia32_mov_r32_rm32(1, t2, s, 4);
      ia32_bswap(t1);
      ia32_bswap(t2);
      ia32_mov_rm32_r32(1, t1, d, 4);
      ia32_mov_rm32_r32(0, t2, d);
      break;
    }
    default: KV_CHECK(0, "illegal swap size"); return;
  }
  ForgetOperand(line.result);
}

void CGIA32::tac_Varptr(const TacLine& line) {
  if (!KV_CHECK(!line.opA->IsConstant()) || !KV_CHECK_AS(mFunc.IsValid(), "mFunc")) return;
  StoreTacAddr(LoadSymbolAddress(line.opA, kSelectAnyGPR), line.result);
}

void CGIA32::tac_Peek(const TacLine& line) { PeekOrPoke(line, false); }

void CGIA32::tac_Poke(const TacLine& line) {
  PeekOrPoke(line, true);
  // The pointer may reach any variable, so no register can vouch for one any more.
  ForgetRegisters();
}

void CGIA32::PeekOrPoke(const TacLine& line, bool poke) {
  const TacAddr* value = poke ? line.opA : line.result;
  const IRDataType& type = value->GetType();
  const MainType main = type.GetMainType();
  if (main == kNamedType || main == kNilType) {
    if (!poke) KV_CHECK(0, "peek unknown type");
    return;
  }
  if (type.IsFloat()) {
    PeekOrPokeFloat(line, poke);
  } else if (main == kStructureType) {
    PeekOrPokeStructure(line, poke);
  } else if (IsWide(value)) {
    PeekOrPokeWide(line, poke);
  } else if (poke) {
    PokeScalar(line);
  } else {
    PeekScalar(line);
  }
}

CGIA32::PointerAccess CGIA32::LoadPointer(const TacLine& line, bool poke, RegisterScheme free) {
  PointerAccess at;
  at.base = LoadTacAddr(poke ? line.result : line.opA, free);
  at.free = SchemeExclude(at.base, free);
  if (line.opB == nilTacAddr) return at;
  if (line.opB->IsConstant()) {
    KV_CHECK(kSInt32Type == line.opB->GetType().GetMainType());
    at.offset = int32_t(IntegerConstant(line.opB));
  } else {
    at.index = LoadTacAddr(line.opB, at.free);
    at.free = SchemeExclude(at.index, at.free);
  }
  return at;
}

void CGIA32::FoldPointer(PointerAccess& at) {
  Touch(at.base);
  if (at.index != kNoRegister) {
    ia32_add_r32_rm32(3, at.base, at.index);
  } else if (at.offset != 0) {
    ia32_add_rm32_imm32(3, at.base, at.offset);
  }
  at.index = kNoRegister;
  at.offset = 0;
}

void CGIA32::AccessPointer(const PointerAccess& at, MoveForm plain, MoveForm sib, int32_t reg,
                           int32_t extra) {
  if (at.index != kNoRegister) {
    (this->*sib)(reg, 0, at.index, at.base);
  } else {
    const Memory m = At(at.base, at.offset + extra);
    (this->*plain)(m.mod, reg, m.rm, m.disp);
  }
}

void CGIA32::PeekOrPokeFloat(const TacLine& line, bool poke) {
  const TacAddr* value = poke ? line.opA : line.result;
  if (poke) PushFloatTacAddr(value);
  PointerAccess at = LoadPointer(line, poke, kSelectAnyGPR);
  FoldPointer(at);
  const bool dbl = value->GetType().GetMainType() == kReal64Type;
  if (poke) {
    dbl ? ia32_fstp_m64(0, at.base) : ia32_fstp_m32(0, at.base);
  } else {
    dbl ? ia32_fld_m64(0, at.base) : ia32_fld_m32(0, at.base);
    PopFloatTacAddr(value);
  }
}

void CGIA32::PeekOrPokeStructure(const TacLine& line, bool poke) {
  const TacAddr* value = poke ? line.opA : line.result;
  PointerAccess at = LoadPointer(line, poke, kSelectAnyGPR);
  FoldPointer(at);
  const int32_t other = LoadSymbolAddress(value, at.free);
  const int32_t bytes = value->GetType().StorageSize();
  if (poke) {
    CopyStructure(at.base, other, bytes, kSelectAnyGPR);
  } else {
    CopyStructure(other, at.base, bytes, kSelectAnyGPR);
    ForgetOperand(value);
  }
}

void CGIA32::PeekOrPokeWide(const TacLine& line, bool poke) {
  const TacAddr* value = poke ? line.opA : line.result;
  int32_t vH = kNoRegister;
  int32_t vL = kNoRegister;
  RegisterScheme free = kSelectAnyGPR;
  if (poke) {
    LoadInt64TacAddr(value, &vH, &vL, kSelectAnyGPR);
    free = SchemeExclude(vH, SchemeExclude(vL, free));
  }
  const PointerAccess at = LoadPointer(line, poke, free);
  if (!poke) AllocateInt64Registers(&vH, &vL, at.free);
  const MoveForm plain = poke ? &IA32OpWriter::ia32_mov_rm32_r32 : &IA32OpWriter::ia32_mov_r32_rm32;
  const MoveForm sib = poke ? &IA32OpWriter::ia32_mov_sib_r32 : &IA32OpWriter::ia32_mov_r32_sib;
  AccessPointer(at, plain, sib, vL, 0);
  if (at.index != kNoRegister) {
    Touch(at.index);
    ia32_add_rm32_imm32(3, at.index, 4);
  }
  AccessPointer(at, plain, sib, vH, at.index != kNoRegister ? 0 : 4);
  if (!poke) StoreInt64TacAddr(vH, vL, line.result);
}

namespace {

// The moves between a register and memory for each width of a scalar, in both addressing forms.
struct ScalarMoves {
  CGIA32::MoveForm load;
  CGIA32::MoveForm loadSib;
  CGIA32::MoveForm store;
  CGIA32::MoveForm storeSib;
};

const ScalarMoves& MovesFor(MainType main) {
  static const ScalarMoves kByte = {&IA32OpWriter::ia32_mov_r8_rm8, &IA32OpWriter::ia32_mov_r8_sib,
                                    &IA32OpWriter::ia32_mov_rm8_r8, &IA32OpWriter::ia32_mov_sib_r8};
  static const ScalarMoves kHalf = {
      &IA32OpWriter::ia32_mov_r16_rm16, &IA32OpWriter::ia32_mov_r16_sib,
      &IA32OpWriter::ia32_mov_rm16_r16, &IA32OpWriter::ia32_mov_sib_r16};
  static const ScalarMoves kWord = {
      &IA32OpWriter::ia32_mov_r32_rm32, &IA32OpWriter::ia32_mov_r32_sib,
      &IA32OpWriter::ia32_mov_rm32_r32, &IA32OpWriter::ia32_mov_sib_r32};
  switch (main) {
    case kBooleanType:
    case kSInt8Type:
    case kUInt8Type: return kByte;
    case kSInt16Type:
    case kUInt16Type: return kHalf;
    default: return kWord;
  }
}

bool IsByte(MainType main) {
  return main == kBooleanType || main == kSInt8Type || main == kUInt8Type;
}

}  // namespace

void CGIA32::PokeScalar(const TacLine& line) {
  const MainType main = line.opA->GetType().GetMainType();
  const int32_t v = LoadTacAddr(line.opA, IsByte(main) ? kSelect8BitGPR : kSelectAnyGPR);
  const PointerAccess at = LoadPointer(line, true, SchemeExclude(v, kSelectAnyGPR));
  const ScalarMoves& moves = MovesFor(main);
  AccessPointer(at, moves.store, moves.storeSib, v, 0);
}

void CGIA32::PeekScalar(const TacLine& line) {
  const MainType main = line.result->GetType().GetMainType();
  const bool byte = IsByte(main);
  const bool half = main == kSInt16Type || main == kUInt16Type;
  const bool extendsSign = main == kSInt8Type || main == kSInt16Type;
  const PointerAccess at = LoadPointer(line, false, kSelectAnyGPR);
  const int32_t r =
      AllocateRegister(byte ? at.free & kSelect8BitGPR : at.free, extendsSign ? kEAX : kNoRegister);
  if ((byte || half) && !extendsSign) ia32_xor_r32_rm32(3, r, r);
  const ScalarMoves& moves = MovesFor(main);
  AccessPointer(at, moves.load, moves.loadSib, r, 0);
  if (extendsSign) SignExtend(r, byte ? 1 : 2);
  StoreTacAddr(r, line.result);
}

void CGIA32::IntegerBinary(const TacLine& line,
                           void (IA32OpWriter::*op)(int32_t, int32_t, int32_t, int32_t)) {
  const int32_t a = LoadTacAddr(line.opA, kSelectAnyGPR);
  const int32_t b = LoadTacAddr(line.opB, SchemeExclude(a, kSelectAnyGPR));
  Touch(a);
  (this->*op)(3, a, b, 0);
  StoreTacAddr(a, line.result);
}

void CGIA32::Int64Binary(const TacLine& line,
                         void (IA32OpWriter::*low)(int32_t, int32_t, int32_t, int32_t),
                         void (IA32OpWriter::*high)(int32_t, int32_t, int32_t, int32_t)) {
  int32_t aH;
  int32_t aL;
  int32_t bH;
  int32_t bL;
  LoadInt64TacAddr(line.opA, &aH, &aL, kSelectAnyGPR);
  LoadInt64TacAddr(line.opB, &bH, &bL, SchemeExclude(aH, SchemeExclude(aL, kSelectAnyGPR)));
  (this->*low)(3, aL, bL, 0);
  (this->*high)(3, aH, bH, 0);
  StoreInt64TacAddr(aH, aL, line.result);
}

void CGIA32::FloatBinary(const TacLine& line,
                         void (IA32OpWriter::*sse)(int32_t, int32_t, int32_t, int32_t),
                         void (IA32OpWriter::*x87)()) {
  // The packed-double forms compute Doubles only; Single goes through the x87 stack.
  if (SSE2() && line.opA->GetType().GetMainType() == kReal64Type &&
      line.result->GetType().GetMainType() == kReal64Type) {
    const int32_t x = LoadTacAddr(line.opA, kSelectXMM);
    const int32_t y = LoadTacAddr(line.opB, SchemeExclude(x, 0xFF) | 0xFF000000);
    mXMMRegs[x].Touch();
    (this->*sse)(3, x, y, 0);
    StoreTacAddr(x, line.result);
    return;
  }
  PushFloatTacAddr(line.opA);
  PushFloatTacAddr(line.opB);
  (this->*x87)();
  PopFloatTacAddr(line.result);
}

#define ARITHMETIC(name, int32Op, lowOp, highOp, sseOp, x87Op)                   \
  void CGIA32::tac_##name(const TacLine& line) {                                 \
    switch (BinaryArithClass(line)) {                                            \
      case ArithmeticClass::kSigned32:                                           \
      case ArithmeticClass::kUnsigned32: IntegerBinary(line, int32Op); return;   \
      case ArithmeticClass::kSigned64:                                           \
      case ArithmeticClass::kUnsigned64:                                         \
      case ArithmeticClass::kCurrency: Int64Binary(line, lowOp, highOp); return; \
      case ArithmeticClass::kFloat: FloatBinary(line, sseOp, x87Op); return;     \
    }                                                                            \
    KV_CHECK(0);                                                                 \
  }

ARITHMETIC(Add, &IA32OpWriter::ia32_add_r32_rm32, &IA32OpWriter::ia32_add_r32_rm32,
           &IA32OpWriter::ia32_adc_r32_rm32, &IA32OpWriter::ia32_addpd, &IA32OpWriter::ia32_faddp)
ARITHMETIC(Sub, &IA32OpWriter::ia32_sub_r32_rm32, &IA32OpWriter::ia32_sub_r32_rm32,
           &IA32OpWriter::ia32_sbb_r32_rm32, &IA32OpWriter::ia32_subpd, &IA32OpWriter::ia32_fsubp)

void CGIA32::tac_Mul(const TacLine& line) {
  switch (BinaryArithClass(line)) {
    case ArithmeticClass::kSigned32: IntegerBinary(line, &IA32OpWriter::ia32_imul_r32_rm32); return;
    case ArithmeticClass::kUnsigned32: {
      const int32_t a = LoadTacAddr(line.opA, kSelectFunctionResult);
      const int32_t b = LoadTacAddr(line.opB, SchemeExclude(kEDX, SchemeExclude(a, kSelectAnyGPR)));
      // MUL writes EDX too, which may still cache an operand.
      Touch(kEAX);
      Touch(kEDX);
      ia32_mul(3, b);
      StoreTacAddr(kEAX, line.result);
      return;
    }
    case ArithmeticClass::kSigned64:
      Routine(Intrinsic::RuntimeMulSInt64, {line.opA, line.opB}, line.result);
      return;
    case ArithmeticClass::kUnsigned64:
      Routine(Intrinsic::RuntimeMulUInt64, {line.opA, line.opB}, line.result);
      return;
    case ArithmeticClass::kCurrency:
      Routine(Intrinsic::RuntimeMulCurrency, {line.opA, line.opB}, line.result);
      return;
    case ArithmeticClass::kFloat:
      FloatBinary(line, &IA32OpWriter::ia32_mulpd, &IA32OpWriter::ia32_fmulp);
      return;
  }
  KV_CHECK(0);
}

void CGIA32::DivideOrModulo(const TacLine& line, bool modulo) {
  const bool isSigned = BinaryArithClass(line) == ArithmeticClass::kSigned32;
  const int32_t a = LoadTacAddr(line.opA, kSelectFunctionResult);
  const int32_t b = LoadTacAddr(line.opB, SchemeExclude(kEAX, SchemeExclude(kEDX, kSelectAnyGPR)));
  Touch(a);
  Touch(b);
  Touch(kEDX);
  // A zero divisor gives 0, as quotient and as remainder; the most negative Int32 divided by -1
  // wraps to itself with remainder 0, where the division instruction would trap.
  ia32_cmp_rm32_imm32(3, b, 0);
  const uint32_t skipZero = CodeBufferLength() + 2;
  ia32_je_rel32(0);
  uint32_t skipOverflow = 0;
  if (isSigned) {
    ia32_cmp_rm32_imm32(3, b, -1);
    skipOverflow = CodeBufferLength() + 2;
    ia32_je_rel32(0);
    ia32_cdq();
    ia32_idiv(3, b);
  } else {
    ia32_xor_r32_rm32(3, kEDX, kEDX);
    ia32_div(3, b);
  }
  const uint32_t skipEnd = CodeBufferLength() + 1;
  ia32_jmp_rel32(0);
  // Divisor 0.
  mFunc->Set32(skipZero, CodeBufferLength() - (skipZero + 4));
  const int32_t result = modulo ? kEDX : kEAX;
  ia32_xor_r32_rm32(3, result, result);
  if (isSigned) {
    const uint32_t skipEnd2 = CodeBufferLength() + 1;
    ia32_jmp_rel32(0);
    // Divisor -1: the negation wraps.
    mFunc->Set32(skipOverflow, CodeBufferLength() - (skipOverflow + 4));
    if (modulo) {
      ia32_xor_r32_rm32(3, kEDX, kEDX);
    } else {
      ia32_neg(3, kEAX);
    }
    mFunc->Set32(skipEnd2, CodeBufferLength() - (skipEnd2 + 4));
  }
  mFunc->Set32(skipEnd, CodeBufferLength() - (skipEnd + 4));
  StoreTacAddr(result, line.result);
}

void CGIA32::tac_Div(const TacLine& line) {
  switch (BinaryArithClass(line)) {
    case ArithmeticClass::kSigned32:
    case ArithmeticClass::kUnsigned32: DivideOrModulo(line, false); return;
    case ArithmeticClass::kSigned64:
      Routine(Intrinsic::RuntimeDivSInt64, {line.opA, line.opB}, line.result);
      return;
    case ArithmeticClass::kUnsigned64:
      Routine(Intrinsic::RuntimeDivUInt64, {line.opA, line.opB}, line.result);
      return;
    case ArithmeticClass::kCurrency:
      Routine(Intrinsic::RuntimeDivCurrency, {line.opA, line.opB}, line.result);
      return;
    case ArithmeticClass::kFloat:
      FloatBinary(line, &IA32OpWriter::ia32_divpd, &IA32OpWriter::ia32_fdivp);
      return;
  }
  KV_CHECK(0);
}

void CGIA32::tac_Mod(const TacLine& line) {
  switch (BinaryArithClass(line)) {
    case ArithmeticClass::kSigned32:
    case ArithmeticClass::kUnsigned32: DivideOrModulo(line, true); return;
    case ArithmeticClass::kSigned64:
      Routine(Intrinsic::RuntimeModSInt64, {line.opA, line.opB}, line.result);
      return;
    case ArithmeticClass::kUnsigned64:
      Routine(Intrinsic::RuntimeModUInt64, {line.opA, line.opB}, line.result);
      return;
    default: KV_CHECK(0); return;
  }
}

void CGIA32::tac_Pow(const TacLine& line) {
  if (!KV_CHECK_AS(BinaryArithClass(line) == ArithmeticClass::kFloat, "0")) return;
  Routine(Intrinsic::RuntimePow, {line.opA, line.opB}, line.result);
}

void CGIA32::tac_Negate(const TacLine& line) {
  switch (ArithClass(line.opA->GetType())) {
    case ArithmeticClass::kSigned32:
    case ArithmeticClass::kUnsigned32: {
      const int32_t a = LoadTacAddr(line.opA, kSelectAnyGPR);
      Touch(a);
      ia32_neg(3, a);
      StoreTacAddr(a, line.result);
      return;
    }
    case ArithmeticClass::kFloat:
      PushFloatTacAddr(line.opA);
      ia32_fchs();
      PopFloatTacAddr(line.result);
      return;
    default: {
      int32_t aH;
      int32_t aL;
      LoadInt64TacAddr(line.opA, &aH, &aL, kSelectAnyGPR);
      ia32_not(3, aH);
      ia32_neg(3, aL);
      ia32_sbb_rm32_imm32(3, aH, -1);
      StoreInt64TacAddr(aH, aL, line.result);
      return;
    }
  }
}

void CGIA32::Compare(const TacLine& line, int32_t condition) {
  const ArithmeticClass arith = BinaryArithClass(line);
  if (arith == ArithmeticClass::kFloat) {
    const bool less = condition == kLess;
    PushFloatTacAddr(less ? line.opB : line.opA);
    PushFloatTacAddr(less ? line.opA : line.opB);
    ia32_fcompp();
    ia32_fnstsw_ax();
    Touch(kEAX);
    // C3, C2 and C0 of the status word: equal is C3 alone, below (ST0 < ST1) is C0 alone, and an
    // unordered pair (a NaN) sets all three, so that only "not equal" holds for it, as IEEE says.
    // a <= b holds when b (in ST0) is neither below a nor unordered with it: neither C0 nor C2.
    const bool equality = condition == kEqual || condition == kNotEqual;
    ia32_and_rm32_imm32(3, kEAX, equality ? 0x4400 : 0x0500);
    ia32_cmp_rm32_imm32(3, kEAX, equality ? 0x4000 : condition == kLess ? 0x0100 : 0);
    const int32_t r = AllocateRegister(kSelect8BitGPR);
    if (condition == kNotEqual) {
      ia32_setne(3, r);
    } else {
      ia32_sete(3, r);
    }
    ia32_and_rm32_imm32(3, r, 1);
    StoreTacAddr(r, line.result);
    return;
  }
  if (arith != ArithmeticClass::kSigned32 && arith != ArithmeticClass::kUnsigned32) {
    Compare64(line, condition, arith);
    return;
  }
  const bool isSigned = arith == ArithmeticClass::kSigned32;
  const int32_t a = LoadTacAddr(line.opA, kSelectAnyGPR);
  const int32_t b = LoadTacAddr(line.opB, SchemeExclude(a, kSelectAnyGPR));
  const int32_t r = AllocateRegister(SchemeExclude(a, SchemeExclude(b, kSelect8BitGPR)));
  ia32_cmp_r32_rm32(3, a, b);
  switch (condition) {
    case kEqual: ia32_sete(3, r); break;
    case kNotEqual: ia32_setne(3, r); break;
    case kLess: isSigned ? ia32_setl(3, r) : ia32_setb(3, r); break;
    default: isSigned ? ia32_setle(3, r) : ia32_setbe(3, r); break;
  }
  ia32_and_rm32_imm32(3, r, 1);
  StoreTacAddr(r, line.result);
}

void CGIA32::Compare64(const TacLine& line, int32_t condition, ArithmeticClass arith) {
  const int32_t r = AllocateRegister(kSelect8BitGPR);
  ia32_xor_r32_rm32(3, r, r);
  int32_t aH;
  int32_t aL;
  int32_t bH;
  int32_t bL;
  const RegisterScheme pairs = SchemeExclude(r, kSelectAnyGPR);
  LoadInt64TacAddr(line.opA, &aH, &aL, pairs);
  LoadInt64TacAddr(line.opB, &bH, &bL, SchemeExclude(aH, SchemeExclude(aL, pairs)));
  // The jumps skip the second comparison (2 bytes), and for NE, LT and LE its SETcc (3 more).
  switch (condition) {
    case kEqual:
      ia32_cmp_r32_rm32(3, aL, bL);
      ia32_jne_rel32(2);
      ia32_cmp_r32_rm32(3, aH, bH);
      ia32_sete(3, r);
      break;
    case kNotEqual:
      ia32_cmp_r32_rm32(3, aL, bL);
      ia32_setne(3, r);
      ia32_jne_rel32(5);
      ia32_cmp_r32_rm32(3, aH, bH);
      ia32_setne(3, r);
      break;
    default:
      ia32_cmp_r32_rm32(3, aH, bH);
      arith == ArithmeticClass::kUnsigned64 ? ia32_setb(3, r) : ia32_setl(3, r);
      ia32_jne_rel32(5);
      ia32_cmp_r32_rm32(3, aL, bL);
      condition == kLess ? ia32_setb(3, r) : ia32_setbe(3, r);
      break;
  }
  StoreTacAddr(r, line.result);
}

void CGIA32::tac_EQ(const TacLine& line) { Compare(line, kEqual); }
void CGIA32::tac_NE(const TacLine& line) { Compare(line, kNotEqual); }
void CGIA32::tac_LT(const TacLine& line) { Compare(line, kLess); }
void CGIA32::tac_LE(const TacLine& line) { Compare(line, kLessOrEqual); }

namespace {

// How one numeric type becomes another: Int8 and Int16 count as Int32, UInt8 and UInt16 as
// UInt32, and a Single destination as Double. Positive entries are run-time routines.
enum CvtAction : int32_t { kCopy32 = 0, kCopy64 = -1, kX87 = -2, kNoConversion = -3 };

int32_t CvtRow(MainType type) {
  switch (type) {
    case kSInt8Type:
    case kSInt16Type:
    case kSInt32Type: return 0;
    case kSInt64Type: return 2;
    case kUInt64Type: return 3;
    case kReal32Type: return 4;
    case kReal64Type: return 5;
    case kCurrencyType: return 6;
    default: return 1;
  }
}

constexpr int32_t kCvtActions[7][6] = {
    // to Int32, UInt32, Int64, UInt64, Single/Double, Currency
    {kCopy32, kCopy32, kCopy64, kCopy64, 14, 15},  // from Int32
    {kCopy32, kCopy32, kCopy64, kCopy64, 16, 17},  // UInt32
    {kCopy64, kCopy64, kCopy64, kCopy64, 18, 19},  // Int64
    {kCopy64, kCopy64, kCopy64, kCopy64, 20, 21},  // UInt64
    {22, 23, 24, 25, kX87, 26},                    // Single
    {27, 28, 29, 30, kX87, 31},                    // Double
    {32, 33, 34, 35, 36, kNoConversion},           // Currency
};

}  // namespace

void CGIA32::tac_Cvt(const TacLine& line) {
  if (!KV_CHECK(line.opA->GetType().IsNumeric()) || !KV_CHECK(line.result->GetType().IsNumeric()) ||
      !KV_CHECK(not line.result->IsConstant())) {
    return;
  }
  int32_t column = CvtRow(line.result->GetType().GetMainType());
  if (column == 5) column = 4;  // a Single destination counts as Double
  if (column == 6) column = 5;
  const int32_t action = kCvtActions[CvtRow(line.opA->GetType().GetMainType())][column];
  switch (action) {
    case kCopy32: StoreTacAddr(LoadTacAddr(line.opA, kSelectAnyGPR), line.result); return;
    case kCopy64: {
      int32_t high = kNoRegister;
      int32_t low = kNoRegister;
      LoadInt64TacAddr(line.opA, &high, &low, kSelectAnyGPR);
      StoreInt64TacAddr(high, low, line.result);
      return;
    }
    case kX87:
      PushFloatTacAddr(line.opA);
      PopFloatTacAddr(line.result);
      return;
    case kNoConversion: KV_CHECK(0, "unsupported numeric conversion"); return;
    default: Routine(static_cast<Intrinsic>(action), {line.opA}, line.result); return;
  }
}

void CGIA32::tac_BitAnd(const TacLine& line) {
  if (LineIsWide(line)) {
    Int64Binary(line, &IA32OpWriter::ia32_and_r32_rm32, &IA32OpWriter::ia32_and_r32_rm32);
  } else {
    IntegerBinary(line, &IA32OpWriter::ia32_and_r32_rm32);
  }
}

void CGIA32::tac_BitOr(const TacLine& line) {
  if (LineIsWide(line)) {
    Int64Binary(line, &IA32OpWriter::ia32_or_r32_rm32, &IA32OpWriter::ia32_or_r32_rm32);
  } else {
    IntegerBinary(line, &IA32OpWriter::ia32_or_r32_rm32);
  }
}

void CGIA32::tac_BitXor(const TacLine& line) {
  if (LineIsWide(line)) {
    Int64Binary(line, &IA32OpWriter::ia32_xor_r32_rm32, &IA32OpWriter::ia32_xor_r32_rm32);
  } else {
    IntegerBinary(line, &IA32OpWriter::ia32_xor_r32_rm32);
  }
}

void CGIA32::tac_BitNot(const TacLine& line) {
  if (LineIsWide(line)) {
    int32_t aH;
    int32_t aL;
    LoadInt64TacAddr(line.opA, &aH, &aL, kSelectAnyGPR);
    ia32_not(3, aL);
    ia32_not(3, aH);
    StoreInt64TacAddr(aH, aL, line.result);
    return;
  }
  const int32_t a = LoadTacAddr(line.opA, kSelectAnyGPR);
  Touch(a);
  ia32_not(3, a);
  StoreTacAddr(a, line.result);
}

void CGIA32::Shift(const TacLine& line, bool left) {
  if (LineIsWide(line)) {
    Routine(left ? Intrinsic::RuntimeShiftLeftInt64 : Intrinsic::RuntimeShiftRightInt64,
            {line.opA, line.opB}, line.result);
    return;
  }
  const int32_t a = LoadTacAddr(line.opA, SchemeExclude(kECX, kSelectAnyGPR));
  if (line.opB->IsConstant()) {
    KV_CHECK(line.opB->GetType().GetMainType() == kSInt32Type);
    Touch(a);
    const int32_t count = int32_t(IntegerConstant(line.opB)) & 31;
    left ? ia32_shl_rm32_imm8(3, a, count) : ia32_sar_rm32_imm8(3, a, count);
  } else {
    KV_CHECK(kECX == LoadTacAddr(line.opB, kSelectShiftCount));
    Touch(a);
    left ? ia32_shl_rm32_cl(3, a) : ia32_sar_rm32_cl(3, a);
  }
  StoreTacAddr(a, line.result);
}

void CGIA32::tac_BitShiftLeft(const TacLine& line) { Shift(line, true); }
void CGIA32::tac_BitShiftRight(const TacLine& line) { Shift(line, false); }

void CGIA32::tac_Label(const TacLine& line) {
  if (!KV_CHECK(line.opA->IsConstant()) ||
      !KV_CHECK(kSInt32Type == line.opA->GetType().GetMainType()) ||
      !KV_CHECK_AS(mFunc.IsValid(), "mFunc")) {
    return;
  }
  ForgetRegisters();
  const int32_t label = line.opA->GetValue().SInt32();
  const uint32_t offset = CodeBufferLength();
  mLabels.push_back({label, offset});
  std::erase_if(mFixups, [&](const LabelRecord& fixup) {
    if (fixup.label != label) return false;
    mFunc->Set32(fixup.offset, offset - (fixup.offset + 4));
    return true;
  });
}

void CGIA32::tac_Jump(const TacLine& line) {
  ia32_jmp_rel32(FindLabel(line.result->GetValue().SInt32(), 1));
}

void CGIA32::Branch(const TacLine& line, void (IA32OpWriter::*jump)(int32_t)) {
  if (LineIsWide(line)) {
    KV_CHECK(0, "not yet supported for Int64");
    return;
  }
  const int32_t a = LoadTacAddr(line.opA, kSelectAnyGPR);
  const int32_t b = LoadTacAddr(line.opB, SchemeExclude(a, kSelectAnyGPR));
  ia32_cmp_r32_rm32(3, a, b);
  (this->*jump)(FindLabel(line.result->GetValue().SInt32(), 2));
}

void CGIA32::tac_IfEQI(const TacLine& line) { Branch(line, &IA32OpWriter::ia32_je_rel32); }
void CGIA32::tac_IfNEI(const TacLine& line) { Branch(line, &IA32OpWriter::ia32_jne_rel32); }
void CGIA32::tac_IfLTI(const TacLine& line) { Branch(line, &IA32OpWriter::ia32_jl_rel32); }
void CGIA32::tac_IfLTU(const TacLine& line) { Branch(line, &IA32OpWriter::ia32_jb_rel32); }

void CGIA32::tac_Lock(const TacLine& line) {
  if (!KV_CHECK(line.opA->GetType().RefCounted())) return;
  Routine(LockFunction(line.opA->GetType().GetMainType()), {line.opA}, nilTacAddr);
}

void CGIA32::tac_Unlock(const TacLine& line) {
  if (!KV_CHECK(line.opA->GetType().RefCounted())) return;
  // The variable is cleared before its value is released, so that nothing reached from the
  // release finds it still pointing at the value.
  const int32_t r = LoadTacAddr(line.opA, kSelectAnyGPR);
  if (mOptions.mStackAlignment & 1) {
    for (int32_t pad = 0; pad < 3; ++pad) ia32_push_r32(kEAX);
  }
  ia32_push_r32(r);
  StoreTacAddr(LoadTacAddr(Zero(), SchemeExclude(r, kSelectAnyGPR)), line.opA);
  AddImport(kImportCall, RuntimeName(UnlockFunction(line.opA->GetType().GetMainType())), 1);
  ia32_call_rel32(0);
  ia32_mov_r32_rm32(2, kESP, kEBP, -FrameSize());
  ForgetRegisters();
}

void CGIA32::tac_SwapLocks(const TacLine& line) {
  if (!KV_CHECK(line.opA->GetType().RefCounted()) ||
      !KV_CHECK(line.opA->GetType().GetMainType() == line.opB->GetType().GetMainType())) {
    return;
  }
  Routine(SwapLocksFunction(line.opA->GetType().GetMainType()), {line.opA, line.opB}, nilTacAddr);
  StoreTacAddr(LoadTacAddr(Zero(), kSelectAnyGPR), line.opB);
}

}  // namespace korvel
