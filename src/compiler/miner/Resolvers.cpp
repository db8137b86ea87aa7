#include "compiler/miner/Resolvers.h"

#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/symbols/TypeSymbol.h"

namespace korvel {

namespace {

constexpr size_t kMaxChain = 1000;

MemberSymbol* Outermost(MemberSymbol* scope) {
  while (MemberSymbol* parent = scope->GetParent()) scope = parent;
  return scope;
}

bool IsClass(const Symbol& symbol) { return symbol.IsA(Symbol::kClass); }
bool IsTypeDeclaration(const Symbol& symbol) { return symbol.IsA(Symbol::kType); }

// What the first part of a dotted name denotes when seen from the container: a module, or else a
// type that the test accepts. The container itself does not qualify a name.
MemberSymbol* LookupQualifier(MemberSymbol* container, const KORVstring& part,
                              bool (*accepts)(const Symbol&)) {
  ModuleSymbol* module = container->LookupModule(part);
  if (module && module != container) return module;
  TypeSymbol* type = container->LookupType(part);
  if (type && accepts(*type)) return type;
  return nullptr;
}

// Walks the qualifiers of a dotted name from the container, leaving the last part in the name;
// answers the container that the last part is to be found in, or null.
MemberSymbol* WalkQualifiers(MemberSymbol* container, KORVstring& name,
                             bool (*accepts)(const Symbol&)) {
  for (int32_t dot = FindFirstDot(name); dot >= 0; dot = FindFirstDot(name)) {
    container = LookupQualifier(container, name.Left(dot), accepts);
    if (!container) return nullptr;
    name = name.Mid(dot + 1);
  }
  return container;
}

TypeSymbol* LookupQualifiedType(MemberSymbol* start, KORVstring name) {
  MemberSymbol* container = WalkQualifiers(start, name, IsClass);
  return container ? container->LookupType(name) : nullptr;
}

}  // namespace

int32_t FindFirstDot(const KORVstring& name) {
  size_t dot = name.View().find('.');
  return dot == std::string_view::npos ? -1 : static_cast<int32_t>(dot);
}

IRDataType TypeResolverVisitor::Visit(const IRDataType& type, MemberSymbol* scope) {
  IRDataType named = type;
  bool reference = named.GetMainType() == kReferenceType;
  if (reference) named = named.AsElement();
  int32_t dimensions = 0;
  if (named.GetMainType() == kArrayType) {
    dimensions = named.GetDimensions();
    named = named.AsElement();
  }
  if (named.IsResolved()) return type;

  KORVstring name = named.ToString();
  if (!KV_CHECK(scope, "Trying to resolve a type, but not given a scope to resolve it with.")) {
    return type;
  }
  TypeSymbol* declaration = scope->LookupType(name);
  // A dotted name is sought from where it was written first, so that a class that only the
  // writer's module sees can qualify it, and then from the root.
  if (!declaration && FindFirstDot(name) >= 0) declaration = LookupQualifiedType(scope, name);
  if (!declaration) declaration = LookupQualifiedType(Outermost(scope), name);
  // A dotted name that denotes nothing is an Int32, as the grammar's action makes it where it
  // reports the name, so that what uses the declaration meets no second error.
  if (!declaration and FindFirstDot(name) < 0) return type;
  IRDataType resolved = declaration ? declaration->InstanceType() : IRDataType(kSInt32Type);
  if (dimensions != 0) resolved = resolved.AsArray(dimensions);
  if (reference) resolved = resolved.AsReference();
  return resolved;
}

std::unique_ptr<ConstantTerm> ConstantResolverVisitor::Visit(std::unique_ptr<ConstantTerm> term,
                                                             MemberSymbol* scope) {
  if (!KV_CHECK(scope)) return term;
  if (!term || term->IsLiteral() || term->IsRecursive()) return term;

  if (term->IsBound()) {
    const auto& linked = static_cast<const LinkedConstantTerm&>(*term);
    std::unique_ptr<ConstantTerm> sum;
    ConstantTerm* base = linked.GetBaseTerm();
    if (base->IsLiteral()) {
      sum = base->Clone();
    } else if (base->IsBound()) {
      sum = Visit(base->Clone(), scope);
    } else {
      sum = ResolveName(static_cast<const NamedConstantTerm&>(*base).GetName(), scope);
    }
    if (!sum || !sum->IsLiteral()) return term;
    ApplyIncrement(linked, sum.get());
    sum->SetType(linked.GetType());
    return sum;
  }

  std::unique_ptr<ConstantTerm> resolved =
      ResolveName(static_cast<const NamedConstantTerm&>(*term).GetName(), scope);
  return resolved ? std::move(resolved) : std::move(term);
}

std::unique_ptr<ConstantTerm> ConstantResolverVisitor::ResolveName(const KORVstring& name,
                                                                   MemberSymbol* scope) {
  ConstantSymbol* constant = scope->LookupConstant(name);
  int32_t dot = FindFirstDot(name);
  if (!constant && dot >= 0) {
    if (TypeSymbol* type = scope->LookupType(name.Left(dot))) {
      constant = type->LookupConstant(name.Mid(dot + 1));
    }
  }
  MemberSymbol* container = scope;
  if (!constant) {
    KORVstring last = name;
    container = WalkQualifiers(Outermost(scope), last, IsTypeDeclaration);
    if (container) constant = container->LookupConstant(last);
  }
  if (!constant) return nullptr;
  ConstantTerm* value = constant->GetValueTerm();
  if (!value) {
    // Only the member of an enumeration of no integer type has no value of its own. Any other
    // constant lends its term to the resolution running for it, so it is met here again through
    // itself.
    MemberSymbol* parent = constant->GetParent();
    if (parent && parent->IsA(Symbol::kEnum) &&
        !static_cast<EnumSymbol*>(parent)->InstanceType().IsInteger()) {
      return nullptr;
    }
    return MakeConstantReference(name, true);
  }
  if (value->IsLiteral()) return value->Clone();
  if (mResolving.contains(constant)) return MakeConstantReference(name, true);

  // A line of constants each defined by the next is followed only so far, so that no text can
  // exhaust the stack; the rest stays a name for the grammar to report.
  if (mResolving.size() >= kMaxChain) return nullptr;

  // The value was written where the constant is declared, and means what it means there.
  MemberSymbol* home = constant->GetParent() ? constant->GetParent() : container;
  mResolving.insert(constant);
  std::unique_ptr<ConstantTerm> resolved = Visit(value->Clone(), home);
  mResolving.erase(constant);
  // The constant's own resolution would find the same literal; keeping it now spares every later
  // user the walk down the same line.
  if (resolved->IsLiteral()) constant->SetValue(resolved->Clone());
  return resolved;
}

}  // namespace korvel
