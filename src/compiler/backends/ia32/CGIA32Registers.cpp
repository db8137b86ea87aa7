// The register cache and the loads and stores of operands of every type and storage class.
#include <bit>
#include <string>

#include "compiler/backends/ia32/CGIA32.h"
#include "support/Failure.h"

namespace korvel {

namespace {

std::string TypeText(const char* prefix, const TacAddr* operand) {
  return prefix + std::string(operand->GetType().ToString().View());
}

}  // namespace

void CGIA32::RegisterDescriptor::Add(const TacAddr* operand) {
  // A full list overwrites its last entry.
  if (count == kCapacity) --count;
  contents[count++] = operand;
  used = true;
}

bool CGIA32::RegisterDescriptor::Contains(const TacAddr* operand) const {
  for (uint32_t index = 0; index < count; ++index) {
    if (contents[index] == operand) return true;
  }
  return false;
}

void CGIA32::RegisterDescriptor::Remove(const TacAddr* operand) {
  for (uint32_t index = 0; index < count; ++index) {
    if (contents[index] == operand) {
      contents[index] = contents[--count];
      return;
    }
  }
}

RegisterScheme CGIA32::SchemeExclude(int32_t reg, RegisterScheme scheme) {
  if (!KV_CHECK(reg >= 0 and reg < kRegisterCount)) return scheme;
  return scheme & ~(RegisterScheme{1} << reg);
}

CGIA32::RegisterDescriptor& CGIA32::Descriptor(int32_t reg, RegisterScheme scheme) {
  return IsXMMScheme(scheme) ? mXMMRegs[reg] : mRegs[reg];
}

void CGIA32::ForgetRegisters() {
  for (RegisterDescriptor& descriptor : mRegs) descriptor.Clear();
  for (RegisterDescriptor& descriptor : mXMMRegs) descriptor.Clear();
}

void CGIA32::ResetRegisters() {
  for (RegisterDescriptor& descriptor : mRegs) descriptor = RegisterDescriptor();
  for (RegisterDescriptor& descriptor : mXMMRegs) descriptor = RegisterDescriptor();
}

void CGIA32::ForgetOperand(const TacAddr* operand) {
  for (RegisterDescriptor& descriptor : mRegs) {
    if (descriptor.Contains(operand)) descriptor.Clear();
  }
  for (RegisterDescriptor& descriptor : mXMMRegs) {
    if (descriptor.Contains(operand)) descriptor.Clear();
  }
}

bool CGIA32::LocateLoadedAddr(const TacAddr* operand, RegisterScheme scheme, int32_t* foundWhere) {
  if (!KV_CHECK(foundWhere)) return false;
  int32_t found = kNoRegister;
  bool xmm = false;
  for (int32_t reg = 0; reg < kRegisterCount; ++reg) {
    if (!mRegs[reg].Contains(operand)) continue;
    found = reg;
    if (!IsXMMScheme(scheme) && RegMatchesScheme(reg, scheme)) break;
  }
  if (IsXMMScheme(scheme)) {
    for (int32_t reg = 0; reg < kXMMRegisterCount; ++reg) {
      if (!mXMMRegs[reg].Contains(operand)) continue;
      found = reg;
      xmm = true;
      if (RegMatchesScheme(reg, scheme)) break;
    }
  }
  if (found == kNoRegister) return false;
  // A general register that holds a floating value is of no use to an XMM load.
  if (IsXMMScheme(scheme) && !xmm) return false;
  *foundWhere = found;
  (xmm ? mXMMRegs : mRegs)[found].stamp = ++mHitCounter;
  return true;
}

int32_t CGIA32::AllocateRegister(RegisterScheme scheme, int32_t preferred) {
  if (!KV_CHECK(0 != scheme)) return kEAX;
  const bool xmm = IsXMMScheme(scheme);
  auto& regs = xmm ? mXMMRegs : mRegs;
  int32_t rDest = kNoRegister;
  if (xmm) {
    KV_CHECK(preferred == kNoRegister);
  } else if (RegMatchesScheme(preferred, scheme) && !regs[preferred].InUse()) {
    rDest = preferred;
  }
  if (rDest == kNoRegister) {
    for (int32_t reg = 0; reg < kRegisterCount; ++reg) {
      if (!RegMatchesScheme(reg, scheme)) continue;
      if (!regs[reg].InUse()) {
        rDest = reg;
        break;
      }
      if (rDest == kNoRegister || regs[reg].stamp < regs[rDest].stamp) rDest = reg;
    }
  }
  if (!KV_CHECK(rDest >= 0 and rDest < kRegisterCount)) return kEAX;
  regs[rDest].Touch();
  return rDest;
}

void CGIA32::LoadGlobal(const TacAddr* var, uint32_t adjust) {
  if (!KV_CHECK(!var->IsConstant())) return;
  AddImport(kImportGlobal, var->LinkID(), adjust);
  if (!KV_CHECK_AS(mCode.IsValid(), "mCode")) return;
  if (!mCode->mGlobalVariables.HasEntry(var->LinkID())) {
    mCode->mGlobalVariables.SetEntry(var->LinkID(), var->GetType().StorageSize());
  }
}

int64_t CGIA32::IntegerConstant(const TacAddr* constant) {
  const ConstantValue value = constant->GetValue();
  switch (value.StoredKind()) {
    case ConstantValue::kStoredSInt32: return value.SInt32();
    case ConstantValue::kStoredSInt64: return value.SInt64();
    case ConstantValue::kStoredReal32: return int64_t(value.Real32());
    case ConstantValue::kStoredReal64: return int64_t(value.Real64());
    default: return 0;
  }
}

double CGIA32::RealConstant(const TacAddr* constant) {
  const ConstantValue value = constant->GetValue();
  switch (value.StoredKind()) {
    case ConstantValue::kStoredReal32: return value.Real32();
    case ConstantValue::kStoredReal64: return value.Real64();
    default: return double(IntegerConstant(constant));
  }
}

int32_t CGIA32::FrameDisp(const TacAddr* operand) {
  return -(operand->StorageOffset() + operand->GetType().StorageSize());
}

CGIA32::Memory CGIA32::FrameOrFieldMemory(const TacAddr* operand, RegisterScheme baseScheme) {
  switch (operand->GetStorageClass()) {
    case kStackDataStorage: return At(kEBP, FrameDisp(operand));
    case kInstanceDataStorage: {
      if (!KV_CHECK(mObjectBase != nilTacAddr)) return At(kEBP, -4);
      const int32_t base = LoadTacAddr(mObjectBase, baseScheme);
      return At(base, operand->StorageOffset() + mObjectBaseOffset);
    }
    default: KV_CHECK(0, "unknown storage class"); return At(kEBP, -4);
  }
}

void CGIA32::SignExtend(int32_t reg, int32_t size) {
  if (!KV_CHECK(reg != kNoRegister)) return;
  if (!KV_CHECK(1 == size or 2 == size)) return;
  if (reg != kEAX) {
    ia32_push_r32(kEAX);
    ia32_mov_r32_rm32(3, kEAX, reg);
  }
  if (size == 1) ia32_cbw();
  ia32_cwde();
  if (reg != kEAX) {
    ia32_mov_r32_rm32(3, reg, kEAX);
    ia32_pop_r32(kEAX);
  }
}

int32_t CGIA32::LoadTacAddr(const TacAddr* operand, RegisterScheme scheme) {
  const MainType type = operand->GetType().GetMainType();
  int32_t preferred = kNoRegister;
  switch (type) {
    case kBooleanType:
    case kUInt8Type: scheme &= kSelect8BitGPR; break;
    case kSInt8Type:
      scheme &= kSelect8BitGPR;
      preferred = kEAX;
      break;
    case kSInt16Type: preferred = kEAX; break;
    default: break;
  }
  if (!KV_CHECK_AS(scheme, "regScheme")) scheme = kSelectAnyGPR;
  const bool xmm = IsXMMScheme(scheme);
  if (xmm) preferred = kNoRegister;

  int32_t found = kNoRegister;
  if (LocateLoadedAddr(operand, scheme, &found)) {
    if (RegMatchesScheme(found, scheme)) return found;
    const int32_t r = AllocateRegister(scheme, preferred);
    if (xmm) {
      ia32_movsd_xmm_m64(3, r, found);
    } else {
      ia32_mov_r32_rm32(3, r, found);
    }
    Normalise(r, type);
    Descriptor(r, scheme).Add(operand);
    return r;
  }

  const int32_t r = AllocateRegister(scheme, preferred);
  const bool loaded = operand->IsConstant()
                          ? LoadConstant(r, operand)
                          : LoadFromMemory(r, operand, SourceMemory(operand, r, scheme));
  if (!loaded) return r;
  if (!xmm) KV_CHECK(RegMatchesScheme(r, kSelectAnyGPR));
  Descriptor(r, scheme).Add(operand);
  return r;
}

void CGIA32::Normalise(int32_t r, MainType type) {
  switch (type) {
    case kSInt8Type: SignExtend(r, 1); break;
    case kUInt8Type: ia32_and_rm32_imm32(3, r, 0xFF); break;
    case kSInt16Type: SignExtend(r, 2); break;
    case kUInt16Type: ia32_and_rm32_imm32(3, r, 0xFFFF); break;
    default: break;
  }
}

bool CGIA32::LoadConstant(int32_t r, const TacAddr* operand) {
  const ConstantValue value = operand->GetValue();
  switch (operand->GetType().GetMainType()) {
    case kStringType: {
      const KORVstring text = value.String();
      if (!text.View().empty()) AddImport(kImportString, text, 1);
      ia32_mov_r32_imm32(r, 0);
      return true;
    }
    case kReal32Type:
    case kReal64Type: LoadRealConstant(r, operand); return true;
    case kSInt64Type:
    case kUInt64Type:
    case kCurrencyType:
    case kNamedType: {
      const std::string message = TypeText("No load support for datatype ", operand);
      KV_CHECK(0, message.c_str());
      return false;
    }
    default: {
      const int32_t bits = value.IsNil() ? 0 : int32_t(IntegerConstant(operand));
      if (bits == 0) {
        ia32_xor_r32_rm32(3, r, r);
      } else {
        ia32_mov_r32_imm32(r, bits);
      }
      return true;
    }
  }
}

void CGIA32::LoadRealConstant(int32_t r, const TacAddr* operand) {
  if (!KV_CHECK_AS(SSE2(), "mOptions.mUseSSE2FloatingPointMath")) return;
  const bool dbl = operand->GetType().GetMainType() == kReal64Type;
  // Through the stack: there is no immediate form of an XMM load.
  if (dbl) {
    const auto bits = std::bit_cast<uint64_t>(RealConstant(operand));
    ia32_push_imm32(int32_t(bits >> 32));
    ia32_push_imm32(int32_t(bits));
  } else {
    ia32_push_imm32(std::bit_cast<int32_t>(float(RealConstant(operand))));
  }
  const int32_t t = AllocateRegister(kSelectFunctionResult);
  ia32_mov_r32_rm32(3, t, kESP);
  if (dbl) {
    ia32_movsd_xmm_m64(0, r, t);
    ia32_add_rm32_imm32(3, kESP, 8);
  } else {
    ia32_movss_xmm_m32(0, r, t);
    ia32_add_rm32_imm32(3, kESP, 4);
  }
}

CGIA32::Memory CGIA32::SourceMemory(const TacAddr* operand, int32_t r, RegisterScheme scheme) {
  const MainType type = operand->GetType().GetMainType();
  switch (operand->GetStorageClass()) {
    case kStaticDataStorage: {
      const uint32_t adjust = type == kUInt16Type                            ? 5
                              : type == kSInt16Type                          ? 3
                              : (type == kReal32Type || type == kReal64Type) ? 4
                                                                             : 2;
      LoadGlobal(operand, adjust);
      return {0, 5, 0};
    }
    case kInstanceDataStorage: {
      // The field's base comes from another register when the scheme has one; otherwise the
      // value's own register serves as base, and the load goes through it.
      const bool xmm = IsXMMScheme(scheme);
      RegisterScheme baseScheme = xmm ? kSelectAnyGPR : SchemeExclude(r, scheme);
      if (baseScheme == 0) {
        baseScheme = scheme;
        mRegs[r].Clear();
      }
      const Memory m = FrameOrFieldMemory(operand, baseScheme);
      KV_CHECK_AS(xmm || baseScheme != scheme || m.rm == r, "reg == base");
      return m;
    }
    default: return FrameOrFieldMemory(operand, kSelectAnyGPR);
  }
}

bool CGIA32::LoadFromMemory(int32_t r, const TacAddr* operand, const Memory& m) {
  switch (operand->GetType().GetMainType()) {
    case kBooleanType:
      ia32_mov_r8_rm8(m.mod, r, m.rm, m.disp);
      ia32_and_rm32_imm32(3, r, 1);
      return true;
    case kSInt8Type:
      ia32_mov_r8_rm8(m.mod, r, m.rm, m.disp);
      SignExtend(r, 1);
      return true;
    case kUInt8Type:
      ia32_mov_r8_rm8(m.mod, r, m.rm, m.disp);
      ia32_and_rm32_imm32(3, r, 0xFF);
      return true;
    case kSInt16Type:
      ia32_mov_r16_rm16(m.mod, r, m.rm, m.disp);
      SignExtend(r, 2);
      return true;
    case kUInt16Type:
      if (m.rm == r && m.mod != 3 && (m.mod != 0 || m.rm != 5)) {
        // The base is the register itself: load, then mask.
        ia32_mov_r16_rm16(m.mod, r, m.rm, m.disp);
        ia32_and_rm32_imm32(3, r, 0xFFFF);
      } else {
        ia32_xor_r32_rm32(3, r, r);
        ia32_mov_r16_rm16(m.mod, r, m.rm, m.disp);
      }
      return true;
    case kReal32Type: ia32_movss_xmm_m32(m.mod, r, m.rm, m.disp); return true;
    case kReal64Type: ia32_movsd_xmm_m64(m.mod, r, m.rm, m.disp); return true;
    case kSInt64Type:
    case kUInt64Type:
    case kCurrencyType:
    case kNamedType:
    case kNilType: {
      const std::string message = TypeText("No load support for datatype ", operand);
      KV_CHECK(0, message.c_str());
      return false;
    }
    default: ia32_mov_r32_rm32(m.mod, r, m.rm, m.disp); return true;
  }
}

void CGIA32::StoreTacAddr(int32_t reg, const TacAddr* dest) {
  if (!KV_CHECK(reg >= 0 && reg < 8)) return;
  if (!KV_CHECK(!dest->IsConstant())) return;
  if (!KV_CHECK_AS(mFunc.IsValid(), "mFunc")) return;
  const IRDataType& type = dest->GetType();
  const MainType main = type.GetMainType();
  if (!KV_CHECK(SSE2() or not type.IsFloat())) return;
  const bool byteStore = main == kBooleanType || main == kSInt8Type || main == kUInt8Type;
  if (byteStore && !RegMatchesScheme(reg, kSelect8BitGPR)) {
    const int32_t t = AllocateRegister(SchemeExclude(reg, kSelect8BitGPR));
    ia32_mov_r32_rm32(3, t, reg);
    reg = t;
  }
  const RegisterScheme kind = type.IsFloat() ? kSelectXMM : kSelectAnyGPR;
  auto& regs = type.IsFloat() ? mXMMRegs : mRegs;
  for (RegisterDescriptor& descriptor : regs) {
    if (descriptor.Contains(dest)) descriptor.Clear();
  }

  Memory m;
  const RegisterScheme others = type.IsFloat() ? kSelectAnyGPR : SchemeExclude(reg, kSelectAnyGPR);
  switch (dest->GetStorageClass()) {
    case kStaticDataStorage: {
      const int32_t base = AllocateRegister(others);
      LoadGlobal(dest, 1);
      ia32_mov_r32_imm32(base, 0);
      m = At(base, 0);
      break;
    }
    case kStackDataStorage:
    case kInstanceDataStorage: m = FrameOrFieldMemory(dest, others); break;
    default: KV_CHECK(0); return;
  }
  if (!StoreToMemory(reg, dest, m)) return;
  // A register may hold a wider value than the small integer stored from it, so it is not
  // taken to hold the integer: a load reads it back normalised.
  if (byteStore || main == kSInt16Type || main == kUInt16Type) return;
  Descriptor(reg, kind).Add(dest);
}

bool CGIA32::StoreToMemory(int32_t reg, const TacAddr* dest, const Memory& m) {
  const IRDataType& type = dest->GetType();
  switch (type.GetMainType()) {
    case kBooleanType:
    case kSInt8Type:
    case kUInt8Type:
      KV_CHECK(RegMatchesScheme(reg, kSelect8BitGPR));
      ia32_mov_rm8_r8(m.mod, reg, m.rm, m.disp);
      return true;
    case kSInt16Type:
    case kUInt16Type: ia32_mov_rm16_r16(m.mod, reg, m.rm, m.disp); return true;
    case kReal32Type: ia32_movss_m32_xmm(m.mod, reg, m.rm, m.disp); return true;
    case kReal64Type: ia32_movsd_m64_xmm(m.mod, reg, m.rm, m.disp); return true;
    case kStructureType:
      if (type.StorageSize() <= 4) ia32_mov_rm32_r32(m.mod, reg, m.rm, m.disp);
      return true;
    case kSInt64Type:
    case kUInt64Type:
    case kCurrencyType:
    case kNamedType:
    case kNilType: {
      const std::string message = TypeText("unstorable type ", dest);
      KV_CHECK(0, message.c_str());
      return false;
    }
    default: ia32_mov_rm32_r32(m.mod, reg, m.rm, m.disp); return true;
  }
}

int32_t CGIA32::LoadSymbolAddress(const TacAddr* value, RegisterScheme scheme) {
  if (!KV_CHECK(value)) return kEAX;
  if (!KV_CHECK(not value->IsConstant())) return kEAX;
  switch (value->GetStorageClass()) {
    case kStaticDataStorage: {
      LoadGlobal(value, 1);
      const int32_t r = AllocateRegister(scheme);
      ia32_mov_r32_imm32(r, 0);
      return r;
    }
    case kInstanceDataStorage: {
      const int32_t r = LoadTacAddr(mObjectBase, scheme);
      Touch(r);
      ia32_add_rm32_imm32(3, r, value->StorageOffset() + mObjectBaseOffset);
      return r;
    }
    case kStackDataStorage: {
      const int32_t r = AllocateRegister(scheme);
      const Memory m = At(kEBP, FrameDisp(value));
      ia32_lea(m.mod, r, m.rm, m.disp);
      return r;
    }
    default: KV_CHECK(0); return kEAX;
  }
}

void CGIA32::AllocateInt64Registers(int32_t* hiReg, int32_t* loReg, RegisterScheme scheme) {
  if (!KV_CHECK(hiReg) || !KV_CHECK(loReg)) return;
  *loReg = AllocateRegister(scheme);
  *hiReg = AllocateRegister(SchemeExclude(*loReg, scheme));
}

void CGIA32::LoadInt64TacAddr(const TacAddr* source, int32_t* hiReg, int32_t* loReg,
                              RegisterScheme scheme) {
  const IRDataType& type = source->GetType();
  KV_CHECK(type.IsInteger() or kCurrencyType == type.GetMainType() or
           type.GetMainType() == kStructureType);
  if (type.StorageSize() == 8 || IsStructureAddress(source)) {
    AllocateInt64Registers(hiReg, loReg, scheme);
    if (source->IsConstant()) {
      const int64_t value = IntegerConstant(source);
      ia32_mov_r32_imm32(*loReg, int32_t(value));
      ia32_mov_r32_imm32(*hiReg, int32_t(value >> 32));
    } else if (source->GetStorageClass() == kStaticDataStorage) {
      LoadGlobal(source, 2);
      ia32_mov_r32_rm32(0, *loReg, 5, 0);
      LoadGlobal(source, 2);
      ia32_mov_r32_rm32(0, *hiReg, 5, 4);
    } else {
      // A field's base comes from the caller's scheme, which leaves out what the caller holds;
      // when the pair takes all of it, the low register serves as base, read after the high word.
      RegisterScheme baseScheme = SchemeExclude(*hiReg, SchemeExclude(*loReg, scheme));
      if (baseScheme == 0) baseScheme = SchemeExclude(*hiReg, scheme);
      const Memory m = FrameOrFieldMemory(source, baseScheme);
      const Memory high = At(m.rm, m.disp + 4);
      if (m.rm == *loReg) {
        ia32_mov_r32_rm32(high.mod, *hiReg, high.rm, high.disp);
        ia32_mov_r32_rm32(m.mod, *loReg, m.rm, m.disp);
      } else {
        ia32_mov_r32_rm32(m.mod, *loReg, m.rm, m.disp);
        ia32_mov_r32_rm32(high.mod, *hiReg, high.rm, high.disp);
      }
    }
  } else {
    *loReg = LoadTacAddr(source, scheme);
    *hiReg = AllocateRegister(SchemeExclude(*loReg, scheme));
    if (type.IsSigned()) {
      ia32_mov_r32_rm32(3, *hiReg, *loReg);
      ia32_sar_rm32_imm8(3, *hiReg, 31);
    } else {
      ia32_xor_r32_rm32(3, *hiReg, *hiReg);
    }
  }
  // A 64-bit value is never cached.
  Touch(*hiReg);
  Touch(*loReg);
}

void CGIA32::StoreInt64TacAddr(int32_t hiReg, int32_t loReg, const TacAddr* dest) {
  if (!KV_CHECK(not dest->IsConstant())) return;
  const IRDataType& type = dest->GetType();
  if (type.StorageSize() != 8 && !IsStructureAddress(dest)) {
    StoreTacAddr(loReg, dest);
    return;
  }
  ForgetOperand(dest);
  const RegisterScheme others = SchemeExclude(hiReg, SchemeExclude(loReg, kSelectAnyGPR));
  if (dest->GetStorageClass() == kStaticDataStorage) {
    LoadGlobal(dest, 2);
    ia32_mov_rm32_r32(0, loReg, 5, 0);
    LoadGlobal(dest, 2);
    ia32_mov_rm32_r32(0, hiReg, 5, 4);
    return;
  }
  const Memory m = FrameOrFieldMemory(dest, others);
  ia32_mov_rm32_r32(m.mod, loReg, m.rm, m.disp);
  const Memory high = At(m.rm, m.disp + 4);
  ia32_mov_rm32_r32(high.mod, hiReg, high.rm, high.disp);
}

void CGIA32::PushFloatTacAddr(const TacAddr* value) {
  if (!KV_CHECK(value->GetType().IsFloat())) return;
  const bool dbl = value->GetType().GetMainType() == kReal64Type;
  const auto load = [&](const Memory& m) {
    if (dbl) {
      ia32_fld_m64(m.mod, m.rm, m.disp);
    } else {
      ia32_fld_m32(m.mod, m.rm, m.disp);
    }
  };
  if (value->IsConstant()) {
    if (dbl) {
      const auto bits = std::bit_cast<uint64_t>(RealConstant(value));
      ia32_push_imm32(int32_t(bits >> 32));
      ia32_push_imm32(int32_t(bits));
    } else {
      ia32_push_imm32(std::bit_cast<int32_t>(float(RealConstant(value))));
    }
    load({0, kESP, 0});
    ia32_add_rm32_imm32(3, kESP, dbl ? 8 : 4);
    return;
  }
  if (value->GetStorageClass() == kStaticDataStorage) {
    LoadGlobal(value, 1);
    const int32_t t = AllocateRegister(kSelectAnyGPR);
    ia32_mov_r32_imm32(t, 0);
    load(At(t, 0));
    return;
  }
  load(FrameOrFieldMemory(value, kSelectAnyGPR));
}

void CGIA32::PopFloatTacAddr(const TacAddr* var) {
  if (!KV_CHECK(var->GetType().IsFloat())) return;
  if (!KV_CHECK(!var->IsConstant())) return;
  ForgetOperand(var);
  Memory m;
  if (var->GetStorageClass() == kStaticDataStorage) {
    LoadGlobal(var, 1);
    const int32_t t = AllocateRegister(kSelectAnyGPR);
    ia32_mov_r32_imm32(t, 0);
    m = At(t, 0);
  } else {
    m = FrameOrFieldMemory(var, kSelectAnyGPR);
  }
  if (var->GetType().GetMainType() == kReal64Type) {
    ia32_fstp_m64(m.mod, m.rm, m.disp);
  } else {
    ia32_fstp_m32(m.mod, m.rm, m.disp);
  }
}

void CGIA32::CopyStructure(int32_t rDest, int32_t rSrc, int32_t bytes, RegisterScheme scheme) {
  if (!KV_CHECK(rDest != rSrc)) return;
  if (bytes == 0) return;
  const RegisterScheme free = SchemeExclude(rDest, SchemeExclude(rSrc, scheme));
  int32_t t = AllocateRegister(free);
  int32_t offset = 0;
  if (bytes > 16) {
    const int32_t iterations = bytes / 16;
    if (!KV_CHECK(iterations > 0)) return;
    Touch(rDest);
    Touch(rSrc);
    ia32_mov_r32_imm32(t, iterations);
    const uint32_t start = CodeBufferLength();
    for (int32_t k = 0; k < 16; k += 4) {
      const Memory from = At(rSrc, k);
      const Memory to = At(rDest, k);
      ia32_push_rm32(from.mod, from.rm, from.disp);
      ia32_pop_rm32(to.mod, to.rm, to.disp);
    }
    ia32_add_rm32_imm32(3, rSrc, 16);
    ia32_add_rm32_imm32(3, rDest, 16);
    if (t == kECX) {
      ia32_loop(int32_t(start) - int32_t(CodeBufferLength() + 2));
    } else {
      ia32_dec_r32(t);
      ia32_jne_rel32(int32_t(start) - int32_t(CodeBufferLength() + 6));
    }
    bytes %= 16;
    offset = 0;
  }
  int32_t k = 0;
  for (; k + 4 <= bytes; k += 4) {
    const Memory from = At(rSrc, k);
    const Memory to = At(rDest, k);
    ia32_mov_r32_rm32(from.mod, t, from.rm, from.disp);
    ia32_mov_rm32_r32(to.mod, t, to.rm, to.disp);
  }
  if (bytes - k >= 2) {
    const Memory from = At(rSrc, k);
    const Memory to = At(rDest, k);
    ia32_mov_r16_rm16(from.mod, t, from.rm, from.disp);
    ia32_mov_rm16_r16(to.mod, t, to.rm, to.disp);
    k += 2;
  }
  if (bytes - k == 1) {
    if (!RegMatchesScheme(t, kSelect8BitGPR)) t = AllocateRegister(free & kSelect8BitGPR);
    const Memory from = At(rSrc, k);
    const Memory to = At(rDest, k);
    ia32_mov_r8_rm8(from.mod, t, from.rm, from.disp);
    ia32_mov_rm8_r8(to.mod, t, to.rm, to.disp);
    k += 1;
  }
  offset += k;
  KV_CHECK(offset == bytes);
  Touch(t);
}

}  // namespace korvel
