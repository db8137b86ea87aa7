/*
 * Keeps the chain of local scopes behind gContext->mSymbols and answers questions about the
 * variables in it. Pushing links a table to the current one and popping returns to it, so the two
 * calls must pair up, and lookups in between start from the innermost table. Declaring a name
 * first looks for clashes in the scope, then in the class or module around it, and adds the
 * variable in either case. The remaining functions turn names into values, decide whether a local
 * still holds its own reference across a statement, and adjust the automatic handling of declared
 * variables.
 */
#include "compiler/core/symbols/Scopes.h"

#include <algorithm>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "support/Failure.h"

namespace korvel {

namespace {

LocalSymbolTable* CurrentScope() {
  KV_ASSERT(gContext);
  KV_ASSERT(gContext->mSymbols);
  return gContext->mSymbols;
}

}  // namespace

uint32_t PushSymTable(std::unique_ptr<LocalSymbolTable> table) {
  KV_ASSERT(gContext);
  KV_ASSERT(table);
  // The parent link is taken from mSymbols before the next line replaces it; in the other order
  // the table would become its own parent.
  table->SetParentScope(gContext->mSymbols, CurrentTokenLine());
  gContext->mSymbols = table.get();
  // The registry takes over ownership here, while mSymbols holds only a plain pointer to the same
  // table.
  return gContext->ScopeRegistry().Add(std::move(table));
}

void PopSymTable() {
  LocalSymbolTable* scope = CurrentScope();
  for (LocalVariableIterator it(*scope); it.Next();) {
    const VariableSymbol* variable = it.Value();
    // Variables that do not come from the source, and those marked used through FindLocalSymbol or
    // elsewhere, give no warning.
    if (!variable->IsSourceVariable() or variable->IsMarkedUsed()) continue;
    const DiagnosticInfo info = {{KORVstring("Name"), variable->Name()}};
    const SourceRange range = SourceRange::Line(variable->GetLine());
    if (variable->IsLocalVariable()) {
      Warning(WarningCode::UnusedLocal, range, info);
    } else if (variable->IsParameterVariable()) {
      const MethodSymbol* method = gContext->blocks.CurrentMethod();
      if (!method) continue;
      // A method that handles an event gets a warning code of its own for its unused parameters.
      // Without a current method, a parameter is passed over.
      Warning(method->GetHandledEventName().IsEmpty() ? WarningCode::UnusedMethodParameter
                                                      : WarningCode::UnusedEventParameter,
              range, info);
    } else {
      KV_ASSERT(false);
    }
  }
  // The warnings come first because they read the variables of the scope that is closed here.
  gContext->mSymbols = scope->CloseScope(CurrentTokenLine());
}

VariableSymbol* AddSymbol(SemBase* identifier, int32_t role) {
  KV_ASSERT(identifier);
  VariableSymbol* variable =
      CurrentScope()->NewVariable(identifier->toString(), identifier->GetType());
  KV_ASSERT(variable);
  variable->SetRole(role);
  return variable;
}

SemBase* AddDeclaredName(SemBase* identifier, int32_t role) {
  VerifyUniqueName(identifier);
  AddSymbol(identifier, role);
  return identifier;
}

namespace {

// Whether the scope is a class body. A body's members are compiled in the scope of the class's
// instance initializer, the method table right above the class's own object table.
bool IsClassBody(const LocalSymbolTable* scope) {
  // A scope that is not a method table counts as a class body too; the caller asks only when there
  // is a current class and no current method.
  if (!scope->IsMethodTable()) return true;
  const LocalSymbolTable* enclosing = scope->GetNext();
  return enclosing and enclosing->IsObjectTable();
}

// The code of the first clash that the name makes, in the order of precedence of the language.
bool FindClash(const KORVstring& name, ErrorCode* code) {
  const LocalSymbolTable* scope = CurrentScope();
  LocalSymbolTable* table = nullptr;
  // A name found in an outer table clashes only when both tables have the same owner table. A
  // variable under a different owner may be hidden, and the search goes on to the other kinds of
  // symbol.
  if (scope->LookupVariable(name, &table, nullptr) and
      (table == scope or table->OwnerTable() == scope->OwnerTable())) {
    *code = ErrorCode::DuplicateIdentifier;
    return true;
  }
  const BlockStack& blocks = gContext->blocks;
  if (blocks.CurrentMethod()) {
    // Inside a method only local constants are checked beyond variables, so a local may hide
    // events, methods, types and modules.
    if (!scope->LookupLocalConstant(name)) return false;
    *code = ErrorCode::NameDuplicatesConstant;
    return true;
  }
  if (const ClassSymbol* owner = blocks.CurrentClass(); owner and IsClassBody(scope)) {
    if (owner->LookupEvent(name)) {
      *code = ErrorCode::NameDuplicatesEvent;
      return true;
    }
    // The qualified call bypasses virtual dispatch and runs the MemberSymbol version of the
    // lookup, whatever the class overrides.
    if (owner->MemberSymbol::LookupMethods(name, kPlainCall).IsValid()) {
      *code = ErrorCode::NameDuplicatesMethod;
      return true;
    }
  }
  const ModuleSymbol* module = blocks.CurrentModule();
  // Names in method and object tables are not compared with module symbols, so a member that
  // passed the class checks may share its name with a module's function or class.
  if (!module or scope->IsMethodTable() or scope->IsObjectTable()) return false;
  if (module->LookupMethodsRecursive(name, kPlainCall).IsValid()) {
    *code = ErrorCode::NameDuplicatesFunction;
  } else if (module->LookupType(name)) {
    *code = ErrorCode::NameDuplicatesClass;
  } else if (module->LookupModule(name)) {
    *code = ErrorCode::NameDuplicatesModule;
  } else if (module->LookupConstant(name)) {
    *code = ErrorCode::NameDuplicatesConstant;
  } else {
    return false;
  }
  return true;
}

}  // namespace

void VerifyUniqueName(SemBase* identifier) {
  KV_ASSERT(identifier);
  // Stays unset until FindClash answers true, and each of its true paths sets it first.
  ErrorCode code;
  if (FindClash(identifier->toString(), &code)) Error(code, identifier->GetSourceRange());
}

SemBase* FindLocalSymbol(SemBase* identifier, bool markUsed) {
  KV_ASSERT(identifier);
  LocalSymbolTable* table = nullptr;
  VariableSymbol* variable = nullptr;
  if (!CurrentScope()->LookupVariable(identifier->toString(), &table, &variable)) return nullptr;
  // A block's variables are locals also at the top level, where the block has no method around
  // it; those of bodies, modules and the root are members.
  if (!table->IsMethodTable() and !table->IsBlockTable()) return nullptr;
  // Marked only after the table test, so a name that turns out to be a member is not marked here.
  if (markUsed) variable->SetMarkedUsed(true);
  const SourceRange range = identifier->GetSourceRange();
  return NewSemValue(variable->SymbolTacAddr(), &range);
}

bool IsOwningLocal(const TacAddr* operand) {
  // Constants and operands outside stack storage cannot match, so the scopes are not searched for
  // them.
  if (operand->IsConstant() or operand->GetStorageClass() != kStackDataStorage) return false;
  // Goes outward from the current scope and stops at the first table that is not a method table,
  // which keeps the search off members and globals.
  for (const LocalSymbolTable* scope = CurrentScope(); scope and scope->IsMethodTable();
       scope = scope->GetNext()) {
    for (KindIterator<Symbol::kVariable, VariableSymbol> it(scope->GetSymbolTable()); it.Next();) {
      VariableSymbol* variable = it.Value();
      if (variable->SymbolTacAddr() == operand) {
        // Operands are matched by address, and the first match decides: a parameter answers false
        // even if it needs finalization.
        return variable->IsLocalVariable() and variable->NeedsFinalization();
      }
    }
  }
  return false;
}

bool WritesVariable(SemBase* code, const TacAddr* variable) {
  if (!code or !code->Code()) return false;
  return std::ranges::any_of(*code->Code(), [&](const TacLine& line) {
    // Taking the address counts as a write, since a later store through the pointer would not name
    // the variable as its result.
    return line.result == variable or (line.opcode == TacOpcode::Varptr and line.opA == variable);
  });
}

bool KeepsValueThrough(const TacAddr* operand, std::span<SemBase* const> statement) {
  return IsOwningLocal(operand) and std::ranges::none_of(statement, [&](SemBase* part) {
           return std::ranges::any_of(ListItems(part),
                                      [&](SemBase* item) { return WritesVariable(item, operand); });
         });
}

namespace {

// The name must already be declared in a scope that can be reached from here; the assertion fails
// otherwise.
VariableSymbol* DeclaredVariable(SemBase* identifier) {
  KV_ASSERT(identifier);
  LocalSymbolTable* table = nullptr;
  VariableSymbol* variable = nullptr;
  KV_ASSERT(CurrentScope()->LookupVariable(identifier->toString(), &table, &variable));
  return variable;
}

}  // namespace

void ProhibitSymbolInitialization(SemBase* identifier) {
  DeclaredVariable(identifier)->ClearNeedsInitialization();
}

void ProhibitSymbolFinalization(SemBase* identifier) {
  DeclaredVariable(identifier)->ClearNeedsFinalization();
}

SemBase* FlattenExpression(SemBase* expression, SemCode* code) {
  KV_ASSERT(expression);
  KV_ASSERT(code);
  // Without code there is nothing to move, and the expression itself serves as the value.
  if (!expression->Code()) return expression;
  code->Append(expression);
  TacAddr* result = expression->GetAddr();
  if (result == nilTacAddr or result->IsConstant()) return expression;
  const SourceRange range = expression->GetSourceRange();
  // The new value is built from the address and source range alone, so a caller that appends it
  // later does not emit the code a second time. An expression with no result, or a constant one,
  // is handed back itself.
  return NewSemValue(result, &range);
}

}  // namespace korvel
