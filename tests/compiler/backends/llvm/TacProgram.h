// Hand-built TAC programs for the back-end tests: operands that live as long as the program, and a
// line for each call of Emit.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "compiler/core/tac/TacLine.h"

namespace korvel {

// Builds a TAC block line by line and owns the operands that the lines point to. The methods that
// make operands pass each new one to Keep, which stores it and gives back a plain pointer, so
// neither those pointers nor the result of Block may be used after the program is gone. Counters
// supply the offsets of locals, the numbers of labels and the numbers of lines, so the order of
// calls decides them.
class TacProgram {
 public:
  // A local of the function being built, at an offset of its own.
  TacAddr* Local(const IRDataType& type) {
    // Raised before use and by the same step for any type: the first local lies at 16, the second
    // at 32.
    mNextOffset += 16;
    return Keep(std::make_unique<TacStorageAddr>(kStackDataStorage, type, KORVstring("local"),
                                                 mNextOffset));
  }
  TacAddr* Local(MainType type) { return Local(IRDataType(type)); }
  // A local at the offset of another, as the variables of two blocks can be.
  TacAddr* LocalAt(MainType type, const TacAddr* other) {
    return Keep(std::make_unique<TacStorageAddr>(kStackDataStorage, IRDataType(type),
                                                 KORVstring("local"), other->StorageOffset()));
  }
  TacAddr* Global(MainType type, const char* name) {
    return Keep(std::make_unique<TacStorageAddr>(kStaticDataStorage, IRDataType(type),
                                                 KORVstring(name), 0));
  }
  TacAddr* Member(MainType type, int32_t offset) {
    return Keep(std::make_unique<TacStorageAddr>(kInstanceDataStorage, IRDataType(type),
                                                 KORVstring("member"), offset));
  }
  TacAddr* Int(int32_t value, MainType type = kSInt32Type) {
    return Constant(ConstantValue(value), IRDataType(type));
  }
  TacAddr* Int64(int64_t value, MainType type = kSInt64Type) {
    return Constant(ConstantValue(value), IRDataType(type));
  }
  TacAddr* Real(double value) { return Constant(ConstantValue(value), IRDataType(kReal64Type)); }
  TacAddr* Text(const char* text) {
    return Keep(std::make_unique<TacConstantAddr>(KORVstring(text)));
  }
  TacAddr* Nil(MainType type) { return Constant(ConstantValue::Nil(), IRDataType(type)); }
  TacAddr* Constant(const ConstantValue& value, const IRDataType& type) {
    return Keep(std::make_unique<TacConstantAddr>(value, type));
  }
  // The first label is 1, the next 2. Each call makes another operand, so a test that both jumps
  // to a label and places it must keep the pointer.
  TacAddr* NewLabel() { return Int(++mNextLabel); }

  void Emit(TacOpcode opcode, TacAddr* a = nilTacAddr, TacAddr* b = nilTacAddr,
            TacAddr* result = nilTacAddr) {
    mBlock.AddLine(opcode, a, b, result, mLine++);
  }
  void Enter(const char* name) { Emit(TacOpcode::Enter, Text(name), Int(0)); }
  void Call(const char* name, std::vector<TacAddr*> arguments, TacAddr* result = nilTacAddr) {
    // One PushParam per argument, first to last, ahead of the Call line: two arguments give three
    // lines.
    for (TacAddr* argument : arguments) Emit(TacOpcode::PushParam, argument);
    Emit(TacOpcode::Call, Text(name), nilTacAddr, result);
  }

  const TacBlock& Block() const { return mBlock; }

 private:
  TacAddr* Keep(std::unique_ptr<TacAddr> operand) {
    // The vector may move its unique_ptrs as it grows, but the operands stay put on the heap, so
    // pointers given out earlier remain good.
    mOperands.push_back(std::move(operand));
    return mOperands.back().get();
  }

  std::vector<std::unique_ptr<TacAddr>> mOperands;
  TacBlock mBlock;
  int32_t mNextOffset = 0;
  int32_t mNextLabel = 0;
  int32_t mLine = 0;
};

}  // namespace korvel
