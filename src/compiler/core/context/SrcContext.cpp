#include "compiler/core/context/SrcContext.h"

#include "compiler/core/context/SemBase.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/symbols/Symbol.h"
#include "compiler/core/types/IRDataType.h"
#include "support/Failure.h"

namespace korvel {

SrcContext* gContext = nullptr;

namespace {

// The exact bytes and the encoding, so that neither letter case nor encoding is blurred.
std::string LiteralKey(const KORVstring& text) {
  // The encoding's bytes come first and have a fixed size, so the text behind them cannot blur
  // where one part ends and the other begins.
  const TextEncoding encoding = text.Encoding();
  std::string key(reinterpret_cast<const char*>(&encoding), sizeof encoding);
  key += text.View();
  return key;
}

}  // namespace

LiteralTable::~LiteralTable() = default;

TacAddr* LiteralTable::Own(std::unique_ptr<TacAddr> operand) {
  // The pointer is read before the move, which leaves the argument null. Growth of mOperands moves
  // the owning pointers, not the operands, so addresses already given out stay valid.
  TacAddr* owned = operand.get();
  mOperands.push_back(std::move(operand));
  return owned;
}

TacAddr* LiteralTable::GetLiteral(int64_t value, MainType type) {
  // Keeps the low 32 bits: -1 becomes the key 4294967295 and is cast back to -1 for the constant,
  // while 4294967301 shares the entry of 5.
  const auto low = static_cast<uint32_t>(value);
  auto interned = [&](LiteralMap& literals) {
    // A reference into the map: a missing key is inserted as null and then filled in place, with
    // one lookup.
    TacAddr*& operand = literals[low];
    if (!operand) {
      operand = Own(std::make_unique<TacConstantAddr>(ConstantValue(static_cast<int32_t>(low)),
                                                      IRDataType(type)));
    }
    return operand;
  };
  switch (type) {
    // Tests the whole 64-bit value, so 4294967296 is True although its low half is 0.
    case kBooleanType: return value ? gTrueOperand : gFalseOperand;
    case kSInt32Type: return interned(mInt32Literals);
    case kUInt32Type: return interned(mUInt32Literals);
    case kSInt8Type:
    case kUInt8Type:
    case kSInt16Type:
    case kUInt16Type:
      return Own(std::make_unique<TacConstantAddr>(ConstantValue(static_cast<int32_t>(low)),
                                                   IRDataType(type)));
    case kSInt64Type:
    case kUInt64Type:
      return Own(std::make_unique<TacConstantAddr>(ConstantValue(value), IRDataType(type)));
    default: KV_CHECK(false, "unknown integer type"); return nullptr;
  }
}

TacAddr* LiteralTable::GetStringLiteral(const KORVstring& text) {
  TacAddr*& operand = mStringLiterals[LiteralKey(text)];
  if (!operand) operand = Own(std::make_unique<TacConstantAddr>(text));
  return operand;
}

TacAddr* LiteralTable::GetTypedLiteral(const ConstantValue& value, const IRDataType& type) {
  // An interned operand carries the plain type, so a value whose type has a declaration must not
  // be interned, or it would lose that type.
  if (!type.Declaration()) {
    switch (type.GetMainType()) {
      case kSInt32Type: return GetLiteral(value.SInt32(), kSInt32Type);
      case kStringType: return GetStringLiteral(value.String());
      case kBooleanType: return value.SInt32() ? gTrueOperand : gFalseOperand;
      default: break;
    }
  }
  return Own(std::make_unique<TacConstantAddr>(value, type));
}

SrcContext::SrcContext(const BuildTarget& target)
    : mTarget(target), mScopeRegistry(std::make_unique<LocalTableRegistry>()) {
  SetTargetPointerSize(target);
  auto root = std::make_unique<ModuleSymbolTable>(KORVstring());
  // Borrowed from the registry, which takes the table over in the next step. It has to be the
  // first table added, because ReturnToTopLevel fetches the outermost scope as number 0.
  mSymbols = root.get();
  mScopeRegistry->Add(std::move(root));
  mCode = NewSemCode(IRDataType(), nullptr);
  // If another context is already published it stays, and the destructor of this one then sees
  // that gContext is not its own.
  if (KV_CHECK(nullptr == gContext, "NULL == gContext")) gContext = this;
}

SrcContext::~SrcContext() {
  // The values belong to the running compilation: a context that never became it frees none.
  if (gContext != this) return;
  // Cleared before the values go, so nothing run by their deletion finds a context half torn down.
  // The operands go later still, with the base class.
  gContext = nullptr;
  DeleteAllSemValues();
}

// Label 7 and the Int32 constant 7 are one shared operand, so changing either in place would
// change both.
TacAddr* SrcContext::NewLabel() { return GetLiteral(NextLabelNumber(), kSInt32Type); }

TacAddr* SrcContext::NamedLabel(const KORVstring& name) {
  TacAddr* label = nullptr;
  // A name is in one of the two maps at most: a jump back finds it in defined, a second jump
  // forward in referenced.
  if (mLabels->defined.GetEntry(name, label) || mLabels->referenced.GetEntry(name, label)) {
    return label;
  }
  // Not interned: the number is the label's own.
  label = Own(std::make_unique<TacConstantAddr>(NextLabelNumber()));
  mLabels->referenced.SetEntry(name, label);
  return label;
}

// Moves the operand from referenced to defined, so jumps made earlier and the placed label share
// it. A repeated call changes nothing.
void SrcContext::MarkLabelDefined(const KORVstring& name) {
  if (mLabels->defined.HasEntry(name)) return;
  TacAddr* label = nullptr;
  if (!KV_CHECK(mLabels->referenced.GetEntry(name, label),
                "Trying to claim a label is defined with never actually creating it.")) {
    return;
  }
  mLabels->defined.SetEntry(name, label);
  mLabels->referenced.DeleteEntry(name);
}

// Whatever is still in referenced was never placed. The entries stay there, so a second call would
// report them again.
void SrcContext::ReportUndefinedLabels(const SourceRange& range) {
  for (StringMapIterator<TacAddr*> walk(mLabels->referenced); walk.Next();) {
    Error(ErrorCode::JumpToMissingLabel, range, {{KORVstring("Label"), walk.Key()}});
  }
}

// Only the names start afresh. The number counter runs on, so labels of different methods never
// share a number.
void SrcContext::BeginMethodLabels() {
  mOuterLabels.push_back(std::exchange(mLabels, std::make_unique<Labels>()));
}

void SrcContext::EndMethodLabels(const SourceRange& range) {
  // Must come before the outer labels return, or those would be reported in place of the method's
  // own.
  ReportUndefinedLabels(range);
  if (mOuterLabels.empty()) {
    mLabels = std::make_unique<Labels>();
    return;
  }
  mLabels = std::move(mOuterLabels.back());
  mOuterLabels.pop_back();
}

namespace {

// The link name alone is the key: on a hit the type and offset passed in are not looked at, so a
// name has to stand for the same storage throughout a cache. Instance and static references use
// separate caches, which keeps their storage classes apart.
TacAddr* CachedOperand(StringMap<TacAddr*>& cache, LiteralTable& owner, const IRDataType& type,
                       const KORVstring& linkName, StorageClass storageClass,
                       int32_t storageOffset) {
  TacAddr* operand = nullptr;
  if (cache.GetEntry(linkName, operand)) return operand;
  operand =
      owner.Own(std::make_unique<TacStorageAddr>(storageClass, type, linkName, storageOffset));
  cache.SetEntry(linkName, operand);
  return operand;
}

}  // namespace

TacAddr* SrcContext::GetSymbolRefOperand(const IRDataType& type, const KORVstring& linkName,
                                         int32_t storageOffset) {
  return CachedOperand(mInstanceRefOperands, *this, type, linkName, kInstanceDataStorage,
                       storageOffset);
}

TacAddr* SrcContext::GetSymbolRefOperand(const IRDataType& type, const KORVstring& linkName) {
  return CachedOperand(mStaticRefOperands, *this, type, linkName, kStaticDataStorage, 0);
}

bool SrcContext::HasInvokerStub(const KORVstring& linkID) const {
  return mInvokerStubs.HasEntry(linkID);
}

// Callers ask HasInvokerStub first, since a repeated link ID fails the check and its code is
// dropped. Stubs gather in a code of their own until CommitStubs appends them to the global code.
void SrcContext::AddInvokerStub(SemCode* code, const KORVstring& linkID) {
  if (!KV_CHECK(!mInvokerStubs.HasEntry(linkID), "not invokerStubList.Contains( linkID )")) {
    return;
  }
  mInvokerStubs.AddKey(linkID);
  if (!mPendingStubs) mPendingStubs = NewSemCode(IRDataType(), nullptr);
  mPendingStubs->Append(code);
}

void SrcContext::CommitStubs() {
  if (!mPendingStubs) return;
  if (KV_CHECK(mCode)) mCode->Append(mPendingStubs);
  // The next stub starts a new collection, and a commit without one does nothing. The link IDs
  // remain, so a committed stub is not added twice.
  mPendingStubs = nullptr;
}

void SrcContext::SetInitialPragmas(const PragmaState& pragmas) {
  mPragmas = pragmas;
  mInitialPragmas = pragmas;
}

void SrcContext::PushPragmas() { mPragmaStack.push_back(mPragmas); }

void SrcContext::PopPragmas() {
  if (KV_CHECK(!mPragmaStack.empty())) mPragmas = mPragmaStack.pop_back();
}

void SrcContext::ReturnToTopLevel() {
  blocks.LeaveAllButOutermost();
  mSymbols = mScopeRegistry->Get(0);
  if (!mPragmaStack.empty()) mPragmas = mPragmaStack[0];
  mPragmaStack.clear();
  if (!mOuterLabels.empty()) mLabels = std::move(mOuterLabels.front());
  mOuterLabels.clear();
}

void SrcContext::ResetPragmas() {
  // Looks at the saved state without removing it, because PopPragmas still needs it at the
  // method's end.
  mPragmas = mPragmaStack.empty() ? mInitialPragmas : mPragmaStack.peek_back();
}

void SrcContext::CopyRootDependencyList(StringMap<KORVstring>* result) const {
  if (GlobalSymbolTable* global = blocks.CurrentGlobalTable()) global->CopyDependencyList(result);
}

TacAddr* NewLabel() { return KV_CHECK(gContext) ? gContext->NewLabel() : nilTacAddr; }

TacAddr* Int32Literal(int64_t value) { return gContext->GetLiteral(value, kSInt32Type); }

TacAddr* StringLiteral(const KORVstring& text) { return gContext->GetStringLiteral(text); }

TacAddr* NilLiteral(MainType type) {
  // Unlike an Int32 literal, a pointer-wide nil is a new operand on each call, so nils cannot be
  // recognized by comparing addresses.
  return gContext->GetTypedLiteral(ConstantValue::Nil(), IRDataType(type));
}

TacAddr* LayoutOffset(LayoutField field, int32_t base) {
  // A field at offset 8 with a base of 16 gives the interned Int32 literal 24.
  return Int32Literal(base + gContext->mTarget.RuntimeStructureOffset(field));
}

}  // namespace korvel
