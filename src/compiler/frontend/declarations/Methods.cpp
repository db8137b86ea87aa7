#include "compiler/frontend/declarations/Methods.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <ranges>
#include <string_view>

#include "abi/RuntimeLayout.h"
#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/KnownNames.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/symbols/PropertySymbol.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/core/symbols/StructureSymbol.h"
#include "compiler/frontend/Parser.h"
#include "compiler/frontend/declarations/Classes.h"
#include "compiler/frontend/declarations/DeclarationLookup.h"
#include "compiler/frontend/declarations/SemLists.h"
#include "compiler/frontend/expressions/Conversions.h"
#include "compiler/frontend/expressions/Lifetimes.h"
#include "compiler/frontend/expressions/NumericConversions.h"
#include "compiler/frontend/statements/Blocks.h"
#include "compiler/frontend/statements/Exceptions.h"
#include "support/Failure.h"

namespace korvel {

namespace {

// The option words of a parameter, as the grammar spells them and as diagnostics name them.
enum ParameterOption : int32_t { kByRef, kByVal, kAssigns, kExtends, kParamArray, kOptional };

struct OptionWord {
  const char* grammarText;
  const char* canonicalText;
};

// The rows stand in the order of ParameterOption, because OptionOf answers the row's index and its
// callers read that as the enum's value. A new option needs its row at the same position.
constexpr OptionWord kOptionWords[] = {
    {"BYREF", "ByRef"},     {"BYVAL", "ByVal"},           {"ASSIGNS", "Assigns"},
    {"EXTENDS", "Extends"}, {"PARAMARRAY", "ParamArray"}, {"OPTIONAL", "Optional"},
};
constexpr int32_t kOptionCount = static_cast<int32_t>(std::size(kOptionWords));

// -1 for a word that is no option.
int32_t OptionOf(const SemBase* word) {
  const KORVstring text = word->toString();
  for (int32_t option = 0; option < kOptionCount; ++option) {
    if (text == kOptionWords[option].grammarText) return option;
  }
  return -1;
}

// The option must be a valid index: the -1 that OptionOf gives for other words would read before
// the table.
KORVstring CanonicalText(int32_t option) { return KORVstring(kOptionWords[option].canonicalText); }

// Options that a parameter cannot have together, in the order they are reported.
constexpr ParameterOption kConflictingOptions[][2] = {
    {kByRef, kParamArray},   {kByRef, kAssigns},   {kByRef, kByVal},
    {kAssigns, kParamArray}, {kAssigns, kExtends}, {kExtends, kParamArray},
};

// The errors of a default value given with an option that cannot have one.
constexpr struct {
  ParameterOption option;
  ErrorCode code;
} kOptionsWithoutDefault[] = {
    {kByRef, ErrorCode::ByRefWithDefaultValue},
    {kParamArray, ErrorCode::ParamArrayWithDefaultValue},
    {kAssigns, ErrorCode::AssignsParamWithDefaultValue},
    {kExtends, ErrorCode::ExtendsParamWithDefaultValue},
};

// True when no option is repeated and none conflicts with another.
bool ValidateParameterOptions(SemBase* options, SemBase* defaultValue) {
  bool valid = true;
  // One slot per option, holding the word last seen for it, so that the checks below do not depend
  // on the order in which the options were written.
  SemBase* seen[kOptionCount] = {};
  ForEachElement(options, [&](SemBase* word) {
    const int32_t option = OptionOf(word);
    if (option < 0) return;
    if (seen[option]) {
      // The error is placed on the earlier of the two words; the later one then takes its slot, so
      // a third repetition is reported against the second.
      Error(ErrorCode::DuplicateParamOption, seen[option]->GetSourceRange(),
            {{KORVstring("Option"), CanonicalText(option)}});
      valid = false;
    }
    seen[option] = word;
  });
  // Without a default value the word Optional stands in for one: "Optional ByRef" is reported as
  // ByRef with a default. These errors leave the result true, so CompileParameter still applies
  // the options to the type.
  if (SemBase* given = defaultValue ? defaultValue : seen[kOptional]) {
    for (const auto& rule : kOptionsWithoutDefault) {
      if (seen[rule.option]) Error(rule.code, given->GetSourceRange());
    }
  }
  for (const auto& [first, second] : kConflictingOptions) {
    if (!seen[first] or !seen[second]) continue;
    // For "ByVal ByRef" both slots are filled and the pair {kByRef, kByVal} matches, so ByRef is
    // named first whatever the written order; the reported range covers both words.
    Error(ErrorCode::IncompatibleParameterOptions,
          MergeSourceRange(seen[first]->GetSourceRange(), seen[second]->GetSourceRange()),
          {{KORVstring("FirstOption"), CanonicalText(first)},
           {KORVstring("SecondOption"), CanonicalText(second)}});
    valid = false;
  }
  return valid;
}

// The result variable's type: a structure is returned through the caller's memory unless the
// target passes small ones in registers.
IRDataType ReturnVariableType(const IRDataType& returnType) {
  if (returnType.GetMainType() != kStructureType) return returnType;
  const bool small =
      gContext->mTarget.NeedsSpecialStructureHandling() and returnType.StorageSize() < 9;
  // On a target that asks for it, a structure of 8 bytes keeps its own type and one of 9 becomes a
  // reference. FetchStructureResultAddress later tells the two cases apart by that reference type.
  return small ? returnType : returnType.AsReference();
}

SemBase* KnownIdentifier(KnownName name, const SourceRange& range) {
  return NewSemIdentifierAt(WellKnownName(name), range);
}

// Walks the class's ancestors from its superclass; fn answers whether to stop.
template <typename Fn>
void ForEachAncestor(const ClassSymbol* start, Fn&& fn) {
  for (const ClassSymbol* ancestor : SuperclassChain(start->SuperclassSymbol())) {
    if (fn(ancestor)) return;
  }
}

// The search begins above the current class, so a class cannot handle an event that it declares
// itself. If A declares E, B extends A and handles E, and C extends B, then a handler for E in C
// fails: the walk stops at B with nothing found.
void ResolveHandledEvent(const KORVstring& eventName, const SourceRange& range) {
  const ClassSymbol* current = gContext->blocks.CurrentClass();
  if (!current) {
    Error(ErrorCode::OnlyObjectsHaveEvents, range);
    return;
  }
  bool found = false;
  ForEachAncestor(current, [&](const ClassSymbol* ancestor) {
    found = ancestor->LookupEvent(eventName) != nullptr;
    // An event that a class handles is no longer offered to its subclasses.
    return found or ancestor->LookupHandledEvent(eventName) != nullptr;
  });
  if (!found) Error(ErrorCode::ImplementNonexistentEvent, range);
}

void ValidateMethodReturnType(const MethodSymbol* method, const SourceRange& range) {
  const ClassSymbol* current = gContext->blocks.CurrentClass();
  if (!current) return;
  const IRDataType result = method->GetReturnType();
  const ClassSymbol* superclass = current->SuperclassSymbol();
  // A slot below the superclass's slot count is an inherited one, so the method overrides
  // something. With three slots in the superclass, slot 2 is an override and slot 3 is new and
  // needs no comparison.
  if (superclass and method->GetDispatchMethod() == MethodSymbol::Virtual and
      method->GetSlot() < superclass->mSlotCount) {
    const MethodList overridden = superclass->LookupMethods(method->Name(), kPlainCall);
    for (MethodSymbol* base : overridden.IsValid() ? *overridden : SimpleVector<MethodSymbol*>()) {
      // The lookup by name may give several overloads; the equal slot picks out the one that is
      // really overridden.
      if (base->GetDispatchMethod() == MethodSymbol::Virtual and
          base->GetSlot() == method->GetSlot() and
          !CompareMethodReturnTypes(base->GetReturnType(), result)) {
        ErrorWithTypes(ErrorCode::MismatchReturnOverrideMethod, range, result,
                       base->GetReturnType());
      }
    }
  }
  // Interfaces are matched by exact signature instead of slot. An interface method with other
  // parameters is a different overload, and its return type says nothing about this one.
  for (uint32_t index = 0; index < current->GetInterfaceCount(); ++index) {
    DeclarationSymbol* declaration = current->GetInterface(index).Declaration();
    if (!declaration or !declaration->IsA(Symbol::kInterface)) continue;
    const MethodList candidates =
        static_cast<InterfaceSymbol*>(declaration)->LookupMethods(method->Name(), kPlainCall);
    if (!candidates.IsValid()) continue;
    for (MethodSymbol* candidate : *candidates) {
      if (SignaturesMatchExactly(candidate, method) and
          !CompareMethodReturnTypes(candidate->GetReturnType(), result)) {
        ErrorWithTypes(ErrorCode::MismatchReturnInterfaceMethod, range, result,
                       candidate->GetReturnType());
      }
    }
  }
}

// An Alias names the method's function in the whole program, where the compiler's own functions
// begin with "%" or "__", and the link names it makes for members hold "." or "%". A top-level
// method without parameters or result is linked by its bare name.
bool AliasTakesAnotherName(const MethodSymbol* method) {
  const std::string_view alias = method->GetAlias().View();
  if (alias.starts_with("%") or alias.starts_with("__") or
      alias.find_first_of(".%") != std::string_view::npos) {
    return true;
  }
  // The check also records the alias, so it must run once for each method: asking again with the
  // same alias would answer true. Names refused above are not recorded.
  if (!gContext->mMethodAliases.emplace(alias).second) return true;
  const MethodList others =
      gContext->blocks.CurrentGlobalTable()->LookupMethods(method->GetAlias(), kAnyCall);
  if (!others.IsValid()) return false;
  // The method is itself among those looked up when its alias equals its own name, so it must be
  // left out of the comparison.
  return std::ranges::any_of(*others, [&](const MethodSymbol* other) {
    return other != method and other->GetLinkName().View() == alias;
  });
}

// Another method of the owner whose function would be the same one: two declarations of one
// method, or an Alias that takes another method's link name, or any name the program links.
void ReportDuplicateFunction(const MemberSymbol* owner, const MethodSymbol* declaration,
                             const SourceRange& range) {
  for (const MethodSymbol* other : owner->MethodsLinkedAs(declaration->GetLinkName().View())) {
    if (other == declaration or other->GetDispatchMethod() == MethodSymbol::Event) continue;
    // An entry with the same line and the same source unit counts as this very declaration, not as
    // a second one. The same line number in another unit does count as a duplicate.
    if (other->GetLine() != declaration->GetLine() or
        other->GetSourceUnit() != declaration->GetSourceUnit()) {
      Error(ErrorCode::DuplicateMethodDeclaration, range);
      return;
    }
  }
  // Reached only when no duplicate was found above, so one declaration gets at most one error
  // here, and a duplicate's alias is not recorded.
  if (!declaration->GetAlias().IsEmpty() and AliasTakesAnotherName(declaration)) {
    Error(ErrorCode::DuplicateMethodDeclaration, range);
  }
}

void CheckImplementedMethods(SemBase* implements, const MethodSymbol* declaration) {
  ForEachElement(implements, [&](SemBase* item) {
    // The interface travels as the item's type: CompileMethodImplementsInterface gives it to each
    // name that it accepts. An item of any other type is passed over.
    DeclarationSymbol* target = item->GetType().Declaration();
    if (!target or !target->IsA(Symbol::kInterface)) return;
    const MethodList candidates =
        static_cast<InterfaceSymbol*>(target)->LookupMethods(item->toString(), kAnyCall);
    uint32_t matches = 0;
    if (candidates.IsValid()) {
      for (MethodSymbol* candidate : *candidates) {
        // The name alone was enough when the clause was read; now that the parameters are known,
        // exactly one interface method must have the same signature. None and more than one are
        // separate errors.
        if (SignaturesMatchExactly(candidate, declaration)) ++matches;
      }
    }
    if (matches == 0) Error(ErrorCode::InterfaceMethodDoesNotExist, item->GetSourceRange());
    if (matches > 1) Error(ErrorCode::AmbiguousInterfaceImplementation, item->GetSourceRange());
  });
}

// The conditional blocks open where the method being compiled began: those the method opens
// itself must be closed before it ends. Methods do not nest.
uint32_t gIfDepthAtMethodStart = 0;

LocalSymbolTable* ScopeOf(SemBase* scopeValue) {
  // The value is the index that OpenMethodScope answered. A missing value counts as 0, which fails
  // the check and gives null.
  const int32_t id = scopeValue ? scopeValue->GetValue().SInt32() : 0;
  if (!KV_CHECK(id != 0, "scope id")) return nullptr;
  return gContext->ScopeRegistry().Get(static_cast<uint32_t>(id));
}

// What a method whose end cannot be compiled still owes: its scope, and the pragma state that its
// header saved.
void AbandonMethod() {
  // The caller must already have left the method's block, if one was entered. These three calls
  // undo the push in OpenMethodScope and the PushPragmas and BeginMethodLabels of CompileFunction.
  PopSymTable();
  gContext->PopPragmas();
  gContext->EndMethodLabels(SourceRange());
}

}  // namespace

bool IsMethodBody(const TacBlock* code) {
  TacBlockIterator it(code);
  // The iterator starts ahead of the code, so Next is needed to reach the first line, and it fails
  // on empty code. CompileEndFunction puts Enter first in the methods that it completes.
  return code and it.Next() and it.Current()->opcode == TacOpcode::Enter;
}

SemBase* OpenMethodScope(SemBase* name, SemBase* shared) {
  // The push comes before the binding, because self is declared in whatever table is current. The
  // table carries the name as written, which CompileFunction checks before it renames the table.
  const uint32_t scope = PushSymTable(std::make_unique<MethodSymbolTable>(name->toString()));
  BindSelfToCurrentClass(shared);
  return Int32Value(static_cast<int32_t>(scope));
}

void BindSelfToCurrentClass(SemBase* shared) {
  ClassSymbol* current = gContext->blocks.CurrentClass();
  if (!current or shared) return;
  SemBase* self = NewSemIdentifier(WellKnownName(KnownName::Self));
  self->SetType(current->InstanceType());
  // Nobody writes self, so nobody is warned that it goes unused.
  if (VariableSymbol* variable = AddSymbol(self, VariableSymbol::kLocalVariable)) {
    variable->SetMarkedUsed(true);
  }
}

// Answers null on every path: the results are the entered block, the result variable and the
// renamed scope, all kept in the context. The method's scope must already be open and no other
// method may be current.
SemBase* CompileFunction(SemBase* name, SemBase* declareAttribute, SemBase*, SemBase*,
                         SemBase* handles, SemBase* implements) {
  if (!KV_CHECK(gContext) or !KV_CHECK(name and name->IsIdentifier()) or
      !KV_CHECK(!gContext->blocks.CurrentMethod())) {
    return nullptr;
  }
  const SourceRange& range = name->GetSourceRange();
  gIfDepthAtMethodStart = gContext->mIfDepth;
  // A constant true means that the method's own name is the event's name; an identifier names the
  // event separately.
  if (handles) {
    if (handles->IsConstant()) {
      if (KV_CHECK(handles->GetType().GetMainType() == kBooleanType and
                   handles->GetValue().SInt32()))
        ResolveHandledEvent(name->toString(), range);
    } else if (KV_CHECK(handles->IsIdentifier(), "Invalid 'Handles' type.")) {
      ResolveHandledEvent(handles->toString(), range);
    }
  }

  DeclarationSymbol* owner = gContext->blocks.CurrentClassOrModule();
  // The unit and line go along with the name, since a name alone does not tell overloads apart.
  // The symbol was made before this point; nothing is declared here if it is missing.
  MethodSymbol* method =
      owner ? LookupMethodDeclaration(static_cast<MemberSymbol*>(owner), name->toString(),
                                      gContext->mUnitName, range.line)
            : nullptr;
  // Both are opened before the failure below returns. CompileEndFunction still runs AbandonMethod
  // for a header without a method, and its pops need something to match.
  gContext->PushPragmas();
  gContext->BeginMethodLabels();
  if (!method) {
    Error(ErrorCode::UndefinedIdentifier, range);
    return nullptr;
  }
  gContext->blocks.Enter(method);
  if (!method->GetReturnType().IsNoType()) {
    ValidateMethodReturnType(method, range);
    // The result lives in a local under a well-known name, by which the prologue and
    // CompileEndFunction find it again. A method without a return type gets no such variable, and
    // the lookups must allow for that.
    SemBase* result = KnownIdentifier(KnownName::Return, range);
    result->SetType(ReturnVariableType(method->GetReturnType()));
    AddSymbol(result, VariableSymbol::kLocalVariable);
    // The value is handed to the caller by Leave, so the clean-up at the end of the method must
    // not release it first.
    ProhibitSymbolFinalization(result);
  }
  LocalSymbolTable* scope = gContext->mSymbols;
  // The written name proves that the current table is the one opened for this method, and not an
  // enclosing scope that would be renamed by mistake.
  if (KV_CHECK(scope->GetName() == name->toString())) {
    const bool aliased = declareAttribute and !method->GetAlias().IsEmpty();
    scope->SetName(aliased ? method->GetAlias() : method->GetLinkName());
  }
  ReportDuplicateFunction(static_cast<MemberSymbol*>(owner), method, range);
  CheckImplementedMethods(implements, method);
  return nullptr;
}

namespace {

// The end of a method closes the conditional blocks opened in it; the lexer stops skipping there
// too.
void CloseCompileIfsOfMethod() {
  // The depth and the stack go down together. A method that began at depth 1 and ends at depth 3
  // loses two entries, and the blocks that were open around it stay open.
  while (gContext->mIfDepth > gIfDepthAtMethodStart) {
    --gContext->mIfDepth;
    if (!gContext->mIfStack.empty()) gContext->mIfStack.pop_back();
  }
}

}  // namespace

SemBase* CompileEndFunction(SemBase* name, SemBase* scopeValue, SemBase* parameters, SemBase*,
                            SemBase* body) {
  SemCode* code = NewSemCode(IRDataType(), &name->GetSourceRange());
  MethodSymbol* method = gContext->blocks.CurrentMethod();
  if (!method) {
    AbandonMethod();
    return code;
  }
  if (gContext->mIfDepth > gIfDepthAtMethodStart) {
    Error(ErrorCode::UnbalancedCompileIf, name->GetSourceRange());
    CloseCompileIfsOfMethod();
    gContext->blocks.Leave(method);
    AbandonMethod();
    return code;
  }
  const bool instance = method->IsInstanceMethod();
  SemBase* self = nullptr;
  if (instance) {
    KV_CHECK(gContext->blocks.CurrentClass(), "instance methods always live in a class");
    SemBase* found =
        FindLocalSymbol(KnownIdentifier(KnownName::Self, name->GetSourceRange()), true);
    if (KV_CHECK_AS(found, "self")) {
      self = KnownIdentifier(KnownName::Self, name->GetSourceRange());
      self->SetType(found->GetType());
      // Self goes in front, as a parameter like the others. For parameters a and b the list
      // becomes self, a, b, and the prologue fetches b, then a, then self.
      parameters = AppendSem(self, parameters);
    }
  }
  LocalSymbolTable* scope = ScopeOf(scopeValue);
  // CompileFunction may have named the scope after the alias; from here on it carries the same
  // link name as the Enter line.
  if (scope) scope->SetName(method->GetLinkName());

  code->AddLine(TacOpcode::Enter, gContext->GetStringLiteral(method->GetLinkName()),
                scopeValue ? scopeValue->GetAddr() : nilTacAddr);
  code->Append(CompileFunctionProlog(scopeValue, parameters, body));
  if (self) {
    const int32_t headerSize = gContext->mTarget.RuntimeStructureSize(LayoutRecord::ObjectHeader);
    // This must follow the prologue, which is where self gets its value. The second operand is the
    // size of the object header on the target.
    code->AddLine(TacOpcode::SetSelf, FindLocalSymbol(self, false)->GetAddr(),
                  gContext->GetLiteral(headerSize, kSInt32Type));
  }
  if (body and body->Code()) code->Append(body);

  const bool function = !method->GetReturnType().IsNoType();
  // The exit label stands before the releases, so an early exit from the body runs them too.
  // Finding it needs the method's block, which is therefore left only further down.
  code->Place(gContext->blocks.FindExitAddr(function ? kFunctionBlock : kSubBlock, nullptr));
  // The releases are collected apart from the main code, so that it can be seen whether there are
  // any before a handler is built around them.
  SemCode* finalization = NewSemCode(IRDataType(), &name->GetSourceRange());
  FinalizeSymbols(scope, finalization);
  // With nothing to release the method needs no landing: an exception passes through it
  // untouched, and its calls need not be invokes.
  if (!finalization->Code()->IsEmpty()) {
    code->Append(CompileDebugEntry(MakeDefaultExceptionHandler(finalization)));
  }

  const PragmaState& pragmas = gContext->mPragmas;
  // The standard-call convention exists on the 32-bit target only.
  if (pragmas.mCallingConvention != kCCallingConvention and gContext->mTarget.Arch() == kI386) {
    code->AddLine(TacOpcode::SetCallingConvention, gContext->GetLiteral(0, kSInt32Type),
                  gContext->GetLiteral(pragmas.mCallingConvention, kSInt32Type));
  }
  if (pragmas.mBreakOnExceptions) {
    code->PushParam(gContext->GetLiteral(2, kSInt32Type));
    code->CallIntrinsic(Intrinsic::BreakOnExceptions);
  }
  TacAddr* returned = nilTacAddr;
  if (function) {
    // The lookup needs the method's scope, so it comes before PopSymTable. A method without a
    // result leaves with the nil address.
    SemBase* result =
        FindLocalSymbol(KnownIdentifier(KnownName::Return, name->GetSourceRange()), true);
    if (KV_CHECK_AS(result, "Return")) returned = result->GetAddr();
  }
  code->AddLine(TacOpcode::Leave, returned);

  PopSymTable();
  gContext->blocks.Leave(method);
  gContext->PopPragmas();
  code->GetTemporaries().clear();
  gContext->EndMethodLabels(name->GetSourceRange());
  return code;
}

namespace {

// The rules on where the options stand in a parameter list: an Assigns or ParamArray parameter
// comes last and only once, Extends first and outside classes. Fed the list's elements in order.
class ParameterOrder {
 public:
  // An option comes ahead of its parameter, so mPending lets exactly one parameter through. In
  // "ParamArray a, b" the option sets both flags, a clears mPending, and b is then reported as
  // standing after the ParamArray.
  void Parameter(SemBase* element) {
    if (!mPending and mSeenParamArray) {
      Error(ErrorCode::ParamArrayMustBeLast, element->GetSourceRange());
    } else if (!mPending and mSeenAssigns) {
      Error(ErrorCode::AssignsParamMustBeLast, element->GetSourceRange());
    }
    mPending = false;
  }

  void Option(SemBase* element, bool afterParameter) {
    const SourceRange& range = element->GetSourceRange();
    switch (OptionOf(element)) {
      case kAssigns:
        if (mSeenAssigns) Error(ErrorCode::OnlyOneAssignsParamPerMethod, range);
        // Setting mPending again is what permits "ParamArray a, Assigns b": b belongs to the new
        // option and so passes the check in Parameter.
        mSeenAssigns = mPending = true;
        break;
      case kExtends:
        // The class check comes first, so an Extends that is both in a class and out of place
        // gives one error. It sets no flag, because parameters may follow it freely.
        if (gContext->blocks.CurrentClass()) {
          Error(ErrorCode::ExtendsOnClass, range);
        } else if (afterParameter) {
          Error(ErrorCode::ExtendsParamMustBeFirst, range);
        }
        break;
      case kParamArray:
        // In "Assigns a, ParamArray b" it is the Assigns parameter that is out of place, so the
        // error speaks of that one, and Parameter adds none for b.
        if (mSeenAssigns) {
          Error(ErrorCode::AssignsParamMustBeLast, range);
        } else if (mSeenParamArray) {
          Error(ErrorCode::OnlyOneParamArrayPerMethod, range);
        }
        mSeenParamArray = mPending = true;
        break;
      case kByRef:
      case kByVal:
      case kOptional: break;
      default: KV_CHECK(false, "unknown parameter option"); break;
    }
  }

 private:
  bool mSeenAssigns = false;
  bool mSeenParamArray = false;
  // An option read whose parameter is still to come.
  bool mPending = false;
};

// The parameter variables in the order written, their options checked on the way.
std::vector<SemBase*> WrittenParameters(SemBase* parameters) {
  std::vector<SemBase*> written;
  ParameterOrder order;
  ForEachElement(parameters, [&](SemBase* element) {
    // CompileParameter lays out each parameter as its options, its default value and its name;
    // what is no identifier here is a default value.
    if (!element->IsIdentifier()) return;
    SemBase* variable = FindLocalSymbol(element, false);
    // Names were declared in the scope by CompileParameter and option words were not, so an
    // identifier without a variable is taken for an option. A filled list tells the order check
    // that a parameter has gone before.
    if (!variable) return order.Option(element, !written.empty());
    if (!KV_CHECK(variable->IsValue() and !variable->IsConstant())) return;
    order.Parameter(element);
    // The prologue zeroes the scope's variables after it has fetched the parameters; without this
    // mark the fetched value would be wiped.
    ProhibitSymbolInitialization(element);
    written.push_back(variable);
  });
  return written;
}

// A function that returns a structure writes it where the caller's hidden argument points.
void FetchStructureResultAddress(SemCode* code) {
  SemBase* returnName = KnownIdentifier(KnownName::Return, SourceRange());
  SemBase* result = FindLocalSymbol(returnName, true);
  if (!result) return;
  const IRDataType type = result->GetType();
  // A small structure that keeps its own type, like any other plain result, has no hidden argument
  // to fetch.
  if (type.GetMainType() != kReferenceType or type.GetElementType() != kStructureType) return;
  code->AddLine(TacOpcode::GetParam, gContext->GetLiteral(1, kSInt32Type), nilTacAddr,
                result->GetAddr());
  // The zeroing that follows in the prologue would otherwise erase the address just fetched.
  ProhibitSymbolInitialization(returnName);
}

// Counted parameters are locked for the method's run, or, by the pragma's choice, neither locked
// nor released at its end, unless the body writes them: a write gives up the value the variable
// held, which must then be the method's own reference.
void HoldCountedParameters(SemBase* parameters, const std::vector<SemBase*>& fetched, SemBase* body,
                           SemCode* code) {
  const bool lockAll = gContext->mPragmas.mLockRefCountedParameters;
  for (SemBase* variable : fetched) {
    if (variable->GetType().RefCounted() and
        (lockAll or WritesVariable(body, variable->GetAddr()))) {
      code->AddLine(TacOpcode::Lock, variable->GetAddr());
    }
  }
  // When everything was locked, everything is released, and the default finalization is right.
  // Otherwise the marks below must be set before CompileEndFunction calls FinalizeSymbols, which
  // holds because the prologue is built first.
  if (lockAll) return;
  // Parameters that were not locked are not the method's to release.
  ForEachElement(parameters, [&](SemBase* element) {
    if (!element->IsIdentifier() or !element->GetType().RefCounted()) return;
    SemBase* variable = FindLocalSymbol(element, false);
    if (variable and !WritesVariable(body, variable->GetAddr())) {
      ProhibitSymbolFinalization(element);
    }
  });
}

}  // namespace

// The order is fixed: the fetches mark their variables as not to be zeroed, so they precede
// InitializeSymbols, and a lock needs the value already in place.
SemCode* CompileFunctionProlog(SemBase* scopeValue, SemBase* parameters, SemBase* body) {
  SemCode* code = NewSemCode(IRDataType(), nullptr);
  const std::vector<SemBase*> fetched = WrittenParameters(parameters);
  for (SemBase* variable : std::views::reverse(fetched)) {
    code->AddLine(TacOpcode::GetParam, nilTacAddr, nilTacAddr, variable->GetAddr());
  }
  FetchStructureResultAddress(code);
  InitializeSymbols(ScopeOf(scopeValue), code);
  HoldCountedParameters(parameters, fetched, body, code);
  if (gContext->mPragmas.mStackOverflowChecking) code->CallIntrinsic(Intrinsic::RuntimeCheckStack);
  return code;
}

SemBase* CompileParameter(SemBase* options, SemBase* name, SemBase* typeValue,
                          SemBase* defaultValue) {
  if (!KV_CHECK(name) or !KV_CHECK(typeValue)) return name;
  // The type as written is kept beside the one that the options change, because a default value is
  // checked against the written type and not against an array or a reference.
  const IRDataType declared = typeValue->GetType();
  IRDataType type = declared;
  if (ValidateParameterOptions(options, defaultValue)) {
    ForEachElement(options, [&](SemBase* word) {
      switch (OptionOf(word)) {
        case kParamArray:
          // "ParamArray x As Integer" makes x a one-dimensional array of Integer. A type already
          // written as a one-dimensional array is left as it is, and two or more dimensions are an
          // error.
          if (type.GetMainType() != kArrayType) {
            type = type.AsArray(1);
          } else if (type.GetDimensions() >= 2) {
            Error(ErrorCode::ParamArray1DOnly, typeValue->GetSourceRange());
          }
          break;
        case kByRef: type = type.AsReference(); break;
        default: break;
      }
    });
    // A default must be a constant that converts implicitly. One that does not is dropped, but the
    // parameter is still declared, so the body can use its name without further errors.
    if (defaultValue and (!defaultValue->IsConstant() or
                          !CanConvert(declared, defaultValue->GetType(), nullptr, kImplicit))) {
      Error(ErrorCode::IncompatibleParameterAssignment, defaultValue->GetSourceRange());
      defaultValue = nullptr;
    }
  } else {
    // With repeated or conflicting options the type stays as written and the default is dropped;
    // the name is declared all the same.
    defaultValue = nullptr;
  }
  name->SetType(type);
  AddDeclaredName(name, VariableSymbol::kParameterVariable);
  // The options must come before the name: WrittenParameters reads the list in this order and ties
  // each option to the parameter after it.
  return AppendSem(AppendSem(options, defaultValue), name);
}

SemBase* CompileMeParam() { return NewSemIdentifier(WellKnownName(KnownName::Me)); }

// Answers the name, now typed with the interface, when all checks pass. On failure it reports one
// error and answers the part that the error points at, so the caller gets an item either way.
SemBase* CompileMethodImplementsInterface(SemBase* qualifier, SemBase* name) {
  if (!qualifier) {
    Error(ErrorCode::UndefinedIdentifier, name->GetSourceRange());
    return name;
  }
  DeclarationSymbol* target = qualifier->GetType().Declaration();
  if (!target) {
    Error(ErrorCode::UndefinedIdentifier, qualifier->GetSourceRange());
    return qualifier;
  }
  if (!target->IsA(Symbol::kInterface)) {
    Error(ErrorCode::ImplementNonInterface, qualifier->GetSourceRange());
    return qualifier;
  }
  // Any method of that name will do at this point; whether a signature fits is decided in
  // CheckImplementedMethods.
  if (IsEmpty(static_cast<InterfaceSymbol*>(target)->LookupMethods(name->toString(), kAnyCall))) {
    Error(ErrorCode::UndefinedIdentifier, name->GetSourceRange());
    return name;
  }
  const ClassSymbol* current = gContext->blocks.CurrentClass();
  if (!current or !current->ImplementsInterface(target)) {
    Error(ErrorCode::ClassDoesNotImplement, qualifier->GetSourceRange());
    return qualifier;
  }
  name->SetType(qualifier->GetType());
  return name;
}

// The relation runs one way. If Circle extends Shape, a method returning Circle may stand in for
// one returning Shape, but not the reverse. Types that are not objects must be equal.
bool CompareMethodReturnTypes(const IRDataType& base, const IRDataType& derived) {
  if (base == derived) return true;
  if (base.GetMainType() != kObjectType or derived.GetMainType() != kObjectType) return false;
  const DeclarationSymbol* baseDeclaration = base.Declaration();
  // An object type without a declaration names no particular class, so as the base it accepts any
  // object; as the derived type it fails against a named base.
  if (!baseDeclaration) return true;
  const DeclarationSymbol* derivedDeclaration = derived.Declaration();
  if (!derivedDeclaration or !derivedDeclaration->IsA(Symbol::kClass)) return false;
  const auto* derivedClass = static_cast<const ClassSymbol*>(derivedDeclaration);
  if (derivedClass->ImplementsInterface(baseDeclaration)) return true;
  bool found = false;
  // The walk starts at the superclass, since the class itself was covered by the equality test at
  // the top. If no ancestor matches, the last answer stays false.
  ForEachAncestor(derivedClass, [&](const ClassSymbol* ancestor) {
    found = ancestor == baseDeclaration;
    return found;
  });
  return found;
}

void OpenPrototypeScope(SemBase* name) {
  // Unlike OpenMethodScope this binds no self: a prototype has no body that could use it.
  PushSymTable(std::make_unique<MethodSymbolTable>(name->toString()));
}

// Reports errors only: the code answered is empty on every path, also when the name is no delegate
// or has no invoke method.
SemBase* ValidateDelegateDeclaration(SemBase* name) {
  SemCode* result = NewSemCode(IRDataType(), nullptr);
  if (!KV_CHECK_AS(name, "ident")) return result;
  DeclarationSymbol* declaration = GetExpectedTypeDeclaration(name, Symbol::kDelegate);
  if (!declaration) return result;
  const MethodSymbol* invoke = static_cast<DelegateSymbol*>(declaration)->GetInvokeMethod();
  if (!invoke) return result;
  const SourceRange& range = name->GetSourceRange();
  for (uint32_t index = 0; index < invoke->CountParameters(); ++index) {
    const ParameterSymbol* parameter = invoke->GetParameter(index);
    // The implicit self has a role of its own and would otherwise fail the role check below.
    if (parameter->GetRole() == ParameterSymbol::kImplicitSelf) continue;
    if (parameter->GetParameterKind() != ParameterSymbol::kRequired) {
      Error(ErrorCode::DelegateOptionalParameter, range);
    }
    if (parameter->GetRole() != ParameterSymbol::kOrdinary) {
      Error(ErrorCode::DelegateParameterRole, range);
    }
  }
  // This holds for structures of every size, including those small enough for ReturnVariableType
  // to keep out of memory.
  if (invoke->GetReturnType().GetMainType() == kStructureType) {
    Error(ErrorCode::DelegateReturnStructure, range);
  }
  return result;
}

}  // namespace korvel
