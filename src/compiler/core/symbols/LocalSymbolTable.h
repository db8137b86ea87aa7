// The scopes of the code being compiled: one table for each method, statement block, class or
// structure body and module, linked to the enclosing one. A table decides what storage a new
// variable gets, and every pushed table is kept in the registry whose index is the scope id that
// three-address code and the back ends find it by.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "compiler/core/symbols/MemberSymbol.h"
#include "compiler/core/symbols/SymbolTable.h"
#include "compiler/core/tac/TacAddr.h"

namespace korvel {

class ConstantSymbol;
class MethodSymbol;

class VariableSymbol final : public Symbol {
 public:
  enum Role : uint8_t { kLocalVariable = 0, kParameterVariable = 1 };
  enum Flag : uint8_t {
    kRoleMask = 0x03,
    kNeedsInitialization = 0x04,  // zeroed at scope entry
    kNeedsFinalization = 0x08,    // released at scope exit
    kSourceVariable = 0x10,       // written in the source: warned of when unused, debuggable
    kMarkedUsed = 0x20,
    kShadowVariable = 0x40,  // the storage of an inner block's variable
  };

  VariableSymbol(const KORVstring& name, const IRDataType& type, StorageClass storageClass);

  bool IsA(KindId kind) const override { return kind == kVariable; }

  // The variable's operand in three-address code.
  TacStorageAddr* SymbolTacAddr() { return &mStorage; }
  const TacStorageAddr& Storage() const { return mStorage; }
  IRDataType GetType() const { return mStorage.GetType(); }
  StorageClass GetLocation() const { return mStorage.GetStorageClass(); }

  uint8_t Flags() const { return mFlags; }
  int32_t GetRole() const { return mFlags & kRoleMask; }
  void SetRole(int32_t role) { mFlags = (mFlags & ~kRoleMask) | (role & kRoleMask); }
  bool IsLocalVariable() const { return GetRole() == kLocalVariable; }
  bool IsParameterVariable() const { return GetRole() == kParameterVariable; }
  bool NeedsInitialization() const { return mFlags & kNeedsInitialization; }
  bool NeedsFinalization() const { return mFlags & kNeedsFinalization; }
  // A block's variable lives in its shadow, which the enclosing scopes zero and release as well;
  // the shadow gives up what the variable gives up, so that nothing releases a value that the
  // variable only borrows. While something releases the shadow, it is still zeroed at the start:
  // a block that is never entered leaves it unwritten.
  void ClearNeedsInitialization();
  void ClearNeedsFinalization();
  void SetShadow(VariableSymbol* shadow) { mShadow = shadow; }
  bool IsSourceVariable() const { return mFlags & kSourceVariable; }
  // Made by the compiler: never warned of, never listed for the debugger.
  void MarkInternal() { mFlags &= ~kSourceVariable; }
  bool IsShadow() const { return mFlags & kShadowVariable; }
  void MarkShadow() { mFlags |= kShadowVariable; }
  bool IsMarkedUsed() const { return mFlags & kMarkedUsed; }
  void SetMarkedUsed(bool used) { mFlags = used ? mFlags | kMarkedUsed : mFlags & ~kMarkedUsed; }

 private:
  void ShareFlagsWithShadow();

  TacStorageAddr mStorage;
  uint8_t mFlags = kNeedsInitialization | kNeedsFinalization | kSourceVariable;
  VariableSymbol* mShadow = nullptr;  // held by the enclosing table
};

// Copies the shadow's operand (type, storage class, link ID, offset) into the variable's.
void CloneStorage(VariableSymbol* variable, const VariableSymbol* shadow);

class LocalSymbolTable {
 public:
  LocalSymbolTable(const LocalSymbolTable&) = delete;
  LocalSymbolTable& operator=(const LocalSymbolTable&) = delete;
  virtual ~LocalSymbolTable() = default;

  // Gives a new variable its storage.
  virtual void PrepareVariable(VariableSymbol* variable) = 0;
  // Bytes of the frame that the table's stack variables take.
  virtual uint32_t StorageCounter() const { return 0; }
  // A new variable of this table, prepared.
  virtual VariableSymbol* NewVariable(const KORVstring& name, const IRDataType& type);
  // Around the declaration of a Static local.
  virtual void StaticStorageMode() { mStorageMode = kStaticDataStorage; }
  virtual void NormalStorageMode() { mStorageMode = kStaticDataStorage; }
  void SetWeakLinkedDispatch();
  void SetSelectorDispatch();
  void SetNormalDispatch();
  virtual bool IsMethodTable() const { return false; }
  virtual bool IsObjectTable() const { return false; }
  virtual bool IsBlockTable() const { return false; }
  // The method, class, structure or module table that the scope belongs to.
  virtual const LocalSymbolTable* OwnerTable() const { return this; }

  // Links the table into the scope chain at the line where it opens.
  void SetParentScope(LocalSymbolTable* parent, int32_t line);
  // Answers the enclosing table.
  LocalSymbolTable* CloseScope(int32_t line);

  // Any symbol, such as a local constant.
  Symbol* Add(std::unique_ptr<Symbol> symbol) { return mSymbolTable.Add(std::move(symbol)); }
  // A local Declare, which takes the table's dispatch method.
  MethodSymbol* AddMethod(std::unique_ptr<MethodSymbol> method);

  // The nearest variable of the name, from this scope outward, and the table that holds it.
  bool LookupVariable(const KORVstring& name, LocalSymbolTable** table,
                      VariableSymbol** variable) const;
  ConstantSymbol* LookupLocalConstant(const KORVstring& name) const;
  // The methods of the name that fit the call form, outer scopes first; null when none.
  MethodList CollectMethods(const KORVstring& name, CallForm form) const;

  KORVstring GetName() const { return mName; }
  // A method's scope takes its link name once the header is compiled; variables declared after
  // that take link IDs from the new name, so that Static locals of overloads stay apart.
  void SetName(const KORVstring& name);
  KORVstring GetQualifiedName() const { return mQualifiedName; }
  int32_t GetStartLine() const { return mStartLine; }
  int32_t GetEndLine() const { return mEndLine; }
  StorageClass GetStorageMode() const { return mStorageMode; }
  int32_t GetDispatchMethod() const { return mDispatchMethod; }
  LocalSymbolTable* GetNext() const { return mNext; }
  const SymbolTable& GetSymbolTable() const { return mSymbolTable; }

  // A statement's temporaries are dead once the statement has run, so a later statement of the
  // same scope takes one again rather than a new slot: a long run of statements keeps a handful,
  // which the scope zeroes and releases once each. A spare matches the type, the two flags and
  // the storage the scope gives at that moment; null when none does.
  VariableSymbol* TakeSpareTemporary(const IRDataType& type, bool needsInitialization,
                                     bool needsFinalization);
  // Keeps a temporary of this scope, whose statement is over, for the next one that fits. A
  // temporary of another scope, or one already kept, is left alone.
  void KeepSpareTemporary(VariableSymbol* temporary);
  // Whether the temporary is this scope's and is shared between its statements. A construct
  // that is no statement, such as a Select's head, may take a spare and leave it set; only a
  // jump back to a label of the scope runs an earlier statement again after that, without the
  // release at the scope's head. So from a label on, the scope's statements keep their own.
  bool SharesTemporary(const VariableSymbol* temporary) const;
  void KeepTemporariesApart();

 protected:
  LocalSymbolTable(KORVstring name, StorageClass storageMode)
      : mName(std::move(name)), mStorageMode(storageMode) {}

  void SetLinkID(VariableSymbol* variable) const;

  KORVstring mName;
  int32_t mStartLine = 0;
  int32_t mEndLine = 0;
  StorageClass mStorageMode;
  int32_t mDispatchMethod = 0;
  LocalSymbolTable* mNext = nullptr;
  SymbolTable mSymbolTable;
  KORVstring mQualifiedName;
  std::vector<VariableSymbol*> mSpareTemporaries;
  bool mSharesTemporaries = true;
};

// A method or generated function: its stack variables get frame slots.
class MethodSymbolTable : public LocalSymbolTable {
 public:
  explicit MethodSymbolTable(const KORVstring& name) : LocalSymbolTable(name, kStackDataStorage) {}

  void PrepareVariable(VariableSymbol* variable) override;
  uint32_t StorageCounter() const override { return mStorageCounter; }
  void NormalStorageMode() override { mStorageMode = kStackDataStorage; }
  bool IsMethodTable() const override { return true; }

 private:
  void PlaceInFrame(VariableSymbol* variable);

  uint32_t mStorageCounter = 0;
};

// The parameters of a Declare, which are never source variables.
class ExternalMethodSymbolTable final : public MethodSymbolTable {
 public:
  using MethodSymbolTable::MethodSymbolTable;
  VariableSymbol* NewVariable(const KORVstring& name, const IRDataType& type) override;
};

// A class or structure body: variables are instance fields, laid out by the declaration pass.
class ObjectSymbolTable final : public LocalSymbolTable {
 public:
  explicit ObjectSymbolTable(const KORVstring& name)
      : LocalSymbolTable(name, kInstanceDataStorage) {}

  void PrepareVariable(VariableSymbol* variable) override { SetLinkID(variable); }
  void NormalStorageMode() override { mStorageMode = kInstanceDataStorage; }
  bool IsObjectTable() const override { return true; }
};

// A module body, and the root scope of a compilation: variables are globals found by link ID.
class ModuleSymbolTable final : public LocalSymbolTable {
 public:
  explicit ModuleSymbolTable(const KORVstring& name) : LocalSymbolTable(name, kStaticDataStorage) {}

  void PrepareVariable(VariableSymbol* variable) override { SetLinkID(variable); }
};

// A statement block, For loop or Catch clause. Its variables live in the enclosing method's
// storage under a name of their own; the rest it asks of the enclosing table, which must exist.
class BlockSymbolTable final : public LocalSymbolTable {
 public:
  BlockSymbolTable();

  void PrepareVariable(VariableSymbol* variable) override;
  void StaticStorageMode() override;
  void NormalStorageMode() override;
  bool IsMethodTable() const override;
  bool IsObjectTable() const override;
  bool IsBlockTable() const override { return true; }
  const LocalSymbolTable* OwnerTable() const override;

 private:
  // Unique among the blocks of the process, for the names of shadow variables.
  uint32_t mIdentity;
  // Within the declaration of a Static. The main program's storage is static for every
  // variable, so the storage mode cannot tell a Static from a Dim there.
  bool mDeclaringStatic = false;
};

// Owns every scope table pushed during one compilation, in push order; the index is the scope id.
class LocalTableRegistry {
 public:
  LocalTableRegistry() = default;
  LocalTableRegistry(const LocalTableRegistry&) = delete;
  LocalTableRegistry& operator=(const LocalTableRegistry&) = delete;
  virtual ~LocalTableRegistry() = default;

  uint32_t Add(std::unique_ptr<LocalSymbolTable> table);
  // Null for an index that was never given out.
  LocalSymbolTable* Get(uint32_t index) const;
  uint32_t Count() const { return static_cast<uint32_t>(mTables.size()); }

 private:
  std::vector<std::unique_ptr<LocalSymbolTable>> mTables;
};

// Walks the variables of one scope table in declaration order, locking it while it lives.
class LocalVariableIterator {
 public:
  explicit LocalVariableIterator(const LocalSymbolTable& table)
      : mInnerIterator(table.GetSymbolTable()) {}

  bool Next() { return NextOfKind(mInnerIterator, Symbol::kVariable); }
  VariableSymbol* Value() const { return static_cast<VariableSymbol*>(mInnerIterator.Value()); }

 private:
  SymbolTableIterator mInnerIterator;
};

}  // namespace korvel
