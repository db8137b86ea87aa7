// The symbols of one scope: found by name without regard to letter case, kept in the order added,
// with the symbols of one name on a chain, newest first. Iterators lock a table against insertion.
#pragma once

#include <cstdint>
#include <memory>

#include "compiler/core/symbols/Symbol.h"

namespace korvel {

// Walks the symbols of one name, newest first. It takes no lock.
class SameNameIterator {
 public:
  explicit SameNameIterator(Symbol* head) : mCurrent(head) {}

  // The first call stays on the newest symbol.
  bool Next();
  Symbol* Value() const { return mStarted ? mCurrent : nullptr; }

 private:
  Symbol* mCurrent;
  bool mStarted = false;
};

class SymbolTable {
 public:
  SymbolTable();
  SymbolTable(const SymbolTable&) = delete;
  SymbolTable& operator=(const SymbolTable&) = delete;
  ~SymbolTable();

  // Takes the symbol, which no table may own yet; the table must have no live iterator.
  template <typename T>
  T* Add(std::unique_ptr<T> symbol) {
    T* added = symbol.get();
    AddSymbol(std::unique_ptr<Symbol>(std::move(symbol)));
    return added;
  }

  SameNameIterator Lookup(const KORVstring& name) const { return SameNameIterator(Head(name)); }
  // The one symbol of that name declared on that line in that unit; a symbol made in place
  // matches only the empty unit ID.
  Symbol* LookupDeclaration(const KORVstring& name, const KORVstring& unitID, int32_t line) const;

  uint32_t Count() const { return mSymbolCount; }
  uint32_t IndexSize() const { return mIndexSize; }
  Symbol* First() const { return mFirst; }
  bool IsLocked() const { return mIteratorLocks != 0; }

 private:
  friend class SymbolTableIterator;

  void AddSymbol(std::unique_ptr<Symbol> symbol);
  Symbol* Head(const KORVstring& name) const;
  // The bucket that holds the name's chain, or the empty one where it would go.
  uint32_t Probe(uint32_t hash, const KORVstring& name) const;
  void Rehash();

  std::unique_ptr<Symbol*[]> mIndex;
  uint32_t mIndexSize;
  uint32_t mSymbolCount = 0;
  Symbol* mFirst = nullptr;
  Symbol* mLast = nullptr;
  mutable uint32_t mIteratorLocks = 0;
};

// Walks a table in insertion order, locking it while the iterator lives.
class SymbolTableIterator {
 public:
  explicit SymbolTableIterator(const SymbolTable& table);
  SymbolTableIterator(const SymbolTableIterator&) = delete;
  SymbolTableIterator& operator=(const SymbolTableIterator&) = delete;
  ~SymbolTableIterator();

  bool Next();
  Symbol* Value() const { return mCurrent; }

 private:
  const SymbolTable* mTarget;
  Symbol* mCurrent = nullptr;
  bool mStarted = false;
};

// Member walks: each steps the iterator forward to the next symbol of a kind, the next method that
// is not an event, or the next event. Every symbol passed over counts as stepped onto.
bool NextOfKind(SymbolTableIterator& iterator, Symbol::KindId kind);
bool NextMethod(SymbolTableIterator& iterator);
bool NextEvent(SymbolTableIterator& iterator);

// A walk over the symbols of one kind, whose Value is of the class T of that kind.
template <Symbol::KindId kKind, typename T>
class KindIterator : public SymbolTableIterator {
 public:
  using SymbolTableIterator::SymbolTableIterator;
  bool Next() { return NextOfKind(*this, kKind); }
  T* Value() const { return static_cast<T*>(SymbolTableIterator::Value()); }
};

class PropertySymbol;
class ModuleSymbol;
class TypeSymbol;
class ConstantSymbol;
class FieldSymbol;
using PropertyIterator = KindIterator<Symbol::kProperty, PropertySymbol>;
using ModuleIterator = KindIterator<Symbol::kModule, ModuleSymbol>;
using TypeIterator = KindIterator<Symbol::kType, TypeSymbol>;
using ConstantIterator = KindIterator<Symbol::kConstant, ConstantSymbol>;
using StructureFieldIterator = KindIterator<Symbol::kField, FieldSymbol>;

}  // namespace korvel
