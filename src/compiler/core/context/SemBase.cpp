#include "compiler/core/context/SemBase.h"

#include <string>

#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/TypeSymbol.h"
#include "compiler/core/tac/IntrinsicOperands.h"
#include "support/Failure.h"
#include "text/Characters.h"

namespace korvel {
namespace {

SemBase* gRegistry = nullptr;
uint32_t gTemporaryCounter = 0;

KORVstring Ascii(const char* text) { return KORVstring(text, kEncodingASCII); }

// Eight upper-case hexadecimal digits, so that a temporary's name never meets an identifier.
KORVstring NextTemporaryName() {
  KORVstring name = FormatHex8(gTemporaryCounter++);
  name.SetEncoding(kEncodingUTF8);
  return name;
}

}  // namespace

SemBase::SemBase(Tag tag) : mClass(tag), mRange(CurrentLineRange()), mRegistryNext(gRegistry) {
  gRegistry = this;
}

SemBase::~SemBase() {
  KV_CHECK(mClass != kDeadTag, "mClass != 'DEAD'");
  mClass = kDeadTag;
}

void SemBase::Error(const char* message) { KV_CHECK(false, message); }

KORVstring SemBase::toString() const { return Ascii("<null>"); }

void SemBase::Append(SemBase*) { Error("Append called on invalid SemBase type"); }

SemBase* SemBase::Clone() const {
  Error("Clone called on invalid SemBase type");
  return nullptr;
}

void SemBase::SetType(const IRDataType&) { Error("SetType called on invalid SemBase type"); }

void SemBase::AddLine(TacOpcode opcode, TacAddr* a, TacAddr* b, TacAddr* result) {
  TacBlock* code = Code();
  if (!code) return Error("AddLine called on invalid SemBase type");
  code->AddLine(opcode, a, b, result, mRange.line);
}

SemBase* SemBase::NewTemp(const IRDataType& type, const SourceRange* range,
                          bool needsInitialization, bool needsFinalization) {
  SemCode* code = AsCode();
  if (!code) {
    Error("NewTemp called on invalid SemBase type");
    return nullptr;
  }
  if (!KV_CHECK(gContext) || !KV_CHECK(gContext->mSymbols)) return nullptr;
  VariableSymbol* variable =
      gContext->mSymbols->TakeSpareTemporary(type, needsInitialization, needsFinalization);
  if (!variable) variable = NewHiddenVariable(type, needsInitialization, needsFinalization);
  if (!variable) return nullptr;
  code->GetTemporaries().push_back(variable);
  return NewSemValue(variable->SymbolTacAddr(), range);
}

VariableSymbol* NewHiddenVariable(const IRDataType& type, bool needsInitialization,
                                  bool needsFinalization) {
  if (!KV_CHECK(gContext) || !KV_CHECK(gContext->mSymbols)) return nullptr;
  VariableSymbol* variable = gContext->mSymbols->NewVariable(NextTemporaryName(), type);
  if (!variable) return nullptr;
  variable->MarkInternal();
  if (!needsInitialization) variable->ClearNeedsInitialization();
  if (!needsFinalization) variable->ClearNeedsFinalization();
  return variable;
}

TemporaryList* SemBase::Temporaries() {
  SemCode* code = AsCode();
  if (!code) Error("Temporaries called on invalid SemBase type");
  return code ? &code->GetTemporaries() : nullptr;
}

void SemCode::Append(SemBase* other) {
  if (!KV_CHECK_AS(other, "code")) return;
  TacBlock* code = other->Code();
  if (!code) {
    korvel::Error(ErrorCode::Syntax, other->GetSourceRange());
    return;
  }
  // Code placed at no character of a line this code lies on, such as what the compiler adds of
  // its own, leaves its range alone.
  const SourceRange& added = other->GetSourceRange();
  const SourceRange& own = GetSourceRange();
  if (added.character >= 0 or own.character < 0 or added.line < own.line or
      added.endLine > own.endLine) {
    ExtendSourceRange(added);
  }
  if (!KV_CHECK(code != &mCode)) return;
  mCode.Splice(*code);
  // Splicing keeps a long expression linear: each temporary moves once per append, in O(1).
  mTemporaries.splice(mTemporaries.end(), other->AsCode()->mTemporaries);
}

SemBase* SemCode::Clone() const {
  SemCode* clone = NewSemCodeWithResult(mResult, &GetSourceRange());
  for (const TacLine& line : mCode) clone->mCode.AddLineCopy(line);
  clone->mTemporaries = mTemporaries;
  return clone;
}

IRDataType SemCode::GetType() const { return mResult ? mResult->GetType() : IRDataType(); }

TacAddr* SemCode::GetAddr() const { return mResult ? mResult->GetAddr() : nilTacAddr; }

KORVstring SemCode::toString() const { return Ascii("<code>"); }

void SemCode::JumpIfTrue(TacAddr* condition, TacAddr* label) {
  AddLine(TacOpcode::IfNEI, condition, gFalseOperand, label);
}

void SemCode::JumpIfFalse(TacAddr* condition, TacAddr* label) {
  AddLine(TacOpcode::IfEQI, condition, gFalseOperand, label);
}

void SemCode::CallIntrinsic(Intrinsic routine, TacAddr* result) {
  AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(routine), nilTacAddr, result);
}

KORVstring SemValue::toString() const {
  if (mOperand->IsConstant()) {
    return ConstantValue::ToString(mOperand->GetValue(), mOperand->GetType());
  }
  // Identifies the operand object, for debugging only.
  const std::string text = "Symbol" + std::to_string(reinterpret_cast<intptr_t>(mOperand));
  return KORVstring(std::string_view(text), kEncodingASCII);
}

SemBase* SemValue::Clone() const { return NewSemValue(mOperand, &GetSourceRange()); }

void SemValue::SetType(const IRDataType&) { Error("SetType is prohibited on SemValue"); }

ConstantValue SemValue::GetValue() const {
  return mOperand->IsConstant() ? mOperand->GetValue() : ConstantValue();
}

KORVstring SemList::toString() const {
  KORVstring text = Ascii("[");
  for (const SemBase* item = mHead; item; item = item->NextSibling()) {
    if (item != mHead) text += ",";
    text += item->toString();
  }
  text += "]";
  return text;
}

void SemList::Append(SemBase* value) {
  if (!KV_CHECK_AS(value, "x")) return;
  ExtendSourceRange(value->GetSourceRange());
  if (mTail) {
    mTail->mSibling = value;
  } else {
    mHead = value;
  }
  mTail = value;
  while (mTail->mSibling) mTail = mTail->mSibling;
}

SemBase* SemList::Clone() const {
  if (!KV_CHECK(mHead)) return nullptr;
  SemList* clone = nullptr;
  for (const SemBase* item = mHead; item; item = item->NextSibling()) {
    SemBase* copy = item->Clone();
    if (!copy) continue;
    if (clone) {
      clone->Append(copy);
    } else {
      clone = NewSemList(copy);
    }
  }
  if (clone) clone->SetSourceRange(GetSourceRange());
  return clone;
}

void SemList::SetType(const IRDataType& type) {
  for (SemBase* item = mHead; item; item = item->NextSibling()) item->SetType(type);
}

SemName* SemName::New(DeclarationSymbol* symbol) {
  if (!KV_CHECK_AS(symbol, "c")) return nullptr;
  return new SemName(symbol);
}

IRDataType SemName::GetType() const {
  if (!mSymbol->IsA(Symbol::kType)) return {};
  return static_cast<const TypeSymbol*>(mSymbol)->InstanceType();
}

SemBase* SemIdentifier::Clone() const { return NewSemIdentifierAt(mText, GetSourceRange()); }

SemBase* NewSemBase() {
  struct Plain final : SemBase {
    Plain() : SemBase(kBaseTag) {}
  };
  return new Plain;
}

SemIdentifier* NewSemIdentifier(const KORVstring& text) { return new SemIdentifier(text); }

SemIdentifier* NewSemIdentifierAt(const KORVstring& text, const SourceRange& range) {
  auto* identifier = new SemIdentifier(text);
  identifier->SetSourceRange(range);
  return identifier;
}

SemValue* NewSemValue(TacAddr* operand, const SourceRange* range) {
  auto* value = new SemValue(operand);
  if (range) value->SetSourceRange(*range);
  return value;
}

SemCode* NewSemCode(const IRDataType& resultType, const SourceRange* range) {
  auto* code = new SemCode;
  if (range) code->SetSourceRange(*range);
  if (!resultType.IsNoType()) code->mResult = code->NewTemp(resultType, range, true, true);
  return code;
}

SemCode* NewSemCodeWithResult(SemBase* result, const SourceRange* range) {
  auto* code = new SemCode;
  if (range) code->SetSourceRange(*range);
  code->mResult = result;
  return code;
}

SemList* NewSemList(SemBase* first) {
  if (!KV_CHECK_AS(first, "head")) return nullptr;
  auto* list = new SemList;
  list->Append(first);
  list->SetSourceRange(first->GetSourceRange());
  return list;
}

namespace {

SemBase* AppendTo(SemBase* list, SemBase* item, bool intoCode) {
  if (!list) return item;
  if (!item) return list;
  if (item->IsList()) {
    item = item->First();
    if (!item) return list;
  }
  if (!list->IsList() && !(intoCode && list->Code())) list = NewSemList(list);
  list->Append(item);
  return list;
}

}  // namespace

std::vector<SemBase*> ListItems(SemBase* list) {
  if (!list) return {};
  if (!list->IsList()) return {list};
  std::vector<SemBase*> items;
  for (SemBase* item = list->First(); item; item = item->NextSibling()) items.push_back(item);
  return items;
}

SemBase* AppendSem(SemBase* list, SemBase* item) { return AppendTo(list, item, false); }

SemBase* AppendSemItem(SemBase* list, SemBase* item) { return AppendTo(list, item, true); }

SemBase* ConcatenateCode(SemBase* a, SemBase* b) {
  if (!a) return b;
  if (!b) return a;
  // After a syntax error the grammar may hand on a value where code stands. As when code is
  // given such a value to append, that is a syntax error of its own.
  if (!a->Code()) {
    korvel::Error(ErrorCode::Syntax, a->GetSourceRange());
    return b;
  }
  a->Append(b);
  return a;
}

void DeleteAllSemValues() {
  while (gRegistry) delete std::exchange(gRegistry, gRegistry->mRegistryNext);
}

}  // namespace korvel
