/*
 * Builds, checks and prints singly linked lists of three-address lines. A block owns its lines but
 * not the operands they point to, and it keeps a tail pointer so that appending and splicing need
 * no walk. A table expanded from the opcode list gives each opcode its name and the role of its
 * three operands. Appending does not test those roles; MeetsOperandContract does so on request,
 * and printing uses them to tell a label from a number.
 */
#include "compiler/core/tac/TacLine.h"

#include <array>
#include <utility>

#include "support/Failure.h"

namespace korvel {
namespace {

struct OpcodeInfo {
  const char* name;
  OperandContract contract;
};

// The table is filled at compile time, so an opcode numbered kQtyTacOpcodes or higher stops the
// build.
constexpr auto kOpcodes = [] {
  std::array<OpcodeInfo, kQtyTacOpcodes> opcodes{};
#define TAC_OPCODE(name, number, a, b, result) \
  opcodes[number] = {#name, {OperandRole::a, OperandRole::b, OperandRole::result}};
#include "compiler/core/tac/Opcodes.def"
  return opcodes;
}();

const OpcodeInfo& Info(TacOpcode opcode) {
  // As unsigned, a negative opcode becomes a large index, so one comparison rejects both ends of
  // the range. A bad opcode is then described by entry 0.
  const auto index = static_cast<uint32_t>(opcode);
  return KV_CHECK(index < kQtyTacOpcodes) ? kOpcodes[index] : kOpcodes[0];
}

bool IsConstantOf(const TacAddr* operand, MainType type) {
  return operand->IsConstant() && operand->GetType().GetMainType() == type &&
         !operand->GetValue().IsNil();
}

bool Fits(OperandRole role, const TacAddr* operand) {
  if (!operand) return false;
  // The absent operand is itself a constant, so the optional roles must accept it by address
  // before they look at the kind of operand.
  const bool absent = operand == nilTacAddr;
  switch (role) {
    case OperandRole::Unused: return absent;
    case OperandRole::Value: return !absent;
    case OperandRole::Storage: return !absent && !operand->IsConstant();
    case OperandRole::Label:
    case OperandRole::Int32: return IsConstantOf(operand, kSInt32Type);
    case OperandRole::String: return IsConstantOf(operand, kStringType);
    case OperandRole::OptionalValue: return true;
    case OperandRole::OptionalStorage: return absent || !operand->IsConstant();
    case OperandRole::OptionalLabel:
    case OperandRole::OptionalInt32: return absent || IsConstantOf(operand, kSInt32Type);
    case OperandRole::OptionalString: return absent || IsConstantOf(operand, kStringType);
  }
  return false;
}

bool IsLabelRole(OperandRole role) {
  return role == OperandRole::Label || role == OperandRole::OptionalLabel;
}

// The role decides the form: a constant 7 prints as L7 in a label slot and as 7 in an Int32 slot.
std::string SlotText(OperandRole role, const TacAddr* operand) {
  if (IsLabelRole(role) && operand->IsConstant() && operand != nilTacAddr) {
    return "L" + std::to_string(operand->GetValue().SInt32());
  }
  return OperandText(*operand);
}

}  // namespace

const char* OpcodeName(TacOpcode opcode) { return Info(opcode).name; }

const OperandContract& OpcodeContract(TacOpcode opcode) { return Info(opcode).contract; }

bool MeetsOperandContract(const TacLine& line) {
  const OperandContract& contract = OpcodeContract(line.opcode);
  return Fits(contract.a, line.opA) && Fits(contract.b, line.opB) &&
         Fits(contract.result, line.result);
}

TacBlock::TacBlock(TacBlock&& other) noexcept
    : mHead(std::exchange(other.mHead, nullptr)), mTail(std::exchange(other.mTail, nullptr)) {}

TacBlock& TacBlock::operator=(TacBlock&& other) noexcept {
  // The present lines move into a local, whose destructor frees them once the new list is in
  // place.
  TacBlock old(std::move(*this));
  mHead = std::exchange(other.mHead, nullptr);
  mTail = std::exchange(other.mTail, nullptr);
  return *this;
}

TacBlock::~TacBlock() {
  // Iteratively, since a block may hold very many lines.
  while (mHead) delete std::exchange(mHead, mHead->next);
}

void TacBlock::AddLine(TacOpcode opcode, TacAddr* a, TacAddr* b, TacAddr* result, int32_t line) {
  // A null operand drops the line after the failed check; an operand that is not there is passed
  // as nilTacAddr.
  if (!KV_CHECK(a) || !KV_CHECK(b) || !KV_CHECK_AS(result, "res")) return;
  Append(new TacLine{opcode, a, b, result, line, nullptr});
}

void TacBlock::AddLineCopy(const TacLine& line) {
  auto* copy = new TacLine(line);
  Append(copy);
}

void TacBlock::Append(TacLine* line) {
  // A copied line still carries the link of its source, which would lead this block on into the
  // other one's lines.
  line->next = nullptr;
  if (mTail) {
    mTail->next = line;
  } else {
    mHead = line;
  }
  mTail = line;
}

void TacBlock::Splice(TacBlock& other) {
  // Splicing a block into itself would join its tail to its head and then clear both pointers,
  // losing the lines. An empty block would replace this tail with null while the head stayed set.
  if (&other == this || !other.mHead) return;
  if (mTail) {
    mTail->next = other.mHead;
  } else {
    mHead = other.mHead;
  }
  mTail = other.mTail;
  // The other block must let go of the lines, or both destructors would delete them.
  other.mHead = other.mTail = nullptr;
}

TacBlockIterator::TacBlockIterator(const TacBlock* target) : mTarget(target) { KV_CHECK(target); }

bool TacBlockIterator::Next() {
  if (!mStarted) {
    mStarted = true;
    mCurrent = mTarget ? mTarget->Head() : nullptr;
  } else if (mCurrent) {
    mCurrent = mCurrent->next;
  }
  return mCurrent != nullptr;
}

std::string PrintTacLine(const TacLine& line) {
  const OperandContract& contract = OpcodeContract(line.opcode);
  if (line.opcode == TacOpcode::Label) return SlotText(contract.a, line.opA) + ":";
  std::string text = OpcodeName(line.opcode);
  // The separator turns into a comma only after an operand has been printed, so a line whose first
  // operand is absent still puts a single space before its second.
  const char* separator = " ";
  for (auto [role, operand] : {std::pair{contract.a, line.opA}, std::pair{contract.b, line.opB}}) {
    if (operand == nilTacAddr) continue;
    text += separator + SlotText(role, operand);
    separator = ", ";
  }
  if (line.result != nilTacAddr) text += " -> " + SlotText(contract.result, line.result);
  return text;
}

std::string PrintTac(const TacBlock& block) {
  std::string text;
  for (const TacLine& line : block) {
    if (line.opcode != TacOpcode::Label) text += "  ";
    text += PrintTacLine(line) + "\n";
  }
  return text;
}

}  // namespace korvel
