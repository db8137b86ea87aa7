#include "compiler/frontend/declarations/Classes.h"

#include <memory>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/frontend/Parser.h"
#include "support/Failure.h"

namespace korvel {

SemBase* CompileClass(SemBase*) {
  NotBuiltYet("CompileClass");
  return nullptr;
}

SemBase* CompileEndClass(SemBase*, SemBase*, SemBase*) {
  NotBuiltYet("CompileEndClass");
  return nullptr;
}

SemBase* CompileInheritance(SemBase*, SemBase*) {
  NotBuiltYet("CompileInheritance");
  return nullptr;
}

SemBase* CompileImplements(SemBase*) {
  NotBuiltYet("CompileImplements");
  return nullptr;
}

namespace {

// Public and Global members of a module are global names, which only a top-level module has.
void CheckModuleMemberScope() {
  const ModuleSymbol* module = gContext->blocks.CurrentModule();
  if (!module or module->IsA(Symbol::kGlobalTable)) return;
  const MemberSymbol* parent = module->GetParent();
  if (!parent or !parent->IsA(Symbol::kGlobalTable)) {
    ErrorAtCurrentLine(ErrorCode::GlobalItemInInnerModule);
  }
}

}  // namespace

SemBase* CompileScope(token::Code keyword) {
  switch (keyword) {
    case token::Public:
      if (!gContext->blocks.CurrentClass()) CheckModuleMemberScope();
      break;
    case token::Global:
      if (gContext->blocks.CurrentClass()) {
        ErrorAtCurrentLine(ErrorCode::GlobalItemInClass);
      } else {
        CheckModuleMemberScope();
      }
      break;
    case token::Private:
    case token::Protected: break;
    default: KV_CHECK(false, "unknown scope token"); break;
  }
  return nullptr;
}

SemBase* OpenInterfaceScope(SemBase* name) {
  const uint32_t scope = PushSymTable(std::make_unique<ObjectSymbolTable>(name->toString()));
  return Int32Value(static_cast<int32_t>(scope));
}

SemBase* CompileInterface(SemBase*, SemBase*) {
  NotBuiltYet("CompileInterface");
  return nullptr;
}

SemBase* CompileAggregates(SemBase*) {
  NotBuiltYet("CompileAggregates");
  return nullptr;
}

SemCode* LookupClassRecord(ClassSymbol*) {
  NotBuiltYet("LookupClassRecord");
  return nullptr;
}

SemCode* LookupInterfaceRecord(InterfaceSymbol*) {
  NotBuiltYet("LookupInterfaceRecord");
  return nullptr;
}

}  // namespace korvel
