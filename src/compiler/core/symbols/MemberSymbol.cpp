/*
 * Gives declarations their attributes, member table, link name, container and scope, and copies,
 * resolves and searches them. One table holds members of different kinds, even under one name, so
 * lookups filter a name's chain by kind, and some go on to the container. Copying clones members
 * group by group, so that copied properties can be tied to methods already in the new table. Two
 * pieces of state follow the table: an index of methods by link name, rebuilt on demand, and a
 * count of additions to modules. Set the container before the scope, whose attribute text depends
 * on it.
 */
#include "compiler/core/symbols/MemberSymbol.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "compiler/core/symbols/ConstantSymbol.h"
#include "compiler/core/symbols/KnownNames.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/symbols/PropertySymbol.h"
#include "compiler/core/symbols/StructureSymbol.h"
#include "compiler/core/symbols/TypeSymbol.h"
#include "support/Failure.h"
#include "support/SeededHash.h"

namespace korvel {

// The visitor owns the term during the call, so the caller's pointer is null while Visit runs; a
// visitor that changes nothing still has to hand the term back.
void ResolveTerm(ConstantVisitor& visitor, std::unique_ptr<ConstantTerm>& term,
                 MemberSymbol* scope) {
  if (term) term = visitor.Visit(std::move(term), scope);
}

DeclarationSymbol::DeclarationSymbol(const DeclarationSymbol& original,
                                     SourceUnitDependencyLink* sourceUnit)
    : Symbol(original, sourceUnit) {
  if (!original.mAttributes) return;
  mAttributes = std::make_unique<AttributeList>();
  for (uint32_t index = 0; index < original.mAttributes->GetCount(); ++index) {
    mAttributes->Add(original.mAttributes->Get(index)->Clone());
  }
}

void DeclarationSymbol::AddAttribute(std::unique_ptr<Attribute> attribute) {
  if (!mAttributes) mAttributes = std::make_unique<AttributeList>();
  mAttributes->Add(std::move(attribute));
}

Attribute* DeclarationSymbol::LookupAttribute(const KORVstring& name) const {
  return mAttributes ? mAttributes->Lookup(name) : nullptr;
}

bool DeclarationSymbol::HasAttribute(const KORVstring& name) const {
  return LookupAttribute(name) != nullptr;
}

// Internal attributes are skipped before the empty test, so a symbol with only those gives no
// text, not an empty pair of brackets. Two others printing as A and B give "Attributes( A, B ) ",
// whose last space lets the declaration follow directly.
KORVstring DeclarationSymbol::AttributesPrototype() const {
  if (!mAttributes) return {};
  KORVstring items;
  for (AttributeListIterator it(mAttributes.get()); it.Next();) {
    if (IsInternalAttribute(it.Value()->GetName())) continue;
    if (!items.IsEmpty()) items += ", ";
    items += it.Value()->Prototype();
  }
  if (items.IsEmpty()) return {};
  return KORVstring("Attributes( ") + items + KORVstring(" ) ");
}

void DeclarationSymbol::ResolveAttributeValues(ConstantVisitor& visitor, MemberSymbol* scope) {
  if (!mAttributes) return;
  for (uint32_t index = 0; index < mAttributes->GetCount(); ++index) {
    Attribute* attribute = mAttributes->Get(index);
    if (!attribute->HasValue()) continue;
    std::unique_ptr<ConstantTerm> term = attribute->TakeValueTerm();
    ResolveTerm(visitor, term, scope);
    attribute->SetValueTerm(std::move(term));
  }
}

void LinkNameHolder::SetLinkName(const KORVstring& id) {
  KV_CHECK(id.Length());
  mLinkName = id;
}

void MemberSymbol::SetLinkName(const KORVstring& id) {
  LinkNameHolder::SetLinkName(id);
  // The container's index files the method under its old name; it is made again on next use.
  if (mParent and IsA(kMethod)) mParent->mLinkNameIndex.reset();
}

// The copied property has to use the methods of the new container, and only the accessor's name
// leads to them. One plain method of that name is relinked; with two or more the right one can't
// be told, so the property is marked ambiguous and that accessor isn't set here. The methods must
// already be in the container, or the check fails.
void RelinkAccessors(const PropertySymbol& source, PropertySymbol* copy,
                     const MemberSymbol& container) {
  const auto relink = [&](const MethodSymbol* accessor, void (PropertySymbol::*set)(MethodSymbol*),
                          const char* what) {
    if (!accessor) return;
    const MethodList found = container.MemberSymbol::LookupMethods(accessor->Name(), kPlainCall);
    if (!KV_CHECK(found.IsValid(), what)) return;
    if (found->size() >= 2) {
      copy->SetAmbiguousAccessor(true);
    } else {
      (copy->*set)((*found)[0]);
    }
  };
  relink(source.Getter(), &PropertySymbol::SetGetter, "getters");
  relink(source.Setter(), &PropertySymbol::SetSetter, "setters");
}

// Methods of one link name stay in table order. memberCount is the table's size when the index was
// made; a different size now means the index is out of date.
struct MemberSymbol::LinkNameIndex {
  std::unordered_map<std::string, std::vector<MethodSymbol*>, SeededHasher> methods;
  uint32_t memberCount = 0;
};

MemberSymbol::MemberSymbol(const KORVstring& name) : DeclarationSymbol(name) {}

// Defined here because deleting the index through its unique_ptr needs the complete struct, which
// the header only declares.
MemberSymbol::~MemberSymbol() = default;

std::span<MethodSymbol* const> MemberSymbol::MethodsLinkedAs(std::string_view linkName) const {
  // Any added member makes the index stale, not just a method: built over 5 members, it is made
  // anew once the table has 6. A changed link name leaves the count alone, which is why
  // SetLinkName drops the index itself.
  if (!mLinkNameIndex or mLinkNameIndex->memberCount != mMembers.Count()) {
    mLinkNameIndex = std::make_unique<LinkNameIndex>();
    for (SymbolTableIterator it(mMembers); NextOfKind(it, kMethod);) {
      auto* method = static_cast<MethodSymbol*>(it.Value());
      mLinkNameIndex->methods[std::string(method->GetLinkName().View())].push_back(method);
    }
    mLinkNameIndex->memberCount = mMembers.Count();
  }
  const auto found = mLinkNameIndex->methods.find(std::string(linkName));
  if (found == mLinkNameIndex->methods.end()) return {};
  return found->second;
}

MemberSymbol::MemberSymbol(const MemberSymbol& original, SourceUnitDependencyLink* sourceUnit)
    : DeclarationSymbol(original, sourceUnit), mParent(original.mParent), mScope(original.mScope) {
  mLinkName = original.mLinkName;
  // Methods go in first, because RelinkAccessors below looks up the copied accessors in this new
  // table; with properties ahead of them it would find nothing.
  for (SymbolTableIterator it(original.mMembers); NextMethod(it);) {
    AddMethod(CloneSymbol(*static_cast<MethodSymbol*>(it.Value()), sourceUnit));
  }
  for (PropertyIterator it(original.mMembers); it.Next();) {
    RelinkAccessors(*it.Value(), AddProperty(CloneSymbol(*it.Value(), sourceUnit)), *this);
  }
  for (EventIterator it(&original); it.Next();) AddEvent(CloneSymbol(*it.Value(), sourceUnit));
  for (ConstantIterator it(original.mMembers); it.Next();) {
    mMembers.Add(CloneSymbol(*it.Value(), sourceUnit));
  }
  for (StructureFieldIterator it(original.mMembers); it.Next();) {
    AddField(CloneSymbol(*it.Value(), sourceUnit));
  }
  for (TypeIterator it(original.mMembers); it.Next();) {
    AddType(CloneSymbol(*it.Value(), sourceUnit));
  }
  for (ModuleIterator it(original.mMembers); it.Next();) {
    mMembers.Add(CloneSymbol(*it.Value(), sourceUnit));
  }
}

// The cast is unchecked, so each table entry must be a DeclarationSymbol. MethodSymbol's own
// ResolveTypes is a failed check, so plain methods have to be resolved through ResolveMethodTypes
// instead.
void MemberSymbol::ResolveTypes(TypeVisitor& visitor) {
  for (SymbolTableIterator it(mMembers); it.Next();) {
    static_cast<DeclarationSymbol*>(it.Value())->ResolveTypes(visitor);
  }
}

void MemberSymbol::ResolveConstants(ConstantVisitor& visitor) {
  // The symbol's own attributes resolve in its container, so a constant they name isn't looked for
  // among the symbol's members first.
  ResolveAttributeValues(visitor, mParent);
  for (SymbolTableIterator it(mMembers); it.Next();) {
    static_cast<DeclarationSymbol*>(it.Value())->ResolveConstants(visitor);
  }
}

namespace {

uint64_t gModuleGeneration = 0;

}  // namespace

uint64_t ModuleMembersGeneration() { return gModuleGeneration; }

void MemberSymbol::NoteMemberAdded() const {
  // While a module is copied this answers as a plain member and counts nothing; the copy counts
  // when it joins a global table, which is itself a module.
  if (IsA(kModule)) ++gModuleGeneration;  // NOLINT(clang-analyzer-optin.cplusplus.VirtualCall)
}

// A name's chain can mix kinds, so the first entry isn't enough: with a newer method and an older
// property both named Size, asking for a property steps over the method.
Symbol* MemberSymbol::FindOwn(const KORVstring& name, KindId kind) const {
  for (SameNameIterator it = mMembers.Lookup(name); it.Next();) {
    if (it.Value()->IsA(kind)) return it.Value();
  }
  return nullptr;
}

// A member of another kind doesn't stop the search, while one of the right kind hides the
// container's. The call on the parent is virtual, so an override there takes part; the constant
// and type lookups climb likewise.
PropertySymbol* MemberSymbol::LookupProperty(const KORVstring& name) const {
  if (Symbol* found = FindOwn(name, kProperty)) return static_cast<PropertySymbol*>(found);
  return mParent ? mParent->LookupProperty(name) : nullptr;
}

ConstantSymbol* MemberSymbol::LookupConstant(const KORVstring& name) const {
  if (Symbol* found = FindOwn(name, kConstant)) return static_cast<ConstantSymbol*>(found);
  return mParent ? mParent->LookupConstant(name) : nullptr;
}

TypeSymbol* MemberSymbol::LookupType(const KORVstring& name) const {
  if (Symbol* found = FindOwn(name, kType)) return static_cast<TypeSymbol*>(found);
  return mParent ? mParent->LookupType(name) : nullptr;
}

// This search doesn't climb to the container. When nothing fits, the answer is no list at all, so
// test IsValid before using it, as RelinkAccessors does.
MethodList MemberSymbol::LookupMethods(const KORVstring& name, CallForm form) const {
  MethodList list;
  for (SameNameIterator it = mMembers.Lookup(name); it.Next();) {
    if (!it.Value()->IsA(kMethod)) continue;
    auto* method = static_cast<MethodSymbol*>(it.Value());
    if (method->GetDispatchMethod() != MethodSymbol::Event and MatchesCallForm(method, form)) {
      AppendMethod(list, method);
    }
  }
  return list;
}

ConstantSymbol* MemberSymbol::AddConstant(std::unique_ptr<ConstantSymbol> constant) {
  if (!KV_CHECK_AS(constant, "it")) return nullptr;
  return AddMember(std::move(constant));
}

ModuleSymbol* MemberSymbol::AddModule(std::unique_ptr<ModuleSymbol> module) {
  if (!KV_CHECK_AS(module, "it")) return nullptr;
  return AddMember(std::move(module));
}

MethodSymbol* MemberSymbol::AddMethod(std::unique_ptr<MethodSymbol> method) {
  if (!KV_CHECK_AS(method, "it")) return nullptr;
  return AddMember(std::move(method));
}

PropertySymbol* MemberSymbol::AddProperty(std::unique_ptr<PropertySymbol> property) {
  if (!KV_CHECK_AS(property, "it")) return nullptr;
  return AddMember(std::move(property));
}

MethodSymbol* MemberSymbol::AddEvent(std::unique_ptr<MethodSymbol> event) {
  if (!KV_CHECK_AS(event, "it")) return nullptr;
  KV_CHECK(event->GetDispatchMethod() == MethodSymbol::Event);
  return AddMember(std::move(event));
}

FieldSymbol* MemberSymbol::AddField(std::unique_ptr<FieldSymbol> field) {
  if (!KV_CHECK_AS(field, "it")) return nullptr;
  return AddMember(std::move(field));
}

TypeSymbol* MemberSymbol::AddType(std::unique_ptr<TypeSymbol> type) {
  if (!KV_CHECK_AS(type, "it")) return nullptr;
  return AddMember(std::move(type));
}

// Events share kMethod with methods, so FindOwn can't serve here: it would stop at a newer method
// of the same name.
MethodSymbol* MemberSymbol::LookupEvent(const KORVstring& name) const {
  for (SameNameIterator it = mMembers.Lookup(name); it.Next();) {
    if (it.Value()->IsA(kMethod) and
        static_cast<MethodSymbol*>(it.Value())->GetDispatchMethod() == MethodSymbol::Event) {
      return static_cast<MethodSymbol*>(it.Value());
    }
  }
  return nullptr;
}

FieldSymbol* MemberSymbol::LookupField(const KORVstring& name) const {
  return static_cast<FieldSymbol*>(FindOwn(name, kField));
}

ModuleSymbol* MemberSymbol::LookupModule(const KORVstring& name) const {
  if (Symbol* found = FindOwn(name, kModule)) return static_cast<ModuleSymbol*>(found);
  return mParent ? mParent->LookupModule(name) : nullptr;
}

KORVstring MemberSymbol::ScopePrototype(const MemberSymbol* container, int32_t scope) const {
  // This test comes before the module test because the global table is a module too, and its
  // members would otherwise print "Global ". A public member gives "Global " in another module and
  // "Public " in a class.
  if (container and (container->IsA(kGlobalTable) or container->IsA(kUnit))) {
    KV_CHECK(kPublic == scope);
    return {};
  }
  const bool inModule = container and container->IsA(kModule);
  switch (scope) {
    case kPrivate: return "Private ";
    case kProtected: return "Protected ";
    case kPublic: return inModule ? "Global " : "Public ";
    default: KV_CHECK(false, "unknown scope"); return "Bogus ";
  }
}

// The wording for a public member is picked from the container at the time of the call: Global in
// a module, an empty text if that module is the global table or a unit, and Public elsewhere or
// without a container. A later SetContainer doesn't refresh it.
void MemberSymbol::SetScope(int32_t scope) {
  mScope = scope;
  KORVstring scopeText = WellKnownName(KnownName::Public);
  if (scope == kProtected) {
    scopeText = WellKnownName(KnownName::Protected);
  } else if (scope == kPrivate) {
    scopeText = WellKnownName(KnownName::Private);
  } else if (scope == kPublic and mParent and mParent->IsA(kModule)) {
    const bool topLevel = mParent->IsA(kGlobalTable) or mParent->IsA(kUnit);
    scopeText = topLevel ? KORVstring() : WellKnownName(KnownName::Global);
  }
  const KORVstring& attributeName = WellKnownName(KnownName::Scope);
  if (AttributeList* list = GetAttributes()) list->Remove(attributeName);
  AddAttribute(std::make_unique<Attribute>(
      attributeName, MakeConstantValue(ConstantValue(scopeText), IRDataType(kStringType))));
}

bool MemberSymbol::IsShared() const { return HasAttribute(WellKnownName(KnownName::Shared)); }
bool MemberSymbol::IsHidden() const { return HasAttribute(WellKnownName(KnownName::Hidden)); }
bool MemberSymbol::IsDeprecated() const {
  return HasAttribute(WellKnownName(KnownName::Deprecated));
}

void MemberSymbol::SetContainer(MemberSymbol* parent) {
  // Clearing the container or setting the same one again passes; moving to another takes a
  // SetContainer(nullptr) in between, or the check fails. The container's member table isn't
  // touched, so adding the member there is a separate step.
  KV_CHECK(not mParent or not parent or mParent == parent, "not mParent or not it");
  mParent = parent;
}

}  // namespace korvel
