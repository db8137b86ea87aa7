/*
 * Appends the Zero and Unlock lines that begin and end the life of variables and properties. The
 * table functions walk a scope and hand each variable to InitializeVariable or FinalizeVariable,
 * which ask the variable itself whether the line is needed; the property functions ask
 * HoldsReference instead. Nothing is released while compiling: the lines take effect where the
 * caller places the code.
 */
#include "compiler/frontend/expressions/Lifetimes.h"

#include <algorithm>
#include <ranges>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/PropertySymbol.h"
#include "compiler/core/tac/TacAddr.h"
#include "support/Failure.h"

namespace korvel {
namespace {

// A stored property whose type is counted; computed ones have no storage.
bool HoldsReference(const PropertySymbol* property) {
  return !property->mCustomAccessors && property->GetType().RefCounted();
}

}  // namespace

bool IsHeldTemporary(const SemBase* value, SemCode* code) {
  const TemporaryList* temporaries = code->Temporaries();
  // Code that has made no temporaries has no list at all.
  if (!temporaries) return false;
  // The value's own temporary was made last or nearly so.
  return std::ranges::any_of(std::views::reverse(*temporaries), [&](VariableSymbol* temporary) {
    // The address alone is not enough: a temporary that needs no finalization holds no reference
    // of its own to rely on.
    return temporary->SymbolTacAddr() == value->GetAddr() and temporary->NeedsFinalization();
  });
}

void InitializeVariable(VariableSymbol* variable, SemCode* code) {
  if (!KV_CHECK_AS(variable, "oneVar") || !KV_CHECK(code)) return;
  if (variable->NeedsInitialization()) {
    code->AddLine(TacOpcode::Zero, nilTacAddr, nilTacAddr, variable->SymbolTacAddr());
  }
}

void FinalizeVariable(VariableSymbol* variable, SemCode* code) {
  if (!KV_CHECK_AS(variable, "oneSym") || !KV_CHECK(code)) return;
  // Zeroing depends on one condition and release on two, so a plain integer is zeroed at the start
  // of its scope but gets no line at the end.
  if (variable->NeedsFinalization() && variable->GetType().RefCounted()) {
    code->AddLine(TacOpcode::Unlock, variable->SymbolTacAddr());
  }
}

void InitializeSymbols(const LocalSymbolTable* table, SemCode* code) {
  if (!table) return;
  for (LocalVariableIterator each(*table); each.Next();) InitializeVariable(each.Value(), code);
}

void InitializeBlockSymbols(const LocalSymbolTable* table, SemCode* code) {
  if (!table) return;
  for (LocalVariableIterator each(*table); each.Next();) {
    // Shadow variables are those that belong to inner blocks.
    if (!each.Value()->IsShadow()) InitializeVariable(each.Value(), code);
  }
}

void FinalizeSymbols(const LocalSymbolTable* table, SemCode* code) {
  if (!table) return;
  for (LocalVariableIterator each(*table); each.Next();) FinalizeVariable(each.Value(), code);
}

void FinalizeClassProperties(const ClassSymbol* classSymbol, SemCode* code) {
  if (!KV_CHECK_AS(classSymbol, "classDecl")) return;
  for (PropertyIterator each(classSymbol->GetMemberTable()); each.Next();) {
    // Shared properties belong to no single object, so an object's finalizer must leave them
    // alone; FinalizeStaticProperty handles them.
    if (!each.Value()->IsShared()) FinalizeInstanceProperty(each.Value(), code);
  }
}

void FinalizeInstanceProperty(const PropertySymbol* property, SemCode* code) {
  if (!KV_CHECK_AS(property, "item") || !KV_CHECK(code)) return;
  if (!HoldsReference(property)) return;
  // The storage offset makes this operand a field of an object; FinalizeStaticProperty names its
  // global without one.
  TacAddr* field = gContext->GetSymbolRefOperand(property->GetType(), property->GetLinkName(),
                                                 static_cast<int32_t>(property->mStorageOffset));
  code->AddLine(TacOpcode::Unlock, field);
}

void FinalizeStaticProperty(const PropertySymbol* property, SemCode* code) {
  if (!KV_CHECK_AS(property, "item") || !KV_CHECK(code)) return;
  if (!HoldsReference(property)) return;
  TacAddr* global = gContext->GetSymbolRefOperand(property->GetType(), property->GetLinkName());
  // The old value is kept in a temporary because the Zero line wipes the global before the Unlock.
  // Whatever the release sets off then finds the global empty, not a reference that is being given
  // up.
  TacAddr* old = code->NewTemp(global->GetType(), nullptr, false, false)->GetAddr();
  code->Store(global, old);
  code->AddLine(TacOpcode::Zero, nilTacAddr, nilTacAddr, global);
  code->AddLine(TacOpcode::Unlock, old);
}

}  // namespace korvel
