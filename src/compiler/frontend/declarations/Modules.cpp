/*
 * Opens and closes modules and builds the calls that read and write module properties with
 * accessors of their own. CompileModule pushes a scope and enters the module's block, and
 * CompileEndModule undoes both, so the two must run in pairs. The property functions answer fresh
 * code that holds the call; a value to be stored is converted and pushed before it.
 */
#include "compiler/frontend/declarations/Modules.h"

#include <memory>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/symbols/PropertySymbol.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/frontend/Parser.h"
#include "compiler/frontend/declarations/DeclarationLookup.h"
#include "compiler/frontend/declarations/ObjectAccess.h"
#include "compiler/frontend/expressions/Conversions.h"
#include "compiler/frontend/expressions/NumericConversions.h"
#include "compiler/frontend/statements/Calls.h"
#include "support/Failure.h"

namespace korvel {

// The scope's index is answered on every path, because the scope is pushed before anything can
// fail.
SemBase* CompileModule(SemBase* name) {
  const uint32_t scope = PushSymTable(std::make_unique<ModuleSymbolTable>(name->toString()));
  SemBase* scopeValue = Int32Value(static_cast<int32_t>(scope));
  if (!KV_CHECK(gContext)) return scopeValue;
  auto* container = static_cast<MemberSymbol*>(gContext->blocks.CurrentClassOrModule());
  auto* module = static_cast<ModuleSymbol*>(HeaderDeclaration(container, name, Symbol::kModule));
  if (!module) return scopeValue;
  // The newest module of the name answers: of two, the first reports.
  if (container->LookupModule(name->toString()) != module) {
    // A duplicate is reported but still entered, so its members are compiled and checked under
    // their own module.
    Error(ErrorCode::DuplicateIdentifier, name->GetSourceRange());
  }
  gContext->blocks.Enter(module);
  KV_CHECK_AS(gContext->blocks.CurrentModule() == module, "gContext->blocks.CurrentModule()");
  return scopeValue;
}

SemBase* CompileEndModule(SemBase*, SemBase* members) {
  if (!KV_CHECK(gContext)) return members;
  ModuleSymbol* module = gContext->blocks.CurrentModule();
  // A module that was never opened leaves the enclosing blocks alone.
  if (module and !module->IsA(Symbol::kGlobalTable)) gContext->blocks.Leave(module);
  // The scope is popped even when no module was entered, since CompileModule had already pushed it
  // by then.
  PopSymTable();
  return members;
}

SemCode* CallModulePropertyGetter(PropertySymbol* property) {
  if (!KV_CHECK(property) or !KV_CHECK(property->mCustomAccessors) or
      property->GetType().IsNoType()) {
    return NewSemCode(IRDataType(), nullptr);
  }
  SemCode* code = NewSemCode(property->GetType(), nullptr);
  ResetReturnTemp(code->Result(), code);
  // The error does not end the function: the call is still built, so the expression around it
  // keeps the property's type.
  if (!property->GetGetter()) ErrorAtCurrentLine(ErrorCode::ReadFromWriteOnlyProperty);
  const AccessorTarget getter = AccessorCallTarget(property->GetGetter());
  // The call's third operand receives the result, at the address by which the surrounding
  // expression reads this code.
  code->AddLine(TacOpcode::Call, getter.target, getter.library, code->GetAddr());
  return code;
}

SemCode* CallModulePropertySetter(PropertySymbol* property, SemBase* value) {
  SemCode* code = NewSemCode(IRDataType(), nullptr);
  if (!KV_CHECK(property) or !KV_CHECK(property->mCustomAccessors)) {
    return code;
  }
  if (!property->GetSetter()) ErrorAtCurrentLine(ErrorCode::AssignToReadOnlyProperty);
  const AccessorTarget setter = AccessorCallTarget(property->GetSetter());
  // The conversion writes its own lines into the same code, so they run before the value is
  // pushed. If the value cannot be converted, neither the push nor the call is added.
  SemBase* converted = CompileRefAs(value, property->GetType(), code, kImplicit);
  if (!converted) return code;
  code->PushParam(converted->GetAddr());
  code->AddLine(TacOpcode::Call, setter.target, setter.library);
  return code;
}

}  // namespace korvel
