#include "compiler/frontend/declarations/Structures.h"

#include <memory>
#include <vector>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/core/symbols/StructureSymbol.h"
#include "compiler/core/symbols/SymbolTable.h"
#include "compiler/core/tac/TacAddr.h"
#include "compiler/frontend/Parser.h"
#include "compiler/frontend/declarations/Classes.h"
#include "compiler/frontend/declarations/DeclarationLookup.h"
#include "compiler/frontend/declarations/Methods.h"
#include "compiler/frontend/declarations/StructureMethods.h"
#include "compiler/frontend/expressions/Arrays.h"
#include "compiler/frontend/expressions/Conversions.h"
#include "compiler/frontend/expressions/Lookup.h"
#include "compiler/frontend/statements/Calls.h"
#include "support/Failure.h"

namespace korvel {
namespace {

// Beyond this many levels of structures inside structures a field counts as holding its own
// structure, which also ends cycles that do not pass through it.
constexpr int32_t kMaxNesting = 20;

// The structure that the type, or the element of an array type, stands for; null for others.
StructureSymbol* StructureIn(const IRDataType& type) {
  if (type.GetElementType() != kStructureType) return nullptr;
  DeclarationSymbol* declaration = type.Declaration();
  if (!KV_CHECK(declaration and declaration->IsA(Symbol::kStructure), "structure declaration")) {
    return nullptr;
  }
  return static_cast<StructureSymbol*>(declaration);
}

bool IsPointerString(MainType type) {
  return type == kExternalCStringType or type == kExternalPStringType or
         type == kExternalWStringType;
}

void RefuseReferenceType(SemBase* type) {
  Error(ErrorCode::StructureCantContainRefType, type->GetSourceRange(),
        {{KORVstring("FieldType"), type->toString()}});
}

// A field of an array type; answers its methods, or the name after an error that leaves none.
SemBase* CompileArrayField(SemBase* name, FieldSymbol* field, SemBase* count, SemBase* type,
                           SemBase* size) {
  if (field->GetType().GetDimensions() != 1) {
    Error(ErrorCode::StructureArrays1DOnly, count->GetSourceRange());
    return name;
  }
  ValidateArrayUbound(count);
  const int32_t elementLength = size ? size->GetValue().SInt32() : 0;
  SemBase* methods =
      StructureArrayField(field, field->mUpperBound, elementLength < 0 ? 0 : elementLength);
  const IRDataType element = type->GetType();
  const MainType main = element.GetMainType();
  // In a sandbox, C and Pascal strings are refused as well: their elements are pointers, which
  // StringValue could aim anywhere in the host.
  if ((element.RefCounted() and main != kStringType) or
      (gContext->mSandbox and (main == kExternalCStringType or main == kExternalPStringType))) {
    RefuseReferenceType(type);
  } else if (main == kStringType and !size) {
    Error(ErrorCode::StructureStringWithNoLength, type->GetSourceRange());
  }
  return methods;
}

SemBase* CompileFixedLengthField(SemBase* name, FieldSymbol* field, SemBase* type, SemBase* size) {
  const int32_t length = size->GetValue().SInt32();
  if (length < 1) Error(ErrorCode::IllegalStructureStringLength, size->GetSourceRange());
  switch (field->GetType().GetMainType()) {
    case kStringType: return StructureStringField(field, length);
    case kExternalCStringType: return StructureCStringField(field, length);
    case kExternalPStringType: return StructurePStringField(field, length);
    case kExternalWStringType: return StructureWStringField(field, length);
    default:
      Error(ErrorCode::NonStringFieldWithLength,
            MergeSourceRange(type->GetSourceRange(), size->GetSourceRange()));
      return name;
  }
}

void CheckPlainField(SemBase* name, SemBase* type) {
  const MainType main = type->GetType().GetMainType();
  if (main == kStringType) {
    Error(ErrorCode::StructureStringWithNoLength,
          MergeSourceRange(name->GetSourceRange(), type->GetSourceRange()));
  } else if ((type->GetType().RefCounted() and main != kExternalWStringType) or
             // A pointer that StringValue could aim anywhere in the host.
             (gContext->mSandbox and IsPointerString(main))) {
    RefuseReferenceType(type);
  }
}

StructureSymbol* StructureOfValue(SemBase* value) {
  IRDataType type = value->GetType();
  if (type.GetMainType() == kReferenceType) type = type.AsElement();
  if (type.GetMainType() != kStructureType) return nullptr;
  return StructureIn(type);
}

// The structure's address, for a value that is not a reference already.
SemBase* AddressOf(SemBase* structure, SemCode* code) {
  SemBase* value = FlattenExpression(structure, code);
  if (value->GetType().GetMainType() == kReferenceType) return value;
  SemBase* reference = code->NewTemp(value->GetType().AsReference(), nullptr, true, false);
  code->AddLine(TacOpcode::Varptr, value->GetAddr(), nilTacAddr, reference->GetAddr());
  return reference;
}

// Code of the type whose result a string result's previous value no longer holds.
SemCode* ResultCode(const IRDataType& type) {
  SemCode* code = NewSemCode(type, nullptr);
  if (!type.IsNoType()) ResetReturnTemp(code->Result(), code);
  return code;
}

SemBase* HandleSimpleField(SemBase* base, const FieldSymbol* field, SemBase* arguments,
                           SemBase* value, ErrorCode* pending) {
  if (arguments) {
    *pending = ErrorCode::TooManyParameters;
    return nullptr;
  }
  SemCode* result = NewSemCode(value ? IRDataType() : field->GetType().AsReference(), nullptr);
  TacAddr* pointer = FlattenExpression(base, result)->GetAddr();
  TacAddr* offset = Int32Literal(field->mOffset);
  if (value) {
    SemBase* converted = CompileRefAs(value, field->GetType(), result);
    result->AddLine(TacOpcode::Poke, converted->GetAddr(), offset, pointer);
  } else {
    result->AddLine(TacOpcode::Add, pointer, offset, result->GetAddr());
  }
  return result;
}

SemBase* HandleStringField(SemBase* base, const FieldSymbol* field, SemBase* arguments,
                           SemBase* value, ErrorCode* pending) {
  if (arguments) {
    *pending = ErrorCode::TooManyParameters;
    return nullptr;
  }
  SemCode* result = ResultCode(value ? IRDataType() : IRDataType(kStringType));
  TacAddr* pointer = FlattenExpression(base, result)->GetAddr();
  if (value) {
    SemBase* converted = CompileRefAs(value, IRDataType(kStringType), result);
    result->PushParam(pointer);
    result->PushParam(converted->GetAddr());
    result->AddLine(TacOpcode::Call, gContext->GetStringLiteral(FieldSetterName(field)));
  } else {
    result->PushParam(pointer);
    result->AddLine(TacOpcode::Call, gContext->GetStringLiteral(FieldGetterName(field)), nilTacAddr,
                    result->GetAddr());
  }
  return result;
}

SemBase* HandleArrayField(SemBase* base, const FieldSymbol* field, SemBase* arguments,
                          SemBase* value, ErrorCode* pending) {
  const IRDataType element = field->GetType().AsElement();
  const bool isStructure = element.GetMainType() == kStructureType;
  SemCode* result = ResultCode(value         ? IRDataType()
                               : isStructure ? element.AsReference()
                                             : element);
  TacAddr* pointer = FlattenExpression(base, result)->GetAddr();
  const std::vector<SemBase*> indexes = ListItems(arguments);
  if (indexes.empty()) {
    *pending = ErrorCode::NotEnoughParameters;
  } else if (indexes.size() > 1) {
    *pending = ErrorCode::TooManyParameters;
  }
  if (*pending != ErrorCode::None) return nullptr;
  TacAddr* index = CompileRefAs(indexes.front(), IRDataType(kSInt32Type), result)->GetAddr();
  // Every argument is computed before the first is pushed.
  TacAddr* converted = value ? CompileRefAs(value, element, result)->GetAddr() : nilTacAddr;
  result->PushParam(pointer);
  result->PushParam(index);
  if (value) {
    result->PushParam(converted);
    result->AddLine(TacOpcode::Call, gContext->GetStringLiteral(FieldSetterName(field)));
  } else {
    result->AddLine(TacOpcode::Call, gContext->GetStringLiteral(FieldGetterName(field)), nilTacAddr,
                    result->GetAddr());
  }
  return result;
}

SemBase* SizeOf(const StructureSymbol* structure, const SourceRange& range) {
  return NewSemValue(Int32Literal(structure->GetStorageSize()), &range);
}

// The refusals of Size, which is a constant; 0 when it may be read.
ErrorCode SizeRefusal(SemBase* arguments, SemBase* value, ResultUsage usage) {
  if (arguments) return ErrorCode::TooManyParameters;
  if (value) return ErrorCode::AssignToConstant;
  if (usage == kProhibitFunctionResult) return ErrorCode::CallNonFunction;
  return ErrorCode::None;
}

// Depth counts the structures passed through on the way down.
bool ContainsStructure(const StructureSymbol* structure, const FieldSymbol* field, int32_t depth) {
  if (depth > kMaxNesting) return true;
  const StructureSymbol* inner = StructureIn(field->GetType());
  if (!inner) return false;
  if (inner == structure) return true;
  for (StructureFieldIterator it(inner->GetMemberTable()); it.Next();) {
    if (ContainsStructure(structure, it.Value(), depth + 1)) return true;
  }
  return false;
}

}  // namespace

bool CheckStructureRecursion(const StructureSymbol* structure, const FieldSymbol* field) {
  return ContainsStructure(structure, field, 0);
}

SemBase* CompileStructure(SemBase* name) {
  const uint32_t scope = PushSymTable(std::make_unique<ObjectSymbolTable>(name->toString()));
  SemBase* scopeValue = Int32Value(static_cast<int32_t>(scope));
  DeclarationSymbol* declaration = GetExpectedTypeDeclaration(name, Symbol::kStructure);
  if (!declaration) return scopeValue;
  auto* structure = static_cast<StructureSymbol*>(declaration);
  gContext->blocks.Enter(structure);
  bool invalid = false;
  GetFieldAlignment(structure, &invalid);
  if (invalid) Error(ErrorCode::StructureFieldAlignment, name->GetSourceRange());
  // A layout beyond an Int32 of bytes cannot be generated.
  if (structure->IsTooLarge()) Error(ErrorCode::BackendFailed, name->GetSourceRange());
  return scopeValue;
}

SemBase* CompileStructureField(SemBase* name, SemBase* count, SemBase* type, SemBase* size) {
  if (!KV_CHECK_AS(name, "ident") or !KV_CHECK(type)) return name;
  StructureSymbol* structure = OpenStructure();
  FieldSymbol* field = structure ? DeclaredMember(*structure, name) : nullptr;
  if (!field) return name;
  // The lookup answers the newest field of the name, so the earlier lines are the duplicates.
  if (field->GetLine() != name->GetSourceRange().line) {
    Error(ErrorCode::DuplicateIdentifier, name->GetSourceRange());
  }
  if (field->Name() == "Size" or field->Name() == "StringValue") {
    Error(ErrorCode::DuplicateIdentifier, name->GetSourceRange());
  }
  if (CheckStructureRecursion(structure, field)) {
    Error(ErrorCode::StructureContainsSelf, type->GetSourceRange());
    // No room was laid out for the field, so it gets no accessors.
    return name;
  }
  if (count) return CompileArrayField(name, field, count, type, size);
  if (size) return CompileFixedLengthField(name, field, type, size);
  CheckPlainField(name, type);
  return name;
}

SemBase* CompileEndStructure(SemBase*, SemBase*, SemBase* fields) {
  SemCode* result = EmptyCode();
  if (StructureSymbol* structure = OpenStructure()) {
    fields = AppendSem(fields, MakeEndianSwapper(structure));
    fields = AppendSem(fields, MakeStructureStringValueGetter(structure));
    fields = AppendSem(fields, MakeStructureStringValueSetter(structure));
    gContext->blocks.Leave(structure);
  }
  for (SemBase* item : ListItems(fields)) {
    if (!item->Code() or item->Code()->IsEmpty()) continue;
    if (!KV_CHECK_AS(IsMethodBody(item->Code()), "BlockIsFunction")) continue;
    result->Append(item);
  }
  PopSymTable();
  return result;
}

namespace {

SemBase* AccessField(SemBase* base, const FieldSymbol* field, SemBase* arguments, SemBase* value,
                     ErrorCode* pending) {
  const MainType main = field->GetType().GetMainType();
  if (main == kStringType or (IsPointerString(main) and field->mStringLength > 0)) {
    return HandleStringField(base, field, arguments, value, pending);
  }
  if (main == kArrayType) return HandleArrayField(base, field, arguments, value, pending);
  return HandleSimpleField(base, field, arguments, value, pending);
}

// StringValue(length) reads the structure's bytes as a string, or in assignment form writes one.
SemBase* AccessStringValue(SemBase* structureValue, SemBase* arguments, SemBase* value,
                           ResultUsage usage, ErrorCode* pending) {
  const std::vector<SemBase*> given = ListItems(arguments);
  if (given.empty()) {
    *pending = ErrorCode::NotEnoughParameters;
  } else if (given.size() > 1) {
    *pending = ErrorCode::TooManyParameters;
  } else if (value) {
    if (usage != kRequireFunctionResult) {
      return CallStructureStringValueSetter(structureValue, given.front(), value);
    }
    *pending = ErrorCode::SubReturnsNoValue;
  } else if (usage == kProhibitFunctionResult) {
    *pending = ErrorCode::CallNonFunction;
  } else {
    return CallStructureStringValueGetter(structureValue, given.front());
  }
  return nullptr;
}

}  // namespace

SemBase* StructureScopeLookup(SemBase* structureValue, SemBase* name, SemBase* arguments,
                              SemBase* value, ResultUsage usage) {
  if (!KV_CHECK_AS(structureValue, "expr") or !KV_CHECK_AS(name, "ident")) return EmptyCode();
  StructureSymbol* structure = StructureOfValue(structureValue);
  if (!KV_CHECK_AS(structure, "structDecl")) return EmptyCode();
  const KORVstring text = name->toString();
  ErrorCode pending = ErrorCode::None;
  SemBase* base = structureValue;
  if (const FieldSymbol* field = structure->LookupField(text)) {
    SemCode* address = EmptyCode();
    base = AddressOf(structureValue, address);
    base = NewSemCodeWithResult(base, nullptr);
    base->Append(address);
    base->SetSourceRange(structureValue->GetSourceRange());
    SemBase* access = AccessField(base, field, arguments, value, &pending);
    if (usage == kProhibitFunctionResult and !value) {
      pending = ErrorCode::CallNonFunction;
    } else if (access) {
      return access;
    }
  } else if (text == "Size") {
    pending = SizeRefusal(arguments, value, usage);
    if (pending == ErrorCode::None) return SizeOf(structure, name->GetSourceRange());
  } else if (text == "StringValue") {
    if (SemBase* access = AccessStringValue(structureValue, arguments, value, usage, &pending)) {
      return access;
    }
  } else {
    pending = ErrorCode::UndefinedIdentifier;
  }
  return ExtensionLookup(base, name, arguments, value, usage, pending);
}

SemBase* StaticStructureScopeLookup(StructureSymbol* structure, SemBase* name, SemBase* arguments,
                                    SemBase* value, ResultUsage usage) {
  if (!KV_CHECK_AS(structure, "structDecl") or !KV_CHECK_AS(name, "ident")) return EmptyCode();
  ErrorCode error = ErrorCode::UndefinedIdentifier;
  if (name->toString() == "Size") {
    error = SizeRefusal(arguments, value, usage);
    if (error == ErrorCode::None) return SizeOf(structure, name->GetSourceRange());
  }
  Error(error, name->GetSourceRange());
  return EmptyCode();
}

SemCode* CallStructureStringValueGetter(SemBase* structureValue, SemBase* littleEndian) {
  SemCode* result = ResultCode(IRDataType(kStringType));
  StructureSymbol* structure =
      KV_CHECK_AS(structureValue, "expr") ? StructureOfValue(structureValue) : nullptr;
  if (!KV_CHECK_AS(structure, "structDecl") or !KV_CHECK(littleEndian)) {
    return result;
  }
  TacAddr* reference = AddressOf(structureValue, result)->GetAddr();
  TacAddr* order = CompileRefAs(littleEndian, IRDataType(kBooleanType), result)->GetAddr();
  result->PushParam(reference);
  result->PushParam(order);
  result->AddLine(TacOpcode::Call, gContext->GetStringLiteral(StringValueGetterName(structure)),
                  nilTacAddr, result->GetAddr());
  return result;
}

SemCode* CallStructureStringValueSetter(SemBase* structureValue, SemBase* littleEndian,
                                        SemBase* bytes) {
  SemCode* result = EmptyCode();
  StructureSymbol* structure =
      KV_CHECK_AS(structureValue, "expr") ? StructureOfValue(structureValue) : nullptr;
  if (!KV_CHECK_AS(structure, "structDecl") or !KV_CHECK(littleEndian) or
      !KV_CHECK_AS(bytes, "value")) {
    return result;
  }
  TacAddr* reference = AddressOf(structureValue, result)->GetAddr();
  TacAddr* order = CompileRefAs(littleEndian, IRDataType(kBooleanType), result)->GetAddr();
  TacAddr* text = CompileRefAs(bytes, IRDataType(kStringType), result)->GetAddr();
  result->PushParam(reference);
  result->PushParam(order);
  result->PushParam(text);
  result->AddLine(TacOpcode::Call, gContext->GetStringLiteral(StringValueSetterName(structure)));
  return result;
}

}  // namespace korvel
