/*
 * Copies, resolves, searches and prints the containers at the top of the declaration graph.
 * Merging a unit clones its members into the global table, and the clones of a named unit carry a
 * dependency link that global lookups mark as used. Resolution walks a container's member table
 * kind by kind and passes down into nested types and modules. Global lookup tries the table's own
 * members first, then an index over the visible modules. Enumerations also number members declared
 * without a value, from a remembered position in their member list.
 */
#include "compiler/core/symbols/ModuleSymbol.h"

#include <utility>
#include <vector>

#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/PropertySymbol.h"
#include "support/Failure.h"

namespace korvel {

// The anchor fields are not copied, because the original's point at its own members; the copy
// walks its own list on first use.
EnumSymbol::EnumSymbol(const EnumSymbol& original, SourceUnitDependencyLink* sourceUnit)
    : TypeSymbol(original, sourceUnit), mUnderlyingType(original.mUnderlyingType) {
  // Values counted on while the original was declared name it as their type; the original goes
  // away with its unit.
  for (ConstantIterator it(mMembers); it.Next();) {
    ConstantTerm* term = it.Value()->GetValueTerm();
    if (term and term->GetType().Declaration() == &original) term->SetType(InstanceType());
  }
}

std::unique_ptr<DeclarationSymbol> EnumSymbol::Clone(SourceUnitDependencyLink* sourceUnit) const {
  return std::make_unique<EnumSymbol>(*this, sourceUnit);
}

IRDataType EnumSymbol::InstanceType() const {
  if (!IRDataType(mUnderlyingType).IsInteger()) return IRDataType(mUnderlyingType);
  return IRDataType(mUnderlyingType, const_cast<EnumSymbol*>(this));
}

bool EnumSymbol::IsWide() const { return InstanceType().StorageSize() > 4; }

void EnumSymbol::ResolveTypes(TypeVisitor&) {
  const IRDataType type = InstanceType();
  for (ConstantIterator it(mMembers); it.Next();) {
    if (it.Value()->GetValueTerm()) it.Value()->SetType(type);
  }
}

void EnumSymbol::ResolveConstants(ConstantVisitor& visitor) {
  ResolveAttributeValues(visitor, mParent);
  const IRDataType type = InstanceType();
  const bool wide = IsWide();
  for (ConstantIterator it(mMembers); it.Next();) {
    ConstantSymbol* member = it.Value();
    member->ResolveConstants(visitor);
    ConstantTerm* term = member->GetValueTerm();
    if (!term) continue;
    // A narrow enumeration keeps the low 32 bits: 4294967295 becomes -1. A term that is still no
    // literal keeps its value and takes only the type.
    if (term->IsLiteral() and type.IsInteger()) {
      const int64_t value = IntegerValueOf(term->GetValue());
      term->SetValue(wide ? ConstantValue(value) : ConstantValue(static_cast<int32_t>(value)));
    }
    term->SetType(type);
  }
}

void EnumSymbol::SyncAnchor() const {
  // Each member is looked at once, so its value term has to be in place before the next value is
  // asked for, and the member at mLastSeen must stay in the list.
  const Symbol* next = mLastSeen ? mLastSeen->NextInOrder() : mMembers.First();
  for (; next; next = next->NextInOrder()) {
    mLastSeen = next;
    if (!next->IsA(kConstant)) continue;
    const ConstantTerm* term = static_cast<const ConstantSymbol*>(next)->GetValueTerm();
    // A bound term is an offset from an earlier anchor, so it does not become one. The increment
    // follows the reset, so the anchor counts itself: right after it the count is 1.
    if (term and !term->IsBound()) {
      mAnchor = static_cast<const ConstantSymbol*>(next);
      mSinceAnchor = 0;
    }
    ++mSinceAnchor;
  }
}

// Without an anchor the count itself is the value, so the first member gets 0. After a literal 5
// the count is 1 and the result 6; once added, that literal is the new anchor, and the next value
// is 6 + 1 = 7.
std::unique_ptr<ConstantTerm> MakeNextEnumValue(const EnumSymbol* enumeration) {
  enumeration->SyncAnchor();
  const bool wide = enumeration->IsWide();
  const int64_t count = enumeration->mSinceAnchor;
  const ConstantTerm* anchor =
      enumeration->mAnchor ? enumeration->mAnchor->GetValueTerm() : nullptr;
  // After a member whose value is still a name X, the first follower is bound to a copy of X with
  // offset 1 and the second with offset 2, since bound members leave the anchor where it is.
  if (anchor and !anchor->IsLiteral()) {
    return MakeBoundConstant(anchor->Clone(), static_cast<int32_t>(count), wide);
  }
  int64_t value = count;
  if (anchor) {
    const int64_t base = IntegerValueOf(anchor->GetValue());
    // The sum is formed in 64 bits and cut on storing, so a narrow enumeration wraps: 2147483647 +
    // 1 is stored as -2147483648.
    value = (wide ? base : static_cast<int32_t>(base)) + count;
  }
  const ConstantValue stored =
      wide ? ConstantValue(value)
           : ConstantValue(static_cast<int32_t>(static_cast<uint32_t>(value)));
  return MakeConstantValue(stored, enumeration->InstanceType());
}

KORVstring EnumSymbol::MakePrototype(const MemberSymbol* container) const {
  if (!KV_CHECK(container)) return {};
  KORVstring text = AttributesPrototype() + ScopePrototype(container, mScope) +
                    KORVstring("Enum ") + Name() + KORVstring(" As ") +
                    IRDataType(mUnderlyingType).ToString() + KORVstring("\n");
  for (ConstantIterator it(mMembers); it.Next();) text += it.Value()->MakePrototype(this);
  return text + KORVstring("End Enum\n");
}

ModuleSymbol::ModuleSymbol(const ModuleSymbol& original, SourceUnitDependencyLink* sourceUnit)
    : MemberSymbol(original, sourceUnit) {
  KV_CHECK(not original.mParent);
  // Cleared whatever the check finds, so that the copy does not point into the original's graph.
  mParent = nullptr;
}

std::unique_ptr<DeclarationSymbol> ModuleSymbol::Clone(SourceUnitDependencyLink* sourceUnit) const {
  return std::make_unique<ModuleSymbol>(*this, sourceUnit);
}

void ModuleSymbol::ResolveTypes(TypeVisitor& visitor) {
  for (SymbolTableIterator it(mMembers); NextMethod(it);) {
    // There is no owner type, as a module has no instances, and the null scope makes the method's
    // own container the scope.
    ResolveMethodTypes(static_cast<MethodSymbol*>(it.Value()), visitor, nullptr, nullptr);
  }
  for (PropertyIterator it(mMembers); it.Next();) it.Value()->ResolveTypes(visitor);
  for (ConstantIterator it(mMembers); it.Next();) it.Value()->ResolveTypes(visitor);
  for (TypeIterator it(mMembers); it.Next();) it.Value()->ResolveTypes(visitor);
  for (ModuleIterator it(mMembers); it.Next();) it.Value()->ResolveTypes(visitor);
}

void ModuleSymbol::ResolveConstants(ConstantVisitor& visitor) {
  // Attribute values are resolved in the enclosing container's scope, the methods' terms below in
  // the module's own.
  ResolveAttributeValues(visitor, mParent);
  for (SymbolTableIterator it(mMembers); NextMethod(it);) {
    static_cast<MethodSymbol*>(it.Value())->ResolveConstants(visitor, this);
  }
  for (PropertyIterator it(mMembers); it.Next();) it.Value()->ResolveConstants(visitor);
  for (ConstantIterator it(mMembers); it.Next();) it.Value()->ResolveConstants(visitor);
  for (TypeIterator it(mMembers); it.Next();) it.Value()->ResolveConstants(visitor);
  for (ModuleIterator it(mMembers); it.Next();) it.Value()->ResolveConstants(visitor);
}

void ModuleSymbol::ResolveSuperclasses(TypeVisitor& visitor) {
  for (TypeIterator it(mMembers); it.Next();) it.Value()->ResolveSuperclasses(visitor);
  for (ModuleIterator it(mMembers); it.Next();) it.Value()->ResolveSuperclasses(visitor);
}

MethodList ModuleSymbol::LookupMethodsRecursive(const KORVstring& name, CallForm form) const {
  MethodList result = LookupMethods(name, form);
  // The call is virtual: a chain that reaches the global table runs its override, which adds the
  // visible modules' methods and climbs no further. A parent that is no module ends the climb, and
  // the methods found so far are kept.
  if (mParent and KV_CHECK(mParent->IsA(kModule))) {
    AppendMethods(result, static_cast<ModuleSymbol*>(mParent)->LookupMethodsRecursive(name, form));
  }
  return NullIfEmpty(result);
}

KORVstring ModuleSymbol::MakePrototype(const MemberSymbol* container) const {
  if (!KV_CHECK(NameRef().Length()) or !KV_CHECK(container) or !KV_CHECK(container->IsA(kModule))) {
    return {};
  }
  KORVstring text = ScopePrototype(container, mScope) + AttributesPrototype() +
                    KORVstring("Module ") + Name() + KORVstring("\n");
  for (PropertyIterator it(mMembers); it.Next();) text += it.Value()->MakePrototype(this);
  for (ConstantIterator it(mMembers); it.Next();) text += it.Value()->MakePrototype(this);
  for (SymbolTableIterator it(mMembers); NextMethod(it);) {
    text += static_cast<MethodSymbol*>(it.Value())->MakePrototype(this);
  }
  for (TypeIterator it(mMembers); it.Next();) text += it.Value()->MakePrototype(this);
  for (ModuleIterator it(mMembers); it.Next();) text += it.Value()->MakePrototype(this);
  return text + KORVstring("End Module\n");
}

KORVstring UnitSymbol::MakePrototype(const MemberSymbol*) const {
  KV_CHECK(0);
  return {};
}

// The assignment takes mNext out of the head before deleting it, so each link dies without a
// successor.
GlobalSymbolTable::~GlobalSymbolTable() {
  // Unlinked one at a time, so that a long list is not freed by recursion.
  while (mDependencies) mDependencies = std::move(mDependencies->mNext);
}

KORVstring GlobalSymbolTable::MakePrototype(const MemberSymbol*) const {
  KV_CHECK(0);
  return {};
}

const std::vector<Symbol*>* GlobalSymbolTable::GlobalCandidates(const KORVstring& name) const {
  // The pointer returned leads into the index and holds only until a later call rebuilds it.
  // Entries are keyed by hash and may mix names, so callers compare the name itself.
  if (mGlobalIndexGeneration != ModuleMembersGeneration()) {
    mGlobalIndex.clear();
    for (const ModuleSymbol* module : mModules) {
      // Each module's symbols of one name go in newest first, after the earlier modules' ones.
      std::unordered_map<uint32_t, std::vector<Symbol*>> own;
      for (Symbol* symbol = module->GetMemberTable().First(); symbol;
           symbol = symbol->NextInOrder()) {
        own[symbol->GetNameHash()].push_back(symbol);
      }
      for (auto& [hash, symbols] : own) {
        std::vector<Symbol*>& entry = mGlobalIndex[hash];
        // With A1 then A2 of one name in the first module and A3 in the second, the entry reads
        // A2, A1, A3.
        entry.insert(entry.end(), symbols.rbegin(), symbols.rend());
      }
    }
    mGlobalIndexGeneration = ModuleMembersGeneration();
  }
  const auto found = mGlobalIndex.find(NameHash(name));
  return found == mGlobalIndex.end() ? nullptr : &found->second;
}

Symbol* GlobalSymbolTable::FindGlobal(const KORVstring& name, KindId kind) const {
  const std::vector<Symbol*>* candidates = GlobalCandidates(name);
  if (!candidates) return nullptr;
  for (Symbol* symbol : *candidates) {
    if (!(symbol->NameRef() == name)) continue;
    // Marked before kind and scope are tested, so a unit counts as used even when its symbol of
    // that name is then rejected. Candidates after the first match are not marked.
    MarkSourceUnitUsed(symbol);
    // A match that is not public does not end the search; a later module may still supply one. The
    // kind test comes first because the cast needs a MemberSymbol.
    if (symbol->IsA(kind) and static_cast<MemberSymbol*>(symbol)->GetScope() == kPublic) {
      return symbol;
    }
  }
  return nullptr;
}

PropertySymbol* GlobalSymbolTable::LookupProperty(const KORVstring& name) const {
  // An own property ends the lookup before any module's unit is marked. The cast holds because
  // FindGlobal returns only symbols of the kind asked for.
  if (PropertySymbol* own = MemberSymbol::LookupProperty(name)) return own;
  return static_cast<PropertySymbol*>(FindGlobal(name, kProperty));
}

ConstantSymbol* GlobalSymbolTable::LookupConstant(const KORVstring& name) const {
  if (ConstantSymbol* own = MemberSymbol::LookupConstant(name)) return own;
  return static_cast<ConstantSymbol*>(FindGlobal(name, kConstant));
}

TypeSymbol* GlobalSymbolTable::LookupType(const KORVstring& name) const {
  if (TypeSymbol* own = MemberSymbol::LookupType(name)) return own;
  return static_cast<TypeSymbol*>(FindGlobal(name, kType));
}

ModuleSymbol* GlobalSymbolTable::AddModule(std::unique_ptr<ModuleSymbol> module) {
  if (!KV_CHECK_AS(module, "it")) return nullptr;
  // The plain pointer is taken before the move below empties the owner.
  mModules.push_back(module.get());
  return MemberSymbol::AddModule(std::move(module));
}

MethodList GlobalSymbolTable::LookupMethodsRecursive(const KORVstring& name, CallForm form) const {
  MethodList result;
  for (SameNameIterator it = mMembers.Lookup(name); it.Next();) {
    if (it.Value()->IsA(kMethod) and
        MatchesCallForm(static_cast<MethodSymbol*>(it.Value()), form)) {
      AppendMethod(result, static_cast<MethodSymbol*>(it.Value()));
    }
  }
  if (const std::vector<Symbol*>* candidates = GlobalCandidates(name)) {
    for (Symbol* symbol : *candidates) {
      if (!(symbol->NameRef() == name)) continue;
      MarkSourceUnitUsed(symbol);
      if (!symbol->IsA(kMethod)) continue;
      auto* method = static_cast<MethodSymbol*>(symbol);
      // Stricter than for the table's own methods above, which are taken whatever their scope or
      // dispatch.
      if (method->GetDispatchMethod() != MethodSymbol::Event and MatchesCallForm(method, form) and
          method->GetScope() == kPublic) {
        AppendMethod(result, method);
      }
    }
  }
  return result;
}

void GlobalSymbolTable::MergeUnitSymbols(const UnitSymbol* unit, const KORVstring& reportText) {
  if (!KV_CHECK_AS(unit, "it")) return;
  SourceUnitDependencyLink* link = nullptr;
  // A nameless unit gets no link, so it does not appear among the dependencies. A named one
  // becomes the head of the list, with the older links behind it.
  if (!unit->NameRef().IsEmpty()) {
    mDependencies = std::make_unique<SourceUnitDependencyLink>(unit->Name(), reportText,
                                                               std::move(mDependencies));
    link = mDependencies.get();
  }
  const SymbolTable& members = unit->GetMemberTable();
  std::vector<std::pair<const PropertySymbol*, PropertySymbol*>> properties;
  for (PropertyIterator it(members); it.Next();) {
    properties.emplace_back(it.Value(), AddProperty(CloneSymbol(*it.Value(), link)));
  }
  for (ConstantIterator it(members); it.Next();) AddConstant(CloneSymbol(*it.Value(), link));
  for (SymbolTableIterator it(members); NextMethod(it);) {
    AddMethod(CloneSymbol(*static_cast<MethodSymbol*>(it.Value()), link));
  }
  // The properties come before the methods, so their accessors are found once all are copied.
  for (const auto& [source, copy] : properties) RelinkAccessors(*source, copy, *this);
  for (TypeIterator it(members); it.Next();) AddType(CloneSymbol(*it.Value(), link));
  // This is the table's own AddModule, so the unit's top-level modules become visible everywhere.
  // Their originals must not have a parent yet, so merging comes before the unit's containers are
  // linked.
  for (ModuleIterator it(members); it.Next();) AddModule(CloneSymbol(*it.Value(), link));
}

bool GlobalSymbolTable::VerifyContent() const {
  for (const SourceUnitDependencyLink* a = mDependencies.get(); a; a = a->mNext.get()) {
    // Starting after the outer link compares each pair once and no link with itself; an empty list
    // passes.
    for (const SourceUnitDependencyLink* b = a->mNext.get(); b; b = b->mNext.get()) {
      if (a->mUnitID == b->mUnitID) return false;
    }
  }
  return true;
}

}  // namespace korvel
