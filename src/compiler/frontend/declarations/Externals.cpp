/*
 * Compiles Declare statements, and the reads and writes of memory through a Ptr's members named by
 * types. The library and the attribute are prepared first by CompileExternLib and
 * CompileDeclareAttribute; CompileExternDeclaration then reports what forbids the Declare and, in
 * a method body or the main program, adds a method symbol to the current local table. Weak and
 * selector linking are modes of that table, set before the method is added and put back to normal
 * after it. Pointer access shares the declaration code's error reporting but makes no symbols: it
 * emits Peek, Poke or address arithmetic.
 */
#include "compiler/frontend/declarations/Externals.h"

#include <memory>
#include <string_view>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/ConstantTerm.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/core/tac/TacAddr.h"
#include "compiler/frontend/declarations/Types.h"
#include "compiler/frontend/expressions/Conversions.h"
#include "compiler/frontend/expressions/Lookup.h"
#include "support/Failure.h"

namespace korvel {
namespace {

const IRDataType kString(kStringType);

bool StartsWithFolded(const KORVstring& text, std::string_view prefix) {
  // The length is tested first, so a text shorter than the prefix answers false without being cut.
  return text.Length() >= static_cast<int32_t>(prefix.size()) and
         text.Left(static_cast<int32_t>(prefix.size())) == KORVstring(prefix);
}

void TestItemForDeclareLegality(SemBase* item) {
  if (!KV_CHECK(item)) return;
  const ErrorCode error = DeclareTypeLegality(item->GetType());
  if (error != ErrorCode::None) Error(error, item->GetSourceRange());
}

// The parameters of a Declare in a method body, from the items of its parameter list.
void AddLocalParameters(MethodSymbol* method, SemBase* parameters) {
  // The role and the default value are held over from the items that come before a name, and
  // cleared once the name has taken them, so that neither spreads to the next parameter.
  int32_t role = ParameterSymbol::kOrdinary;
  std::unique_ptr<ParameterDefaultValue> pending;
  for (SemBase* item : ListItems(parameters)) {
    if (item->IsIdentifier()) {
      const KORVstring word = item->toString();
      if (word.View() == "ASSIGNS") {
        role = ParameterSymbol::kAssigns;
        continue;
      }
      if (word.View() == "EXTENDS") {
        role = ParameterSymbol::kExtends;
        continue;
      }
      // Their effect is in the name's type already.
      if (word.View() == "BYREF" or word.View() == "BYVAL" or word.View() == "PARAMARRAY" or
          word.View() == "OPTIONAL") {
        continue;
      }
      auto parameter = std::make_unique<ParameterSymbol>(word);
      parameter->SetType(item->GetType());
      parameter->SetRole(role);
      if (pending) parameter->SetDefaultValue(std::move(pending));
      method->AddParameter(std::move(parameter));
      role = ParameterSymbol::kOrdinary;
      pending.reset();
    } else if (item->IsConstant()) {
      // A default stands before its parameter in the list: the constant 5 followed by the name x
      // gives x the default 5. A second constant in a row replaces the first.
      pending = std::make_unique<ParameterDefaultValue>(
          MakeConstantValue(item->GetValue(), item->GetType()));
    } else {
      ReportFailure(__FILE__, __LINE__, "0", "Unknown SemBase type in CompileExternalDeclaration",
                    __func__);
    }
  }
}

// The hidden parameter that receives the selector: after the target, or after the target's class
// and the target for a name that begins with "#".
void AddSelectorParameter(MethodSymbol* method, const KORVstring& externalName) {
  auto selector = std::make_unique<ParameterSymbol>(KORVstring("_sel"));
  selector->SetType(IRDataType(kPtrType));
  selector->SetParameterKind(ParameterSymbol::kOptional);
  // For the parameters (target, a) and a plain name, the selector goes in at index 1, giving
  // target, _sel, a. A name with "#" skips one more: (cls, target, a) becomes cls, target, _sel,
  // a. With too few parameters for that index, it is added at the end.
  const uint32_t skipped = externalName.Length() > 0 and externalName[0] == '#' ? 1 : 0;
  if (method->CountParameters() > skipped) {
    method->InsertParameter(skipped + 1, std::move(selector));
  } else {
    method->AddParameter(std::move(selector));
  }
}

}  // namespace

void BeginSoftDeclare() { gContext->mSymbols->SetWeakLinkedDispatch(); }

void OpenExternalMethodScope(SemBase* name) {
  PushSymTable(std::make_unique<ExternalMethodSymbolTable>(name->toString()));
}

// A word other than Alias and Selector is reported, but the list is built all the same, and
// ReadDeclareLink then reads its text as an alias.
SemBase* CompileDeclareAttribute(SemBase* name, SemBase* text) {
  if (!name) {
    ErrorAtCurrentLine(ErrorCode::Syntax);
  } else if (!(name->toString() == "Alias") and !(name->toString() == "Selector")) {
    Error(ErrorCode::Syntax, name->GetSourceRange());
  }
  return AppendSem(name, text);
}

// A null library is replaced without an error here. Either way the answer is a String constant, so
// the caller can read a text from it.
SemBase* CompileExternLib(SemBase* library) {
  if (library and library->IsConstant() and library->GetType().GetMainType() == kStringType) {
    return library;
  }
  if (library) {
    Error(ErrorCode::DeclareLibMustBeStringConstant, library->GetSourceRange());
  }
  return NewSemValue(gContext->GetTypedLiteral(ConstantValue(KORVstring()), kString), nullptr);
}

namespace {

// How a Declare's attribute names the external function: by an Alias, or as a selector.
struct DeclareLink {
  KORVstring external;
  bool selector = false;
};

DeclareLink ReadDeclareLink(const KORVstring& declared, SemBase* attribute) {
  // Starts from the declared name, which stays the external one when there is no attribute, or
  // when its text is missing, not constant or empty.
  DeclareLink link{declared};
  if (!attribute or !KV_CHECK_AS(attribute->IsList(), "alias->IsList()")) return link;
  SemBase* word = attribute->First();
  SemBase* text = word ? word->NextSibling() : nullptr;
  link.selector = word and word->toString() == "selector";
  if (text and text->IsConstant() and text->GetValue().String().Length() > 0) {
    link.external = text->GetValue().String();
  }
  return link;
}

// What forbids the Declare: a member's name taken, the sandbox, a library chosen at run time
// where the host allows none, and types that no library function takes.
void ReportDeclareRefusals(SemBase* name, const KORVstring& libraryText, SemBase* parameters,
                           SemBase* returnType) {
  const KORVstring declared = name->toString();
  // Only a Declare that stands directly in the class can clash with its members; one inside a
  // method is local to that method.
  if (ClassSymbol* cls = gContext->blocks.CurrentClass();
      cls and !gContext->blocks.CurrentMethod()) {
    if (cls->LookupProperty(declared) or cls->LookupConstant(declared)) {
      Error(ErrorCode::DuplicateIdentifier, name->GetSourceRange());
    }
  }
  if (gContext->mSandbox) Error(ErrorCode::KvScriptSandboxDeclare, name->GetSourceRange());
  // An empty library text stands for a library that is not known at compile time.
  if (!gContext->mAllowRuntimeDeclares and libraryText.IsEmpty()) {
    Error(ErrorCode::RuntimeDeclaresNotAllowed, name->GetSourceRange());
  }
  // A plug-in's functions take any types.
  if (!libraryText.IsEmpty() and !StartsWithFolded(libraryText, "plugin:")) {
    for (SemBase* item : ListItems(parameters)) {
      TestItemForDeclareLegality(item);
    }
    if (returnType) TestItemForDeclareLegality(returnType);
  }
}

}  // namespace

SemBase* CompileExternDeclaration(SemBase* name, SemBase* library, SemBase* attribute,
                                  SemBase* parameters, SemBase* returnType) {
  if (!KV_CHECK(gContext) or !KV_CHECK_AS(name, "ident")) return EmptyCode();
  const KORVstring declared = name->toString();
  const auto [external, selector] = ReadDeclareLink(declared, attribute);
  KORVstring libraryText;
  // A missing or non-constant library leaves the text empty and the work goes on, so the checks
  // that follow treat it as an empty one.
  if (library and library->IsConstant()) {
    libraryText = library->GetValue().String();
  } else {
    ErrorAtCurrentLine(ErrorCode::DeclareLibMustBeStringConstant);
  }
  // Has to come before the early return below, so that a Declare of a class or module is checked
  // too, though no symbol is made for it here.
  ReportDeclareRefusals(name, libraryText, parameters, returnType);
  // The declaration pass has declared those of classes and modules; the main program's own, as a
  // method's, are declared where they stand.
  const DeclarationSymbol* container = gContext->blocks.CurrentClassOrModule();
  const bool inBody =
      gContext->blocks.CurrentMethod() or (container and container->IsA(Symbol::kGlobalTable));
  if (!inBody) return EmptyCode();

  auto method = std::make_unique<MethodSymbol>(declared);
  if (selector) {
    // The mode has to be on the table before AddMethod is called, as does the weak one that
    // BeginSoftDeclare sets.
    gContext->mSymbols->SetSelectorDispatch();
  } else {
    method->SetDispatchMethod(MethodSymbol::Normal);
  }
  method->SetLinkName(external);
  method->SetLibrary(MakeConstantValue(ConstantValue(libraryText), kString));
  method->SetExternal(true);
  method->MarkAsDeclare();
  if (returnType) method->SetReturnType(returnType->GetType());
  AddLocalParameters(method.get(), parameters);
  if (selector) {
    // Counted before the hidden selector parameter is added; after that the count could not be
    // zero.
    if (method->CountParameters() == 0) {
      Error(ErrorCode::ObjCDeclaresMustHaveTarget, name->GetSourceRange());
    }
    AddSelectorParameter(method.get(), external);
  }
  gContext->mSymbols->AddMethod(std::move(method));
  // Ends a weak or selector mode, so that it does not carry over to the next Declare added to this
  // table.
  gContext->mSymbols->SetNormalDispatch();
  return EmptyCode();
}

// Gives a deprecation warning and emits no code.
void CompileInline68k(const SourceRange& range) {
  Warning(WarningCode::Deprecated, range, {{KORVstring("Name"), KORVstring("Inline68k")}});
}

ErrorCode DeclareTypeLegality(const IRDataType& written) {
  // A ByRef String is therefore refused just as a String is.
  const IRDataType type = written.Dereferenced();
  switch (type.GetMainType()) {
    case kStringType: return ErrorCode::StringTypeInExternalCode;
    case kVariantType:
    case kObjectType: return ErrorCode::ObjectTypeInExternalCode;
    case kArrayType: return ErrorCode::ArrayTypeInExternalCode;
    default: return ErrorCode::None;
  }
}

bool IsPtrMethodName(const KORVstring& name) {
  const IRDataType type = ResolveTypeName(name);
  // A name that resolves to no type answers false. External strings are let in by their own test,
  // whatever RefCounted answers for them.
  return type.IsResolved() and (type.IsExternalString() or !type.RefCounted());
}

SemBase* HandlePtrMethodCall(SemBase* pointer, SemBase* member, SemBase* arguments, SemBase* value,
                             ResultUsage usage) {
  if (!KV_CHECK_AS(pointer, "ptr") or !KV_CHECK_AS(member, "ident")) return EmptyCode();
  const SourceRange range = MergeSourceRange(pointer->GetSourceRange(), member->GetSourceRange());
  // A write yields nothing, so it cannot stand where a result is required; a read yields a value,
  // so it cannot stand as a statement. Both are reported, and the code is still built.
  if (value and usage == kRequireFunctionResult) {
    Error(ErrorCode::SubReturnsNoValue, range);
  } else if (!value and usage == kProhibitFunctionResult) {
    Error(ErrorCode::CantIgnoreFunctionResult, range);
  }
  if (gContext->mSandbox) Error(ErrorCode::KvScriptSandboxPtr, range);
  const IRDataType target = ResolveTypeName(member->toString());
  // The member must name a type, as IsPtrMethodName tests; here an unknown name is an internal
  // failure, not an error in the script.
  if (!KV_CHECK_AS(target.IsResolved(), "targetTypeRef")) return EmptyCode();
  const bool structure = target.GetMainType() == kStructureType;
  // A write has no result type, a structure's read has a reference to the memory, and any other
  // read has the type itself.
  SemCode* result = NewSemCode(value       ? IRDataType()
                               : structure ? target.AsReference()
                                           : target,
                               &range);
  TacAddr* address = CompileRefAs(pointer, IRDataType(kPtrType), result)->GetAddr();
  // The last offset given is the one used; every one after the first is reported.
  TacAddr* offset = nilTacAddr;
  const std::vector<SemBase*> offsets = ListItems(arguments);
  for (size_t index = 0; index < offsets.size(); ++index) {
    if (index > 0) Error(ErrorCode::TooManyParameters, offsets[index]->GetSourceRange());
    offset = CompileRefAs(offsets[index], IRDataType(kSInt32Type), result)->GetAddr();
  }
  if (value) {
    SemBase* converted = CompileRefAs(value, target, result);
    // When the conversion has not produced the target type, no Poke is emitted, so a value of
    // another type is never written as if it were the target's.
    if (converted->GetType() == target) {
      result->AddLine(TacOpcode::Poke, converted->GetAddr(), offset, address);
    }
    return result;
  }
  if (structure) {
    // Without an offset the result is the address itself; with one, as in p.T(8), it is p + 8.
    // Nothing is read from the memory in either case.
    if (offset == nilTacAddr) {
      result->Store(address, result->GetAddr());
    } else {
      result->AddLine(TacOpcode::Add, address, offset, result->GetAddr());
    }
    return result;
  }
  // The offset may still be nilTacAddr here: Peek is given the absent offset as it is, as Poke is
  // above, where the structure's Add needs a branch.
  result->AddLine(TacOpcode::Peek, address, offset, result->GetAddr());
  return result;
}

}  // namespace korvel
