// The back end that writes 32-bit x86 machine code straight from TAC. Variables live in memory;
// registers only cache their values, and every store writes memory at once, so a register can be
// reused at any moment without spill code. Each function's body is generated first and the frame
// (prologue, parameter copies, return value, epilogue) is assembled around it at its Leave line.
//
// Calling convention of the generated code: arguments on the stack, the first at the lowest
// address ([EBP + 8] in the callee); results in EAX, EDX:EAX for 64-bit values and ST(0) for
// floating point; EBX, ESI and EDI preserved; the caller restores ESP from a slot of its own frame
// ([EBP - F], the lowest four bytes of the local area) after every call.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "compiler/backends/MachineCodeGenerator.h"
#include "compiler/backends/ia32/IA32OpWriter.h"
#include "compiler/backends/ia32/MachineCodeOptions.h"

namespace korvel {

class LocalSymbolTable;

// Register schemes: masks of allowed general registers, or, above 0x00FFFFFF, of XMM registers.
using RegisterScheme = uint32_t;
inline constexpr RegisterScheme kSelectAnyGPR = 0xCF;  // not ESP, not EBP
inline constexpr RegisterScheme kSelect8BitGPR = 0x0F;
inline constexpr RegisterScheme kSelectFunctionResult = 0x01;
inline constexpr RegisterScheme kSelectShiftCount = 0x02;
inline constexpr RegisterScheme kSelectInt64Result = 0x05;
inline constexpr RegisterScheme kSelectScratch = 0x07;
inline constexpr RegisterScheme kSelectXMM = 0xFFFFFFFF;
inline constexpr int32_t kXMMRegisterCount = 8;

// Markers that the host's unwinder finds in the code: a landing block and the bounds of a try.
inline constexpr uint32_t kLandingMarker = 0x411;
inline constexpr uint32_t kBeginTryMarker = 0x412;
inline constexpr uint32_t kEndTryMarker = 0x413;
// Flags of a landing block: the host leaves the exception in EAX and the code behind the block
// stores it, in place of the host writing the frame slot at the block's displacement.
inline constexpr uint16_t kLandingInEAX = 1;

class CGIA32 final : public MachineCodeGenerator, private IA32OpWriter {
 public:
  // An instruction form that moves between a register and memory: a ModRM form takes mod, reg,
  // r/m and displacement; a SIB form reg, scale, index and base.
  using MoveForm = void (IA32OpWriter::*)(int32_t, int32_t, int32_t, int32_t);

  explicit CGIA32(const BuildTarget& target);

  void SetOptions(const MachineCodeOptions& options, const SimpleVector<KORVstring>& names);

  uint32_t CodeBufferLength() const override;
  void BeginInstruction(const TacLine& line) override;

#define TAC_OPCODE(name, ...) void tac_##name(const TacLine& line) override;
#include "compiler/core/tac/Opcodes.def"

  static RegisterScheme SchemeExclude(int32_t reg, RegisterScheme scheme);
  static bool RegMatchesScheme(int32_t reg, RegisterScheme scheme) {
    return reg >= 0 && reg < kRegisterCount && (scheme >> reg & 1) != 0;
  }
  static bool IsXMMScheme(RegisterScheme scheme) { return scheme > 0x00FFFFFF; }
  // A 64-bit integer, kept in a pair of registers; nil is no operand.
  static bool IsWide(const TacAddr* operand) {
    if (operand == nilTacAddr) return false;
    const MainType type = operand->GetType().GetMainType();
    return type == kSInt64Type || type == kUInt64Type || type == kCurrencyType;
  }

 private:
  // What one register holds: the operands whose current value it caches.
  struct RegisterDescriptor {
    static constexpr uint32_t kCapacity = 64;

    void Add(const TacAddr* operand);
    bool Contains(const TacAddr* operand) const;
    void Remove(const TacAddr* operand);
    void Clear() { count = 0; }
    bool InUse() const { return count > 0; }
    void Touch() {
      Clear();
      used = true;
    }

    bool used = false;  // tells the prologue which callee-saved registers to save
    int32_t stamp = 0;
    std::array<const TacAddr*, kCapacity> contents{};
    uint32_t count = 0;
  };

  struct LabelRecord {
    int32_t label = -1;
    uint32_t offset = 0;
  };

  // Where an operand lives in memory: mod and r/m fields with a displacement.
  struct Memory {
    int32_t mod = 0;
    int32_t rm = 0;
    int32_t disp = 0;
  };

  void ia32_Write8(uint8_t value) override;
  void ia32_Write16(uint16_t value) override;
  void ia32_Write32(uint32_t value) override;

  // Registers and operand access.
  RegisterDescriptor& Descriptor(int32_t reg, RegisterScheme scheme);
  void Touch(int32_t reg) { mRegs[reg].Touch(); }
  void ForgetRegisters();
  void ResetRegisters();
  // Drops an operand whose memory was written behind the cache's back.
  void ForgetOperand(const TacAddr* operand);
  bool LocateLoadedAddr(const TacAddr* operand, RegisterScheme scheme, int32_t* foundWhere);
  int32_t AllocateRegister(RegisterScheme scheme, int32_t preferred = kNoRegister);
  int32_t LoadTacAddr(const TacAddr* operand, RegisterScheme scheme);
  // Small integers are kept normalised in their register.
  void Normalise(int32_t r, MainType type);
  // These load an operand into r, and answer whether r then holds it.
  bool LoadConstant(int32_t r, const TacAddr* operand);
  void LoadRealConstant(int32_t r, const TacAddr* operand);
  Memory SourceMemory(const TacAddr* operand, int32_t r, RegisterScheme scheme);
  bool LoadFromMemory(int32_t r, const TacAddr* operand, const Memory& m);
  void StoreTacAddr(int32_t reg, const TacAddr* dest);
  // Answers whether the type of dest has a store from one register.
  bool StoreToMemory(int32_t reg, const TacAddr* dest, const Memory& m);
  void SignExtend(int32_t reg, int32_t size);
  int32_t LoadSymbolAddress(const TacAddr* value, RegisterScheme scheme);
  void LoadGlobal(const TacAddr* var, uint32_t adjust);
  void AllocateInt64Registers(int32_t* hiReg, int32_t* loReg, RegisterScheme scheme);
  void LoadInt64TacAddr(const TacAddr* source, int32_t* hiReg, int32_t* loReg,
                        RegisterScheme scheme);
  void StoreInt64TacAddr(int32_t hiReg, int32_t loReg, const TacAddr* dest);
  void PushFloatTacAddr(const TacAddr* value);
  void PopFloatTacAddr(const TacAddr* var);
  void CopyStructure(int32_t rDest, int32_t rSrc, int32_t bytes, RegisterScheme scheme);
  // The memory of a storage operand of class 1 or 2; a class-2 base avoids the scheme's
  // complement. Class 0 has no such form here.
  Memory FrameOrFieldMemory(const TacAddr* operand, RegisterScheme baseScheme);
  static Memory At(int32_t base, int32_t disp) {
    return {IA32OpWriter::DispMod(disp) == 0 && base == kEBP ? 1 : IA32OpWriter::DispMod(disp),
            base, disp};
  }
  static int32_t FrameDisp(const TacAddr* operand);
  // A constant's value whichever way it is stored: a declaration's default, say, keeps 64 bits
  // for a 32-bit type.
  static int64_t IntegerConstant(const TacAddr* constant);
  static double RealConstant(const TacAddr* constant);

  // Handlers shared by several opcodes.
  void IntegerBinary(const TacLine& line,
                     void (IA32OpWriter::*op)(int32_t, int32_t, int32_t, int32_t));
  void Int64Binary(const TacLine& line,
                   void (IA32OpWriter::*low)(int32_t, int32_t, int32_t, int32_t),
                   void (IA32OpWriter::*high)(int32_t, int32_t, int32_t, int32_t));
  void FloatBinary(const TacLine& line,
                   void (IA32OpWriter::*sse)(int32_t, int32_t, int32_t, int32_t),
                   void (IA32OpWriter::*x87)());
  void DivideOrModulo(const TacLine& line, bool modulo);
  void Compare(const TacLine& line, int32_t condition);
  void Compare64(const TacLine& line, int32_t condition, ArithmeticClass arith);
  void Shift(const TacLine& line, bool left);
  void Branch(const TacLine& line, void (IA32OpWriter::*jump)(int32_t));
  void PeekOrPoke(const TacLine& line, bool poke);
  // Memory reached through a pointer: the pointer's register, with a constant offset or an index
  // register, and the registers still free once the value and the address are loaded.
  struct PointerAccess {
    int32_t base = kNoRegister;
    int32_t index = kNoRegister;
    int32_t offset = 0;
    RegisterScheme free = kSelectAnyGPR;
  };
  PointerAccess LoadPointer(const TacLine& line, bool poke, RegisterScheme free);
  // Adds the offset or the index into the base, for the forms that take no index register.
  void FoldPointer(PointerAccess& at);
  void AccessPointer(const PointerAccess& at, MoveForm plain, MoveForm sib, int32_t reg,
                     int32_t extra);
  void PeekOrPokeFloat(const TacLine& line, bool poke);
  void PeekOrPokeStructure(const TacLine& line, bool poke);
  void PeekOrPokeWide(const TacLine& line, bool poke);
  void PokeScalar(const TacLine& line);
  void PeekScalar(const TacLine& line);
  void ZeroStructure(const TacAddr* target);
  void Routine(Intrinsic routine, std::initializer_list<TacAddr*> arguments, const TacAddr* result);

  // Functions and calls. A frame saves the callee-saved registers that its body used, in the
  // order of kCalleeSaved.
  static constexpr std::array<int32_t, 3> kCalleeSaved = {kEBX, kESI, kEDI};
  using SavedRegisters = std::array<bool, 3>;
  void NewFunction(const KORVstring& name);
  void EndFunction();
  // The bytes reserved below EBP: the frame, padded when calls keep the stack 16-byte aligned.
  int32_t ReservedArea(int32_t frame, const SavedRegisters& saved) const;
  void EmitPrologue(int32_t frame, int32_t area, const SavedRegisters& saved);
  // Copies the parameters from the caller's stack into their variables; returns the bytes they
  // take there, and where the hidden structure pointer lies if there is one.
  int32_t CopyParameters(int32_t* structReturnOffset);
  int32_t CopyParameter(const TacAddr* p, int32_t position);
  // Moves the body behind the prologue, with its line index, markers and imports.
  void AppendBody(RelocatableCodeBuffer& body);
  void LoadReturnValue(const TacAddr* value, bool popsPointer, int32_t structReturnOffset);
  void EmitEpilogue(int32_t area, const SavedRegisters& saved, int32_t removed, bool popsPointer);
  // The stack check, made before anything of the frame: when the frame and what the body's calls
  // push would reach below the stack limit that the host keeps in the thread control block, it
  // jumps to the raising routine through the jump that EmitStackOverflowJump places behind the
  // epilogue. A small frame costs one comparison of ESP itself.
  void EmitStackCheck(int64_t bytes);
  void EmitStackOverflowJump();
  int32_t FindLabel(int32_t label, int32_t opcodeLength);
  int32_t FrameSize() const;
  void PushTacAddr(const TacAddr* value);
  // Normalises a small integer that the register caches to its full width; returns the register
  // that then holds it.
  int32_t NormaliseForPush(const TacAddr* value, int32_t r);
  void PushConstant(const TacAddr* value);
  void PushCallParameters(const TacAddr* result);
  void PushArgument(const TacAddr* value);
  void FinishCall(const TacAddr* result);
  void StoreCallResult(const TacAddr* result);
  void StoreStructureResult(const TacAddr* result);
  void CallIntrinsicRoutine(int32_t number, const TacAddr* result);

  bool SSE2() const { return (mOptions.mUseSSE2FloatingPointMath & 1) != 0; }

  MachineCodeOptions mOptions;
  LocalSymbolTable* mLocals = nullptr;
  std::vector<LabelRecord> mLabels;
  std::vector<LabelRecord> mFixups;
  const TacAddr* mObjectBase = nilTacAddr;
  int32_t mObjectBaseOffset = 0;
  int32_t mHitCounter = 0;
  std::array<RegisterDescriptor, kRegisterCount> mRegs;
  std::array<RegisterDescriptor, kXMMRegisterCount> mXMMRegs;
  std::vector<const TacAddr*> mArguments;
  std::vector<const TacAddr*> mParameters;
  int32_t mCallingConvention = 0;  // 1: the function removes its own parameters
  const TacAddr* mStructReturn = nullptr;
  bool mChecksStack = false;
  int32_t mPushedBytes = 0;              // the most that one call of the body pushes
  std::vector<uint32_t> mOverflowJumps;  // the displacement fields of the stack check's jumps
};

}  // namespace korvel
