// Walks over the members of a container, in the order they were declared. The container's table is
// locked while a walk runs, so nothing may be added to it from the callback.
#pragma once

#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/symbols/PropertySymbol.h"
#include "compiler/core/symbols/StructureSymbol.h"
#include "compiler/core/symbols/SymbolTable.h"

namespace korvel {

template <typename Member, typename Visit>
void ForEachOfKind(MemberSymbol& container, Symbol::KindId kind, Visit visit) {
  SymbolTableIterator walk(container.GetMemberTable());
  while (NextOfKind(walk, kind)) visit(*static_cast<Member*>(walk.Value()));
}

// Methods, without events.
template <typename Visit>
void ForEachMethod(MemberSymbol& container, Visit visit) {
  SymbolTableIterator walk(container.GetMemberTable());
  while (NextMethod(walk)) visit(*static_cast<MethodSymbol*>(walk.Value()));
}

template <typename Visit>
void ForEachEvent(MemberSymbol& container, Visit visit) {
  SymbolTableIterator walk(container.GetMemberTable());
  while (NextEvent(walk)) visit(*static_cast<MethodSymbol*>(walk.Value()));
}

template <typename Visit>
void ForEachProperty(MemberSymbol& container, Visit visit) {
  ForEachOfKind<PropertySymbol>(container, Symbol::kProperty, visit);
}

template <typename Visit>
void ForEachType(MemberSymbol& container, Visit visit) {
  ForEachOfKind<TypeSymbol>(container, Symbol::kType, visit);
}

template <typename Visit>
void ForEachModule(MemberSymbol& container, Visit visit) {
  ForEachOfKind<ModuleSymbol>(container, Symbol::kModule, visit);
}

}  // namespace korvel
