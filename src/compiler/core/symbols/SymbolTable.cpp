/*
 * Keeps each symbol on two lists at once: one in insertion order, which the destructor and the
 * iterators walk, and one per name, whose newest symbol sits in an open-addressed index. Adding
 * appends to the first list and pushes onto the front of the second, while lookup probes the index
 * and follows the chain. Stepping onto a symbol, by name or in order, marks its source unit as
 * used, so even a plain walk affects the reported dependencies.
 */
#include "compiler/core/symbols/SymbolTable.h"

#include "compiler/core/symbols/MethodSymbol.h"
#include "support/Failure.h"

namespace korvel {

namespace {

constexpr uint32_t kInitialIndexSize = 17;

}  // namespace

bool SameNameIterator::Next() {
  if (mStarted and mCurrent) mCurrent = mCurrent->NextSameName();
  mStarted = true;
  MarkSourceUnitUsed(mCurrent);
  return mCurrent != nullptr;
}

SymbolTable::SymbolTable()
    : mIndex(std::make_unique<Symbol*[]>(kInitialIndexSize)), mIndexSize(kInitialIndexSize) {}

SymbolTable::~SymbolTable() {
  KV_ASSERT(0 == mIteratorLocks);
  KV_ASSERT(mIndex);
  uint32_t deleteCtr = 0;
  for (Symbol* item = mFirst; item;) {
    KV_ASSERT(item->mOwner == this);
    // The link is read before the symbol is freed, and the owner is cleared because the symbol's
    // destructor checks that it has none.
    Symbol* next = item->mNextInOrder;
    item->mOwner = nullptr;
    delete item;
    item = next;
    ++deleteCtr;
  }
  KV_ASSERT(deleteCtr == mSymbolCount);
}

void SymbolTable::AddSymbol(std::unique_ptr<Symbol> symbol) {
  KV_ASSERT(0 == mIteratorLocks);
  KV_ASSERT(symbol);
  KV_ASSERT(nullptr == symbol->mOwner);
  Symbol* item = symbol.release();
  item->mOwner = this;
  (mLast ? mLast->mNextInOrder : mFirst) = item;
  mLast = item;
  // Growth comes before the probe, since it moves the buckets. It counts symbols, not distinct
  // names, so an empty bucket is always left to end a probe. With 17 buckets the limit is 8: the
  // tenth symbol finds 9 held and doubles the index to 34.
  if (mSymbolCount > mIndexSize / 2) Rehash();
  ++mSymbolCount;
  Symbol*& bucket = mIndex[Probe(item->mNameHash, item->mName)];
  item->mNextSameName = bucket;
  bucket = item;
}

uint32_t SymbolTable::Probe(uint32_t hash, const KORVstring& name) const {
  uint32_t index = hash % mIndexSize;
  while (mIndex[index] and !(mIndex[index]->mName == name)) index = (index + 1) % mIndexSize;
  return index;
}

Symbol* SymbolTable::Head(const KORVstring& name) const {
  // An empty table, as most classes of a long chain have, answers before the name is hashed.
  if (mSymbolCount == 0) return nullptr;
  return mIndex[Probe(NameHash(name), name)];
}

// Moves only the chain heads, as a chain holds a single name and stays intact. The names in the
// old index are distinct, so the first empty bucket will do without comparing names. A hash of 20
// has its home in bucket 3 of 17, then in bucket 20 of 34.
void SymbolTable::Rehash() {
  const uint32_t newSize = 2 * mIndexSize;
  auto newIndex = std::make_unique<Symbol*[]>(newSize);
  for (uint32_t old = 0; old < mIndexSize; ++old) {
    Symbol* head = mIndex[old];
    if (!head) continue;
    uint32_t index = head->mNameHash % newSize;
    while (newIndex[index]) index = (index + 1) % newSize;
    newIndex[index] = head;
  }
  mIndex = std::move(newIndex);
  mIndexSize = newSize;
}

Symbol* SymbolTable::LookupDeclaration(const KORVstring& name, const KORVstring& unitID,
                                       int32_t line) const {
  Symbol* out = nullptr;
  // Each symbol visited has its unit marked as used, even one that the line or unit test then
  // rejects.
  for (SameNameIterator it = Lookup(name); it.Next();) {
    Symbol* symbol = it.Value();
    if (symbol->GetLine() != line) continue;
    const SourceUnitDependencyLink* unit = symbol->GetSourceUnit();
    if (unit ? !(unit->mUnitID == unitID) : !unitID.IsEmpty()) continue;
    // Two declarations of one name on one line of one unit: the newest is answered.
    if (!KV_CHECK(nullptr == out)) break;
    out = symbol;
  }
  return out;
}

SymbolTableIterator::SymbolTableIterator(const SymbolTable& table) : mTarget(&table) {
  ++mTarget->mIteratorLocks;
}

SymbolTableIterator::~SymbolTableIterator() {
  KV_ASSERT(mTarget->mIteratorLocks > 0);
  --mTarget->mIteratorLocks;
}

bool SymbolTableIterator::Next() {
  if (!mStarted) {
    mStarted = true;
    mCurrent = mTarget->mFirst;
  } else if (mCurrent) {
    mCurrent = mCurrent->NextInOrder();
  }
  MarkSourceUnitUsed(mCurrent);
  return mCurrent != nullptr;
}

// Next is not virtual, so a KindIterator passed here advances by the base class's Next and does
// not call back into this function.
bool NextOfKind(SymbolTableIterator& iterator, Symbol::KindId kind) {
  while (iterator.Next()) {
    if (iterator.Value()->IsA(kind)) return true;
  }
  return false;
}

namespace {

bool NextMethodWhere(SymbolTableIterator& iterator, bool event) {
  while (NextOfKind(iterator, Symbol::kMethod)) {
    const auto* method = static_cast<const MethodSymbol*>(iterator.Value());
    if ((method->GetDispatchMethod() == MethodSymbol::Event) == event) return true;
  }
  return false;
}

}  // namespace

bool NextMethod(SymbolTableIterator& iterator) { return NextMethodWhere(iterator, false); }
bool NextEvent(SymbolTableIterator& iterator) { return NextMethodWhere(iterator, true); }

}  // namespace korvel
