#include "compiler/frontend/declarations/AccessorStubs.h"

#include <memory>
#include <ranges>
#include <vector>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/symbols/LinkNames.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/PropertySymbol.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/frontend/declarations/ObjectAccess.h"
#include "compiler/frontend/expressions/Arrays.h"
#include "compiler/frontend/expressions/Assignment.h"
#include "compiler/frontend/expressions/Conversions.h"
#include "compiler/frontend/expressions/Lifetimes.h"
#include "compiler/frontend/statements/Exceptions.h"
#include "support/Failure.h"

namespace korvel {

namespace {

// One stub function: its scope, the entry with the parameter fetches, and the working code.
class StubFrame {
 public:
  explicit StubFrame(const KORVstring& name)
      : mScope(PushSymTable(std::make_unique<MethodSymbolTable>(name))),
        mEntry(NewSemCode(IRDataType(), nullptr)),
        mBody(NewSemCode(IRDataType(), nullptr)) {
    mEntry->AddLine(TacOpcode::Enter, gContext->GetStringLiteral(name), Int32Literal(mScope));
  }

  // Parameters in declaration order; each is released at the end, so the body takes a reference
  // on each counted one that it keeps or passes on.
  TacAddr* Parameter(const IRDataType& type) {
    mParameters.push_back(mEntry->NewTemp(type, nullptr, false, true)->GetAddr());
    return mParameters.back();
  }
  // What the stub gives back, holding the caller's reference.
  TacAddr* Result(const IRDataType& type) {
    return mEntry->NewTemp(type, nullptr, true, false)->GetAddr();
  }
  SemCode* Body() const { return mBody; }

  // The parameters fetched last first, the scope's variables set up, the body, and their release,
  // which runs also when the body raises.
  SemCode* Finish(TacAddr* result, bool guarded = true) {
    FetchParameters();
    InitializeSymbols(gContext->mSymbols, mEntry);
    mEntry->Append(mBody);
    SemCode* release = NewSemCode(IRDataType(), nullptr);
    FinalizeSymbols(gContext->mSymbols, release);
    mEntry->Append(guarded ? MakeDefaultExceptionHandler(release) : release);
    return Leave(result);
  }
  // Without set-up or release.
  SemCode* FinishBare(TacAddr* result) {
    FetchParameters();
    mEntry->Append(mBody);
    return Leave(result);
  }

 private:
  void FetchParameters() {
    for (TacAddr* parameter : std::views::reverse(mParameters)) {
      mEntry->AddLine(TacOpcode::GetParam, nilTacAddr, nilTacAddr, parameter);
    }
  }
  SemCode* Leave(TacAddr* result) {
    mEntry->AddLine(TacOpcode::Leave, result);
    PopSymTable();
    return mEntry;
  }

  uint32_t mScope;
  SemCode* mEntry;
  SemCode* mBody;
  std::vector<TacAddr*> mParameters;
};

SemBase* Value(TacAddr* operand) { return NewSemValue(operand, nullptr); }

// Objects of every class and arrays of every kind share the stubs of plain Object.
IRDataType StubType(const IRDataType& type) {
  if (type.GetMainType() == kObjectType or type.GetMainType() == kArrayType) {
    return IRDataType(kObjectType);
  }
  return type;
}

KORVstring StubName(const PropertySymbol* property, const char* suffix) {
  return QualifiedName(StubType(property->GetType()).ToString(), KORVstring(suffix));
}

template <typename Make>
KORVstring Lookup(const KORVstring& name, Make&& make) {
  if (!gContext->HasInvokerStub(name)) gContext->AddInvokerStub(make(name), name);
  return name;
}

SemCode* MakeTypedGetterStub(const IRDataType& type, const KORVstring& name) {
  StubFrame frame(name);
  TacAddr* result = frame.Result(type);
  TacAddr* object = frame.Parameter(IRDataType(kObjectType));
  TacAddr* offset = frame.Parameter(IRDataType(kSInt32Type));
  SemCode* body = frame.Body();
  body->AddLine(TacOpcode::Lock, object);
  body->AddLine(TacOpcode::Peek, object, offset, result);
  if (type.RefCounted()) body->AddLine(TacOpcode::Lock, result);
  return frame.Finish(result, false);
}

SemCode* MakeTypedSetterStub(const IRDataType& type, const KORVstring& name) {
  StubFrame frame(name);
  TacAddr* object = frame.Parameter(IRDataType(kObjectType));
  TacAddr* offset = frame.Parameter(IRDataType(kSInt32Type));
  TacAddr* value = frame.Parameter(type);
  SemCode* body = frame.Body();
  body->AddLine(TacOpcode::Lock, object);
  if (type.RefCounted()) body->AddLine(TacOpcode::Lock, value);
  TacAddr* field = body->NewTemp(type.AsReference(), nullptr, true, true)->GetAddr();
  body->AddLine(TacOpcode::Add, object, offset, field);
  AssignToSymbol(field, Value(value), body);
  return frame.Finish(nilTacAddr);
}

TacAddr* SharedStorage(const PropertySymbol* property) {
  return gContext->GetSymbolRefOperand(property->GetType(), property->GetLinkName());
}

SemCode* MakeSharedGetterStub(const PropertySymbol* property, const KORVstring& name) {
  StubFrame frame(name);
  TacAddr* storage = SharedStorage(property);
  if (property->GetType().RefCounted()) frame.Body()->AddLine(TacOpcode::Lock, storage);
  return frame.FinishBare(storage);
}

SemCode* MakeSharedSetterStub(const PropertySymbol* property, const KORVstring& name) {
  StubFrame frame(name);
  const IRDataType type = property->GetType();
  TacAddr* value = frame.Parameter(type);
  SemCode* body = frame.Body();
  if (type.RefCounted()) body->AddLine(TacOpcode::Lock, value);
  AssignToSymbol(SharedStorage(property), Value(value), body);
  return frame.Finish(nilTacAddr);
}

SemCode* MakeInvokerGetterStub(const IRDataType& type, const KORVstring& name, bool shared) {
  StubFrame frame(name);
  TacAddr* result = frame.Result(IRDataType(kVariantType));
  TacAddr* accessor = frame.Parameter(IRDataType(kPtrType));
  TacAddr* object = frame.Parameter(IRDataType(kObjectType));
  TacAddr* selector = frame.Parameter(IRDataType(kSInt32Type));
  SemCode* body = frame.Body();
  TacAddr* value = body->NewTemp(type, nullptr, true, true)->GetAddr();
  body->AddLine(TacOpcode::Lock, object);
  if (!shared) {
    body->PushParam(object);
    body->PushParam(selector);
  }
  body->AddLine(TacOpcode::CallPtr, accessor, nilTacAddr, value);
  AssignToSymbol(result, Value(value), body);
  return frame.Finish(result);
}

SemCode* MakeInvokerSetterStub(const IRDataType& type, const KORVstring& name, bool shared) {
  StubFrame frame(name);
  TacAddr* accessor = frame.Parameter(IRDataType(kPtrType));
  TacAddr* object = frame.Parameter(IRDataType(kObjectType));
  TacAddr* selector = frame.Parameter(IRDataType(kSInt32Type));
  TacAddr* variant = frame.Parameter(IRDataType(kVariantType));
  SemCode* body = frame.Body();
  body->AddLine(TacOpcode::Lock, variant);
  TacAddr* value = body->NewTemp(type, nullptr, true, true)->GetAddr();
  AssignToSymbol(value, Value(variant), body);
  body->AddLine(TacOpcode::Lock, object);
  if (!shared) {
    body->PushParam(object);
    body->PushParam(selector);
  }
  body->PushParam(value);
  body->AddLine(TacOpcode::CallPtr, accessor, nilTacAddr, nilTacAddr);
  return frame.Finish(nilTacAddr);
}

SemCode* MakeMethodInvokerStub(const MethodSymbol* method, const KORVstring& name) {
  StubFrame frame(name);
  const IRDataType returnType = method->GetReturnType();
  TacAddr* result = returnType.IsNoType() ? nilTacAddr : frame.Result(IRDataType(kVariantType));
  TacAddr* function = frame.Parameter(IRDataType(kPtrType));
  TacAddr* object = frame.Parameter(IRDataType(kObjectType));
  TacAddr* arguments = frame.Parameter(IRDataType(kVariantType).AsArray(1));
  SemCode* body = frame.Body();
  body->AddLine(TacOpcode::Lock, arguments);
  std::vector<TacAddr*> operands;
  int32_t k = 0;
  for (uint32_t index = 0; index < method->CountParameters(); ++index) {
    const ParameterSymbol* parameter = method->GetParameter(index);
    const IRDataType type = parameter->GetType();
    if (parameter->GetRole() == ParameterSymbol::kImplicitSelf) {
      body->AddLine(TacOpcode::Lock, object);
      operands.push_back(FlattenExpression(CheckForNilObject(Value(object)), body)->GetAddr());
      continue;
    }
    SemBase* element = GetArrayElement(Value(arguments), Value(Int32Literal(k++)));
    if (type.GetMainType() != kReferenceType) {
      operands.push_back(CompileRefAs(element, type, body)->GetAddr());
      continue;
    }
    // The method writes a copy: the array keeps its element.
    TacAddr* copy = body->NewTemp(type.AsElement(), nullptr, true, true)->GetAddr();
    AssignToSymbol(copy, element, body);
    TacAddr* address = body->NewTemp(type, nullptr, false, false)->GetAddr();
    body->AddLine(TacOpcode::Varptr, copy, nilTacAddr, address);
    operands.push_back(address);
  }
  TacAddr* returned = returnType.IsNoType()
                          ? nilTacAddr
                          : body->NewTemp(returnType, nullptr, true, true)->GetAddr();
  for (TacAddr* operand : operands) body->PushParam(operand);
  body->AddLine(TacOpcode::CallPtr, function, nilTacAddr, returned);
  if (!returnType.IsNoType()) AssignToSymbol(result, Value(returned), body);
  return frame.Finish(result);
}

}  // namespace

KORVstring LookupGetterStub(const PropertySymbol* property) {
  if (!KV_CHECK_AS(property, "prop")) return {};
  if (property->IsShared()) {
    return Lookup(property->GetLinkName() + KORVstring(".Get"),
                  [&](const KORVstring& name) { return MakeSharedGetterStub(property, name); });
  }
  return Lookup(StubName(property, "Get"), [&](const KORVstring& name) {
    return MakeTypedGetterStub(StubType(property->GetType()), name);
  });
}

KORVstring LookupSetterStub(const PropertySymbol* property) {
  if (!KV_CHECK_AS(property, "prop")) return {};
  if (property->IsShared()) {
    return Lookup(property->GetLinkName() + KORVstring(".Set"),
                  [&](const KORVstring& name) { return MakeSharedSetterStub(property, name); });
  }
  return Lookup(StubName(property, "Set"), [&](const KORVstring& name) {
    return MakeTypedSetterStub(StubType(property->GetType()), name);
  });
}

KORVstring LookupInvokerGetterStub(const PropertySymbol* property) {
  if (!KV_CHECK_AS(property, "prop")) return {};
  const bool shared = property->IsShared();
  return Lookup(
      StubName(property, shared ? "Introspection.GetSharedValue" : "Introspection.GetValue"),
      [&](const KORVstring& name) {
        return MakeInvokerGetterStub(StubType(property->GetType()), name, shared);
      });
}

KORVstring LookupInvokerSetterStub(const PropertySymbol* property) {
  if (!KV_CHECK_AS(property, "prop")) return {};
  const bool shared = property->IsShared();
  return Lookup(
      StubName(property, shared ? "Introspection.SetSharedValue" : "Introspection.SetValue"),
      [&](const KORVstring& name) {
        return MakeInvokerSetterStub(StubType(property->GetType()), name, shared);
      });
}

KORVstring LookupInvokerStub(const MethodSymbol* method) {
  if (!KV_CHECK(method)) return {};
  const KORVstring name = KORVstring(method->IsInstanceMethod() ? "Introspection.Invoke"
                                                                : "Introspection.InvokeShared") +
                          MethodTypeSignature(method);
  return Lookup(name, [&](const KORVstring& stub) { return MakeMethodInvokerStub(method, stub); });
}

}  // namespace korvel
