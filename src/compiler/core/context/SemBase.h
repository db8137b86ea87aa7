// The semantic values that grammar actions make and pass up the parser's stack: code with its
// result, operands, identifiers, declarations and lists of values. Every value is registered
// when made and lives until the compilation ends, so actions may share values freely and never
// free one.
#pragma once

#include <cstdint>
#include <list>
#include <utility>
#include <vector>

#include "abi/Intrinsics.h"
#include "compiler/core/diagnostics/SourceRange.h"
#include "compiler/core/tac/TacLine.h"
#include "compiler/core/types/IRDataType.h"
#include "text/KORVstring.h"

namespace korvel {

class DeclarationSymbol;
class SemCode;
class VariableSymbol;

// The temporaries that a piece of code made, which the statement around it releases.
using TemporaryList = std::list<VariableSymbol*>;

class SemBase {
 public:
  // Four characters, the first in the most significant byte.
  enum Tag : uint32_t {
    kBaseTag = 0x42617365,        // 'Base'
    kCodeTag = 0x436F6465,        // 'Code'
    kValueTag = 0x56616C75,       // 'Valu'
    kListTag = 0x4C697374,        // 'List'
    kNameTag = 0x4E616D65,        // 'Name'
    kIdentifierTag = 0x4964656E,  // 'Iden'
    kDeadTag = 0x44454144,        // 'DEAD'
  };

  SemBase(const SemBase&) = delete;
  SemBase& operator=(const SemBase&) = delete;

  Tag GetTag() const { return mClass; }

  virtual KORVstring toString() const;
  virtual bool IsList() const { return false; }
  virtual bool IsValue() const { return false; }
  virtual bool IsIdentifier() const { return false; }
  virtual bool IsConstant() const { return false; }
  virtual bool IsName() const { return false; }
  virtual void Append(SemBase* value);
  virtual SemBase* First() const { return nullptr; }
  SemBase* NextSibling() const { return mSibling; }
  virtual SemBase* Clone() const;
  // The code of a SemCode; null for every other kind.
  virtual TacBlock* Code() { return nullptr; }
  virtual SemCode* AsCode() { return nullptr; }
  virtual void SetType(const IRDataType& type);
  virtual IRDataType GetType() const { return {}; }
  virtual ConstantValue GetValue() const { return {}; }
  virtual TacAddr* GetAddr() const { return nilTacAddr; }

  // Only a SemCode has lines and temporaries; on other kinds these are internal failures. A line
  // takes the first line of the value's range as its source line. A temporary is a hidden
  // variable of the current scope, answered as a SemValue of its operand.
  void AddLine(TacOpcode opcode, TacAddr* a = nilTacAddr, TacAddr* b = nilTacAddr,
               TacAddr* result = nilTacAddr);
  SemBase* NewTemp(const IRDataType& type, const SourceRange* range, bool needsInitialization,
                   bool needsFinalization);
  TemporaryList* Temporaries();

  const SourceRange& GetSourceRange() const { return mRange; }
  void SetSourceRange(const SourceRange& range) { mRange = range; }
  void ExtendSourceRange(const SourceRange& range) { mRange = MergeSourceRange(mRange, range); }

 protected:
  // Registers the value, with the current token's line as its range.
  explicit SemBase(Tag tag);
  // Only DeleteAllSemValues destroys values.
  virtual ~SemBase();
  // An internal failure naming what was asked of the wrong kind.
  static void Error(const char* message);

 private:
  friend class SemList;
  friend void DeleteAllSemValues();

  Tag mClass;
  SourceRange mRange;
  SemBase* mSibling = nullptr;
  SemBase* mRegistryNext = nullptr;
};

// A fragment of code, the value it yields (normally a temporary, may be null) and the
// temporaries it made.
class SemCode final : public SemBase {
 public:
  // Moves other's lines and temporaries behind this value's own, leaving other with neither, so
  // that a long expression costs time in proportion to its length. Whoever releases the
  // temporaries of appended code finds them here. Other's result is not taken over. A value
  // without code is error 1 at its range.
  void Append(SemBase* other) override;
  // The same for a part that may be null or hold no code, which adds nothing.
  void AppendIfCode(SemBase* part) {
    if (part and part->Code()) Append(part);
  }
  SemBase* Clone() const override;
  TacBlock* Code() override { return &mCode; }
  SemCode* AsCode() override { return this; }
  IRDataType GetType() const override;
  TacAddr* GetAddr() const override;
  KORVstring toString() const override;

  SemBase* Result() const { return mResult; }
  void SetResult(SemBase* result) { mResult = result; }
  TemporaryList& GetTemporaries() { return mTemporaries; }

  // Verbs for emitting code, named for the lines they add.
  void Place(TacAddr* label) { AddLine(TacOpcode::Label, label); }
  void Jump(TacAddr* label) { AddLine(TacOpcode::Jump, nilTacAddr, nilTacAddr, label); }
  void JumpIfTrue(TacAddr* condition, TacAddr* label);
  void JumpIfFalse(TacAddr* condition, TacAddr* label);
  void Store(TacAddr* value, TacAddr* storage) {
    AddLine(TacOpcode::Store, value, nilTacAddr, storage);
  }
  void PushParam(TacAddr* value) { AddLine(TacOpcode::PushParam, value); }
  void CallIntrinsic(Intrinsic routine, TacAddr* result = nilTacAddr);

 private:
  friend SemCode* NewSemCode(const IRDataType& resultType, const SourceRange* range);
  friend SemCode* NewSemCodeWithResult(SemBase* result, const SourceRange* range);
  SemCode() : SemBase(kCodeTag) {}

  TacBlock mCode;
  SemBase* mResult = nullptr;
  TemporaryList mTemporaries;
};

// Wraps an operand, which it borrows.
class SemValue final : public SemBase {
 public:
  KORVstring toString() const override;
  bool IsValue() const override { return true; }
  bool IsConstant() const override { return mOperand->IsConstant(); }
  SemBase* Clone() const override;
  void SetType(const IRDataType& type) override;
  IRDataType GetType() const override { return mOperand->GetType(); }
  ConstantValue GetValue() const override;
  TacAddr* GetAddr() const override { return mOperand; }

 private:
  friend SemValue* NewSemValue(TacAddr* operand, const SourceRange* range);
  explicit SemValue(TacAddr* operand) : SemBase(kValueTag), mOperand(operand) {}

  TacAddr* mOperand;
};

// A chain of values linked through their siblings.
class SemList final : public SemBase {
 public:
  KORVstring toString() const override;
  bool IsList() const override { return true; }
  // Appends the value and every sibling that already follows it.
  void Append(SemBase* value) override;
  SemBase* First() const override { return mHead; }
  SemBase* Clone() const override;
  void SetType(const IRDataType& type) override;

 private:
  friend SemList* NewSemList(SemBase* first);
  SemList() : SemBase(kListTag) {}

  SemBase* mHead = nullptr;
  SemBase* mTail = nullptr;
};

// Designates a declaration, which it borrows; never null.
class SemName final : public SemBase {
 public:
  static SemName* New(DeclarationSymbol* symbol);

  bool IsName() const override { return true; }
  SemBase* Clone() const override { return New(mSymbol); }
  IRDataType GetType() const override;
  DeclarationSymbol* Symbol() const { return mSymbol; }

 private:
  explicit SemName(DeclarationSymbol* symbol) : SemBase(kNameTag), mSymbol(symbol) {}

  DeclarationSymbol* mSymbol;
};

// A name as written, with the type that an action may give it.
class SemIdentifier final : public SemBase {
 public:
  KORVstring toString() const override { return mText; }
  bool IsIdentifier() const override { return true; }
  SemBase* Clone() const override;
  void SetType(const IRDataType& type) override { mType = type; }
  IRDataType GetType() const override { return mType; }
  const KORVstring& Text() const { return mText; }

 private:
  friend SemIdentifier* NewSemIdentifierAt(const KORVstring& text, const SourceRange& range);
  friend SemIdentifier* NewSemIdentifier(const KORVstring& text);
  explicit SemIdentifier(KORVstring text) : SemBase(kIdentifierTag), mText(std::move(text)) {}

  IRDataType mType;
  KORVstring mText;
};

// The factories; a null range leaves the current token's line.
SemBase* NewSemBase();
SemIdentifier* NewSemIdentifier(const KORVstring& text);
SemIdentifier* NewSemIdentifierAt(const KORVstring& text, const SourceRange& range);
SemValue* NewSemValue(TacAddr* operand, const SourceRange* range);
// A result type other than kNoType gives the code a new temporary of that type as its result.
SemCode* NewSemCode(const IRDataType& resultType, const SourceRange* range);
SemCode* NewSemCodeWithResult(SemBase* result, const SourceRange* range);
// Code without a result, at the current token's line.
inline SemCode* EmptyCode() { return NewSemCode(IRDataType(), nullptr); }
// Code without a result or a place in the source: what stands where nothing could be compiled,
// and code that only gathers other code.
inline SemCode* UnplacedCode() {
  const SourceRange nowhere;
  return NewSemCode(IRDataType(), &nowhere);
}
// The first element must exist.
SemList* NewSemList(SemBase* first);
// A variable of the current scope that no source names and no statement releases, such as a
// flag that outlasts the statement that makes it.
VariableSymbol* NewHiddenVariable(const IRDataType& type, bool needsInitialization,
                                  bool needsFinalization);

// The items of a comma list in order; a lone value is a list of one, and null a list of none.
std::vector<SemBase*> ListItems(SemBase* list);
// Builds comma lists: either side may be null; a non-list list is wrapped in a SemList first; a
// list item contributes its elements.
SemBase* AppendSem(SemBase* list, SemBase* item);
// The same, except that code is not wrapped: the item's code is appended to it.
SemBase* AppendSemItem(SemBase* list, SemBase* item);
// Either may be null; otherwise b's code goes behind a's, and the answer is a.
SemBase* ConcatenateCode(SemBase* a, SemBase* b);

// Frees every value made so far, newest first. The compile context calls it when it ends.
void DeleteAllSemValues();

}  // namespace korvel
