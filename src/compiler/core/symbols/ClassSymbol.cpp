/*
 * Resolves, copies, searches and prints object types. Superclasses are resolved first, because
 * later lookups walk the superclass chain, and a link that would close a loop is held aside so
 * that such walks end. Class lookups go from the class towards its farthest superclass and drop
 * what is private to a superclass; interface lookups go depth first through the aggregates, with a
 * set of the interfaces already entered. A class copy must also point its event and Implements
 * records at its own methods. LookupKeptMethods stores its answers in the classes, so it may be
 * called only when the methods of the chain are settled.
 */
#include "compiler/core/symbols/ClassSymbol.h"

#include <algorithm>
#include <ranges>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "compiler/core/symbols/ConstantSymbol.h"
#include "support/Failure.h"

namespace korvel {

using InterfaceSet = std::unordered_set<const InterfaceSymbol*>;

// A type that goes through the type pass must override this, even with an empty body as
// GenericParameterSymbol has; reaching this one fails the check.
void TypeSymbol::ResolveTypes(TypeVisitor&) { KV_CHECK(false, "This should never be called!"); }

void TypeSymbol::ResolveSuperclasses(TypeVisitor& visitor) {
  // Types nested in a type may inherit too, and must be resolved as early as the others.
  for (TypeIterator it(mMembers); it.Next();) it.Value()->ResolveSuperclasses(visitor);
}

ObjectTypeSymbol::ObjectTypeSymbol(const ObjectTypeSymbol& original,
                                   SourceUnitDependencyLink* sourceUnit)
    : TypeSymbol(original, sourceUnit),
      mSuperclass(original.mSuperclass),
      mInheritanceComputed(original.mInheritanceComputed),
      mDescendsFromSelf(original.mDescendsFromSelf) {}

IRDataType ObjectTypeSymbol::InstanceType() const {
  // The type carries a non-const pointer to its declaration, so the cast is needed in a const
  // method; nothing is changed through it here.
  return IRDataType(MainType::kObjectType, const_cast<ObjectTypeSymbol*>(this));
}

void ObjectTypeSymbol::ResolveSuperclasses(TypeVisitor& visitor) {
  mSuperclass = visitor.Visit(mSuperclass, mParent);
  // This comes before the nested types because their lookups may walk this class's chain, which
  // could go round for ever if a looping link were still in place.
  SuperclassResolved();
  TypeSymbol::ResolveSuperclasses(visitor);
}

namespace {

template <typename T>
T* NotPrivate(T* symbol) {
  // Null passes through as null, so a failed search can be handed in without a test.
  return symbol and symbol->GetScope() != MemberSymbol::kPrivate ? symbol : nullptr;
}

}  // namespace

// The counts and the instance size are taken over together with mInheritanceComputed, so the copy
// counts as laid out just as the original does. A held superclass, the kept method lists and
// mIntrospectableMethodCount are not taken over: each belongs to the state of one class and starts
// afresh.
ClassSymbol::ClassSymbol(const ClassSymbol& original, SourceUnitDependencyLink* sourceUnit)
    : ObjectTypeSymbol(original, sourceUnit),
      mSlotCount(original.mSlotCount),
      mPropertyCount(original.mPropertyCount),
      mEventCount(original.mEventCount),
      mInstanceSize(original.mInstanceSize),
      mBoundToHost(original.mBoundToHost),
      mInterfaces(original.mInterfaces) {
  // A handler is found again by its place among the methods, which the copy keeps.
  std::unordered_map<const MethodSymbol*, MethodSymbol*> copies;
  SymbolTableIterator source(original.mMembers);
  SymbolTableIterator copy(mMembers);
  while (NextMethod(source) and NextMethod(copy)) {
    copies[static_cast<MethodSymbol*>(source.Value())] = static_cast<MethodSymbol*>(copy.Value());
  }
  for (const std::unique_ptr<HandledEvent>& record : original.mHandledEvents) {
    const auto found = copies.find(record->GetMethod());
    // A record without its handler would be followed to nothing later.
    if (!KV_CHECK_AS(found != copies.end(), "handler")) continue;
    AddHandledEvent(std::make_unique<HandledEvent>(record->GetEventName(), found->second));
  }
  for (const std::shared_ptr<ImplementedMethod>& record : original.mImplementedMethods) {
    // The qualified call looks only among the copy's own methods. The override of this class would
    // also return inherited ones, and a record could then be tied to a method of a superclass.
    const MethodList candidates =
        MemberSymbol::LookupMethods(record->GetMethod()->Name(), kAnyCall);
    if (!KV_CHECK_AS(candidates.IsValid(), "newMethList")) continue;
    for (MethodSymbol* candidate : *candidates) {
      // The name alone does not decide between overloads: with Show(Integer) and Show(String) in
      // the class, only the exact signature leads to the counterpart of the recorded method.
      if (SignaturesMatchExactly(candidate, record->GetMethod())) {
        AddImplementedMethod(std::make_shared<ImplementedMethod>(
            record->GetInterface(), record->GetMethodName(), candidate));
        break;
      }
    }
  }
}

std::unique_ptr<DeclarationSymbol> ClassSymbol::Clone(SourceUnitDependencyLink* sourceUnit) const {
  return std::make_unique<ClassSymbol>(*this, sourceUnit);
}

void ClassSymbol::ResolveTypes(TypeVisitor& visitor) {
  for (SymbolTableIterator it(mMembers); NextMethod(it);) {
    ResolveMethodTypes(static_cast<MethodSymbol*>(it.Value()), visitor, this, nullptr);
  }
  for (PropertyIterator it(mMembers); it.Next();) it.Value()->ResolveTypes(visitor);
  for (EventIterator it(this); it.Next();) ResolveMethodTypes(it.Value(), visitor, this, nullptr);
  for (ConstantIterator it(mMembers); it.Next();) it.Value()->ResolveTypes(visitor);
  for (TypeIterator it(mMembers); it.Next();) it.Value()->ResolveTypes(visitor);
  // Names in the class's header are resolved from its container, not from inside the class. The
  // superclass is absent here because ResolveSuperclasses has its own, earlier pass.
  for (IRDataType& type : mInterfaces) type = visitor.Visit(type, mParent);
  for (const std::shared_ptr<ImplementedMethod>& record : mImplementedMethods) {
    record->SetInterface(visitor.Visit(record->GetInterface(), mParent));
  }
}

void ClassSymbol::ResolveConstants(ConstantVisitor& visitor) {
  ResolveAttributeValues(visitor, mParent);
  for (SymbolTableIterator it(mMembers); NextMethod(it);) {
    static_cast<MethodSymbol*>(it.Value())->ResolveConstants(visitor, this);
  }
  for (PropertyIterator it(mMembers); it.Next();) it.Value()->ResolveConstants(visitor);
  for (EventIterator it(this); it.Next();) it.Value()->ResolveConstants(visitor, this);
  for (ConstantIterator it(mMembers); it.Next();) it.Value()->ResolveConstants(visitor);
  for (TypeIterator it(mMembers); it.Next();) it.Value()->ResolveConstants(visitor);
}

void ClassSymbol::SuperclassResolved() {
  // No chain resolved so far loops, so this walk ends: at a class without superclass, or here.
  if (InheritsFrom(this)) {
    // Take A inheriting B and B inheriting A, with A resolved first. A is linked to B, whose
    // superclass is not resolved yet, so nothing loops. When B is resolved to A, the walk goes
    // from A to B and meets this class again: B's link moves to mHeldSuperclass and B has no
    // superclass for the time being, while A still inherits from B.
    mHeldSuperclass = mSuperclass;
    mSuperclass = IRDataType();
  }
}

// Does nothing for a class whose link was never held. Otherwise the chain may loop again from here
// on, and must be cut before anything walks it.
void ClassSymbol::RestoreHeldSuperclass() {
  if (mHeldSuperclass.IsNoType()) return;
  mSuperclass = mHeldSuperclass;
  mHeldSuperclass = IRDataType();
}

// Null for a missing or unresolved superclass as well as for one that is no class. This is what
// ends each walk along a SuperclassChain.
ClassSymbol* ClassSymbol::SuperclassSymbol() const {
  DeclarationSymbol* declaration = mSuperclass.Declaration();
  return declaration and declaration->IsA(kClass) ? static_cast<ClassSymbol*>(declaration)
                                                  : nullptr;
}

Symbol* ClassSymbol::FindInChain(const KORVstring& name, KindId kind) const {
  for (const ClassSymbol* level : SuperclassChain(this)) {
    // The first level that declares the name decides, even when its member is private: the result
    // is then null, and a public member further up stays hidden. The class itself may see its own
    // private members.
    if (Symbol* own = level->FindOwn(name, kind)) {
      return level == this ? own : NotPrivate(static_cast<MemberSymbol*>(own));
    }
  }
  return nullptr;
}

// The walk starts at the superclass, so a class does not count as its own ancestor unless its
// chain leads back to it. A null ancestor gives false, since the walk yields no null level.
bool ClassSymbol::InheritsFrom(const DeclarationSymbol* ancestor) const {
  return std::ranges::any_of(SuperclassChain(SuperclassSymbol()),
                             [&](const ClassSymbol* level) { return level == ancestor; });
}

PropertySymbol* ClassSymbol::LookupProperty(const KORVstring& name) const {
  return static_cast<PropertySymbol*>(FindInChain(name, kProperty));
}

ConstantSymbol* ClassSymbol::LookupConstant(const KORVstring& name) const {
  return static_cast<ConstantSymbol*>(FindInChain(name, kConstant));
}

TypeSymbol* ClassSymbol::LookupType(const KORVstring& name) const {
  // The types along the chain up to the first of the name; a private one of a superclass is not
  // inherited and ends the search there. Then the containers of the classes passed, the
  // farthest's first; a superclass's container gives nothing private.
  std::vector<const ClassSymbol*> passed;
  for (const ClassSymbol* level : SuperclassChain(this)) {
    if (Symbol* own = level->FindOwn(name, kType)) {
      if (level == this) return static_cast<TypeSymbol*>(own);
      if (TypeSymbol* inherited = NotPrivate(static_cast<TypeSymbol*>(own))) return inherited;
      // The class that hides the name is not in passed, nor is anything beyond it, so only the
      // containers of the nearer classes are still searched.
      break;
    }
    passed.push_back(level);
  }
  const MemberSymbol* tried = nullptr;
  for (const ClassSymbol* level : std::views::reverse(passed)) {
    const MemberSymbol* container = level->GetParent();
    if (!container or container == tried) continue;
    tried = container;
    TypeSymbol* found = container->LookupType(name);
    if (level != this) found = NotPrivate(found);
    if (found) return found;
  }
  return nullptr;
}

namespace {

// Adds a farther class's methods to those found nearer: what is private to it, or overridden by a
// nearer method, is not inherited.
void AddInherited(MethodList& found, const SimpleVector<MethodSymbol*>& farther) {
  // Counted before anything is appended, so that methods of the same farther class are never taken
  // to override one another. An invalid list counts as empty.
  const uint32_t nearer = found.IsValid() ? found->size() : 0;
  for (MethodSymbol* method : farther) {
    if (method->GetScope() == MemberSymbol::kPrivate) continue;
    bool overridden = false;
    for (uint32_t index = 0; index < nearer and !overridden; ++index) {
      const MethodSymbol* mine = (*found)[index];
      // An override is known by its dispatch method and slot, not by its signature, so both must
      // be set before this runs. A private method nearer by overrides nothing, and the farther one
      // is then kept beside it.
      overridden = mine->GetScope() != MemberSymbol::kPrivate and
                   mine->GetDispatchMethod() == method->GetDispatchMethod() and
                   mine->GetSlot() == method->GetSlot();
    }
    if (!overridden) AppendMethod(found, method);
  }
}

// Builds a separate list, so that a caller who adds to the answer leaves the kept one as it was.
MethodList CopyOf(const MethodList& list) {
  MethodList copy;
  AppendMethods(copy, list);
  return copy;
}

}  // namespace

MethodList ClassSymbol::LookupMethods(const KORVstring& name, CallForm form) const {
  // The own methods, then those of each superclass that nothing nearer overrides.
  MethodList found;
  for (const ClassSymbol* level : SuperclassChain(this)) {
    // Qualified to ask this level alone; the virtual call would walk the rest of the chain again
    // from each level and add inherited methods twice.
    MethodList own = level->MemberSymbol::LookupMethods(name, form);
    if (!own.IsValid()) continue;
    if (level == this) {
      found = NullIfEmpty(own);
    } else {
      AddInherited(found, *own);
    }
  }
  return found;
}

// With C inheriting B and B inheriting A, and only A's answer kept, the walk passes C and B and
// stops at A. B's list is then made from its own methods and A's, and C's from its own and B's. A
// later call for B or C stops at once. Since nothing here drops a kept list, a method added
// afterwards would not be seen.
MethodList ClassSymbol::LookupKeptMethods(KnownName name) const {
  // The walk stops at the first class that keeps its answer; the classes passed keep theirs, the
  // farthest first.
  std::vector<const ClassSymbol*> unkept;
  MethodList found;
  for (const ClassSymbol* level : SuperclassChain(this)) {
    if (auto kept = level->mKeptMethods.find(name); kept != level->mKeptMethods.end()) {
      found = kept->second;
      break;
    }
    unkept.push_back(level);
  }
  for (const ClassSymbol* level : std::views::reverse(unkept)) {
    MethodList inherited = found;
    found = level->MemberSymbol::LookupMethods(WellKnownName(name), kPlainCall);
    // The superclass's kept list includes its private methods, which are right for lookups on that
    // class; they are filtered out here, on the way to the subclass.
    if (inherited.IsValid()) AddInherited(found, *inherited);
    // An empty answer is kept too, as an invalid list, so a name that no class declares does not
    // cause the chain to be walked again.
    if (IsEmpty(found)) found.Release();
    level->mKeptMethods[name] = found;
  }
  return CopyOf(found);
}

void ClassSymbol::InsertInterface(uint32_t index, const IRDataType& type) {
  // An index equal to the size is valid and appends; a greater one fails the check and appends as
  // well, so the interface is not lost.
  if (!KV_CHECK(index <= mInterfaces.size())) index = static_cast<uint32_t>(mInterfaces.size());
  mInterfaces.insert(mInterfaces.begin() + index, type);
}

bool ClassSymbol::ImplementsInterface(const Symbol* symbol) const {
  // Returning early for null also keeps it from matching an entry whose type has no declaration.
  if (!symbol or !symbol->IsA(kInterface)) return false;
  return std::ranges::any_of(
      mInterfaces, [symbol](const IRDataType& type) { return type.Declaration() == symbol; });
}

void ClassSymbol::AddHandledEvent(std::unique_ptr<HandledEvent> record) {
  if (KV_CHECK(record)) mHandledEvents.push_back(std::move(record));
}

// If two records have the same event name, the one added first is found. The class keeps ownership
// of the result.
HandledEvent* ClassSymbol::LookupHandledEvent(const KORVstring& eventName) const {
  for (const std::unique_ptr<HandledEvent>& record : mHandledEvents) {
    if (record->GetEventName() == eventName) return record.get();
  }
  return nullptr;
}

void ClassSymbol::AddImplementedMethod(std::shared_ptr<ImplementedMethod> record) {
  if (KV_CHECK(record)) mImplementedMethods.push_back(std::move(record));
}

KORVstring ClassSymbol::MakePrototype(const MemberSymbol* container) const {
  if (!KV_CHECK(container)) return {};
  KORVstring text = AttributesPrototype() + ScopePrototype(container, mScope) +
                    KORVstring("Class ") + Name() + KORVstring("\n");
  if (!mSuperclass.IsNoType()) text += KORVstring("Inherits ") + mSuperclass.ToString() + "\n";
  for (const IRDataType& type : mInterfaces) {
    text += KORVstring("Implements ") + type.ToString() + "\n";
  }
  // Accessors are methods among the members as well. They are gathered while the properties are
  // printed, so the properties must come before the methods, or each accessor would be printed a
  // second time on its own.
  std::unordered_set<const MethodSymbol*> accessors;
  for (ConstantIterator it(mMembers); it.Next();) text += it.Value()->MakePrototype(this);
  for (PropertyIterator it(mMembers); it.Next();) {
    text += it.Value()->MakePrototype(this);
    accessors.insert(it.Value()->Getter());
    accessors.insert(it.Value()->Setter());
  }
  for (EventIterator it(this); it.Next();) text += it.Value()->MakePrototype(this);
  for (SymbolTableIterator it(mMembers); NextMethod(it);) {
    const auto* method = static_cast<const MethodSymbol*>(it.Value());
    if (!accessors.contains(method)) text += method->MakePrototype(this);
  }
  for (TypeIterator it(mMembers); it.Next();) text += it.Value()->MakePrototype(this);
  return text + KORVstring("End Class\n");
}

// Unlike the counts of a class, mSlotCount is not taken over and starts at 0.
InterfaceSymbol::InterfaceSymbol(const InterfaceSymbol& original,
                                 SourceUnitDependencyLink* sourceUnit)
    : ObjectTypeSymbol(original, sourceUnit), mAggregates(original.mAggregates) {}

std::unique_ptr<DeclarationSymbol> InterfaceSymbol::Clone(
    SourceUnitDependencyLink* sourceUnit) const {
  return std::make_unique<InterfaceSymbol>(*this, sourceUnit);
}

void InterfaceSymbol::ResolveTypes(TypeVisitor& visitor) {
  for (SymbolTableIterator it(mMembers); NextOfKind(it, kMethod);) {
    ResolveMethodTypes(static_cast<MethodSymbol*>(it.Value()), visitor, this, nullptr);
  }
  for (TypeIterator it(mMembers); it.Next();) it.Value()->ResolveTypes(visitor);
  for (IRDataType& type : mAggregates) type = visitor.Visit(type, mParent);
}

void InterfaceSymbol::ResolveConstants(ConstantVisitor& visitor) {
  ResolveAttributeValues(visitor, mParent);
  for (SymbolTableIterator it(mMembers); NextOfKind(it, kMethod);) {
    static_cast<MethodSymbol*>(it.Value())->ResolveConstants(visitor, this);
  }
  for (PropertyIterator it(mMembers); it.Next();) it.Value()->ResolveConstants(visitor);
  for (ConstantIterator it(mMembers); it.Next();) it.Value()->ResolveConstants(visitor);
  for (TypeIterator it(mMembers); it.Next();) it.Value()->ResolveConstants(visitor);
}

MethodList InterfaceSymbol::LookupMethods(const KORVstring& name, CallForm form) const {
  MethodList result = MemberSymbol::LookupMethods(name, form);
  InterfaceSet entered{this};
  AppendAggregatedMethods(name, form, result, entered);
  return result;
}

void InterfaceSymbol::AppendAggregatedMethods(
    const KORVstring& name, CallForm form, MethodList& result,
    std::unordered_set<const InterfaceSymbol*>& entered) const {
  for (uint32_t index = 0; index < mAggregates.size(); ++index) {
    const InterfaceSymbol* aggregate = GetAggregatedInterface(index);
    if (!aggregate) continue;
    // This ends the loop over the remaining aggregates of this interface, not just this one; what
    // was found before stays in the result, and a caller further up goes on with its next
    // aggregate. With A and B aggregating each other, a lookup on A gives A's own methods only.
    if (aggregate->HasCircularAggregation()) break;
    // An interface reached again along another path adds nothing new.
    if (!entered.insert(aggregate).second) continue;
    AppendMethods(result, aggregate->MemberSymbol::LookupMethods(name, form));
    aggregate->AppendAggregatedMethods(name, form, result, entered);
  }
}

// Callers must expect null in the middle of the list and go on to the next index, as the walks
// here do.
InterfaceSymbol* InterfaceSymbol::GetAggregatedInterface(uint32_t index) const {
  if (!KV_CHECK(index < mAggregates.size())) return nullptr;
  DeclarationSymbol* declaration = mAggregates[index].Declaration();
  return declaration and declaration->IsA(kInterface) ? static_cast<InterfaceSymbol*>(declaration)
                                                      : nullptr;
}

namespace {

// Visits the interface and, depth first in order, every interface it aggregates that was not
// visited before, until the visit answers true.
template <typename Visit>
bool AnyAggregated(const InterfaceSymbol* from, InterfaceSet& entered, const Visit& visit) {
  for (uint32_t index = 0; index < from->GetAggregateCount(); ++index) {
    const InterfaceSymbol* aggregate = from->GetAggregatedInterface(index);
    if (!aggregate) continue;
    // The visit comes before the look at the set, so an interface reached along two paths is
    // visited twice but entered once. HasCircularAggregation depends on this: its starting
    // interface is in the set from the beginning, and would go unnoticed if the set were asked
    // first. Entering each interface once is what ends the recursion on a cycle.
    if (visit(aggregate)) return true;
    if (entered.insert(aggregate).second and AnyAggregated(aggregate, entered, visit)) return true;
  }
  return false;
}

}  // namespace

bool InterfaceSymbol::AggregatesInterface(const InterfaceSymbol* other) const {
  // An interface counts as aggregating itself here, whereas InheritsFrom leaves out the class it
  // is asked on.
  if (this == other) return true;
  InterfaceSet entered{this};
  return AnyAggregated(this, entered, [&](const InterfaceSymbol* each) { return each == other; });
}

// True only when a path leads back to this very interface. One that merely aggregates a circular
// interface, without being on the cycle, gives false.
bool InterfaceSymbol::HasCircularAggregation() const {
  InterfaceSet entered{this};
  return AnyAggregated(this, entered, [&](const InterfaceSymbol* each) { return each == this; });
}

const InterfaceSymbol* InterfaceSymbol::LookupMethodOwner(const MethodSymbol* method) const {
  if (!KV_CHECK(method)) return nullptr;
  const SourceUnitDependencyLink* unit = method->GetSourceUnit();
  const KORVstring unitID = unit ? unit->mUnitID : KORVstring();
  const auto declares = [&](const InterfaceSymbol* each) {
    // The declaration is searched by name, unit and line, then compared by identity, so a
    // different method that fits all three is not accepted.
    return LookupMethodDeclaration(each, method->NameRef(), unitID, method->GetLine()) == method;
  };
  // Tested apart because AnyAggregated starts with the aggregates and does not visit the interface
  // it is given.
  if (declares(this)) return this;
  const InterfaceSymbol* owner = nullptr;
  InterfaceSet entered{this};
  AnyAggregated(this, entered, [&](const InterfaceSymbol* each) {
    if (declares(each)) owner = each;
    // Ends the walk at the first owner in depth-first order; without one, the result is null.
    return owner != nullptr;
  });
  return owner;
}

KORVstring InterfaceSymbol::MakePrototype(const MemberSymbol* container) const {
  if (!KV_CHECK(container)) return {};
  KORVstring text =
      ScopePrototype(container, mScope) + KORVstring("Interface ") + Name() + KORVstring("\n");
  if (!mAggregates.empty()) {
    text += "Aggregates ";
    for (size_t index = 0; index < mAggregates.size(); ++index) {
      if (index) text += ",";
      text += mAggregates[index].ToString();
    }
    text += "\n";
  }
  for (SymbolTableIterator it(mMembers); NextOfKind(it, kMethod);) {
    text += static_cast<MethodSymbol*>(it.Value())->MakePrototype(this);
  }
  return text + KORVstring("End Interface\n");
}

std::unique_ptr<DeclarationSymbol> GenericParameterSymbol::Clone(
    SourceUnitDependencyLink* sourceUnit) const {
  return std::make_unique<GenericParameterSymbol>(*this, sourceUnit);
}

}  // namespace korvel
