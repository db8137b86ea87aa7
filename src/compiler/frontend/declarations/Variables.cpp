/*
 * Turns constants and variables into symbols of the current scope, with the code that gives them
 * their first values. CompileConst sends a constant to the local table, or checks it against the
 * declaration that its class or module already holds. CompileDeclaration walks a flat list of
 * names and bounds and leaves each variable to DeclareOneVar, which declares, looks up and assigns
 * in that order. A Static line is bracketed: BeginStaticDeclaration switches the symbol table of
 * gContext to static storage, and CompileStaticDeclaration, given the compiled declarations,
 * switches it back.
 */
#include "compiler/frontend/declarations/Variables.h"

#include <memory>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/ConstantSymbol.h"
#include "compiler/core/symbols/ConstantTerm.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/frontend/declarations/DeclarationLookup.h"
#include "compiler/frontend/declarations/SemLists.h"
#include "compiler/frontend/expressions/Arrays.h"
#include "compiler/frontend/expressions/Assignment.h"
#include "compiler/frontend/expressions/Conversions.h"
#include "compiler/frontend/expressions/Lookup.h"
#include "compiler/frontend/expressions/NumericConversions.h"
#include "compiler/frontend/statements/Blocks.h"
#include "support/Failure.h"

namespace korvel {

namespace {

uint32_t CountElements(SemBase* list) {
  uint32_t count = 0;
  ForEachElement(list, [&](SemBase*) { ++count; });
  return count;
}

// The main types that a typed constant may have: Boolean to Color.
bool IsConstantType(const IRDataType& type) {
  return type.GetMainType() >= kBooleanType and type.GetMainType() <= kColorType;
}

void CompileLocalConstant(SemBase* name, SemBase* value, SemBase* typeName) {
  VerifyUniqueName(name);
  auto constant = std::make_unique<ConstantSymbol>(name->toString());
  IRDataType type = value->GetType();
  if (typeName) {
    Error(ErrorCode::Syntax, name->GetSourceRange());
    type = TypeFromName(typeName->toString());
    if (!IsConstantType(type)) {
      Error(ErrorCode::IllegalConstType, typeName->GetSourceRange());
    } else if (!CanConvert(type, value->GetType(), nullptr, kImplicit)) {
      TypeMismatchError(typeName->GetSourceRange(), type, value->GetType());
    }
  }
  if (value->IsConstant()) {
    std::unique_ptr<ConstantTerm> term = MakeConstantValue(value->GetValue(), value->GetType());
    if (typeName) {
      SetValueFromImplicitType(constant.get(), term.get(), type);
    } else {
      constant->SetValue(std::move(term));
    }
  } else {
    // The constant still gets a value, an Int32 of 0, and is added below, so later uses of the
    // name find a symbol.
    constant->SetValue(MakeConstantValue(ConstantValue(0), IRDataType(kSInt32Type)));
    Error(ErrorCode::AssignToConstant, value->GetSourceRange());
  }
  gContext->mSymbols->Add(std::move(constant));
}

// Looks only at the class's own members, so that a Private constant of a superclass is passed
// over.
const ConstantSymbol* OwnConstant(const ClassSymbol* cls, const KORVstring& name) {
  for (SameNameIterator same = cls->GetMemberTable().Lookup(name); same.Next();) {
    if (same.Value()->IsA(Symbol::kConstant)) return static_cast<ConstantSymbol*>(same.Value());
  }
  return nullptr;
}

// Adds no symbol: the constant is in its container already, and HeaderDeclaration finds it for
// this name. What remains is to check it for duplicates, recursion and shadowing.
SemBase* CompileMemberConstant(SemBase* name, SemBase* value, SemBase* typeName) {
  MemberSymbol* container = gContext->blocks.CurrentClass();
  if (!container) container = gContext->blocks.CurrentModule();
  if (!container) return nullptr;
  auto* constant =
      static_cast<ConstantSymbol*>(HeaderDeclaration(container, name, Symbol::kConstant));
  if (!constant) return NewSemCode(IRDataType(), nullptr);
  // The lookup by name answers one symbol; if that is not the symbol of this declaration, another
  // declaration holds the name.
  if (container->LookupConstant(name->toString()) != constant) {
    Error(ErrorCode::DuplicateConstantDeclaration, name->GetSourceRange());
  } else if (constant->IsRecursive()) {
    Error(ErrorCode::RecursiveConstantDeclaration, (value ? value : name)->GetSourceRange());
  }
  if (container->IsA(Symbol::kClass)) {
    const auto* cls = static_cast<const ClassSymbol*>(container);
    // Starts above the class itself and stops at the first match that is not Private, so a name
    // that several ancestors declare gives a single warning.
    for (const ClassSymbol* super : SuperclassChain(cls->SuperclassSymbol())) {
      const ConstantSymbol* shadowed = OwnConstant(super, name->toString());
      if (shadowed and shadowed->GetScope() != MemberSymbol::kPrivate) {
        Warning(WarningCode::ShadowedConstant, name->GetSourceRange(),
                {{KORVstring("Superclass"), super->Name()}});
        break;
      }
    }
  }
  if (typeName) Error(ErrorCode::Syntax, name->GetSourceRange());
  if (!value) ErrorAtCurrentLine(ErrorCode::UndefinedIdentifier);
  return nullptr;
}

// The symbol has to be added before the lookup, which then answers the reference that the
// assignment writes to. With neither a value nor bounds, that reference is the result.
SemBase* DeclareOneVar(SemBase* name, SemBase* bounds, SemBase* typeValue, SemBase* initialValue) {
  IRDataType type = typeValue->GetType();
  if (bounds) {
    const auto dimensions = static_cast<int32_t>(CountElements(bounds));
    type = type.AsArray(dimensions);
    if (dimensions > IRDataType::kMaxDimensions) {
      Error(ErrorCode::TooManyDimensions, name->GetSourceRange());
    }
  }
  name->SetType(type);
  if (DeclarationSymbol* declaration = type.Declaration()) {
    CheckDeprecation(declaration, typeValue->GetSourceRange());
  }
  AddDeclaredName(name, VariableSymbol::kLocalVariable);
  // A name refused already (a reserved word) has no variable, and needs no second report.
  SemBase* reference =
      CompileLookup(name, nullptr, nullptr, kOptionalFunctionResult, ErrorCode::None, false);
  SemBase* value = initialValue;
  // An explicit value takes the place of the array that the bounds would allocate.
  if (!value and bounds) value = AllocateNewArray(bounds, typeValue);
  SemBase* result = reference;
  if (value and reference) {
    SemCode* assignment = NewSemCodeWithResult(reference, &name->GetSourceRange());
    AssignToSymbol(reference->GetAddr(), value, assignment);
    result = assignment;
  }
  // The assignment of its declaration is no use of the variable.
  if (!KV_CHECK(gContext->mSymbols)) return result;
  VariableSymbol* variable = nullptr;
  if (gContext->mSymbols->LookupVariable(name->toString(), nullptr, &variable)) {
    variable->SetMarkedUsed(false);
  }
  return result;
}

}  // namespace

SemBase* CompileConst(SemBase* name, SemBase* value, SemBase* type) {
  // A constant whose name the parser could not read was reported there.
  if (!KV_CHECK(gContext) or !name) return nullptr;
  // A constant without a value takes the member path even inside a method, because
  // CompileLocalConstant needs a value.
  if (value and gContext->blocks.CurrentMethod()) {
    CompileLocalConstant(name, value, type);
    return nullptr;
  }
  return CompileMemberConstant(name, value, type);
}

SemBase* CompileDeclaration(SemBase* names, SemBase* type, SemBase* initialValue) {
  if (!KV_CHECK_AS(names, "declnames") or !KV_CHECK_AS(type, "vartype")) return nullptr;
  SemCode* result = NewSemCode(IRDataType(), &names->GetSourceRange());
  // One value for all the names: Dim a, b As Integer = f() calls f once.
  if (initialValue and initialValue->GetAddr() != nilTacAddr and
      (!initialValue->Code() or !initialValue->GetAddr()->IsConstant())) {
    initialValue = FlattenExpression(initialValue, result);
  }
  SemBase* name = nullptr;
  SemBase* bounds = nullptr;
  // Declares the name collected so far with its bounds. It runs when the next identifier shows
  // that the bounds are complete, and once more after the walk for the last name. For Dim a(3), b
  // the list is a, 3, b: reaching b declares a with the bound 3, and the final call declares b.
  auto declare = [&] {
    if (!name) return;
    SemBase* code = DeclareOneVar(name, bounds, type, initialValue);
    if (code and code->Code() and !code->Code()->IsEmpty()) result->Append(code);
  };
  KV_CHECK_AS(CountElements(names) > 0, "listentry");
  ForEachElement(names, [&](SemBase* element) {
    if (element->IsIdentifier()) {
      declare();
      name = element;
      bounds = nullptr;
    } else {
      // A copy: the element is still linked to the names after it, which a list would take in.
      bounds = AppendSem(bounds, element->Clone());
    }
  });
  declare();
  return result;
}

// The creation serves both as the type and as the initial value. For Dim a, b, c the report spans
// b to c, and the names are declared all the same.
SemBase* CompileNewObjectDeclaration(SemBase* names, SemBase* creation) {
  if (!KV_CHECK_AS(names, "declnames") or !KV_CHECK_AS(creation, "instanceExp")) return nullptr;
  SemBase* second = nullptr;
  SemBase* last = nullptr;
  uint32_t count = 0;
  ForEachElement(names, [&](SemBase* element) {
    if (!element->IsIdentifier()) return;
    if (++count == 2) second = element;
    last = element;
  });
  if (second) {
    Error(ErrorCode::DimMultipleUsingNewObjectShortcut,
          MergeSourceRange(second->GetSourceRange(), last->GetSourceRange()));
  }
  return CompileDeclaration(names, creation, creation);
}

// Must be followed by CompileStaticDeclaration, which restores normal storage; until then,
// variables declared in the scope are static.
void BeginStaticDeclaration() { gContext->mSymbols->StaticStorageMode(); }

SemBase* CompileStaticDeclaration(SemBase* declarations) {
  KV_CHECK_AS(declarations, "decls");
  SemBase* result = declarations;
  // The flag is made while the scope is in static storage, so it lasts as long as the program.
  // It is no temporary of the statement, which would give it up for the next one to use.
  VariableSymbol* done = nullptr;
  if (declarations and declarations->Code() and !declarations->Code()->IsEmpty() and
      (done = NewHiddenVariable(IRDataType(kBooleanType), false, false))) {
    SemCode* once = NewSemCode(IRDataType(), &declarations->GetSourceRange());
    TacAddr* skip = NewLabel();
    // The flag is tested, and then set before the declarations run, so the initial values are
    // computed at most once, even if their code leads back into the same method.
    once->JumpIfTrue(done->SymbolTacAddr(), skip);
    once->Store(gTrueOperand, done->SymbolTacAddr());
    once->Append(declarations);
    once->Place(skip);
    result = once;
  }
  // This comes after NewHiddenVariable, whose flag needs the static mode, and it runs even when
  // there was no code to guard.
  gContext->mSymbols->NormalStorageMode();
  return result ? CompileDebugEntry(result) : NewSemCode(IRDataType(), nullptr);
}

// The identifier takes over the word's source range, so the declaration can go on and later
// reports still point at the word.
SemBase* ReservedWordAsIdentifier(SemBase* word) {
  Error(ErrorCode::NameIsReservedKeyword, word->GetSourceRange(),
        {{KORVstring("Identifier"), word->toString()}});
  return NewSemIdentifierAt(KORVstring("bogus"), word->GetSourceRange());
}

}  // namespace korvel
