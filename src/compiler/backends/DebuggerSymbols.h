// What a debugger needs of a machine-code compilation: for each function a line index from code
// offsets to source lines, and tables of the variables, properties and fields that it can show,
// one per method scope and per class, module, structure, enumeration and delegate. The compiler
// writes these records and never reads them back.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "support/SimpleVector.h"
#include "support/SmartRef.h"
#include "text/KORVstring.h"
#include "text/StringMap.h"

namespace korvel {

class LineIndex {
 public:
  struct Entry {
    uint32_t offset = 0;
    int32_t line = 0;  // as the TAC line carries it
  };

  virtual ~LineIndex() = default;

  // Consecutive code of one source line shares the entry of its first byte. Offsets must not go
  // back; one that does is reported and kept.
  void AddEntry(uint32_t offset, int32_t line);
  // For code that moves by the displacement.
  void RelocateLineIndex(int32_t displacement);

  SimpleVector<Entry> mIndex;
  KORVstring mUnitName;
};

// Where a debugger finds a value.
enum DebugLocation : int32_t {
  kDebugGlobal = 0,  // globals and shared members, by link name
  kDebugStackFrame = 1,
  kDebugObjectMember = 2,
  kDebugStructureField = 3,
};

// One variable, property or field.
struct DebugSymbolEntry {
  DebugSymbolEntry() = default;
  // Copies what the entry's kind uses: a computed entry its accessor, a stored one its location.
  DebugSymbolEntry(const DebugSymbolEntry& other);
  DebugSymbolEntry& operator=(const DebugSymbolEntry&) = delete;

  KORVstring mTypeName;
  KORVstring mDisplayName;
  bool mComputed = false;
  KORVstring mAccessorLinkName;  // computed only: the getter
  int32_t mAccessorValue = 0;    // computed only: the property's storage offset
  int32_t mLocationKind = kDebugGlobal;
  int32_t mLocationOffset = 0;
  int32_t mStorageSize = 0;
  KORVstring mLinkName;
  bool mReference = false;
};

// The symbols of one scope, class, module, structure or delegate.
class DebugSymbolTable {
 public:
  // A lookup structure that a reader may build over the entries; none is built here.
  class InternalMap {
   public:
    virtual ~InternalMap() = default;
  };

  explicit DebugSymbolTable(KORVstring name) : mName(std::move(name)) {}
  DebugSymbolTable(const DebugSymbolTable&) = delete;
  DebugSymbolTable& operator=(const DebugSymbolTable&) = delete;

  const KORVstring& Name() const { return mName; }
  uint32_t Count() const { return mEntries.size(); }
  const DebugSymbolEntry& Entry(uint32_t index) const { return *mEntries[index]; }

  // Only while no lookup structure exists.
  void AddEntry(std::unique_ptr<DebugSymbolEntry> entry);
  // Puts copies of the parent's entries in front of this table's own, the parent's last first.
  void Inherit(const DebugSymbolTable* parent);

  std::unique_ptr<InternalMap> mInternalMapPtr;
  KORVstring mUnitName;  // method tables
  int32_t mFirstLine = 0;
  int32_t mLastLine = 0;
  KORVstring mSuperclassName;                              // class tables
  SimpleVector<SmartRef<DebugSymbolTable>> mNestedTables;  // module tables

 private:
  SimpleVector<std::unique_ptr<DebugSymbolEntry>> mEntries;
  KORVstring mName;
};

struct DebugEnumTable {
  struct Value {
    KORVstring name;
    int64_t value = 0;
  };

  virtual ~DebugEnumTable() = default;

  KORVstring mLinkName;
  uint32_t mStorageSize = 0;  // of the underlying integer type
  SimpleVector<Value> mValues;
};

// The symbol tables of one compilation. The maps are keyed by link name, ignoring case.
class DebugData {
 public:
  DebugData() = default;
  DebugData(const DebugData&) = delete;
  DebugData& operator=(const DebugData&) = delete;
  virtual ~DebugData() = default;

  SimpleVector<SmartRef<DebugSymbolTable>> mLocalTables;  // method scopes with an entry
  StringMap<SmartRef<DebugSymbolTable>> classSymbols;
  StringMap<SmartRef<DebugSymbolTable>> moduleSymbols;
  StringMap<SmartRef<DebugSymbolTable>> structSymbols;
  StringMap<SmartRef<DebugEnumTable>> enumSymbols;
  StringMap<SmartRef<DebugSymbolTable>> delegateSymbols;
};

}  // namespace korvel
