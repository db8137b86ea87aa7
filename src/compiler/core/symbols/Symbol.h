// The base of every named thing that the compiler declares or looks up, and the record of the
// source unit that a symbol was copied from, which lets a compilation report what it depends on.
#pragma once

#include <cstdint>
#include <memory>

#include "text/KORVstring.h"

namespace korvel {

class SymbolTable;

// One source unit merged into the global table. The table owns the links, newest first.
struct SourceUnitDependencyLink {
  SourceUnitDependencyLink(KORVstring unitID, KORVstring reportText,
                           std::unique_ptr<SourceUnitDependencyLink> next);

  KORVstring GetUnitID() const { return mUnitID; }

  bool mUsed = false;
  KORVstring mUnitID;  // Never empty.
  KORVstring mReportText;
  std::unique_ptr<SourceUnitDependencyLink> mNext;
};

class Symbol {
 public:
  enum KindId : int32_t {
#define SYMBOL_KIND(name, number) k##name = number,
#include "compiler/core/symbols/SymbolKinds.def"
  };

  // Declared on the lexer's current line.
  explicit Symbol(const KORVstring& name);
  // The copy that a unit's declarations become in the global table. The original must not be such
  // a copy itself.
  Symbol(const Symbol& original, SourceUnitDependencyLink* sourceUnit);
  Symbol& operator=(const Symbol&) = delete;
  virtual ~Symbol();

  // Whether the symbol is of that kind or of one that its class derives from.
  virtual bool IsA(KindId) const { return false; }
  // The kind of the symbol's own class; -1 for a variable, which is recognised with IsA.
  virtual int32_t Kind() const { return -1; }

  KORVstring Name() const { return mName; }
  const KORVstring& NameRef() const { return mName; }
  uint32_t GetNameHash() const { return mNameHash; }
  int32_t GetLine() const { return mLine; }
  void SetLine(int32_t line) { mLine = line; }
  // Null for a symbol made in place rather than copied from a unit.
  SourceUnitDependencyLink* GetSourceUnit() const { return mSourceUnit; }
  // Null while no table holds the symbol.
  SymbolTable* GetOwner() const { return mOwner; }
  Symbol* NextInOrder() const { return mNextInOrder; }
  Symbol* NextSameName() const { return mNextSameName; }

 private:
  friend class SymbolTable;

  KORVstring mName;
  uint32_t mNameHash;
  SourceUnitDependencyLink* mSourceUnit = nullptr;
  int32_t mLine;
  SymbolTable* mOwner = nullptr;
  Symbol* mNextInOrder = nullptr;
  Symbol* mNextSameName = nullptr;
};

// The hash of a name, blind to the letter case of ASCII letters: h * 31 + c over the bytes, each
// upper-cased and taken as signed.
uint32_t NameHash(const KORVstring& text);

// Sets the used flag of the unit the symbol was copied from, while a compilation runs: during the
// declaration pass, when no compile context exists, nothing counts as used.
void MarkSourceUnitUsed(const Symbol* symbol);

}  // namespace korvel
