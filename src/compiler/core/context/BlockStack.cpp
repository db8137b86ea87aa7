/*
 * Keeps the stack of declarations and statements that enclose the point being compiled. Entering
 * one pushes a BlockContext, whose constructor makes the jump labels its type calls for; exit and
 * continue jumps then find those labels by searching from the innermost block outward. Declaration
 * blocks carry their owner and flow-control blocks a null one, so the owner lookups pass over the
 * latter. Each Enter that pushes is paired with a Leave of the same type or owner, innermost
 * first; a mismatch is reported as a syntax error.
 */
#include "compiler/core/context/BlockStack.h"

#include <algorithm>
#include <array>
#include <utility>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/symbols/PropertySymbol.h"
#include "compiler/core/symbols/StructureSymbol.h"
#include "support/Failure.h"

namespace korvel {
namespace {

// Which labels a block gets: ExitInRoot gives an exit label only when the block's owner is the
// global table.
enum BlockLabels { None, Exit, ExitAndContinue, ExitInRoot };

struct BlockTypeInfo {
  BlockLabels labels;
  const char* text;
};

// Filled at compile time and indexed by the block type's number, so the order of the rows in
// BlockTypes.def does not matter. Check IsBlockType before indexing.
constexpr auto kBlockTypes = [] {
  std::array<BlockTypeInfo, kTryBlock + 1> types{};
#define BLOCK_TYPE(name, number, labels, text) types[number] = {labels, text};
#include "compiler/core/context/BlockTypes.def"
  return types;
}();

// kTryBlock is the last of BlockTypes.def.
bool IsBlockType(int32_t type) { return type >= kModuleBlock && type <= kTryBlock; }

// The range test relies on the numbering: a type numbered between kForBlock and kTryBlock counts
// as flow control.
bool IsFlowControl(BlockType type) {
  return type == kIfBlock || type == kSelectCase || (type >= kForBlock && type <= kTryBlock);
}

// How error 104 names the block that was looked for.
KORVstring BlockText(BlockType type, const SemBase* name, const char* otherwise) {
  if (!IsBlockType(type) || !*kBlockTypes[type].text) return KORVstring(otherwise, kEncodingASCII);
  KORVstring text(kBlockTypes[type].text, kEncodingASCII);
  if (type == kForBlock && name) text += " " + name->toString();
  return text;
}

// A null name fits every block. Only For blocks are entered with a name, so a given name passes
// over the others.
bool NameFits(const BlockContext& block, const SemBase* name) {
  return !name || block.GetName() == name->toString();
}

// Innermost match first. The decrement inside the condition lets the unsigned index reach 0 and
// stop: three blocks are visited as 2, 1, 0. The cast is unchecked, so kind must be the one that
// belongs to Owner.
template <typename Owner>
Owner* OwnerOfKind(const SimpleVector<BlockContext>& blocks, Symbol::KindId kind) {
  for (uint32_t index = blocks.size(); index-- > 0;) {
    DeclarationSymbol* owner = blocks[index].GetOwner();
    if (owner && owner->IsA(kind)) return static_cast<Owner*>(owner);
  }
  return nullptr;
}

}  // namespace

BlockContext::BlockContext(BlockType type, DeclarationSymbol* owner, SemBase* selectExpr,
                           KORVstring name)
    : mBlockType(type),
      mExitAddr(nilTacAddr),
      mContinueAddr(nilTacAddr),
      mName(std::move(name)),
      mOwner(owner) {
  // A type outside the table leaves both labels at nilTacAddr, which the label searches treat as
  // no label.
  if (!KV_CHECK(IsBlockType(type), "0")) return;
  const BlockLabels labels = kBlockTypes[type].labels;
  const bool root = labels == ExitInRoot && owner && owner->IsA(Symbol::kGlobalTable);
  if (labels == Exit || labels == ExitAndContinue || root) mExitAddr = NewLabel();
  if (labels == ExitAndContinue) mContinueAddr = NewLabel();
  if (type == kSelectCase) mSelectExpr = selectExpr;
}

bool BlockContext::IsLoop() const {
  return mBlockType == kForBlock || mBlockType == kDoBlock || mBlockType == kWhileBlock;
}

bool BlockContext::IsMethod() const {
  return mBlockType == kSubBlock || mBlockType == kFunctionBlock;
}

SemBase* BlockContext::SelectExpr() const {
  return KV_CHECK(kSelectCase == mBlockType) ? mSelectExpr : nullptr;
}

void BlockContext::ClearSelectExpr() {
  if (KV_CHECK(kSelectCase == mBlockType)) mSelectExpr = nullptr;
}

BlockStack::BlockStack() { mBlocks.SetCapacity(100); }

// The first kind that matches decides the block type. A null or rejected owner pushes nothing.
void BlockStack::Enter(DeclarationSymbol* owner) {
  if (!KV_CHECK(owner)) return;
  BlockType type;
  if (owner->IsA(Symbol::kModule)) {
    type = kModuleBlock;
  } else if (owner->IsA(Symbol::kClass)) {
    type = kClassBlock;
  } else if (owner->IsA(Symbol::kStructure)) {
    type = kStructureBlock;
  } else if (owner->IsA(Symbol::kEnum)) {
    type = kEnumBlock;
  } else if (owner->IsA(Symbol::kProperty)) {
    type = kPropertyBlock;
  } else if (owner->IsA(Symbol::kMethod)) {
    // A method without a return type is a Sub; the distinction decides which of the two block
    // types an exit search matches.
    const bool sub = static_cast<MethodSymbol*>(owner)->GetReturnType().IsNoType();
    type = sub ? kSubBlock : kFunctionBlock;
  } else if (owner->IsA(Symbol::kGenericParameter)) {
    KV_CHECK(false,
             "there is no good reason to enter a block context based on a generic type "
             "parameter");
    return;
  } else {
    KV_CHECK(false, "unknown symbol type");
    return;
  }
  mBlocks.push_back(BlockContext(type, owner, nullptr, {}));
}

// A Select Case must bring its expression, and a For may bring its variable, whose text becomes
// the block's name. If, Do and While must bring no value; when a check fails, nothing is pushed.
void BlockStack::Enter(BlockType type, SemBase* value) {
  KORVstring name;
  switch (type) {
    case kIfBlock:
      if (!KV_CHECK(!value, "not var")) return;
      break;
    case kSelectCase:
      if (!KV_CHECK(value, "var")) return;
      break;
    case kForBlock:
      if (value) name = value->toString();
      break;
    case kDoBlock:
    case kWhileBlock:
      if (!KV_CHECK(!value, "!var")) return;
      break;
    case kForScopeBlock:
    case kTryBlock: break;
    default: KV_CHECK(false, "illegal non-flow-control block entry"); return;
  }
  mBlocks.push_back(BlockContext(type, nullptr, type == kSelectCase ? value : nullptr, name));
}

void BlockStack::Leave(BlockType type) {
  if (!KV_CHECK(IsFlowControl(type), "illegal flow control block exit")) return;
  if (!KV_CHECK(!mBlocks.empty())) return;
  // The top block is popped even when its type is wrong, so after the error the stack is still one
  // shorter.
  if (mBlocks.pop_back().GetBlockType() != type) ErrorAtCurrentLine(ErrorCode::Syntax);
}

void BlockStack::Leave(DeclarationSymbol* owner) {
  if (!KV_CHECK(owner, "block != NULL") || mBlocks.empty()) return;
  if (mBlocks.peek_back().GetOwner() == owner) {
    mBlocks.pop_back();
    return;
  }
  ErrorAtCurrentLine(ErrorCode::Syntax);
  // Recovers by dropping the owner's block and everything above it. With module, method, If, For
  // on the stack, leaving the method finds index 1 and pops down to the module alone. An owner
  // that is not on the stack leaves it unchanged.
  for (uint32_t index = mBlocks.size(); index-- > 0;) {
    if (mBlocks[index].GetOwner() != owner) continue;
    while (mBlocks.size() > index) mBlocks.pop_back();
    return;
  }
}

void BlockStack::LeaveAllButOutermost() {
  while (mBlocks.size() > 1) mBlocks.pop_back();
}

// Pass a real symbol: null equals the owner of any flow-control block.
bool BlockStack::IsOwnerOnStack(const DeclarationSymbol* symbol) const {
  return std::ranges::any_of(
      mBlocks, [symbol](const BlockContext& block) { return block.GetOwner() == symbol; });
}

DeclarationSymbol* BlockStack::FindBlockOwner(Symbol::KindId kind) const {
  return OwnerOfKind<DeclarationSymbol>(mBlocks, kind);
}

MethodSymbol* BlockStack::CurrentMethod() const {
  return OwnerOfKind<MethodSymbol>(mBlocks, Symbol::kMethod);
}
ClassSymbol* BlockStack::CurrentClass() const {
  return OwnerOfKind<ClassSymbol>(mBlocks, Symbol::kClass);
}
ModuleSymbol* BlockStack::CurrentModule() const {
  return OwnerOfKind<ModuleSymbol>(mBlocks, Symbol::kModule);
}
PropertySymbol* BlockStack::CurrentProperty() const {
  return OwnerOfKind<PropertySymbol>(mBlocks, Symbol::kProperty);
}
EnumSymbol* BlockStack::CurrentEnum() const {
  return OwnerOfKind<EnumSymbol>(mBlocks, Symbol::kEnum);
}
StructureSymbol* BlockStack::CurrentStructure() const {
  return OwnerOfKind<StructureSymbol>(mBlocks, Symbol::kStructure);
}
GlobalSymbolTable* BlockStack::CurrentGlobalTable() const {
  return OwnerOfKind<GlobalSymbolTable>(mBlocks, Symbol::kGlobalTable);
}

// Answers the nearer of the two: in a method of a class inside a module, this is the class, while
// CurrentModule passes over it to the module.
DeclarationSymbol* BlockStack::CurrentClassOrModule() const {
  for (uint32_t index = mBlocks.size(); index-- > 0;) {
    DeclarationSymbol* owner = mBlocks[index].GetOwner();
    if (owner && (owner->IsA(Symbol::kClass) || owner->IsA(Symbol::kModule))) return owner;
  }
  return nullptr;
}

SemBase* BlockStack::TopSelectExpr() const {
  for (uint32_t index = mBlocks.size(); index-- > 0;) {
    if (mBlocks[index].GetBlockType() == kSelectCase) return mBlocks[index].SelectExpr();
  }
  KV_CHECK(false, "found");
  return nullptr;
}

// The block itself stays on the stack, so TopSelectExpr then answers null for it rather than the
// expression of an outer Select Case.
void BlockStack::ClearTopSelectExpr() {
  for (uint32_t index = mBlocks.size(); index-- > 0;) {
    if (mBlocks[index].GetBlockType() == kSelectCase) return mBlocks[index].ClearSelectExpr();
  }
  KV_CHECK(false, "found");
}

TacAddr* BlockStack::FindExitAddr(BlockType type, const SemBase* name) const {
  for (uint32_t index = mBlocks.size(); index-- > 0;) {
    const BlockContext& block = mBlocks[index];
    // Without a stated type, a loop or a method matches, but an If, Select Case or Try does not.
    const bool kind =
        type == kAnyBlock ? block.IsLoop() || block.IsMethod() : block.GetBlockType() == type;
    // A matching block without an exit label is passed over and the search goes on outward. With
    // For x around For y, asking for x skips the inner loop because its name differs.
    if (kind && NameFits(block, name) && block.GetExitAddr() != nilTacAddr) {
      return block.GetExitAddr();
    }
  }
  // Callers get nilTacAddr after the error, so they must be ready for a jump without a target.
  Error(ErrorCode::CouldntFindMatchingLoop, CurrentLineRange(),
        {{KORVstring("BlockType"), BlockText(type, name, "")},
         {KORVstring("Reason"), KORVstring("exit")}});
  return nilTacAddr;
}

TacAddr* BlockStack::FindContinueAddr(BlockType type, const SemBase* name) const {
  for (uint32_t index = mBlocks.size(); index-- > 0;) {
    const BlockContext& block = mBlocks[index];
    // Any block may match here, because the label test below already drops those that cannot be
    // continued.
    const bool kind = type == kAnyBlock || block.GetBlockType() == type;
    if (kind && NameFits(block, name) && block.GetContinueAddr() != nilTacAddr) {
      return block.GetContinueAddr();
    }
  }
  const bool loop = type == kForBlock || type == kDoBlock || type == kWhileBlock;
  Error(ErrorCode::CouldntFindMatchingLoop, CurrentLineRange(),
        {{KORVstring("BlockType"), loop ? BlockText(type, name, "") : KORVstring("loop")},
         {KORVstring("Reason"), KORVstring("continue")}});
  return nilTacAddr;
}

// Looks at the top block only, so call it once the blocks inside the loop are left and before the
// loop's own Leave. On any other top block it adds nothing.
void BlockStack::AddContinueLabel(SemBase* code) const {
  if (!KV_CHECK(code) || mBlocks.empty()) return;
  const BlockContext& block = mBlocks.peek_back();
  // The innermost loop is the one its own kind and name find first.
  if (block.IsLoop()) code->AddLine(TacOpcode::Label, block.GetContinueAddr());
}

}  // namespace korvel
