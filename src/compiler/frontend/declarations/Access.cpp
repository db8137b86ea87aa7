#include "compiler/frontend/declarations/Access.h"

#include <algorithm>

#include "compiler/core/context/SrcContext.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/ConstantSymbol.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/PropertySymbol.h"
#include "compiler/core/symbols/TypeSymbol.h"
#include "support/Failure.h"

namespace korvel {

namespace {

// Classes of one name count as one class, wherever they are declared.
bool SameClass(const ClassSymbol* a, const ClassSymbol* b) { return a->Name() == b->Name(); }

// Climbs from the target while the superclass still answers for the member.
template <typename Holds>
const ClassSymbol* Climb(const ClassSymbol* target, Holds&& holds) {
  KV_ASSERT(target);
  const ClassSymbol* first = target;
  for (const ClassSymbol* super : SuperclassChain(target->SuperclassSymbol())) {
    if (!holds(super)) break;
    first = super;
  }
  return first;
}

template <typename FirstDeclared>
bool HasPermission(const ClassSymbol* target, int32_t scope, FirstDeclared&& firstDeclared) {
  if (scope == MemberSymbol::kPublic) return true;
  KV_ASSERT(gContext);
  const ClassSymbol* current = gContext->blocks.CurrentClass();
  if (!current) return false;
  KV_ASSERT(target);
  if (SameClass(target, current)) return true;
  if (scope == MemberSymbol::kPrivate) return false;
  const ClassSymbol* first = firstDeclared();
  return std::ranges::any_of(
      SuperclassChain(current->SuperclassSymbol()),
      [&](const ClassSymbol* ancestor) { return SameClass(ancestor, first); });
}

}  // namespace

const ClassSymbol* ClassFunctionFirstDeclaredIn(const ClassSymbol* target,
                                                const MethodSymbol* method) {
  KV_ASSERT(method);
  return Climb(target, [&](const ClassSymbol* super) {
    for (SymbolTableIterator it(super->GetMemberTable()); NextMethod(it);) {
      if (static_cast<const MethodSymbol*>(it.Value())->GetSlot() == method->GetSlot()) {
        return true;
      }
    }
    return false;
  });
}

const ClassSymbol* ClassPropertyFirstDeclaredIn(const ClassSymbol* target,
                                                const PropertySymbol* property) {
  KV_ASSERT(property);
  return Climb(target, [&](const ClassSymbol* super) {
    return super->LookupProperty(property->Name()) != nullptr;
  });
}

const ClassSymbol* ClassConstantFirstDeclaredIn(const ClassSymbol* target,
                                                const ConstantSymbol* constant) {
  KV_ASSERT(constant);
  return Climb(target, [&](const ClassSymbol* super) {
    return super->LookupConstant(constant->Name()) != nullptr;
  });
}

const ClassSymbol* ClassTypeDeclarationFirstDeclaredIn(const ClassSymbol* target,
                                                       const TypeSymbol* type) {
  KV_ASSERT(type);
  return Climb(
      target, [&](const ClassSymbol* super) { return super->LookupType(type->Name()) != nullptr; });
}

bool CurrentlyHasPermissionToAccessFunction(const ClassSymbol* target, const MethodSymbol* method) {
  return HasPermission(target, method->GetScope(),
                       [&] { return ClassFunctionFirstDeclaredIn(target, method); });
}

bool CurrentlyHasPermissionToAccessProperty(const ClassSymbol* target,
                                            const PropertySymbol* property) {
  return HasPermission(target, property->GetScope(),
                       [&] { return ClassPropertyFirstDeclaredIn(target, property); });
}

bool CurrentlyHasPermissionToAccessConstant(const ClassSymbol* target,
                                            const ConstantSymbol* constant) {
  return HasPermission(target, constant->GetScope(),
                       [&] { return ClassConstantFirstDeclaredIn(target, constant); });
}

bool CurrentlyHasPermissionToAccessTypeDeclaration(const ClassSymbol* target,
                                                   const TypeSymbol* type) {
  return HasPermission(target, type->GetScope(),
                       [&] { return ClassTypeDeclarationFirstDeclaredIn(target, type); });
}

}  // namespace korvel
