// Three-address code: lines of an opcode and three operand slots, kept in singly linked blocks
// that grammar actions splice together in source order and back ends walk line by line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "compiler/core/tac/TacAddr.h"

namespace korvel {

enum class TacOpcode : int32_t {
#define TAC_OPCODE(name, number, ...) name = number,
#include "compiler/core/tac/Opcodes.def"
};

// Numbered from 0 without gaps.
inline constexpr int32_t kQtyTacOpcodes = 0
#define TAC_OPCODE(...) +1
#include "compiler/core/tac/Opcodes.def"
    ;

// What a slot of a line may hold; Opcodes.def gives each opcode's three.
enum class OperandRole : uint8_t {
  Unused,
  Value,
  Storage,
  Label,
  Int32,
  String,
  OptionalValue,
  OptionalStorage,
  OptionalLabel,
  OptionalInt32,
  OptionalString,
};

struct OperandContract {
  OperandRole a, b, result;
};

const char* OpcodeName(TacOpcode opcode);
const OperandContract& OpcodeContract(TacOpcode opcode);

struct TacLine {
  TacOpcode opcode = TacOpcode::Nop;
  // Never null: an absent operand is nilTacAddr. Operands are borrowed.
  TacAddr* opA = nilTacAddr;
  TacAddr* opB = nilTacAddr;
  TacAddr* result = nilTacAddr;
  int32_t line = 0;  // The source line, from 0.
  TacLine* next = nullptr;
};

// Whether the line's operands fit its opcode's contract.
bool MeetsOperandContract(const TacLine& line);

// Owns its lines. Appending and splicing take constant time.
class TacBlock {
 public:
  TacBlock() = default;
  TacBlock(TacBlock&& other) noexcept;
  TacBlock& operator=(TacBlock&& other) noexcept;
  TacBlock(const TacBlock&) = delete;
  TacBlock& operator=(const TacBlock&) = delete;
  ~TacBlock();

  // A null operand is an internal failure, and no line is added.
  void AddLine(TacOpcode opcode, TacAddr* a, TacAddr* b, TacAddr* result, int32_t line);
  void AddLineCopy(const TacLine& line);
  // Takes the line over.
  void Append(TacLine* line);
  // Moves all of other's lines behind this block's; other is left empty.
  void Splice(TacBlock& other);
  // Deletes, in one pass, the lines for which drop answers true.
  template <typename Predicate>
  void RemoveIf(Predicate drop) {
    TacLine* kept = nullptr;
    for (TacLine* line = mHead; line;) {
      TacLine* next = line->next;
      if (drop(std::as_const(*line))) {
        (kept ? kept->next : mHead) = next;
        delete line;
      } else {
        kept = line;
      }
      line = next;
    }
    mTail = kept;
  }

  bool IsEmpty() const { return mHead == nullptr; }
  const TacLine* Head() const { return mHead; }
  const TacLine* Tail() const { return mTail; }

  class ConstIterator {
   public:
    using value_type = TacLine;
    using difference_type = std::ptrdiff_t;

    ConstIterator() = default;
    explicit ConstIterator(const TacLine* line) : mLine(line) {}
    const TacLine& operator*() const { return *mLine; }
    const TacLine* operator->() const { return mLine; }
    ConstIterator& operator++() {
      mLine = mLine->next;
      return *this;
    }
    ConstIterator operator++(int) {
      ConstIterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const ConstIterator&) const = default;

   private:
    const TacLine* mLine = nullptr;
  };
  ConstIterator begin() const { return ConstIterator(mHead); }
  ConstIterator end() const { return ConstIterator(nullptr); }

 private:
  TacLine* mHead = nullptr;
  TacLine* mTail = nullptr;
};

// Walks a block for a back end; it must not outlive the block. A copy goes on from the same line.
class TacBlockIterator {
 public:
  explicit TacBlockIterator(const TacBlock* target);

  // The first call moves to the head; the answer is whether a line is current.
  bool Next();
  const TacLine* Current() const { return mCurrent; }

 private:
  const TacBlock* mTarget;
  const TacLine* mCurrent = nullptr;
  bool mStarted = false;
};

// One line per instruction, such as "Add x:Int32, 1 -> 00000003:Int32" or "L4:".
std::string PrintTacLine(const TacLine& line);
std::string PrintTac(const TacBlock& block);

}  // namespace korvel
