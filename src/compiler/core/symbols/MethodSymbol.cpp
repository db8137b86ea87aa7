/*
 * Copies methods and their parameters, resolves their types and constants, sorts them by call
 * form, prints their declarations and compares signatures. What sort of method it is gets read
 * from parameter roles: an implicit self or Extends in first place, Assigns in last, ParamArray at
 * the end or just before it, so inserting a parameter can change the answer. Types are resolved
 * through calls that are given a scope; the overrides without one are failed checks. The implicit
 * self stays in the parameter list but is left out of the printed text.
 */
#include "compiler/core/symbols/MethodSymbol.h"

#include "compiler/core/symbols/KnownNames.h"
#include "compiler/core/symbols/TypeSymbol.h"
#include "support/Failure.h"

namespace korvel {

// A default is held either as a term or as a stored value with its type. The stored pair counts
// only while mValue is null, and the methods below make the same choice.
ConstantValue ParameterDefaultValue::GetValue() const {
  return mValue ? mValue->GetValue() : mStoredValue;
}

IRDataType ParameterDefaultValue::GetType() const {
  return mValue ? mValue->GetType() : mStoredType;
}

void ParameterDefaultValue::SetType(const IRDataType& type) {
  if (mValue) {
    mValue->SetType(type);
  } else {
    mStoredType = type;
  }
}

KORVstring ParameterDefaultValue::toString() const { return mValue ? mValue->toString() : "0"; }

std::unique_ptr<ParameterDefaultValue> ParameterDefaultValue::Clone() const {
  if (!mValue) return std::make_unique<ParameterDefaultValue>(mStoredValue, mStoredType);
  return std::make_unique<ParameterDefaultValue>(mValue->Clone());
}

ParameterSymbol::ParameterSymbol(const ParameterSymbol& original,
                                 SourceUnitDependencyLink* sourceUnit)
    : DeclarationSymbol(original, sourceUnit),
      mRole(original.mRole),
      mParameterKind(original.mParameterKind),
      mType(original.mType),
      mDefaultValue(original.mDefaultValue ? original.mDefaultValue->Clone() : nullptr) {
  // The copy takes its types over as they are, so a type already tied to a declaration would carry
  // that tie along; parameters have to be copied before that happens.
  KV_CHECK(not mType.Declaration());
  KV_CHECK(not mDefaultValue or not mDefaultValue->GetType().Declaration());
}

std::unique_ptr<DeclarationSymbol> ParameterSymbol::Clone(
    SourceUnitDependencyLink* sourceUnit) const {
  return std::make_unique<ParameterSymbol>(*this, sourceUnit);
}

void ParameterSymbol::ResolveTypes(TypeVisitor&) {
  KV_CHECK(false, "Should never have to resolve a parameter outside of a MemberRef");
}

void ParameterSymbol::ResolveConstants(ConstantVisitor&) {
  KV_CHECK(false, "Should never have to resolve a default value constant outside of a MemberRef");
}

void ParameterSymbol::ResolveType(TypeVisitor& visitor, MemberSymbol* scope) {
  mType = visitor.Visit(mType, scope);
  if (mParameterKind != kRequired and mDefaultValue) {
    mDefaultValue->SetType(visitor.Visit(mDefaultValue->GetType(), scope));
  }
}

void ParameterSymbol::ResolveDefaultValue(ConstantVisitor& visitor, MemberSymbol* scope) {
  if (mDefaultValue) ResolveTerm(visitor, mDefaultValue->mValue, scope);
}

void ParameterSymbol::SetDefaultValue(std::unique_ptr<ParameterDefaultValue> holder) {
  mDefaultValue = std::move(holder);
  // GetDefaultValue answers null for a required parameter, so the kind has to be lifted for the
  // default to be seen. A parameter that is already kHidden stays so.
  if (mParameterKind == kRequired) mParameterKind = kOptional;
}

ParameterDefaultValue* ParameterSymbol::GetDefaultValue() const {
  return mParameterKind != kRequired ? mDefaultValue.get() : nullptr;
}

KORVstring ParameterSymbol::MakePrototype(const MemberSymbol* method) const {
  if (!KV_CHECK_AS(method, "container") or !KV_CHECK(method->IsA(kMethod))) return {};
  KORVstring text;
  switch (mRole) {
    case kAssigns: text = "Assigns "; break;
    case kExtends: text = "Extends "; break;
    case kParamArray: text = "ParamArray "; break;
    case kOrdinary: break;
    default: KV_CHECK(false, "implicit self has no text"); break;
  }
  // The reference is peeled off first, then the array, and the element type is printed last. A
  // reference to a two-dimensional array named grid reads "ByRef grid(,) As " and the element
  // type: the loop runs for dimension 1 only and adds one comma.
  IRDataType type = mType;
  if (type.GetMainType() == kReferenceType) {
    text += "ByRef ";
    type = type.AsElement();
  }
  text += Name();
  if (type.GetMainType() == kArrayType) {
    text += "(";
    for (int32_t dimension = 1; dimension < type.GetDimensions(); ++dimension) text += ",";
    text += ")";
    type = type.AsElement();
  }
  text += KORVstring(" As ") + type.ToString();
  // A default text is enough to show that the parameter can be left out; without one, Optional
  // goes in front of everything, role word and ByRef included.
  if (mParameterKind == kOptional or mParameterKind == kHidden) {
    const KORVstring defaultText = mDefaultValue ? mDefaultValue->toString() : KORVstring();
    if (defaultText.IsEmpty()) return KORVstring("Optional ") + text;
    text += KORVstring(" = ") + defaultText;
  }
  return text;
}

// The type is only a placeholder, which ResolveMethodTypes replaces with the owner's instance
// type. The parameter has to be put first, since IsInstanceMethod looks nowhere else.
std::unique_ptr<ParameterSymbol> MakeImplicitSelfParameter() {
  auto self = std::make_unique<ParameterSymbol>(WellKnownName(KnownName::Self));
  self->SetType(IRDataType(kNamedType));
  self->SetRole(ParameterSymbol::kImplicitSelf);
  return self;
}

MethodSymbol::MethodSymbol(const MethodSymbol& original, SourceUnitDependencyLink* sourceUnit)
    : MemberSymbol(original, sourceUnit),
      mAlias(original.mAlias),
      mHandledEventName(original.mHandledEventName),
      mReturnType(original.mReturnType),
      mDispatchMethod(original.mDispatchMethod),
      mSlot(original.mSlot),
      mLibrary(original.mLibrary ? original.mLibrary->Clone() : nullptr),
      mExternal(original.mExternal),
      mIsDeclare(original.mIsDeclare) {
  KV_CHECK(not mReturnType.Declaration());
  // Parameters are kept outside the member table, so the MemberSymbol copy doesn't bring them
  // along.
  for (const std::unique_ptr<ParameterSymbol>& parameter : original.mParameters) {
    mParameters.push_back(CloneSymbol(*parameter, sourceUnit));
  }
}

std::unique_ptr<DeclarationSymbol> MethodSymbol::Clone(SourceUnitDependencyLink* sourceUnit) const {
  return std::make_unique<MethodSymbol>(*this, sourceUnit);
}

void MethodSymbol::ResolveTypes(TypeVisitor&) {
  KV_CHECK(false, "Should always explicitly set the owner type reference when resolving methods");
}

void MethodSymbol::ResolveConstants(ConstantVisitor& visitor, MemberSymbol* scope) {
  ResolveAttributeValues(visitor, scope);
  for (const std::unique_ptr<ParameterSymbol>& parameter : mParameters) {
    parameter->ResolveDefaultValue(visitor, scope);
  }
  ResolveTerm(visitor, mLibrary, scope);
}

void MethodSymbol::AddParameter(std::unique_ptr<ParameterSymbol> parameter) {
  if (KV_CHECK(parameter)) mParameters.push_back(std::move(parameter));
}

void MethodSymbol::InsertParameter(uint32_t index, std::unique_ptr<ParameterSymbol> parameter) {
  // An index equal to the count appends: with 2 parameters, 2 is allowed and 3 fails the check.
  if (!KV_CHECK(parameter) or !KV_CHECK(index <= mParameters.size())) return;
  mParameters.insert(mParameters.begin() + index, std::move(parameter));
}

ParameterSymbol* MethodSymbol::GetParameter(uint32_t index) const {
  return KV_CHECK(index < mParameters.size()) ? mParameters[index].get() : nullptr;
}

// Also empty while the library's term isn't a literal; ResolveConstants may replace it with one.
KORVstring MethodSymbol::GetLibraryName() const {
  if (!mLibrary or !mLibrary->IsLiteral()) return {};
  return mLibrary->GetValue().String();
}

void MethodSymbol::SetExternal(bool state) {
  mExternal = state;
  KV_CHECK(state == External());
}

bool MethodSymbol::IsInstanceMethod() const {
  return !mParameters.empty() and mParameters.front()->GetRole() == ParameterSymbol::kImplicitSelf;
}

bool MethodSymbol::IsExtensionMethod() const {
  return !mParameters.empty() and mParameters.front()->GetRole() == ParameterSymbol::kExtends;
}

bool MethodSymbol::IsSetterMethod() const {
  return !mParameters.empty() and mParameters.back()->GetRole() == ParameterSymbol::kAssigns;
}

// The place before the last counts too, since an Assigns parameter has to come last: with self,
// ParamArray items and Assigns value, the count is 3 and index 1 collects. The size tests keep the
// unsigned subtractions from wrapping.
bool MethodSymbol::IsParamArrayMethod() const {
  const size_t count = mParameters.size();
  const auto collects = [&](size_t index) {
    return mParameters[index]->GetRole() == ParameterSymbol::kParamArray;
  };
  return (count >= 1 and collects(count - 1)) or (count >= 2 and collects(count - 2));
}

// In a class, a method without an implicit self prints as Shared. Interface members get neither a
// scope word nor a closing line, and external methods and events have no closing line either.
KORVstring MethodSymbol::MakePrototype(const MemberSymbol* container) const {
  if (!KV_CHECK(container)) return {};
  const bool inInterface = container->IsA(kInterface);
  const bool isFunction = !mReturnType.IsNoType();
  const bool isEvent = mDispatchMethod == Event;
  KORVstring text = AttributesPrototype();
  if (isEvent) {
    KV_CHECK(container->IsA(kClass));
    KV_CHECK(not External());
    text += "Event ";
  } else {
    if (!inInterface) text += ScopePrototype(container, mScope);
    if (container->IsA(kClass) and !IsInstanceMethod()) text += "Shared ";
    if (External()) text += "Declare ";
    text += isFunction ? "Function " : "Sub ";
  }
  text += Name();
  if (External() and mLibrary) {
    text += KORVstring(" Lib ") + mLibrary->toString() + KORVstring(" ");
    if (!(GetLinkName() == Name())) {
      text += KORVstring("Alias \"") + GetLinkName() + KORVstring("\" ");
    }
  }
  text += WrittenParameterList(this, "(", ")", [this](const ParameterSymbol* parameter) {
    return parameter->MakePrototype(this);
  });
  if (isFunction) text += KORVstring(" As ") + mReturnType.ToString();
  if (!mHandledEventName.IsEmpty()) text += KORVstring(" Handles ") + mHandledEventName;
  text += "\n";
  if (!External() and !inInterface and !isEvent)
    text += isFunction ? "End Function\n" : "End Sub\n";
  return text;
}

// The comma hangs on a flag, not on the index, because the implicit self is skipped: self, a and b
// give "(a, b)", where an index test would put a comma before a.
KORVstring WrittenParameterList(const MethodSymbol* method, const char* opening,
                                const char* closing,
                                const std::function<KORVstring(const ParameterSymbol*)>& print) {
  KORVstring text(opening);
  bool first = true;
  for (uint32_t index = 0; index < method->CountParameters(); ++index) {
    const ParameterSymbol* parameter = method->GetParameter(index);
    if (parameter->GetRole() == ParameterSymbol::kImplicitSelf) continue;
    if (!first) text += ", ";
    first = false;
    text += print(parameter);
  }
  return text + KORVstring(closing);
}

// An implicit self isn't Extends, so an instance method can fit a plain call. A method whose last
// parameter Assigns and whose first doesn't Extend fits kAssignmentCall and kAnyCall only.
bool MatchesCallForm(const MethodSymbol* method, CallForm form) {
  if (form == kAnyCall) return true;
  const bool setter = method->IsSetterMethod();
  const bool extension = method->IsExtensionMethod();
  switch (form) {
    case kPlainCall: return !setter and !extension;
    case kExtensionCall: return !setter and extension;
    case kAssignmentCall: return setter and !extension;
    case kExtensionAssignmentCall: return setter and extension;
    default: return false;
  }
}

bool SignaturesMatchExactly(const MethodSymbol* a, const MethodSymbol* b) {
  if (!KV_CHECK(a) or !KV_CHECK(b)) return false;
  // Only the presence of a return type counts here: two functions returning different types can
  // still match, but a Sub and a Function can't.
  if (a->GetReturnType().IsNoType() != b->GetReturnType().IsNoType()) return false;
  const uint32_t count = a->CountParameters();
  if (count != b->CountParameters()) return false;
  for (uint32_t index = 1; index < count; ++index) {
    const ParameterSymbol* parmA = a->GetParameter(index);
    const ParameterSymbol* parmB = b->GetParameter(index);
    if (!KV_CHECK(parmA) or !KV_CHECK(parmB)) return false;
    if (!(parmA->GetType() == parmB->GetType()) or parmA->GetRole() != parmB->GetRole()) {
      return false;
    }
  }
  // Conversions are told apart by the type they give, so for them the return types must be equal
  // as well.
  if (a->NameRef() == WellKnownName(KnownName::OperatorConvert)) {
    return a->GetReturnType() == b->GetReturnType();
  }
  return true;
}

// A null scope stands for the method's container. ownerType may be null only for a method without
// an implicit self; otherwise the check fails and self keeps its placeholder type. Self bypasses
// the visitor, as its type comes from the owner.
void ResolveMethodTypes(MethodSymbol* method, TypeVisitor& visitor, const TypeSymbol* ownerType,
                        MemberSymbol* scope) {
  if (!scope) scope = method->GetParent();
  method->SetReturnType(visitor.Visit(method->GetReturnType(), scope));
  for (uint32_t index = 0; index < method->CountParameters(); ++index) {
    ParameterSymbol* parameter = method->GetParameter(index);
    if (parameter->GetRole() == ParameterSymbol::kImplicitSelf) {
      if (KV_CHECK(ownerType)) parameter->SetType(ownerType->InstanceType());
    } else {
      parameter->ResolveType(visitor, scope);
    }
  }
}

}  // namespace korvel
