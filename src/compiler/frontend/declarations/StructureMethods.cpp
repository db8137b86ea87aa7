#include "compiler/frontend/declarations/StructureMethods.h"

#include <algorithm>
#include <memory>

#include "abi/RuntimeLayout.h"
#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/symbols/LinkNames.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/core/symbols/StructureSymbol.h"
#include "compiler/core/symbols/SymbolTable.h"
#include "compiler/core/tac/TacAddr.h"
#include "compiler/frontend/declarations/Structures.h"
#include "support/Failure.h"

namespace korvel {
namespace {

const IRDataType kPtr(kPtrType);
const IRDataType kInt32(kSInt32Type);
const IRDataType kString(kStringType);

// One generated function: its own scope, entered on construction and left by End.
class Generated {
 public:
  Generated(const KORVstring& name, const KORVstring& scopeName)
      : mScope(PushSymTable(std::make_unique<MethodSymbolTable>(scopeName))),
        mCode(NewSemCode(IRDataType(), nullptr)) {
    mCode->AddLine(TacOpcode::Enter, gContext->GetStringLiteral(name),
                   Int32Literal(static_cast<int32_t>(mScope)));
  }

  SemCode* operator->() const { return mCode; }

  TacAddr* Temp(const IRDataType& type) const {
    return mCode->NewTemp(type, nullptr, false, false)->GetAddr();
  }
  // Parameters are fetched from the last to the first.
  TacAddr* Param(const IRDataType& type) const {
    TacAddr* parameter = Temp(type);
    mCode->AddLine(TacOpcode::GetParam, nilTacAddr, nilTacAddr, parameter);
    return parameter;
  }
  void Push(TacAddr* value) const { mCode->PushParam(value); }
  void Call(const KORVstring& name, TacAddr* result = nilTacAddr) const {
    mCode->AddLine(TacOpcode::Call, gContext->GetStringLiteral(name), nilTacAddr, result);
  }
  void Intrinsic(korvel::Intrinsic routine, TacAddr* result = nilTacAddr) const {
    mCode->CallIntrinsic(routine, result);
  }

  SemCode* End(TacAddr* result = nilTacAddr) const {
    mCode->AddLine(TacOpcode::Leave, result);
    PopSymTable();
    return mCode;
  }

 private:
  uint32_t mScope;
  SemCode* mCode;
};

StructureSymbol* StructureOf(const IRDataType& type) {
  DeclarationSymbol* declaration = type.Declaration();
  if (!KV_CHECK(declaration and declaration->IsA(Symbol::kStructure), "structure declaration")) {
    return nullptr;
  }
  return static_cast<StructureSymbol*>(declaration);
}

KORVstring Qualified(const KORVstring& prefix, const char* name) {
  return QualifiedName(prefix, KORVstring(name));
}

KORVstring Qualified(const KORVstring& prefix, const char* middle, const char* name) {
  return Qualified(Qualified(prefix, middle), name);
}

bool HasFixedLength(const FieldSymbol* field) { return field->mStringLength > 0; }

bool IsTextField(const FieldSymbol* field) {
  switch (field->GetType().GetMainType()) {
    case kStringType: return true;
    case kExternalCStringType:
    case kExternalPStringType:
    case kExternalWStringType: return HasFixedLength(field);
    default: return false;
  }
}

// The bytes of one element of an array field.
int32_t ElementSize(const FieldSymbol* field, int32_t elementLength) {
  const IRDataType element = field->GetType().AsElement();
  return element.GetMainType() == kStringType ? elementLength : element.StorageSize();
}

bool HasArraySwapper(const FieldSymbol* field) {
  const IRDataType element = field->GetType().AsElement();
  return !element.IsNoType() and element.GetMainType() != kStringType and
         element.StorageSize() >= 2;
}

KORVstring FieldScopeName(const FieldSymbol* field, const char* accessor) {
  return Qualified(field->Name(), accessor);
}

// Jumps to the bad label unless 0 <= index <= upper bound; otherwise turns the index into the
// element's offset from the field and the pointer into the field's address. Answers the element's
// size.
int32_t ReachElement(const Generated& function, const FieldSymbol* field, TacAddr* index,
                     TacAddr* pointer, int32_t upperBound, int32_t elementLength, TacAddr* bad) {
  function->AddLine(TacOpcode::IfLTI, index, Int32Literal(0), bad);
  function->AddLine(TacOpcode::IfLTI, Int32Literal(upperBound), index, bad);
  const int32_t size = ElementSize(field, elementLength);
  function->AddLine(TacOpcode::Mul, index, Int32Literal(size), index);
  function->AddLine(TacOpcode::Add, pointer, Int32Literal(field->mOffset), pointer);
  return size;
}

// The end of an array accessor: a bad index raises, and nothing is read or written.
SemCode* EndArrayAccessor(const Generated& function, TacAddr* bad, TacAddr* result) {
  TacAddr* end = NewLabel();
  function->Jump(end);
  function->Place(bad);
  function.Intrinsic(Intrinsic::RaiseOutOfBoundsException);
  function->Place(end);
  return function.End(result);
}

SemBase* MakeStructureArrayGetter(FieldSymbol* field, int32_t upperBound, int32_t elementLength) {
  const IRDataType element = field->GetType().AsElement();
  const bool isStructure = element.GetMainType() == kStructureType;
  const Generated function(FieldGetterName(field), FieldScopeName(field, "Get"));
  TacAddr* index = function.Param(kInt32);
  TacAddr* pointer = function.Param(kPtr);
  TacAddr* result = function.Temp(isStructure ? element.AsReference() : element);
  TacAddr* bad = NewLabel();
  const int32_t size =
      ReachElement(function, field, index, pointer, upperBound, elementLength, bad);
  if (element.GetMainType() == kStringType) {
    function.Push(pointer);
    function.Push(index);
    function.Push(Int32Literal(size));
    function.Intrinsic(Intrinsic::RuntimeGetStructureString, result);
  } else if (isStructure) {
    function->AddLine(TacOpcode::Add, pointer, index, result);
  } else {
    function->AddLine(TacOpcode::Peek, pointer, index, result);
  }
  return EndArrayAccessor(function, bad, result);
}

SemBase* MakeStructureArraySetter(FieldSymbol* field, int32_t upperBound, int32_t elementLength) {
  const IRDataType element = field->GetType().AsElement();
  const Generated function(FieldSetterName(field), FieldScopeName(field, "Set"));
  TacAddr* value = function.Param(element);
  TacAddr* index = function.Param(kInt32);
  TacAddr* pointer = function.Param(kPtr);
  TacAddr* bad = NewLabel();
  const int32_t size =
      ReachElement(function, field, index, pointer, upperBound, elementLength, bad);
  if (element.GetMainType() == kStringType) {
    function.Push(pointer);
    function.Push(index);
    function.Push(Int32Literal(size));
    function.Push(value);
    function.Intrinsic(Intrinsic::RuntimeSetStructureString);
  } else {
    function->AddLine(TacOpcode::Poke, value, index, pointer);
  }
  return EndArrayAccessor(function, bad, nilTacAddr);
}

// Null when the elements have nothing to swap.
SemBase* MakeArrayFieldEndianSwapper(FieldSymbol* field, int32_t upperBound) {
  if (!HasArraySwapper(field)) return nullptr;
  const IRDataType element = field->GetType().AsElement();
  const Generated function(Qualified(field->GetLinkName(), "EndianSwap"),
                           FieldScopeName(field, "EndianSwap"));
  TacAddr* pointer = function.Param(kPtr);
  TacAddr* index = function.Temp(kInt32);
  function->AddLine(TacOpcode::Zero, nilTacAddr, nilTacAddr, index);
  TacAddr* exit = NewLabel();
  TacAddr* top = NewLabel();
  function->Place(top);
  function->AddLine(TacOpcode::IfLTI, Int32Literal(upperBound), index, exit);
  TacAddr* offset = function.Temp(kInt32);
  function->AddLine(TacOpcode::Mul, index, Int32Literal(element.StorageSize()), offset);
  if (element.GetMainType() == kStructureType) {
    TacAddr* item = function.Temp(element.AsReference());
    function->AddLine(TacOpcode::Add, pointer, offset, item);
    function.Push(item);
    if (StructureSymbol* inner = StructureOf(element)) function.Call(EndianSwapperName(inner));
  } else {
    TacAddr* item = function.Temp(element);
    function->AddLine(TacOpcode::Peek, pointer, offset, item);
    function->AddLine(TacOpcode::EndianSwap, item, nilTacAddr, item);
    function->AddLine(TacOpcode::Poke, item, offset, pointer);
  }
  function->AddLine(TacOpcode::Add, Int32Literal(1), index, index);
  function->Jump(top);
  function->Place(exit);
  return function.End();
}

// A setter that hands the field's place and room to a host routine.
SemBase* MakeRoomSetter(FieldSymbol* field, int32_t room, Intrinsic routine) {
  const Generated function(FieldSetterName(field), FieldScopeName(field, "Set"));
  TacAddr* value = function.Param(kString);
  TacAddr* pointer = function.Param(kPtr);
  function.Push(pointer);
  function.Push(Int32Literal(field->mOffset));
  function.Push(Int32Literal(room));
  function.Push(value);
  function.Intrinsic(routine);
  return function.End();
}

// A getter of the text that stops at a zero byte or at the field's end.
SemBase* MakeBoundedTextGetter(FieldSymbol* field, int32_t length) {
  const Generated function(FieldGetterName(field), FieldScopeName(field, "Get"));
  TacAddr* pointer = function.Param(kPtr);
  TacAddr* text = function.Temp(kString);
  function.Push(pointer);
  function.Push(Int32Literal(field->mOffset));
  function.Push(Int32Literal(length));
  function.Intrinsic(Intrinsic::RuntimeGetStructureString, text);
  return function.End(text);
}

// The length byte is read, but never more than the room behind it.
SemBase* MakeStructurePStringFieldGetter(FieldSymbol* field, int32_t length) {
  const Generated function(FieldGetterName(field), FieldScopeName(field, "Get"));
  TacAddr* pointer = function.Param(kPtr);
  TacAddr* counted = function.Temp(IRDataType(kUInt8Type));
  TacAddr* count = function.Temp(kInt32);
  TacAddr* text = function.Temp(kString);
  const int32_t room = std::min(length - 1, 255);
  function->AddLine(TacOpcode::Add, pointer, Int32Literal(field->mOffset), pointer);
  function->AddLine(TacOpcode::Peek, pointer, nilTacAddr, counted);
  function->AddLine(TacOpcode::Cvt, counted, nilTacAddr, count);
  TacAddr* fits = NewLabel();
  function->AddLine(TacOpcode::IfLTI, count, Int32Literal(room + 1), fits);
  function->Store(Int32Literal(std::max(room, 0)), count);
  function->Place(fits);
  function->AddLine(TacOpcode::Add, pointer, Int32Literal(1), pointer);
  function.Push(pointer);
  function.Push(count);
  function.Intrinsic(Intrinsic::RuntimeGetStructureContents, text);
  return function.End(text);
}

SemBase* MakeStructurePStringFieldSetter(FieldSymbol* field, int32_t length) {
  const int32_t room = std::min(length - 1, 255);
  const Generated function(FieldSetterName(field), FieldScopeName(field, "Set"));
  TacAddr* value = function.Param(kString);
  TacAddr* pointer = function.Param(kPtr);
  TacAddr* bytes = function.Temp(kInt32);
  TacAddr* counted = function.Temp(IRDataType(kUInt8Type));
  TacAddr* done = NewLabel();
  function->AddLine(TacOpcode::Zero, nilTacAddr, nilTacAddr, counted);
  // A nil string stores the length 0.
  function->AddLine(TacOpcode::IfEQI, value, Int32Literal(0), done);
  function.Push(pointer);
  function.Push(Int32Literal(int64_t{field->mOffset} + 1));
  function.Push(Int32Literal(room));
  function.Push(value);
  function.Intrinsic(Intrinsic::RuntimeSetStructureString);
  function->AddLine(
      TacOpcode::Peek, value,
      Int32Literal(gContext->mTarget.RuntimeStructureOffset(LayoutField::StringLength)), bytes);
  function->AddLine(TacOpcode::Cvt, bytes, nilTacAddr, counted);
  function->AddLine(TacOpcode::IfLTI, bytes, Int32Literal(room), done);
  function->Store(Int32Literal(room), counted);
  function->Place(done);
  function->AddLine(TacOpcode::Poke, counted, Int32Literal(field->mOffset), pointer);
  return function.End();
}

// The field's bytes are UTF-16 units; the conversion stops at a zero unit.
SemBase* MakeStructureWStringFieldGetter(FieldSymbol* field, int32_t length) {
  const Generated function(FieldGetterName(field), FieldScopeName(field, "Get"));
  TacAddr* pointer = function.Param(kPtr);
  TacAddr* units = function.Temp(IRDataType(kExternalWStringType));
  TacAddr* text = function.Temp(kString);
  function->AddLine(TacOpcode::Add, pointer, Int32Literal(field->mOffset), pointer);
  function.Push(pointer);
  function.Push(Int32Literal(length));
  function.Intrinsic(Intrinsic::RuntimeGetStructureContents, units);
  function.Push(units);
  function.Intrinsic(Intrinsic::StringFromWString, text);
  function->AddLine(TacOpcode::Unlock, units);
  return function.End(text);
}

bool FieldIs(const FieldSymbol* field, MainType type) {
  return KV_CHECK(field) and
         KV_CHECK(field->GetType().GetMainType() == type, "the field's type fits its accessors");
}

}  // namespace

KORVstring EndianSwapperName(const StructureSymbol* structure) {
  return Qualified(structure->GetLinkName(), "EndianSwap");
}

KORVstring StringValueGetterName(const StructureSymbol* structure) {
  return Qualified(structure->GetLinkName(), "StringValue", "Get");
}

KORVstring StringValueSetterName(const StructureSymbol* structure) {
  return Qualified(structure->GetLinkName(), "StringValue", "Set");
}

KORVstring FieldGetterName(const FieldSymbol* field) {
  return Qualified(field->GetLinkName(), "Get");
}

KORVstring FieldSetterName(const FieldSymbol* field) {
  return Qualified(field->GetLinkName(), "Set");
}

TacAddr* NativeByteOrder() {
  return gContext->mTarget.IsBigEndian() ? gFalseOperand : gTrueOperand;
}

SemBase* MakeEndianSwapper(StructureSymbol* structure) {
  if (!KV_CHECK(structure)) return NewSemCode(IRDataType(), nullptr);
  const Generated function(EndianSwapperName(structure), KORVstring("EndianSwap"));
  TacAddr* pointer = function.Param(kPtr);
  TacAddr* place = function.Temp(kPtr);
  // One carrier per width: any value swaps as the integer of its size.
  TacAddr* carriers[] = {function.Temp(IRDataType(kSInt16Type)),
                         function.Temp(IRDataType(kSInt32Type)),
                         function.Temp(IRDataType(kSInt64Type))};
  for (StructureFieldIterator it(structure->GetMemberTable()); it.Next();) {
    const FieldSymbol* field = it.Value();
    const IRDataType type = field->GetType();
    if (type.IsNoType() or !type.IsResolved() or IsTextField(field) or
        CheckStructureRecursion(structure, field)) {
      continue;
    }
    TacAddr* offset = Int32Literal(field->mOffset);
    if (type.GetMainType() == kStructureType) {
      function->AddLine(TacOpcode::Add, pointer, offset, place);
      function.Push(place);
      if (StructureSymbol* inner = StructureOf(type)) function.Call(EndianSwapperName(inner));
      continue;
    }
    if (type.GetMainType() == kArrayType) {
      if (!HasArraySwapper(field)) continue;
      function->AddLine(TacOpcode::Add, pointer, offset, place);
      function.Push(place);
      function.Call(Qualified(field->GetLinkName(), "EndianSwap"));
      continue;
    }
    TacAddr* carrier = nullptr;
    switch (type.StorageSize()) {
      case 1: continue;
      case 2: carrier = carriers[0]; break;
      case 4: carrier = carriers[1]; break;
      case 8: carrier = carriers[2]; break;
      default: KV_CHECK(false, "unknown storage size in MakeEndianSwapper"); continue;
    }
    function->AddLine(TacOpcode::Peek, pointer, offset, carrier);
    function->AddLine(TacOpcode::EndianSwap, carrier, nilTacAddr, carrier);
    function->AddLine(TacOpcode::Poke, carrier, offset, pointer);
  }
  return function.End();
}

SemBase* MakeStructureStringValueGetter(StructureSymbol* structure) {
  if (!KV_CHECK(structure)) return NewSemCode(IRDataType(), nullptr);
  const Generated function(StringValueGetterName(structure),
                           Qualified(KORVstring("StringValue"), "Get"));
  const IRDataType instance = structure->InstanceType();
  TacAddr* littleEndian = function.Param(IRDataType(kBooleanType));
  TacAddr* reference = function.Param(instance.AsReference());
  TacAddr* bytes = function.Temp(kString);
  TacAddr* copy = function.Temp(instance);
  TacAddr* native = NewLabel();
  function->AddLine(TacOpcode::IfEQI, littleEndian, NativeByteOrder(), native);
  // The other order is made on a copy: reading StringValue never changes the structure.
  function->AddLine(TacOpcode::Peek, reference, Int32Literal(0), copy);
  function->AddLine(TacOpcode::Varptr, copy, nilTacAddr, reference);
  function.Push(reference);
  function.Call(EndianSwapperName(structure));
  function->Place(native);
  function.Push(reference);
  function.Push(Int32Literal(structure->GetStorageSize()));
  function.Intrinsic(Intrinsic::RuntimeGetStructureContents, bytes);
  return function.End(bytes);
}

SemBase* MakeStructureStringValueSetter(StructureSymbol* structure) {
  if (!KV_CHECK(structure)) return NewSemCode(IRDataType(), nullptr);
  const Generated function(StringValueSetterName(structure),
                           Qualified(KORVstring("StringValue"), "Set"));
  TacAddr* bytes = function.Param(kString);
  TacAddr* littleEndian = function.Param(IRDataType(kBooleanType));
  TacAddr* pointer = function.Param(kPtr);
  function.Push(pointer);
  function.Push(Int32Literal(0));
  function.Push(Int32Literal(structure->GetStorageSize()));
  function.Push(bytes);
  function.Intrinsic(Intrinsic::RuntimeSetStructureString);
  TacAddr* native = NewLabel();
  function->AddLine(TacOpcode::IfEQI, littleEndian, NativeByteOrder(), native);
  function.Push(pointer);
  function.Call(EndianSwapperName(structure));
  function->Place(native);
  return function.End();
}

SemBase* StructureStringField(FieldSymbol* field, int32_t length) {
  if (!FieldIs(field, kStringType)) return NewSemCode(IRDataType(), nullptr);
  return AppendSem(MakeBoundedTextGetter(field, length),
                   MakeRoomSetter(field, length, Intrinsic::RuntimeSetStructureString));
}

// One byte of the room goes to the terminating zero.
SemBase* StructureCStringField(FieldSymbol* field, int32_t length) {
  if (!FieldIs(field, kExternalCStringType)) return NewSemCode(IRDataType(), nullptr);
  return AppendSem(MakeBoundedTextGetter(field, length),
                   MakeRoomSetter(field, length - 1, Intrinsic::RuntimeSetStructureString));
}

SemBase* StructurePStringField(FieldSymbol* field, int32_t length) {
  if (!FieldIs(field, kExternalPStringType)) return NewSemCode(IRDataType(), nullptr);
  return AppendSem(MakeStructurePStringFieldGetter(field, length),
                   MakeStructurePStringFieldSetter(field, length));
}

SemBase* StructureWStringField(FieldSymbol* field, int32_t length) {
  if (!FieldIs(field, kExternalWStringType)) return NewSemCode(IRDataType(), nullptr);
  return AppendSem(MakeStructureWStringFieldGetter(field, length),
                   MakeRoomSetter(field, length, Intrinsic::RuntimeSetStructureWString));
}

SemBase* StructureArrayField(FieldSymbol* field, int32_t upperBound, int32_t elementLength) {
  if (!KV_CHECK(field and field->GetType().GetMainType() == kArrayType, "an array field") or
      !KV_CHECK(elementLength >= 0)) {
    return NewSemCode(IRDataType(), nullptr);
  }
  SemBase* methods = AppendSem(MakeStructureArrayGetter(field, upperBound, elementLength),
                               MakeStructureArraySetter(field, upperBound, elementLength));
  return AppendSem(methods, MakeArrayFieldEndianSwapper(field, upperBound));
}

}  // namespace korvel
