/*
 * Checks the structure of class and interface declarations and emits the functions behind their
 * run-time records. A class header pushes two symbol tables and enters the class; its Inherits and
 * Implements lines are checked against the open class, and the end of the class assembles the
 * hooks, interface entries, lookup function, record initializer and methods into one result. An
 * interface pushes a single table and gets a lookup function and an initializer. Calls that fetch
 * a record are noted in the context as they are made, and once the types are compiled the notes
 * are matched against the set of compiled types to report those that have no record.
 */
#include "compiler/frontend/declarations/Classes.h"

#include <memory>
#include <set>
#include <utility>

#include "abi/RuntimeRecords.h"
#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/KnownNames.h"
#include "compiler/core/symbols/LinkNames.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/core/tac/TacLine.h"
#include "compiler/frontend/Parser.h"
#include "compiler/frontend/declarations/ClassMetadata.h"
#include "compiler/frontend/declarations/DeclarationLookup.h"
#include "compiler/frontend/declarations/Methods.h"
#include "compiler/frontend/declarations/SemLists.h"
#include "compiler/frontend/expressions/Lifetimes.h"
#include "compiler/frontend/statements/Blocks.h"
#include "support/Failure.h"

namespace korvel {

namespace {

// Public and Global members of a module are global names, which only a top-level module has.
void CheckModuleMemberScope() {
  // Code outside a module, or directly in the global table, passes. For a module A in the global
  // table the parent test passes too; for a module B inside A the parent is A, so the error is
  // raised.
  const ModuleSymbol* module = gContext->blocks.CurrentModule();
  if (!module or module->IsA(Symbol::kGlobalTable)) return;
  const MemberSymbol* parent = module->GetParent();
  if (!parent or !parent->IsA(Symbol::kGlobalTable)) {
    ErrorAtCurrentLine(ErrorCode::GlobalItemInInnerModule);
  }
}

}  // namespace

// Private and Protected are accepted wherever they stand. Public is checked just outside a class,
// since inside one it makes no global name.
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

// The table pushed here stays open while the interface's members are compiled and is popped by
// CompileInterface.
SemBase* OpenInterfaceScope(SemBase* name) {
  const uint32_t scope = PushSymTable(std::make_unique<ObjectSymbolTable>(name->toString()));
  return Int32Value(static_cast<int32_t>(scope));
}

namespace {

// The variable's name derives from the link name alone, so each request for the same declaration
// refers to the same variable.
SemBase* RecordVariable(const MemberSymbol* declaration) {
  const KORVstring name =
      QualifiedName(declaration->GetLinkName(), WellKnownName(KnownName::ClassRecord));
  return NewSemValue(gContext->GetSymbolRefOperand(IRDataType(kPtrType), name), nullptr);
}

// Notes the use with its source range, because the type may be compiled later than this call;
// ReportTypesWithoutRecords settles it. A null declaration is not noted and gives a call built on
// an empty link name.
SemCode* MakeLookupCall(const MemberSymbol* declaration) {
  const KORVstring linkName = declaration ? declaration->GetLinkName() : KORVstring();
  if (declaration) gContext->mRecordUses.emplace_back(declaration, CurrentLineRange());
  SemCode* code = NewSemCode(IRDataType(kPtrType), nullptr);
  code->AddLine(TacOpcode::Call, StringLiteral(LookupFunctionName(linkName)), nilTacAddr,
                code->GetAddr());
  return code;
}

// Answers the record, running its initializer while the record variable is still zero.
SemCode* CreateLookupFunction(const MemberSymbol* type, SemBase* record) {
  const uint32_t scope =
      PushSymTable(std::make_unique<MethodSymbolTable>(WellKnownName(KnownName::Lookup)));
  SemCode* code = NewSemCode(IRDataType(), nullptr);
  code->AddLine(TacOpcode::Enter, StringLiteral(LookupFunctionName(type->GetLinkName())),
                Int32Literal(scope));
  TacAddr* built = NewLabel();
  // A nonzero record jumps over the initializer call, so later lookups cost a test and a return.
  // Both paths leave with the value read from the variable, not with a result of the call, so the
  // initializer has to store the record there.
  code->AddLine(TacOpcode::IfNEI, record->GetAddr(), gZeroOperand, built);
  code->AddLine(
      TacOpcode::Call,
      StringLiteral(QualifiedName(type->GetLinkName(), WellKnownName(KnownName::ClassRecordInit))));
  code->Place(built);
  code->AddLine(TacOpcode::Leave, record->GetAddr());
  PopSymTable();
  return code;
}

// Tells the two kinds of class member apart: whole functions, and loose fragments of default
// values. A member without code is neither.
bool StartsFunction(SemBase* member) { return member->Code() and IsMethodBody(member->Code()); }

// Enter and leave the function of an object hook: self, then the instance data behind the header.
void BeginObjectFunction(SemCode* function, SemBase* self) {
  function->AddLine(TacOpcode::GetParam, nilTacAddr, nilTacAddr, self->GetAddr());
  // The offset is the target's size of the object header, not the compiler's own, so self points
  // at the first byte after the header.
  function->AddLine(
      TacOpcode::SetSelf, self->GetAddr(),
      Int32Literal(gContext->mTarget.RuntimeStructureSize(LayoutRecord::ObjectHeader)));
}

// The default values of the stored properties, which came as fragments among the members.
KORVstring CreateInstanceInitializer(ClassSymbol* cls, uint32_t scope, SemBase* members,
                                     SemCode* result) {
  // Fragments are gathered apart from the function, in member order, so that a class without
  // default values emits nothing and answers an empty name.
  SemCode* init = NewSemCode(IRDataType(), nullptr);
  ForEachElement(members, [&](SemBase* member) {
    if (member->Code() and !member->Code()->IsEmpty() and !StartsFunction(member)) {
      init->Append(member);
    }
  });
  if (init->Code()->IsEmpty()) return {};
  const KORVstring name = QualifiedName(cls->GetLinkName(), WellKnownName(KnownName::Init));
  SemCode* function = NewSemCode(IRDataType(), nullptr);
  function->AddLine(TacOpcode::Enter, StringLiteral(name), Int32Literal(scope));
  BeginObjectFunction(function, function->NewTemp(IRDataType(kObjectType), nullptr, false, false));
  // The objects that default values make by conversion are held in the initializer's own
  // variables. Such an object may be of the same class, and no method runs between the two.
  InitializeSymbols(gContext->mSymbols, function);
  if (gContext->mPragmas.mStackOverflowChecking) {
    function->CallIntrinsic(Intrinsic::RuntimeCheckStack);
  }
  // The temporaries of all the fragments are finalized together, inside the function and ahead of
  // its Leave.
  function->Append(FinalizeTemporaries(init));
  function->AddLine(TacOpcode::Leave);
  result->Append(function);
  return name;
}

// The release of the reference-counted stored properties of a dying object.
KORVstring CreateInstanceFinalizer(ClassSymbol* cls, SemCode* result) {
  // The scope is pushed before any code is made, because the function needs its number at Enter.
  // It is popped on both outcomes.
  const KORVstring name = QualifiedName(cls->GetLinkName(), WellKnownName(KnownName::Exit));
  const uint32_t scope =
      PushSymTable(std::make_unique<MethodSymbolTable>(WellKnownName(KnownName::Exit)));
  SemCode* function = NewSemCode(IRDataType(), nullptr);
  function->AddLine(TacOpcode::Enter, StringLiteral(name), Int32Literal(scope));
  SemBase* self = function->NewTemp(cls->InstanceType(), nullptr, false, false);
  // The releases are built separately so that the function can be dropped when there are none. The
  // empty name then tells the record initializer that the class has no finalizer.
  SemCode* body = NewSemCode(IRDataType(), nullptr);
  FinalizeClassProperties(cls, body);
  const bool empty = body->Code()->IsEmpty();
  if (!empty) {
    BeginObjectFunction(function, self);
    function->Append(body);
    function->AddLine(TacOpcode::Leave);
    result->Append(function);
  }
  PopSymTable();
  return empty ? KORVstring() : name;
}

// The host calls an object hook with the object alone, so a declared one must be a private
// instance Sub without parameters, and one only. Answers its link name, or empty when the class
// declares none.
KORVstring DeclaredObjectHook(ClassSymbol* cls, KnownName hook, bool mustBePrivate) {
  MethodList found = cls->LookupKeptMethods(hook);
  if (!found.IsValid() or found->empty()) return {};
  MethodSymbol* method = (*found)[0];
  const bool fits = found->size() == 1 and method->IsInstanceMethod() and
                    method->CountParameters() == 1 and method->GetReturnType().IsNoType() and
                    (!mustBePrivate or method->GetScope() == MemberSymbol::kPrivate);
  if (!fits) Error(ErrorCode::Syntax, SourceRange::Line(method->GetLine()));
  return method->GetLinkName();
}

// Only a Destructor that the class itself declares is its destructor; it takes no arguments.
KORVstring LookupDestructorMethod(ClassSymbol* cls) {
  MethodList found = cls->LookupKeptMethods(KnownName::Destructor);
  if (!found.IsValid()) return {};
  MethodSymbol* chosen = nullptr;
  bool ambiguous = false;
  for (MethodSymbol* method : *found) {
    if (!method->IsInstanceMethod()) continue;
    bool callable = true;
    // Index 0 is self, so the check for optional parameters starts at 1.
    for (uint32_t index = 1; index < method->CountParameters(); ++index) {
      if (method->GetParameter(index)->GetParameterKind() != ParameterSymbol::kOptional)
        callable = false;
    }
    if (!callable) continue;
    // Fewer parameters to fill in is the better candidate.
    if (!chosen or method->CountParameters() < chosen->CountParameters()) {
      chosen = method;
      ambiguous = false;
    } else if (method->CountParameters() == chosen->CountParameters()) {
      ambiguous = true;
    }
  }
  if (!chosen) return {};
  if (ambiguous) {
    ErrorAtCurrentLine(ErrorCode::AmbiguousMethodCall);
    return {};
  }
  // The type of self names the declaring class. A destructor found through an ancestor is
  // therefore not answered as this class's own.
  if (chosen->GetParameter(0)->GetType().Declaration() != cls) return {};
  // Optional parameters let a method take part in the choice, but as the chosen destructor it is
  // still an error.
  if (chosen->CountParameters() > 1) {
    Error(ErrorCode::NoDestructorParameters, SourceRange::Line(chosen->GetLine()));
    return {};
  }
  return chosen->GetLinkName();
}

// A class fills each of its interface entries with one function, whether an Implements line, the
// superclass's interfaces or an aggregation asked for it first.
class ImplementationSet {
 public:
  explicit ImplementationSet(const ClassSymbol* cls, SemCode* result)
      : mClass(cls), mResult(result) {}

  // The functions that the class's Implements lines made are among its members.
  void NoteMember(SemBase* member) {
    const TacLine* enter = member->Code()->Head();
    mPlaced.SetEntry(enter->opA->GetValue().String(), true);
  }

  // The first request for an interface decides whether it is quiet; later ones are ignored. The
  // name built here has to agree with the one on the Enter line of an Implements function, or the
  // same function would be emitted twice.
  void Place(InterfaceSymbol* iface, bool quiet) {
    const KORVstring name =
        LookupFunctionName(ColonJoinedName(mClass->GetLinkName(), iface->GetLinkName()));
    if (mPlaced.HasEntry(name)) return;
    mPlaced.SetEntry(name, true);
    mResult->Append(CreateInterfaceImplementationInitializer(iface, quiet));
  }

  // The interface and what it aggregates, depth first.
  void PlaceWithAggregates(InterfaceSymbol* iface) {
    if (!iface or iface->HasCircularAggregation()) return;
    Place(iface, false);
    for (uint32_t index = 0; index < iface->GetAggregateCount(); ++index) {
      PlaceWithAggregates(iface->GetAggregatedInterface(index));
    }
  }

 private:
  const ClassSymbol* mClass;
  SemCode* mResult;
  StringMap<bool> mPlaced;
};

// Answers null both for a type without a declaration and for one that is something other than an
// interface.
InterfaceSymbol* AsInterface(const IRDataType& type) {
  DeclarationSymbol* declaration = type.Declaration();
  if (!declaration or !declaration->IsA(Symbol::kInterface)) return nullptr;
  return static_cast<InterfaceSymbol*>(declaration);
}

// The implementations of the class's interfaces and of its superclass's. What the superclass
// implements is placed quietly: its methods may serve.
void PlaceInterfaceImplementations(ClassSymbol* cls, SemBase* members, SemCode* result) {
  ImplementationSet implementations(cls, result);
  ForEachElement(members, [&](SemBase* member) {
    if (StartsFunction(member)) implementations.NoteMember(member);
  });
  if (const ClassSymbol* superclass = cls->SuperclassSymbol()) {
    // What is no interface was reported at the superclass's own Implements line.
    for (uint32_t index = 0; index < superclass->GetInterfaceCount(); ++index) {
      if (InterfaceSymbol* iface = AsInterface(superclass->GetInterface(index))) {
        implementations.Place(iface, true);
      }
    }
  }
  for (uint32_t index = 0; index < cls->GetInterfaceCount(); ++index) {
    if (InterfaceSymbol* iface = AsInterface(cls->GetInterface(index))) {
      implementations.PlaceWithAggregates(iface);
    }
  }
}

}  // namespace

SemBase* CompileClass(SemBase* name) {
  // Both tables are pushed before anything can fail, since CompileEndClass pops two even when no
  // class is open. The inner one, for the instance initializer, is on top, and its number is what
  // the parser carries to the end of the class.
  PushSymTable(std::make_unique<ObjectSymbolTable>(name->toString()));
  const uint32_t scope =
      PushSymTable(std::make_unique<MethodSymbolTable>(WellKnownName(KnownName::Init)));
  SemBase* scopeValue = Int32Value(static_cast<int32_t>(scope));
  if (!KV_CHECK(gContext)) return scopeValue;
  DeclarationSymbol* declaration = GetExpectedTypeDeclaration(name, Symbol::kClass);
  if (!declaration) return scopeValue;
  auto* cls = static_cast<ClassSymbol*>(declaration);
  // Marks the class as having a record function, which HasRecordFunction later asks for.
  gContext->mCompiledTypes.insert(cls);
  gContext->blocks.Enter(cls);
  // The declaration pass cut the cycle here, before anything could walk it.
  if (cls->mDescendsFromSelf) Error(ErrorCode::ClassDescendsFromSelf, name->GetSourceRange());
  return scopeValue;
}

// The superclass is already set on the symbol, so the line is compared with it: a second Inherits
// naming another type is an error, while repeating the same type passes.
SemBase* CompileInheritance(SemBase* type, SemBase*) {
  const ClassSymbol* cls = OpenClass();
  if (!KV_CHECK(type) or !cls) return nullptr;
  const IRDataType written = type->GetType();
  // A superclass cut off a cycle was reported at the header.
  if (!cls->GetSuperclass().IsNoType() and written != cls->GetSuperclass()) {
    Error(ErrorCode::NoMultipleInheritance, type->GetSourceRange());
  }
  if (const DeclarationSymbol* declaration = written.Declaration()) {
    if (!declaration->IsA(Symbol::kClass))
      Error(ErrorCode::InheritNonClass, type->GetSourceRange());
  } else {
    Error(ErrorCode::UndefinedIdentifier, type->GetSourceRange());
  }
  return nullptr;
}

// Answers the function for the interface as a class member, or null. An interface that the
// superclass implements yields nothing here; interface entries still due are placed at the end of
// the class.
SemBase* CompileImplements(SemBase* type) {
  const ClassSymbol* cls = OpenClass();
  if (!KV_CHECK(type) or !cls) return nullptr;
  const DeclarationSymbol* declaration = type->GetType().Declaration();
  if (InterfaceSymbol* iface = AsInterface(type->GetType())) {
    const ClassSymbol* superclass = cls->SuperclassSymbol();
    if (superclass and superclass->ImplementsInterface(iface)) return nullptr;
    return CreateInterfaceImplementationInitializer(iface, false);
  }
  Error(declaration ? ErrorCode::ImplementNonInterface : ErrorCode::UndefinedIdentifier,
        type->GetSourceRange());
  return nullptr;
}

SemBase* CompileEndClass(SemBase* name, SemBase* scopeValue, SemBase* members) {
  SemCode* result = NewSemCode(IRDataType(), nullptr);
  if (!KV_CHECK_AS(name, "ident") or !KV_CHECK(gContext)) return result;
  ClassSymbol* cls = OpenClass();
  // No class was entered, but the header's two tables are still open and must go.
  if (!cls) {
    PopSymTable();
    PopSymTable();
    return result;
  }
  SemBase* record = RecordVariable(cls);

  // A declared hook takes the place of a generated one. The instance initializer must be made
  // before the first pop, because it initializes the symbols of the current table, which has to be
  // the one CompileClass pushed for it.
  KORVstring initializer = DeclaredObjectHook(cls, KnownName::Init, true);
  if (initializer.IsEmpty() and KV_CHECK_AS(scopeValue->IsConstant(), "symTabID->IsConstant()")) {
    initializer = CreateInstanceInitializer(
        cls, static_cast<uint32_t>(scopeValue->GetValue().SInt32()), members, result);
  }
  PopSymTable();
  KORVstring finalizer = DeclaredObjectHook(cls, KnownName::Exit, false);
  if (finalizer.IsEmpty()) finalizer = CreateInstanceFinalizer(cls, result);
  const KORVstring destructor = LookupDestructorMethod(cls);

  // The class must still be entered here, since the interface functions are built for the current
  // class. It is left after the members are appended.
  PlaceInterfaceImplementations(cls, members, result);
  result->Append(CreateLookupFunction(cls, record));
  result->Append(CreateClassInitializer(cls, record, initializer, destructor, finalizer));
  // Default value fragments are passed over, as they are no functions of their own.
  ForEachElement(members, [&](SemBase* member) {
    if (StartsFunction(member)) result->Append(member);
  });
  gContext->blocks.Leave(cls);
  PopSymTable();
  return result;
}

namespace {

// The interface's lookup function and initializer, unless its aggregates form a cycle.
void CompileInterfaceRecord(InterfaceSymbol* iface, SemBase* name, SemCode& result) {
  // A cyclic interface gets no record and is not marked as compiled, so uses of its record in the
  // script are reported as well.
  if (iface->HasCircularAggregation()) {
    Error(ErrorCode::CyclicalInterfaceAggregate, name->GetSourceRange());
    return;
  }
  gContext->mCompiledTypes.insert(iface);
  SemBase* record = RecordVariable(iface);
  result.Append(CreateLookupFunction(iface, record));
  result.Append(CreateInterfaceInitializer(iface, record));
}

}  // namespace

// Appends the record functions to the code of the interface body, or to new code when the body
// gave none. The pop matches OpenInterfaceScope and runs even if the name is not an interface.
SemBase* CompileInterface(SemBase* name, SemBase* code) {
  SemCode* result = code ? code->AsCode() : nullptr;
  if (!result) result = NewSemCode(IRDataType(), nullptr);
  if (KV_CHECK_AS(name, "ident") and KV_CHECK(gContext)) {
    DeclarationSymbol* declaration = GetExpectedTypeDeclaration(name, Symbol::kInterface);
    if (declaration) {
      CompileInterfaceRecord(static_cast<InterfaceSymbol*>(declaration), name, *result);
    }
  }
  PopSymTable();
  return result;
}

// Reports declared types that are not interfaces. A type with no declaration passes without an
// error here, and the list is answered unchanged.
SemBase* CompileAggregates(SemBase* types) {
  ForEachElement(types, [](SemBase* type) {
    const DeclarationSymbol* declaration = type->GetType().Declaration();
    if (declaration and !declaration->IsA(Symbol::kInterface)) {
      Error(ErrorCode::ImplementNonInterface, type->GetSourceRange());
    }
  });
  return types;
}

SemCode* LookupClassRecord(ClassSymbol* declaration) {
  KV_CHECK_AS(declaration, "decl");
  if (declaration and declaration->mBoundToHost) {
    // The host keeps the record of a class of its own for the life of the process.
    SemCode* code = NewSemCode(IRDataType(kPtrType), nullptr);
    // A host class is asked for by its plain name, not its link name. The call is not noted as a
    // record use, so the later report never concerns it.
    code->PushParam(StringLiteral(declaration->Name()));
    code->AddLine(TacOpcode::Call, StringLiteral(KORVstring(kHostClassRecordEntry)), nilTacAddr,
                  code->GetAddr());
    return code;
  }
  return MakeLookupCall(declaration);
}

SemCode* LookupInterfaceRecord(InterfaceSymbol* declaration) {
  KV_CHECK_AS(declaration, "decl");
  return MakeLookupCall(declaration);
}

// Types of the script being compiled must have been compiled to count. A type from another unit,
// or with no unit, is taken to have its function.
bool HasRecordFunction(const Symbol* declaration) {
  const SourceUnitDependencyLink* unit = declaration->GetSourceUnit();
  const bool script = unit and unit->mUnitID == gContext->mUnitName;
  return !script or gContext->mCompiledTypes.contains(declaration);
}

void ReportTypesWithoutRecords() {
  std::set<std::pair<int32_t, const Symbol*>> reported;
  for (const auto& [declaration, range] : gContext->mRecordUses) {
    if (HasRecordFunction(declaration) or !reported.emplace(range.line, declaration).second) {
      continue;
    }
    Error(ErrorCode::UndefinedIdentifier, range);
  }
}

}  // namespace korvel
