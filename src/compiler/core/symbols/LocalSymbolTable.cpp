/*
 * Gives the variables of each scope their storage and resolves names through the chain of scopes.
 * SetParentScope links a table to its enclosing one; NewVariable has PrepareVariable assign a link
 * ID, and in a method a frame slot too, before the variable is entered; lookups follow mNext
 * outward. A block owns no storage: it makes a shadow variable in the enclosing table and copies
 * its operand, so it must be linked before it declares anything. Temporaries are recycled between
 * statements through a list of spares.
 */
#include "compiler/core/symbols/LocalSymbolTable.h"

#include <algorithm>

#include "compiler/core/symbols/ConstantSymbol.h"
#include "compiler/core/symbols/LinkNames.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "support/Failure.h"
#include "text/Characters.h"

namespace korvel {

VariableSymbol::VariableSymbol(const KORVstring& name, const IRDataType& type,
                               StorageClass storageClass)
    : Symbol(name), mStorage(storageClass, type, KORVstring(), 0) {}

void VariableSymbol::ClearNeedsInitialization() {
  mFlags &= ~kNeedsInitialization;
  ShareFlagsWithShadow();
}

void VariableSymbol::ClearNeedsFinalization() {
  mFlags &= ~kNeedsFinalization;
  ShareFlagsWithShadow();
}

// Called after a flag was cleared. Giving up initialization alone leaves the shadow as it is; once
// finalization is gone too, the shadow loses both. It clears through the shadow's own methods, so
// the change passes on through nested blocks.
void VariableSymbol::ShareFlagsWithShadow() {
  if (!mShadow) return;
  if (!NeedsFinalization()) {
    if (mShadow->NeedsFinalization()) mShadow->ClearNeedsFinalization();
    if (!NeedsInitialization() and mShadow->NeedsInitialization()) {
      mShadow->ClearNeedsInitialization();
    }
  }
}

void CloneStorage(VariableSymbol* variable, const VariableSymbol* shadow) {
  KV_ASSERT(shadow);
  // The operand is copied, not shared, so the shadow must have its storage before this is called.
  TacStorageAddr* storage = variable->SymbolTacAddr();
  storage->SetType(shadow->Storage().GetType());
  storage->SetStorageClass(shadow->Storage().GetStorageClass());
  storage->SetLinkID(shadow->Storage().LinkID());
  storage->SetStorageOffset(shadow->Storage().StorageOffset());
}

VariableSymbol* LocalSymbolTable::NewVariable(const KORVstring& name, const IRDataType& type) {
  auto variable = std::make_unique<VariableSymbol>(name, type, mStorageMode);
  PrepareVariable(variable.get());
  return mSymbolTable.Add(std::move(variable));
}

VariableSymbol* LocalSymbolTable::TakeSpareTemporary(const IRDataType& type,
                                                     bool needsInitialization,
                                                     bool needsFinalization) {
  const auto fits = [&](const VariableSymbol* spare) {
    return spare->GetType() == type and spare->GetLocation() == mStorageMode and
           spare->NeedsInitialization() == needsInitialization and
           spare->NeedsFinalization() == needsFinalization;
  };
  const auto found = std::ranges::find_if(mSpareTemporaries, fits);
  if (found == mSpareTemporaries.end()) return nullptr;
  VariableSymbol* spare = *found;
  // Taken off the list so that no second user gets it while it is in use.
  mSpareTemporaries.erase(found);
  return spare;
}

void LocalSymbolTable::KeepSpareTemporary(VariableSymbol* temporary) {
  if (SharesTemporary(temporary) and
      std::ranges::find(mSpareTemporaries, temporary) == mSpareTemporaries.end()) {
    mSpareTemporaries.push_back(temporary);
  }
}

bool LocalSymbolTable::SharesTemporary(const VariableSymbol* temporary) const {
  // Fields of an object are no statement's to share.
  if (!mSharesTemporaries or IsObjectTable()) return false;
  // Several symbols may have the same name, so the temporary is recognized by its address.
  for (SameNameIterator each = mSymbolTable.Lookup(temporary->Name()); each.Next();) {
    if (each.Value() == temporary) return true;
  }
  return false;
}

void LocalSymbolTable::KeepTemporariesApart() {
  mSharesTemporaries = false;
  // TakeSpareTemporary does not look at the flag, so the list has to be emptied as well.
  mSpareTemporaries.clear();
}

void LocalSymbolTable::SetWeakLinkedDispatch() { mDispatchMethod = MethodSymbol::WeakLinked; }
void LocalSymbolTable::SetSelectorDispatch() { mDispatchMethod = MethodSymbol::ObjCMessage; }
void LocalSymbolTable::SetNormalDispatch() { mDispatchMethod = MethodSymbol::Normal; }

void LocalSymbolTable::SetParentScope(LocalSymbolTable* parent, int32_t line) {
  mNext = parent;
  mStartLine = line;
  // Setting the same name again rebuilds the qualified name under the new parent: "F" within "M"
  // becomes "M.F".
  SetName(mName);
}

void LocalSymbolTable::SetName(const KORVstring& name) {
  mName = name;
  // Only this table changes; scopes already linked beneath it keep the old prefix until they are
  // named again.
  mQualifiedName = mNext ? QualifiedName(mNext->mQualifiedName, mName) : mName;
}

LocalSymbolTable* LocalSymbolTable::CloseScope(int32_t line) {
  mEndLine = line;
  return mNext;
}

MethodSymbol* LocalSymbolTable::AddMethod(std::unique_ptr<MethodSymbol> method) {
  KV_ASSERT(method);
  method->SetDispatchMethod(mDispatchMethod);
  return mSymbolTable.Add(std::move(method));
}

bool LocalSymbolTable::LookupVariable(const KORVstring& name, LocalSymbolTable** table,
                                      VariableSymbol** variable) const {
  for (const LocalSymbolTable* scope = this; scope; scope = scope->mNext) {
    for (SameNameIterator it = scope->mSymbolTable.Lookup(name); it.Next();) {
      // A symbol of another kind does not hide a variable: the search goes on, outward if need be.
      // When nothing is found, the outputs stay untouched.
      if (!it.Value()->IsA(Symbol::kVariable)) continue;
      if (table) *table = const_cast<LocalSymbolTable*>(scope);
      if (variable) *variable = static_cast<VariableSymbol*>(it.Value());
      return true;
    }
  }
  return false;
}

ConstantSymbol* LocalSymbolTable::LookupLocalConstant(const KORVstring& name) const {
  for (const LocalSymbolTable* scope = this; scope; scope = scope->mNext) {
    for (SameNameIterator it = scope->mSymbolTable.Lookup(name); it.Next();) {
      if (it.Value()->IsA(Symbol::kConstant)) return static_cast<ConstantSymbol*>(it.Value());
    }
  }
  return nullptr;
}

MethodList LocalSymbolTable::CollectMethods(const KORVstring& name, CallForm form) const {
  MethodList result = mNext ? mNext->CollectMethods(name, form) : MethodList();
  for (SameNameIterator it = mSymbolTable.Lookup(name); it.Next();) {
    if (it.Value()->IsA(Symbol::kMethod) and
        MatchesCallForm(static_cast<MethodSymbol*>(it.Value()), form)) {
      AppendMethod(result, static_cast<MethodSymbol*>(it.Value()));
    }
  }
  return result;
}

void LocalSymbolTable::SetLinkID(VariableSymbol* variable) const {
  variable->SymbolTacAddr()->SetLinkID(QualifiedName(mQualifiedName, variable->Name()));
}

void MethodSymbolTable::PrepareVariable(VariableSymbol* variable) {
  SetLinkID(variable);
  switch (variable->GetLocation()) {
    case kStaticDataStorage: break;
    case kStackDataStorage: PlaceInFrame(variable); break;
    default: KV_CHECK(0, "illegal storage class for method variable"); break;
  }
  // A variable outside the frame is neither zeroed at entry nor released at exit, so a Static
  // keeps its value between calls.
  if (mStorageMode != kStackDataStorage) {
    variable->ClearNeedsInitialization();
    variable->ClearNeedsFinalization();
  } else {
    // The first placement reserved room below the final one, which the frame keeps.
    PlaceInFrame(variable);
  }
}

void MethodSymbolTable::PlaceInFrame(VariableSymbol* variable) {
  const IRDataType type = variable->GetType();
  // With the counter at 5, a 4-byte type aligned to 4 lands at offset 8 and moves the counter to
  // 12.
  const auto offset =
      static_cast<uint32_t>(type.AlignedOffset(static_cast<int32_t>(mStorageCounter)));
  variable->SymbolTacAddr()->SetStorageOffset(static_cast<int32_t>(offset));
  mStorageCounter = offset + static_cast<uint32_t>(type.StorageSize());
}

VariableSymbol* ExternalMethodSymbolTable::NewVariable(const KORVstring& name,
                                                       const IRDataType& type) {
  VariableSymbol* variable = MethodSymbolTable::NewVariable(name, type);
  variable->MarkInternal();
  return variable;
}

namespace {

uint32_t gBlockCounter = 0;

}  // namespace

BlockSymbolTable::BlockSymbolTable()
    : LocalSymbolTable(KORVstring(), kStackDataStorage), mIdentity(++gBlockCounter) {}

void BlockSymbolTable::PrepareVariable(VariableSymbol* variable) {
  KV_ASSERT(variable);
  KV_ASSERT(mNext);
  // If the enclosing table is a block too, it makes a shadow of its own in turn, and so on out to
  // a table that has storage. The identity in the name keeps equal names from different blocks
  // apart.
  VariableSymbol* shadow = mNext->NewVariable(
      variable->Name() + KORVstring(" ") + FormatHex8(mIdentity), variable->GetType());
  KV_ASSERT(shadow);
  CloneStorage(variable, shadow);
  // A Static keeps its value from one round of the block to the next; its shadow's table
  // releases it at the end.
  if (mDeclaringStatic or !shadow->NeedsInitialization()) variable->ClearNeedsInitialization();
  if (mDeclaringStatic or !shadow->NeedsFinalization()) variable->ClearNeedsFinalization();
  shadow->MarkInternal();
  shadow->MarkShadow();
  // Linked last: with the shadow already set, clearing the flags above could clear the shadow's as
  // well, and its table would no longer release it.
  variable->SetShadow(shadow);
}

void BlockSymbolTable::StaticStorageMode() {
  KV_ASSERT(mNext);
  mNext->StaticStorageMode();
  mStorageMode = mNext->GetStorageMode();
  mDeclaringStatic = true;
}

void BlockSymbolTable::NormalStorageMode() {
  KV_ASSERT(mNext);
  mNext->NormalStorageMode();
  // The enclosing table decides the mode and it is read back: a block ends up with stack storage
  // in a method, instance storage in a class and static storage in a module.
  mStorageMode = mNext->GetStorageMode();
  mDeclaringStatic = false;
}

bool BlockSymbolTable::IsMethodTable() const {
  return KV_CHECK(mNext) ? mNext->IsMethodTable() : false;
}

bool BlockSymbolTable::IsObjectTable() const {
  return KV_CHECK(mNext) ? mNext->IsObjectTable() : false;
}

const LocalSymbolTable* BlockSymbolTable::OwnerTable() const {
  return mNext ? mNext->OwnerTable() : this;
}

uint32_t LocalTableRegistry::Add(std::unique_ptr<LocalSymbolTable> table) {
  // The first table gets 0. Tables are only appended, so an id stays valid, and pointers to them
  // survive the vector's growth because each table is its own allocation.
  mTables.push_back(std::move(table));
  return static_cast<uint32_t>(mTables.size() - 1);
}

LocalSymbolTable* LocalTableRegistry::Get(uint32_t index) const {
  return KV_CHECK(index < mTables.size()) ? mTables[index].get() : nullptr;
}

}  // namespace korvel
