// Elements of arrays read and written in place, as optimisation leaves them in loops.
#include <set>
#include <string>
#include <vector>

#include <llvm/IR/CFG.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/Metadata.h>
#include <llvm/IR/Module.h>

#include "abi/RuntimeLayout.h"
#include "compiler/core/types/BuildTarget.h"
#include "tests/compiler/backends/llvm/BackendTest.h"

namespace korvel {
namespace {

using Op = TacOpcode;

// The name of the kind of memory that the load's access tag names, empty for an untagged load.
std::string AccessOf(const llvm::LoadInst& load) {
  const llvm::MDNode* tag = load.getMetadata(llvm::LLVMContext::MD_tbaa);
  if (!tag) return {};
  const auto* type = llvm::cast<llvm::MDNode>(tag->getOperand(0));
  return llvm::cast<llvm::MDString>(type->getOperand(0))->getString().str();
}

// Whether the block can be reached again from itself.
bool OnACycle(const llvm::BasicBlock& block) {
  std::vector<const llvm::BasicBlock*> next(llvm::succ_begin(&block), llvm::succ_end(&block));
  std::set<const llvm::BasicBlock*> seen;
  while (!next.empty()) {
    const llvm::BasicBlock* at = next.back();
    next.pop_back();
    if (at == &block) return true;
    if (!seen.insert(at).second) continue;
    next.insert(next.end(), llvm::succ_begin(at), llvm::succ_end(at));
  }
  return false;
}

// What the function does on rounds of its loops: the header fields that it reads, by offset, and
// the calls that it makes that may write memory.
struct InLoops {
  std::set<int64_t> headerFields;
  int writingCalls = 0;
};

InLoops InLoopsOf(const llvm::Function& function) {
  InLoops found;
  for (const llvm::BasicBlock& block : function) {
    if (!OnACycle(block)) continue;
    for (const llvm::Instruction& instruction : block) {
      if (llvm::isa<llvm::CallBase>(instruction) and instruction.mayWriteToMemory()) {
        ++found.writingCalls;
      }
      const auto* load = llvm::dyn_cast<llvm::LoadInst>(&instruction);
      if (!load or AccessOf(*load) != "array header") continue;
      const auto* field = llvm::dyn_cast<llvm::GetElementPtrInst>(load->getPointerOperand());
      const auto* offset =
          field ? llvm::dyn_cast<llvm::ConstantInt>(field->getOperand(1)) : nullptr;
      found.headerFields.insert(offset ? offset->getSExtValue() : -1);
    }
  }
  return found;
}

// A loop over an array whose body cannot resize it reads the array's header once, before the
// loop, and calls nothing on its rounds that may write memory: the way out past the bounds is a
// raise that never returns, the upper bound's routine only reads, and an array is nil or a whole
// header that may be read before the checks.
TEST(ArraysTest, ALoopThatCannotResizeItsArrayReadsTheHeaderOnce) {
  const BuildTarget target(kX86_64, 2);
  struct Case {
    const char* name;
    MainType element;
    int32_t dimensions;
    bool writes;
  } cases[] = {
      {"sums Doubles", kReal64Type, 1, false},
      {"sums a row of Integers", kSInt32Type, 2, false},
      {"sets Booleans", kBooleanType, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Walk(values): last := UBound(values, last dimension); for i := 0 to last: total +=
    // values([0,] i) or values([0,] i) := total.
    TacProgram program;
    program.Enter("Walk%i4%A");
    TacAddr* values = program.Local(IRDataType(c.element).AsArray(c.dimensions));
    TacAddr* table = program.Local(kPtrType);
    TacAddr* routine = program.Local(kPtrType);
    TacAddr* last = program.Local(kSInt32Type);
    TacAddr* i = program.Local(kSInt32Type);
    TacAddr* element = program.Local(c.element);
    TacAddr* total = program.Local(c.element);
    TacAddr* top = program.NewLabel();
    TacAddr* done = program.NewLabel();
    // Each use is preceded by its nil test, as the front end writes it.
    const auto entry = [&](LayoutField field) {
      program.Emit(Op::IfEQI, values, program.Int(0), done);
      program.Emit(Op::Peek, values,
                   program.Int(target.RuntimeStructureOffset(LayoutField::ArrayTable)), table);
      program.Emit(Op::Peek, table, program.Int(target.RuntimeStructureOffset(field)), routine);
      program.Emit(Op::PushParam, values);
    };
    program.Emit(Op::GetParam, nilTacAddr, nilTacAddr, values);
    program.Emit(Op::Zero, nilTacAddr, nilTacAddr, total);
    program.Emit(Op::Zero, nilTacAddr, nilTacAddr, i);
    program.Emit(Op::Label, top);
    entry(LayoutField::ArrayUBound);
    program.Emit(Op::PushParam, program.Int(c.dimensions));
    program.Emit(Op::CallArrayPtr, routine, program.Int(int32_t(LayoutField::ArrayUBound)), last);
    program.Emit(Op::IfLTI, last, i, done);
    entry(c.writes ? LayoutField::ArraySetChecked : LayoutField::ArrayGetChecked);
    if (c.writes) program.Emit(Op::PushParam, total);
    if (c.dimensions == 2) program.Emit(Op::PushParam, program.Int(0));
    program.Emit(Op::PushParam, i);
    if (c.writes) {
      program.Emit(Op::CallArrayPtr, routine, program.Int(int32_t(LayoutField::ArraySetChecked)));
    } else {
      program.Emit(Op::CallArrayPtr, routine, program.Int(int32_t(LayoutField::ArrayGetChecked)),
                   element);
      program.Emit(Op::Add, total, element, total);
    }
    program.Emit(Op::Add, i, program.Int(1), i);
    program.Emit(Op::Jump, nilTacAddr, nilTacAddr, top);
    program.Emit(Op::Label, done);
    program.Emit(Op::Leave, c.writes ? nilTacAddr : total);

    SmartRef<LLVMCodeStorage> code = GenerateModule(program);
    ASSERT_TRUE(code.IsValid());
    llvm::Function* walk = code->Module()->getFunction("Walk%i4%A");
    ASSERT_TRUE(walk);
    // As generated, each round reads every field it needs.
    EXPECT_EQ(InLoopsOf(*walk).headerFields.size(), c.dimensions == 1 ? 2U : 3U);
    walk->setLinkage(llvm::GlobalValue::ExternalLinkage);
    Optimize(*code->Module());
    walk = code->Module()->getFunction("Walk%i4%A");
    ASSERT_TRUE(walk and !walk->isDeclaration());
    // Once the array is known not to be nil, every field it reads is read before the loop.
    const InLoops optimised = InLoopsOf(*walk);
    EXPECT_EQ(optimised.writingCalls, 0);
    EXPECT_EQ(optimised.headerFields, std::set<int64_t>{});
  }
}

}  // namespace
}  // namespace korvel
