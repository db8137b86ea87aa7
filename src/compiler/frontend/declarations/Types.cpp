#include "compiler/frontend/declarations/Types.h"

#include "support/Failure.h"

namespace korvel {

SemBase* CompileType(SemBase*) {
  NotBuiltYet("CompileType");
  return nullptr;
}

SemBase* CompileTypeQualifier(SemBase*, SemBase*) {
  NotBuiltYet("CompileTypeQualifier");
  return nullptr;
}

SemBase* CompileQualifiedTypeName(SemBase*, SemBase*) {
  NotBuiltYet("CompileQualifiedTypeName");
  return nullptr;
}

SemBase* CompileTypeSpecialization(SemBase*, SemBase*) {
  NotBuiltYet("CompileTypeSpecialization");
  return nullptr;
}

SemBase* ArrayType(SemBase*, SemBase*) {
  NotBuiltYet("ArrayType");
  return nullptr;
}

SemBase* CountArrayDimensions(SemBase*) {
  NotBuiltYet("CountArrayDimensions");
  return nullptr;
}

}  // namespace korvel
