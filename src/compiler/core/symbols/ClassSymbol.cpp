#include "compiler/core/symbols/ClassSymbol.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "compiler/core/symbols/ConstantSymbol.h"
#include "support/Failure.h"

namespace korvel {

using InterfaceSet = std::unordered_set<const InterfaceSymbol*>;

void TypeSymbol::ResolveTypes(TypeVisitor&) { KV_CHECK(false, "This should never be called!"); }

void TypeSymbol::ResolveSuperclasses(TypeVisitor& visitor) {
  // Types nested in a type may inherit too, and must be resolved as early as the others.
  for (TypeIterator it(mMembers); it.Next();) it.Value()->ResolveSuperclasses(visitor);
}

ObjectTypeSymbol::ObjectTypeSymbol(const ObjectTypeSymbol& original,
                                   SourceUnitDependencyLink* sourceUnit)
    : TypeSymbol(original, sourceUnit),
      mSuperclass(original.mSuperclass),
      mInheritanceComputed(original.mInheritanceComputed) {}

IRDataType ObjectTypeSymbol::InstanceType() const {
  return IRDataType(MainType::kObjectType, const_cast<ObjectTypeSymbol*>(this));
}

void ObjectTypeSymbol::ResolveSuperclasses(TypeVisitor& visitor) {
  mSuperclass = visitor.Visit(mSuperclass, mParent);
  TypeSymbol::ResolveSuperclasses(visitor);
}

namespace {

// The classes whose lookup of one kind is under way, so that a superclass chain that leads back to
// a class ends there instead of going round for ever.
enum ChainLookup { kPropertyChain, kConstantChain, kTypeChain, kMethodChain, kChainLookups };

class ChainGuard {
 public:
  ChainGuard(const ClassSymbol* symbol, ChainLookup lookup) : mChain(Chain(lookup)) {
    for (const ClassSymbol* entered : mChain) {
      if (entered == symbol) return;
    }
    mChain.push_back(symbol);
    mEntered = true;
  }
  ChainGuard(const ChainGuard&) = delete;
  ChainGuard& operator=(const ChainGuard&) = delete;
  ~ChainGuard() {
    if (mEntered) mChain.pop_back();
  }

  // False when the class is already being searched further down the chain.
  bool Entered() const { return mEntered; }

 private:
  static std::vector<const ClassSymbol*>& Chain(ChainLookup lookup) {
    static std::vector<const ClassSymbol*> chains[kChainLookups];
    return chains[lookup];
  }

  std::vector<const ClassSymbol*>& mChain;
  bool mEntered = false;
};

template <typename T>
T* NotPrivate(T* symbol) {
  return symbol and symbol->GetScope() != MemberSymbol::kPrivate ? symbol : nullptr;
}

}  // namespace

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
    if (!KV_CHECK(found != copies.end(), "handler")) continue;
    AddHandledEvent(std::make_unique<HandledEvent>(record->GetEventName(), found->second));
  }
  for (const std::shared_ptr<ImplementedMethod>& record : original.mImplementedMethods) {
    const MethodList candidates =
        MemberSymbol::LookupMethods(record->GetMethod()->Name(), kAnyCall);
    if (!KV_CHECK(candidates.IsValid(), "newMethList")) continue;
    for (MethodSymbol* candidate : *candidates) {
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

ClassSymbol* ClassSymbol::SuperclassSymbol() const {
  DeclarationSymbol* declaration = mSuperclass.Declaration();
  return declaration and declaration->IsA(kClass) ? static_cast<ClassSymbol*>(declaration)
                                                  : nullptr;
}

PropertySymbol* ClassSymbol::LookupProperty(const KORVstring& name) const {
  ChainGuard guard(this, kPropertyChain);
  if (!guard.Entered()) return nullptr;
  if (Symbol* own = FindOwn(name, kProperty)) return static_cast<PropertySymbol*>(own);
  const ClassSymbol* superclass = SuperclassSymbol();
  return superclass ? NotPrivate(superclass->LookupProperty(name)) : nullptr;
}

ConstantSymbol* ClassSymbol::LookupConstant(const KORVstring& name) const {
  ChainGuard guard(this, kConstantChain);
  if (!guard.Entered()) return nullptr;
  if (Symbol* own = FindOwn(name, kConstant)) return static_cast<ConstantSymbol*>(own);
  const ClassSymbol* superclass = SuperclassSymbol();
  return superclass ? NotPrivate(superclass->LookupConstant(name)) : nullptr;
}

TypeSymbol* ClassSymbol::LookupType(const KORVstring& name) const {
  ChainGuard guard(this, kTypeChain);
  if (!guard.Entered()) return nullptr;
  if (Symbol* own = FindOwn(name, kType)) return static_cast<TypeSymbol*>(own);
  if (const ClassSymbol* superclass = SuperclassSymbol(); superclass and superclass != this) {
    if (TypeSymbol* inherited = NotPrivate(superclass->LookupType(name))) return inherited;
  }
  return mParent ? mParent->LookupType(name) : nullptr;
}

MethodList ClassSymbol::LookupMethods(const KORVstring& name, CallForm form) const {
  ChainGuard guard(this, kMethodChain);
  if (!guard.Entered()) return {};
  MethodList own = MemberSymbol::LookupMethods(name, form);
  const ClassSymbol* superclass = SuperclassSymbol();
  if (!superclass) return own;
  MethodList inherited = superclass->LookupMethods(name, form);
  if (inherited.IsValid()) {
    inherited->erase_if([](const MethodSymbol* method) { return method->GetScope() == kPrivate; });
  }
  inherited = NullIfEmpty(inherited);
  if (!own.IsValid()) return inherited;
  if (!inherited.IsValid()) return own;
  const uint32_t ownCount = own->size();
  for (MethodSymbol* method : *inherited) {
    bool overridden = false;
    for (uint32_t index = 0; index < ownCount and !overridden; ++index) {
      const MethodSymbol* mine = (*own)[index];
      overridden = mine->GetScope() != kPrivate and
                   mine->GetDispatchMethod() == method->GetDispatchMethod() and
                   mine->GetSlot() == method->GetSlot();
    }
    if (!overridden) own->push_back(method);
  }
  return own;
}

void ClassSymbol::InsertInterface(uint32_t index, const IRDataType& type) {
  if (!KV_CHECK(index <= mInterfaces.size())) index = static_cast<uint32_t>(mInterfaces.size());
  mInterfaces.insert(mInterfaces.begin() + index, type);
}

bool ClassSymbol::ImplementsInterface(const Symbol* symbol) const {
  if (!symbol or !symbol->IsA(kInterface)) return false;
  for (const IRDataType& type : mInterfaces) {
    if (type.Declaration() == symbol) return true;
  }
  return false;
}

void ClassSymbol::AddHandledEvent(std::unique_ptr<HandledEvent> record) {
  if (KV_CHECK(record)) mHandledEvents.push_back(std::move(record));
}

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
    if (aggregate->HasCircularAggregation()) break;
    // An interface reached again along another path adds nothing new.
    if (!entered.insert(aggregate).second) continue;
    AppendMethods(result, aggregate->MemberSymbol::LookupMethods(name, form));
    aggregate->AppendAggregatedMethods(name, form, result, entered);
  }
}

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
    if (visit(aggregate)) return true;
    if (entered.insert(aggregate).second and AnyAggregated(aggregate, entered, visit)) return true;
  }
  return false;
}

}  // namespace

bool InterfaceSymbol::AggregatesInterface(const InterfaceSymbol* other) const {
  if (this == other) return true;
  InterfaceSet entered{this};
  return AnyAggregated(this, entered, [&](const InterfaceSymbol* each) { return each == other; });
}

bool InterfaceSymbol::HasCircularAggregation() const {
  InterfaceSet entered{this};
  return AnyAggregated(this, entered, [&](const InterfaceSymbol* each) { return each == this; });
}

const InterfaceSymbol* InterfaceSymbol::LookupMethodOwner(const MethodSymbol* method) const {
  if (!KV_CHECK(method)) return nullptr;
  const SourceUnitDependencyLink* unit = method->GetSourceUnit();
  const KORVstring unitID = unit ? unit->mUnitID : KORVstring();
  const auto declares = [&](const InterfaceSymbol* each) {
    return LookupMethodDeclaration(each, method->NameRef(), unitID, method->GetLine()) == method;
  };
  if (declares(this)) return this;
  const InterfaceSymbol* owner = nullptr;
  InterfaceSet entered{this};
  AnyAggregated(this, entered, [&](const InterfaceSymbol* each) {
    if (declares(each)) owner = each;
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
