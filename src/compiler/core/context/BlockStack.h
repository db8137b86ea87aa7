// The blocks open at the current point of the source, innermost last: which class, module or
// method the point lies in, where Exit and Continue go, the selector of a Select Case, and
// whether blocks close in the order they opened.
#pragma once

#include <cstdint>

#include "compiler/core/symbols/Symbol.h"
#include "support/SimpleVector.h"
#include "text/KORVstring.h"

namespace korvel {

class ClassSymbol;
class DeclarationSymbol;
class EnumSymbol;
class GlobalSymbolTable;
class MethodSymbol;
class ModuleSymbol;
class PropertySymbol;
class SemBase;
class StructureSymbol;
class TacAddr;

enum BlockType : int32_t {
  // For Exit, the innermost loop or method; for Continue, the innermost loop.
  kAnyBlock = 0,
#define BLOCK_TYPE(name, number, ...) name = number,
#include "compiler/core/context/BlockTypes.def"
};

class BlockContext {
 public:
  BlockContext() = default;
  // Makes the block's labels as its type asks. The owner and the selector are borrowed.
  BlockContext(BlockType type, DeclarationSymbol* owner, SemBase* selectExpr, KORVstring name);

  BlockType GetBlockType() const { return mBlockType; }
  // The loop variable of a For block; empty otherwise.
  const KORVstring& GetName() const { return mName; }
  // The declaration whose body this is; null for flow control.
  DeclarationSymbol* GetOwner() const { return mOwner; }
  bool IsLoop() const;
  bool IsMethod() const;
  // nilTacAddr when the block has none.
  TacAddr* GetExitAddr() const { return mExitAddr; }
  TacAddr* GetContinueAddr() const { return mContinueAddr; }
  SemBase* SelectExpr() const;
  void ClearSelectExpr();

 private:
  BlockType mBlockType = kAnyBlock;
  TacAddr* mExitAddr = nullptr;
  TacAddr* mContinueAddr = nullptr;
  KORVstring mName;
  DeclarationSymbol* mOwner = nullptr;
  SemBase* mSelectExpr = nullptr;
};

class BlockStack {
 public:
  BlockStack();

  // Opens the body of a module, the global table, a class, structure, enumeration, property or
  // method.
  void Enter(DeclarationSymbol* owner);
  // Opens flow control: kSelectCase takes its selector, kForBlock optionally its loop variable,
  // whose text names the block.
  void Enter(BlockType type, SemBase* value);
  // Closes flow control. A block of another type is closed all the same, with error 1.
  void Leave(BlockType type);
  // Closes a declaration body. When blocks inside it are still open, they are closed with it,
  // with error 1.
  void Leave(DeclarationSymbol* owner);
  // Closes whatever is open inside the outermost block, without a word.
  void LeaveAllButOutermost();

  uint32_t Count() const { return mBlocks.size(); }
  // There must be one.
  const BlockContext& Innermost() const { return mBlocks.peek_back(); }
  bool IsOwnerOnStack(const DeclarationSymbol* symbol) const;

  // The owner of the innermost block whose owner is of the kind, or null.
  DeclarationSymbol* FindBlockOwner(Symbol::KindId kind) const;
  MethodSymbol* CurrentMethod() const;
  ClassSymbol* CurrentClass() const;
  // A module, or at the outermost level the global table.
  ModuleSymbol* CurrentModule() const;
  PropertySymbol* CurrentProperty() const;
  EnumSymbol* CurrentEnum() const;
  StructureSymbol* CurrentStructure() const;
  GlobalSymbolTable* CurrentGlobalTable() const;
  DeclarationSymbol* CurrentClassOrModule() const;

  // The selector of the innermost Select Case, which must be open.
  SemBase* TopSelectExpr() const;
  void ClearTopSelectExpr();

  // The targets of Exit and Continue; a name is the loop variable that "Exit For i" gives. None
  // found is error 104, and the answer nilTacAddr.
  TacAddr* FindExitAddr(BlockType type, const SemBase* name) const;
  TacAddr* FindContinueAddr(BlockType type, const SemBase* name) const;

  // Places the continue label of the innermost block, when it is a loop, at the end of code.
  void AddContinueLabel(SemBase* code) const;

 private:
  SimpleVector<BlockContext> mBlocks;
};

}  // namespace korvel
