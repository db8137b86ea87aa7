#include "compiler/frontend/declarations/Classes.h"

#include <memory>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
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

SemBase* CompileScope(token::Code) {
  NotBuiltYet("CompileScope");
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

}  // namespace korvel
