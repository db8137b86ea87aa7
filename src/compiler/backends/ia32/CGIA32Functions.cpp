// Functions, their frames and parameters, calls of every kind, and the markers through which the
// host finds exception handlers in the code.
#include <algorithm>
#include <cstdint>
#include <ranges>
#include <string>

#include "compiler/backends/ia32/CGIA32.h"
#include "compiler/core/symbols/KnownNames.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "support/Failure.h"

namespace korvel {

namespace {

// Stack arguments take whole 4-byte slots: 5 becomes 8, 8 stays 8 and 0 stays 0. The size must not
// be negative.
int32_t RoundUp4(int32_t bytes) { return (bytes + 3) / 4 * 4; }

}  // namespace

CGIA32::CGIA32(const BuildTarget& target) : MachineCodeGenerator(target) {
  KV_CHECK(target.Arch() == kI386);
}

void CGIA32::SetOptions(const MachineCodeOptions& options, const SimpleVector<KORVstring>& names) {
  mOptions = options;
  SetIntrinsicNames(names);
}

uint32_t CGIA32::CodeBufferLength() const {
  if (!KV_CHECK_AS(mFunc.IsValid(), "mFunc")) return 0;
  return mFunc->Length();
}

// The three writers append to whatever buffer mFunc names. The same instruction methods therefore
// write the body first and, once tac_Leave has swapped the buffer, the frame around it.
void CGIA32::ia32_Write8(uint8_t value) {
  if (KV_CHECK_AS(mFunc.IsValid(), "mFunc")) mFunc->Append8(value);
}
void CGIA32::ia32_Write16(uint16_t value) {
  if (KV_CHECK_AS(mFunc.IsValid(), "mFunc")) mFunc->Append16(value);
}
void CGIA32::ia32_Write32(uint32_t value) {
  if (KV_CHECK_AS(mFunc.IsValid(), "mFunc")) mFunc->Append32(value);
}

void CGIA32::BeginInstruction(const TacLine& line) {
  // Offsets recorded here count from the start of the body; AppendBody shifts them once the
  // prologue's length is known.
  if (mFunc.IsValid()) mFunc->mLineIndex.AddEntry(mFunc->Length(), line.line);
}

void CGIA32::NewFunction(const KORVstring& name) {
  MachineCodeGenerator::NewFunction(name);
  mLabels.clear();
  mFixups.clear();
  mArguments.clear();
  mParameters.clear();
  mLocals = nullptr;
  mObjectBase = nilTacAddr;
  mObjectBaseOffset = 0;
  mCallingConvention = 0;
  mStructReturn = nullptr;
  // The first frame on the stack has no check of its own in the program's text, but structure
  // temporaries can make it of any size.
  mChecksStack = name == WellKnownName(KnownName::Main);
  mPushedBytes = 0;
  mOverflowJumps.clear();
  ResetRegisters();
}

// Runs last in tac_Leave, since FinishFunction nulls mFunc. By then FinishCall must have emptied
// the argument queue and CopyParameters the parameter list. A fixup still listed is a jump whose
// label was never defined, which aborts the generation.
void CGIA32::EndFunction() {
  FinishFunction();
  KV_CHECK_AS(mCode.IsValid(), "mCode");
  mLocals = nullptr;
  mCallingConvention = 0;
  if (!mFixups.empty()) AbortCodeGen(ErrorCode::JumpToMissingLabel);
  KV_CHECK(mArguments.empty());
  KV_CHECK(mParameters.empty());
}

// Must be called just before the jump is written, with the length of its opcode. The displacement
// counts from the end of the 4-byte field: a one-byte opcode at 100 puts the field at 101, so a
// label at 10 gives 10 - 105 = -95. A label not yet defined gets a fixup and a placeholder of 0.
int32_t CGIA32::FindLabel(int32_t label, int32_t opcodeLength) {
  if (!KV_CHECK_AS(mFunc.IsValid(), "mFunc")) return 0;
  const uint32_t field = CodeBufferLength() + uint32_t(opcodeLength);
  for (const LabelRecord& defined : mLabels) {
    if (defined.label == label) return int32_t(defined.offset) - int32_t(field + 4);
  }
  mFixups.push_back({label, field});
  return 0;
}

// The extra 4 bytes are the slot that holds ESP: 20 bytes of locals give 24, with the slot at [EBP
// - 24]. The prologue writes that slot and each call reads it through this same sum, so the
// storage counter must not change while the function is being generated.
int32_t CGIA32::FrameSize() const { return int32_t(mLocals ? mLocals->StorageCounter() : 0) + 4; }

void CGIA32::tac_Enter(const TacLine& line) {
  if (!KV_CHECK(line.opA->IsConstant()) ||
      !KV_CHECK(kStringType == line.opA->GetType().GetMainType())) {
    return;
  }
  KV_CHECK_AS(!mFunc.IsValid(), "!mFunc");
  KV_CHECK(!mLocals);
  NewFunction(KORVstring(CalleeName(line.opA->GetValue().String())));
  // Without a table of locals the frame consists of the ESP slot alone.
  if (line.opB == nilTacAddr) return;
  if (!KV_CHECK_AS(Symbols().IsValid(), "mSymbols")) return;
  if (!KV_CHECK(line.opB->IsConstant()) ||
      !KV_CHECK(kSInt32Type == line.opB->GetType().GetMainType())) {
    return;
  }
  mLocals = Symbols()->Get(uint32_t(line.opB->GetValue().SInt32()));
}

// The body is complete before the frame is written, because the prologue depends on what the body
// did: which registers it used and how much its calls push. The finished body is set aside and a
// second buffer takes prologue, parameter copies, body, return value and epilogue in that order.
void CGIA32::tac_Leave(const TacLine& line) {
  if (!KV_CHECK_AS(mFunc.IsValid(), "mFunc")) return;
  SmartRef<RelocatableCodeBuffer> body = mFunc;
  mFunc = mCode->AddCodeBuffer();
  if (!KV_CHECK_AS(mFunc.IsValid(), "mFunc") || !KV_CHECK_AS(body.IsValid(), "body")) return;
  mFunc->mName = body->mName;

  const int32_t frame = FrameSize();
  // Fixed here for both prologue and epilogue. Code emitted from here on must not start using EBX,
  // ESI or EDI, as it would overwrite the caller's value unsaved.
  const SavedRegisters saved = {mRegs[kEBX].used, mRegs[kESI].used, mRegs[kEDI].used};
  const int32_t area = ReservedArea(frame, saved);
  EmitPrologue(frame, area, saved);
  int32_t structReturnOffset = 0;
  const int32_t parameterBytes = CopyParameters(&structReturnOffset);
  AppendBody(*body);

  const bool popsPointer = mStructReturn && (mOptions.mStructReturnPopsPointer & 1);
  if (line.opA != nilTacAddr) LoadReturnValue(line.opA, popsPointer, structReturnOffset);
  // The hidden pointer that RET 4 removes is not counted among the parameters removed here.
  EmitEpilogue(area, saved, popsPointer ? parameterBytes - 4 : parameterBytes, popsPointer);
  EmitStackOverflowJump();
  MakeImportListPermanent(mFunc.Get());
  EndFunction();
}

int32_t CGIA32::ReservedArea(int32_t frame, const SavedRegisters& saved) const {
  if (!(mOptions.mStackAlignment & 1)) return frame;
  // The 8 bytes are the return address and the saved EBP. With a frame of 24 and two saved
  // registers the sum is 40, so the area grows by 8 to 32 and everything pushed comes to 48, a
  // multiple of 16.
  const int32_t pushed = frame + 8 + 4 * int32_t(std::ranges::count(saved, true));
  return pushed % 16 != 0 ? frame + 16 - pushed % 16 : frame;
}

void CGIA32::EmitPrologue(int32_t frame, int32_t area, const SavedRegisters& saved) {
  if (mChecksStack) {
    // The area is counted without sign: a frame beyond the reach of a 32-bit displacement still
    // gets the check, which then never lets it be made.
    EmitStackCheck(4 + int64_t(uint32_t(area)) + 4 * std::ranges::count(saved, true) +
                   mPushedBytes);
  }
  ia32_push_r32(kEBP);
  ia32_mov_r32_rm32(3, kEBP, kESP);
  if (area > 0) {
    const auto interval = int32_t(mOptions.mStackProbeInterval);
    if (interval != 0 && area > interval) {
      // Touches each guard page in order, so that the stack grows into them.
      for (int32_t k = interval; k < area; k += interval) {
        // Only the access matters; the value read into EAX is dropped. An interval of 4096 and an
        // area of 10000 touch EBP - 4096 and EBP - 8192.
        const Memory m = At(kEBP, -k);
        ia32_mov_r32_rm32(m.mod, kEAX, m.rm, m.disp);
      }
    }
    ia32_sub_rm32_imm32(3, kESP, area);
  }
  // Tracks how far below EBP each saved register lies: with an area of 32 the first one pushed is
  // at 36 and the next at 40.
  int32_t below = area;
  for (size_t index = 0; index < saved.size(); ++index) {
    if (!saved[index]) continue;
    ia32_push_r32(kCalleeSaved[index]);
    below += 4;
    mFunc->mSavedRegisters.push_back({kCalleeSaved[index], below});
  }
  // Stored after the pushes, so that reloading ESP from this slot keeps the saved registers on the
  // stack. The slot lies at the frame's size, not the area's; alignment padding is below it.
  ia32_mov_rm32_r32(2, kESP, kEBP, -frame);
}

void CGIA32::EmitStackCheck(int64_t bytes) {
  // Where the thread pointer's segment keeps the limit, and how far below the limit the host's
  // margin always has room for.
  constexpr int32_t kStackLimitSlot = 0x30;
  constexpr int32_t kAlwaysRoom = 256;
  constexpr uint8_t kGSPrefix = 0x65;
  enum class When { kAlways, kIfBelow };
  // The displacement is the last four bytes of either jump, so its position is found from the end
  // and does not depend on the opcode's length.
  const auto toOverflow = [&](When when) {
    when == When::kAlways ? ia32_jmp_rel32(0) : ia32_jb_rel32(0);
    mOverflowJumps.push_back(CodeBufferLength() - 4);
  };
  // No 32-bit subtraction could express such a size, so the function jumps to the raising routine
  // unconditionally.
  if (bytes > INT32_MAX) {
    toOverflow(When::kAlways);
    return;
  }
  int32_t lowest = kESP;
  if (bytes >= kAlwaysRoom) {
    // EAX carries no argument at entry. A frame larger than the stack pointer itself borrows.
    ia32_mov_r32_rm32(3, kEAX, kESP);
    // The borrow of this subtraction sets the carry flag that the next jump tests. Without that
    // jump, a size above ESP would wrap round to a high address and pass the comparison with the
    // limit.
    ia32_sub_rm32_imm32(3, kEAX, int32_t(bytes));
    toOverflow(When::kIfBelow);
    lowest = kEAX;
  }
  // The prefix applies to the instruction that directly follows, so nothing may be emitted between
  // the two. Mod 0 with r/m 5 is an absolute address, here taken relative to the GS segment.
  ia32_Write8(kGSPrefix);
  ia32_cmp_r32_rm32(0, lowest, 5, kStackLimitSlot);
  toOverflow(When::kIfBelow);
}

// The routine is entered as if the caller had called it in place of this function, so that the
// exception comes from the caller's call, and no rule of this function's frame is needed.
void CGIA32::EmitStackOverflowJump() {
  if (mOverflowJumps.empty()) return;
  const uint32_t jump = CodeBufferLength();
  // Fills in the placeholders left by EmitStackCheck: a field at 20 and a jump at 500 give 500 -
  // 24 = 476.
  for (uint32_t field : mOverflowJumps) mFunc->Set32(field, jump - (field + 4));
  // A JMP has the same layout as a CALL, one opcode byte and a relative field, so the call import
  // serves it too. This is added after AppendBody has moved the imports, so its offset is already
  // final.
  AddImport(kImportCall, RuntimeName(Intrinsic::RuntimeCheckStack), 1);
  ia32_jmp_rel32(0);
}

int32_t CGIA32::CopyParameters(int32_t* structReturnOffset) {
  // The parameter collected last lies lowest.
  int32_t bytes = 0;
  for (const TacAddr* p : std::views::reverse(mParameters)) {
    // Reloaded for each parameter, because the copies use EAX both as their base and for the
    // value.
    ia32_mov_r32_rm32(3, kEAX, kEBP);
    if (!KV_CHECK_AS(p, "param")) continue;
    // The saved EBP and the return address lie below the parameters. If an 8-byte parameter is
    // collected last, it is at 8 and the one collected before it at 16.
    const int32_t position = 8 + bytes;
    if (p == mStructReturn) *structReturnOffset = position;
    bytes += CopyParameter(p, position);
  }
  mParameters.clear();
  // What the copies recorded is not what the body left in the registers.
  for (int32_t reg : {kEAX, kECX, kEDX}) mRegs[reg].Clear();
  return bytes;
}

// Copies one parameter from position bytes above the frame pointer, which EAX must hold on entry,
// and returns the stack bytes it occupies. Floating-point values travel through the x87 stack.
int32_t CGIA32::CopyParameter(const TacAddr* p, int32_t position) {
  const int32_t size = p->GetType().StorageSize();
  if (p->GetType().IsFloat()) {
    const Memory m = At(kEAX, position);
    if (size == 8) {
      ia32_fld_m64(m.mod, m.rm, m.disp);
    } else if (size == 4) {
      ia32_fld_m32(m.mod, m.rm, m.disp);
    } else {
      KV_CHECK(0, "unknown float size");
      return 0;
    }
    PopFloatTacAddr(p);
    return size;
  }
  if (IsWide(p)) {
    const Memory high = At(kEAX, position + 4);
    const Memory low = At(kEAX, position);
    // The high half goes first: loading the low half into EAX destroys the base address.
    ia32_mov_r32_rm32(high.mod, kEDX, high.rm, high.disp);
    ia32_mov_r32_rm32(low.mod, kEAX, low.rm, low.disp);
    StoreInt64TacAddr(kEDX, kEAX, p);
    return 8;
  }
  if (IsStructureAddress(p)) {
    ia32_add_rm32_imm32(3, kEAX, position);
    Touch(kEAX);
    // The mask allows only ECX and EDX, so the destination's address cannot displace the source
    // address in EAX.
    const int32_t d = LoadSymbolAddress(p, 0x06);
    CopyStructure(d, kEAX, size, kSelectScratch);
    return RoundUp4(size);
  }
  const Memory m = At(kEAX, position);
  Touch(kEAX);
  ia32_mov_r32_rm32(m.mod, kEAX, m.rm, m.disp);
  StoreTacAddr(kEAX, p);
  // A smaller type still fills a whole slot.
  return 4;
}

// Branches inside the body are relative, so its bytes move unchanged, while everything recorded by
// offset shifts by the prologue's length: after a 40-byte prologue a marker at 100 is at 140.
// RelocateImports shifts every pending import, so nothing emitted before this point may have added
// one.
void CGIA32::AppendBody(RelocatableCodeBuffer& body) {
  const auto prologue = int32_t(CodeBufferLength());
  RelocateImports(prologue);
  body.mLineIndex.RelocateLineIndex(prologue);
  for (const LineIndex::Entry& entry : body.mLineIndex.mIndex) {
    mFunc->mLineIndex.AddEntry(entry.offset, entry.line);
  }
  for (uint32_t offset : body.mMarkerOffsets) {
    mFunc->mMarkerOffsets.push_back(offset + uint32_t(prologue));
  }
  static_cast<CodeBuffer&>(*mFunc).Append(body.Data(), body.Length());
}

// Chooses the result registers by type. Floating point goes to ST(0), and 64-bit integers and
// structures of 5 to 8 bytes go to EDX:EAX. Other values go to EAX, except that a structure above
// 8 bytes loads nothing unless the function must hand back the hidden pointer.
void CGIA32::LoadReturnValue(const TacAddr* value, bool popsPointer, int32_t structReturnOffset) {
  const int32_t size = value->GetType().StorageSize();
  if (value->GetType().IsFloat()) {
    PushFloatTacAddr(value);
  } else if (popsPointer) {
    KV_CHECK_AS(structReturnOffset, "structReturnStackOffset");
    // Mod 1 has an 8-bit displacement, so the pointer must lie within 127 bytes of EBP. It is at 8
    // when it is the parameter collected last.
    ia32_mov_r32_rm32(1, kEAX, kEBP, structReturnOffset);
  } else if (IsWide(value) || (IsStructureAddress(value) && size > 4 && size <= 8)) {
    int32_t rH = kNoRegister;
    int32_t rL = kNoRegister;
    LoadInt64TacAddr(value, &rH, &rL, kSelectInt64Result);
    // The halves may already be cached in the two result registers the wrong way round; one
    // exchange puts them right without a third register.
    if (rH == kEAX && rL == kEDX) {
      ia32_xchg_eax_r32(kEDX);
      std::swap(rH, rL);
    }
    KV_CHECK(kEAX == rL and kEDX == rH);
  } else if (!IsStructureAddress(value) || size <= 8) {
    KV_CHECK(kEAX == LoadTacAddr(value, kSelectFunctionResult));
  }
}

void CGIA32::EmitEpilogue(int32_t area, const SavedRegisters& saved, int32_t removed,
                          bool popsPointer) {
  // Pops in the reverse order of the prologue's pushes. ESP must be back at its value from the end
  // of the prologue, which the reload after each call ensures.
  for (size_t index = saved.size(); index-- > 0;) {
    if (saved[index]) ia32_pop_r32(kCalleeSaved[index]);
  }
  if (area > 0) ia32_add_rm32_imm32(3, kESP, area);
  ia32_pop_r32(kEBP);
  if (mCallingConvention == 1 && removed > 0) {
    // The return address lies on top of the parameters, so it is lifted off, the parameters are
    // dropped and it is put back. ECX serves because EAX and EDX may hold the result.
    ia32_pop_r32(kECX);
    ia32_add_rm32_imm32(3, kESP, removed);
    ia32_push_r32(kECX);
  }
  if (popsPointer) {
    ia32_ret_imm16(4);
  } else {
    ia32_ret();
  }
}

// Emits no code: the copies are made by CopyParameters when the frame is written. A non-nil
// operand A marks the hidden structure pointer, of which a function may have one.
void CGIA32::tac_GetParam(const TacLine& line) {
  if (!KV_CHECK(!line.result->IsConstant())) return;
  if (line.opA != nilTacAddr) {
    if (mStructReturn) CodeGenError(__FILE__, __LINE__, "!mStructReturn", "");
    mStructReturn = line.result;
  }
  mParameters.push_back(line.result);
}

// Emits no code. Without a constant operand B the offset stays as it was, which is 0 if no earlier
// line of the function set it.
void CGIA32::tac_SetSelf(const TacLine& line) {
  mObjectBase = line.opA;
  if (line.opB != nilTacAddr && line.opB->IsConstant()) {
    mObjectBaseOffset = line.opB->GetValue().SInt32();
  }
}

// Only queues the operand. Its value is read when the call that follows pushes the queue, so it
// must not change in between.
void CGIA32::tac_PushParam(const TacLine& line) { mArguments.push_back(line.opA); }

void CGIA32::PushTacAddr(const TacAddr* value) {
  const MainType type = value->GetType().GetMainType();
  int32_t r = kNoRegister;
  if (LocateLoadedAddr(value, kSelectFunctionResult, &r)) {
    ia32_push_r32(NormaliseForPush(value, r));
    return;
  }
  if (value->IsConstant()) {
    PushConstant(value);
    return;
  }
  // A push from memory reads four bytes and would take in whatever lies beside a smaller value, so
  // these types go through a register.
  if (type == kBooleanType || type == kSInt8Type || type == kUInt8Type || type == kSInt16Type ||
      type == kUInt16Type) {
    ia32_push_r32(LoadTacAddr(value, kSelectAnyGPR));
    return;
  }
  switch (value->GetStorageClass()) {
    case kStaticDataStorage:
      // The address field follows the opcode and the ModRM byte, hence 2. Mod 0 with r/m 5 makes
      // the push read from that absolute address.
      LoadGlobal(value, 2);
      ia32_push_rm32(0, 5, 0);
      return;
    case kStackDataStorage:
    case kInstanceDataStorage: {
      const Memory m = FrameOrFieldMemory(value, kSelectAnyGPR);
      ia32_push_rm32(m.mod, m.rm, m.disp);
      return;
    }
    default: KV_CHECK(0); return;
  }
}

// Signed types move to EAX because CBW and CWDE work on nothing else: 0x80 as an 8-bit value
// becomes 0xFFFFFF80. Unsigned types are masked in place, so 0x1FF becomes 0xFF.
int32_t CGIA32::NormaliseForPush(const TacAddr* value, int32_t r) {
  // The register may also stand for the wider value this one was cut from, so it forgets all
  // but this operand once it is normalised.
  const MainType type = value->GetType().GetMainType();
  switch (type) {
    case kSInt8Type:
    case kSInt16Type:
      if (r != kEAX) ia32_mov_r32_rm32(3, kEAX, r);
      Touch(kEAX);
      if (type == kSInt8Type) ia32_cbw();
      ia32_cwde();
      mRegs[kEAX].Add(value);
      return kEAX;
    case kUInt8Type:
    case kUInt16Type:
      Touch(r);
      ia32_and_rm32_imm32(3, r, type == kUInt8Type ? 0xFF : 0xFFFF);
      mRegs[r].Add(value);
      return r;
    default: return r;
  }
}

void CGIA32::PushConstant(const TacAddr* value) {
  const ConstantValue constant = value->GetValue();
  if (value->GetType().GetMainType() == kStringType) {
    const KORVstring text = constant.String();
    // The import names the field behind the one-byte opcode, which holds 0 until the loader adds
    // the text's address. An empty string has no import and stays a null pointer.
    if (!text.View().empty()) AddImport(kImportString, text, 1);
    ia32_push_imm32(0);
  } else if (constant.IsNil()) {
    ia32_push_imm32(0);
  } else if (constant.StoredKind() == ConstantValue::kStoredSInt32 ||
             constant.StoredKind() == ConstantValue::kStoredSInt64) {
    ia32_push_imm32(int32_t(IntegerConstant(value)));
  } else {
    const std::string message =
        "unknown constant type " + std::string(value->GetType().ToString().View());
    KV_CHECK(0, message.c_str());
  }
}

// Pushes the queued arguments in reverse, so that the first ends at the lowest address, and then
// the address for a structure result above 8 bytes, which the callee finds at [EBP + 8].
void CGIA32::PushCallParameters(const TacAddr* result) {
  if (!KV_CHECK(result)) result = nilTacAddr;
  const bool hiddenResult = result != nilTacAddr && !result->IsConstant() &&
                            IsStructureAddress(result) && result->GetType().StorageSize() >= 9;
  int32_t n = hiddenResult ? 4 : 0;
  for (const TacAddr* argument : mArguments) n += RoundUp4(argument->GetType().StorageSize());
  if (mOptions.mStackAlignment & 1) {
    // Padding goes on first and so lies above the arguments; its value does not matter. With n at
    // 20 three pushes bring it to 32, and since ReservedArea left ESP aligned, it is aligned again
    // at the call.
    for (; n % 16 != 0; n += 4) ia32_push_r32(kEAX);
  }
  // The stack check counts these with the frame.
  mPushedBytes = std::max(mPushedBytes, n);
  for (const TacAddr* value : std::views::reverse(mArguments)) PushArgument(value);
  if (hiddenResult) ia32_push_r32(LoadSymbolAddress(result, kSelectAnyGPR));
}

void CGIA32::PushArgument(const TacAddr* value) {
  if (value->GetType().IsFloat()) {
    PushFloatTacAddr(value);
    const bool dbl = value->GetType().GetMainType() == kReal64Type;
    // The x87 unit has no push, so room is made first and the value is stored at the new top of
    // the stack.
    ia32_sub_rm32_imm32(3, kESP, dbl ? 8 : 4);
    if (dbl) {
      ia32_fstp_m64(0, kESP);
    } else {
      ia32_fstp_m32(0, kESP);
    }
  } else if (IsWide(value)) {
    int32_t high = kNoRegister;
    int32_t low = kNoRegister;
    LoadInt64TacAddr(value, &high, &low, kSelectAnyGPR);
    // The high half is pushed first so that the low half gets the lower address.
    ia32_push_r32(high);
    ia32_push_r32(low);
  } else if (IsStructureAddress(value)) {
    const int32_t a = LoadSymbolAddress(value, kSelectAnyGPR);
    // Pushes from the last word down to the first, which keeps the structure's layout in memory:
    // 12 bytes are read at offsets 8, 4 and 0, and the loop ends at -4.
    int32_t offset = RoundUp4(value->GetType().StorageSize()) - 4;
    for (; offset >= 0; offset -= 4) {
      const Memory m = At(a, offset);
      ia32_push_rm32(m.mod, m.rm, m.disp);
    }
    KV_CHECK_AS(-4 == offset, "0 == offset");
  } else {
    PushTacAddr(value);
  }
}

void CGIA32::FinishCall(const TacAddr* result) {
  mArguments.clear();
  // Drops arguments and padding in one step, whether or not the callee removed its parameters.
  ia32_mov_r32_rm32(2, kESP, kEBP, -FrameSize());
  // The callee may have changed the registers, so the cache is emptied before the result is
  // stored; otherwise later code could use stale values.
  ForgetRegisters();
  StoreCallResult(result);
}

void CGIA32::StoreCallResult(const TacAddr* result) {
  if (result == nilTacAddr) return;
  const IRDataType& type = result->GetType();
  if (type.IsFloat()) {
    PopFloatTacAddr(result);
    return;
  }
  if (IsWide(result)) {
    StoreInt64TacAddr(kEDX, kEAX, result);
    return;
  }
  if (IsStructureAddress(result)) {
    StoreStructureResult(result);
    return;
  }
  // The bits of EAX above a small result are not relied on, so they are rebuilt here: 0x1280
  // returned for a signed 8-bit type becomes 0xFFFFFF80.
  switch (type.GetMainType()) {
    case kBooleanType: ia32_and_rm32_imm32(3, kEAX, 1); break;
    case kSInt8Type:
      ia32_cbw();
      ia32_cwde();
      break;
    case kSInt16Type: ia32_cwde(); break;
    case kUInt16Type: ia32_and_rm32_imm32(3, kEAX, 0xFFFF); break;
    case kUInt8Type: ia32_and_rm32_imm32(3, kEAX, 0xFF); break;
    default: break;
  }
  StoreTacAddr(kEAX, result);
}

void CGIA32::StoreStructureResult(const TacAddr* result) {
  const int32_t size = result->GetType().StorageSize();
  if (size == 4) {
    StoreTacAddr(kEAX, result);
    return;
  }
  if (size == 8) {
    StoreInt64TacAddr(kEDX, kEAX, result);
    return;
  }
  // A larger structure was written through the hidden pointer.
  if (size > 8) return;
  // Only the structure's own bytes: whole registers would write past it.
  const int32_t d =
      LoadSymbolAddress(result, SchemeExclude(kEAX, SchemeExclude(kEDX, kSelectAnyGPR)));
  // The moves below write memory directly, so a cached copy of the structure would be out of date.
  ForgetOperand(result);
  int32_t k = 0;
  int32_t reg = kEAX;
  // The first four bytes come from EAX and the rest from EDX. For 7 bytes, EAX is stored at 0, the
  // low word of EDX at 4 and, after the shift by 16, its next byte at 6.
  for (; k < size; reg = kEDX) {
    const int32_t part = std::min(size - k, 4);
    if (part == 4) {
      ia32_mov_rm32_r32(DispMod(k), reg, d, k);
      k += 4;
      continue;
    }
    if (part >= 2) {
      ia32_mov_rm16_r16(DispMod(k), reg, d, k);
      k += 2;
      if (part == 3) ia32_sar_rm32_imm8(3, reg, 16);
    }
    if (part % 2 == 1) {
      ia32_mov_rm8_r8(DispMod(k), reg, d, k);
      k += 1;
    }
  }
  Touch(kEAX);
  Touch(kEDX);
}

void CGIA32::CallIntrinsicRoutine(int32_t number, const TacAddr* result) {
  PushCallParameters(result);
  // Must follow the pushes, since the import's offset is taken from the code length at this
  // moment; the 1 skips the call's opcode byte.
  AddImport(kImportCall, RuntimeName(static_cast<Intrinsic>(number)), 1);
  ia32_call_rel32(0);
  FinishCall(result);
}

void CGIA32::Routine(Intrinsic routine, std::initializer_list<TacAddr*> arguments,
                     const TacAddr* result) {
  // These join the common queue, so arguments still waiting there would be passed ahead of them.
  for (TacAddr* argument : arguments) mArguments.push_back(argument);
  CallIntrinsicRoutine(static_cast<int32_t>(routine), result);
}

void CGIA32::tac_Intrinsic(const TacLine& line) {
  const int32_t functionID = line.opA->GetValue().SInt32();
  if (!KV_CHECK(functionID >= 0 && functionID < kQtyIntrinsics)) return;
  // This request becomes a flag in place of a call: EmitPrologue makes the check itself, before
  // the frame exists, when the sizes it needs are known.
  if (static_cast<Intrinsic>(functionID) == Intrinsic::RuntimeCheckStack && mArguments.empty() &&
      line.result == nilTacAddr) {
    mChecksStack = true;
    return;
  }
  CallIntrinsicRoutine(functionID, line.result);
}

void CGIA32::tac_Call(const TacLine& line) {
  PushCallParameters(line.result);
  if (!KV_CHECK_AS(mFunc.IsValid(), "mFunc")) return;
  const KORVstring library = line.opB == nilTacAddr ? KORVstring() : line.opB->GetValue().String();
  AddImport(kImportCall, KORVstring(CalleeName(line.opA->GetValue().String())), library, 1);
  ia32_call_rel32(0);
  FinishCall(line.result);
}

void CGIA32::tac_CallPtr(const TacLine& line) {
  PushCallParameters(line.result);
  // Loaded after the arguments, whose own loads might otherwise take over its register.
  ia32_call_rm32(3, LoadTacAddr(line.opA, kSelectAnyGPR));
  FinishCall(line.result);
}

void CGIA32::tac_CallArrayPtr(const TacLine& line) { tac_CallPtr(line); }

void CGIA32::tac_CallVirtual(const TacLine& line) {
  if (!KV_CHECK(!mArguments.empty())) return;
  // The object is the first argument and is taken from the queue before FinishCall clears it.
  const TacAddr* objArg = mArguments.front();
  if (!KV_CHECK(kObjectType == objArg->GetType().GetMainType())) return;
  PushCallParameters(line.result);
  const int32_t r = LoadTacAddr(objArg, kSelectAnyGPR);
  // The next load replaces the object's address in r with the first word of the object, so the
  // cache must stop linking r to the object. ESP and EBP, which mod 0 encodes differently, are
  // excluded by the scheme.
  Touch(r);
  ia32_mov_r32_rm32(0, r, r);
  if (!KV_CHECK(line.opA->IsConstant() and kSInt32Type == line.opA->GetType().GetMainType())) {
    return;
  }
  // Table entries are 4 bytes, so index 3 calls through [r + 12].
  const int32_t slot = 4 * line.opA->GetValue().SInt32();
  ia32_call_rm32(DispMod(slot), r, slot);
  FinishCall(line.result);
}

void CGIA32::tac_FuncPtr(const TacLine& line) {
  const int32_t r = AllocateRegister(kSelectAnyGPR);
  if (!KV_CHECK_AS(mFunc.IsValid(), "mFunc")) return;
  const KORVstring second = line.opB == nilTacAddr ? KORVstring() : line.opB->GetValue().String();
  AddImport(kImportFunctionPtr, KORVstring(CalleeName(line.opA->GetValue().String())), second, 1);
  ia32_mov_r32_imm32(r, 0);
  StoreTacAddr(r, line.result);
}

// Writes a landing block: marker, flags, displacement, then the reload of ESP, where execution
// resumes. With a label in the result, ordinary flow jumps there and only the host reaches the
// code behind the block; without one, both ways meet behind it.
void CGIA32::tac_HandleException(const TacLine& line) {
  // A frame slot within reach of the 16-bit displacement receives the exception from the host.
  // Any other variable (a global of the main program, a distant slot) is written by the code
  // behind the block, from EAX, where the host then leaves the exception: flags bit 0.
  const TacAddr* caught = line.opA;
  bool near = caught == nilTacAddr;
  if (!near) {
    if (!KV_CHECK(!caught->IsConstant())) return;
    near = kStackDataStorage == caught->GetStorageClass() && FrameDisp(caught) >= INT16_MIN;
  }
  uint32_t overBlock = 0;
  if (line.result != nilTacAddr) {
    ia32_jmp_rel32(FindLabel(line.result->GetValue().SInt32(), 1));
  } else {
    // Ordinary flow passes the handler by with no exception in its variable, as on the LLVM
    // route: the code behind the block tells the two ways in by the variable. It lands behind
    // the store from EAX too, which only the host's way in runs.
    if (caught != nilTacAddr) tac_Zero({.opcode = TacOpcode::Zero, .result = line.opA});
    // The field follows a one-byte opcode, so its offset is at least 1 and 0 can mean that there
    // is no jump to patch.
    overBlock = CodeBufferLength() + 1;
    ia32_jmp_rel32(0);
  }
  // The unwinder skips the epilogue that would restore these, so the prologue saves them all.
  for (int32_t reg : {kEBX, kESI, kEDI}) mRegs[reg].used = true;

  // Marker 4, flags 2, displacement 2 and the ESP reload 6 make 14. The reload uses mod 2, whose
  // 32-bit displacement keeps its length the same for every frame size.
  const uint32_t expectedCodeLength = CodeBufferLength() + 14;
  mFunc->mMarkerOffsets.push_back(CodeBufferLength());
  ia32_Write32(kLandingMarker);
  ia32_Write16(near ? 0 : kLandingInEAX);
  ia32_Write16(uint16_t(near && caught != nilTacAddr ? FrameDisp(caught) : 0));
  ia32_mov_r32_rm32(2, kESP, kEBP, -FrameSize());
  KV_CHECK(CodeBufferLength() == expectedCodeLength);
  ForgetRegisters();
  if (!near) {
    Touch(kEAX);
    StoreTacAddr(kEAX, caught);
    // Ordinary flow arrives behind this store with zero in the variable and something else in EAX,
    // so the link that the store recorded between the two must not survive.
    ForgetRegisters();
  }
  if (overBlock) mFunc->Set32(overBlock, CodeBufferLength() - (overBlock + 4));
}

void CGIA32::tac_BeginTry(const TacLine&) {
  // Skips the four marker bytes, which are data and must not be executed.
  ia32_jmp_rel32(4);
  mFunc->mMarkerOffsets.push_back(CodeBufferLength());
  ia32_Write32(kBeginTryMarker);
}

void CGIA32::tac_EndTry(const TacLine&) {
  ia32_jmp_rel32(4);
  mFunc->mMarkerOffsets.push_back(CodeBufferLength());
  ia32_Write32(kEndTryMarker);
}

void CGIA32::tac_SetCallingConvention(const TacLine& line) {
  // Only lines with 0 in operand A count. The value is read by EmitEpilogue, so it may be set
  // anywhere between Enter and Leave.
  if (line.opA->GetValue().SInt32() == 0) mCallingConvention = line.opB->GetValue().SInt32();
}

}  // namespace korvel
