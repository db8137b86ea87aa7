// Object types: classes, interfaces and generic parameters, with the records a class keeps for its
// Implements clauses of methods.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "compiler/core/symbols/KnownNames.h"
#include "compiler/core/symbols/PropertySymbol.h"
#include "compiler/core/symbols/TypeSymbol.h"

namespace korvel {

class InterfaceSymbol;

class ObjectTypeSymbol : public TypeSymbol {
 public:
  using TypeSymbol::TypeSymbol;

  bool IsA(KindId kind) const override { return kind == kObjectType or TypeSymbol::IsA(kind); }
  int32_t Kind() const override { return kObjectType; }
  // An object type whose value is a reference to an instance of this declaration.
  IRDataType InstanceType() const override;
  // Resolves the superclass, lets the subclass look at it, then resolves the nested types'.
  void ResolveSuperclasses(TypeVisitor& visitor) override;

  // The type named by Inherits; kNoType when there is none.
  IRDataType mSuperclass;
  // Set by the declaration pass once the class is laid out from its superclass.
  bool mInheritanceComputed = false;
  // Set by the declaration pass on the class at which it cut a cycle of superclasses.
  bool mDescendsFromSelf = false;

 protected:
  ObjectTypeSymbol(const ObjectTypeSymbol& original, SourceUnitDependencyLink* sourceUnit);
  // Called once the superclass is resolved, before the nested types are.
  virtual void SuperclassResolved() {}
};

// One Implements clause of a method: an interface, one of its methods by name, and the method of
// the class that implements it.
class ImplementedMethod {
 public:
  ImplementedMethod(IRDataType interfaceType, KORVstring methodName, MethodSymbol* method)
      : mMethodName(std::move(methodName)), mInterface(std::move(interfaceType)), mMethod(method) {}
  virtual ~ImplementedMethod() = default;

  IRDataType GetInterface() const { return mInterface; }
  void SetInterface(const IRDataType& type) { mInterface = type; }
  KORVstring GetMethodName() const { return mMethodName; }
  MethodSymbol* GetMethod() const { return mMethod; }

 private:
  KORVstring mMethodName;
  IRDataType mInterface;
  MethodSymbol* mMethod;  // Borrowed.
};

class ClassSymbol final : public ObjectTypeSymbol {
 public:
  explicit ClassSymbol(const KORVstring& name) : ObjectTypeSymbol(name) {}
  ClassSymbol(const ClassSymbol& original, SourceUnitDependencyLink* sourceUnit);

  bool IsA(KindId kind) const override { return kind == kClass or ObjectTypeSymbol::IsA(kind); }
  int32_t Kind() const override { return kClass; }
  std::unique_ptr<DeclarationSymbol> Clone(SourceUnitDependencyLink* sourceUnit) const override;
  KORVstring MakePrototype(const MemberSymbol* container) const override;
  void ResolveTypes(TypeVisitor& visitor) override;
  void ResolveConstants(ConstantVisitor& visitor) override;

  // Gives back the superclass held aside, for the declaration pass to decide where the cycle is
  // cut.
  void RestoreHeldSuperclass();

  // These search the superclass chain, passing over a superclass that is no class: what a
  // superclass declares Private is not found.
  PropertySymbol* LookupProperty(const KORVstring& name) const override;
  ConstantSymbol* LookupConstant(const KORVstring& name) const override;
  // Then the container.
  TypeSymbol* LookupType(const KORVstring& name) const override;
  // The own methods first, then the inherited ones that no own method overrides.
  MethodList LookupMethods(const KORVstring& name, CallForm form) const override;
  // The same for a plain call of a name that every class is asked for. Each class keeps its
  // answer, made from its superclass's, so that a chain is walked once for all its classes: only
  // once the declaration pass is done with the chain's methods. The list is the caller's.
  MethodList LookupKeptMethods(KnownName name) const;

  void SetSuperclass(const IRDataType& type) { mSuperclass = type; }
  IRDataType GetSuperclass() const { return mSuperclass; }
  // The superclass's declaration when it is a class, else null.
  ClassSymbol* SuperclassSymbol() const;
  // The declaration is a superclass of this class, or of one of its ancestors.
  bool InheritsFrom(const DeclarationSymbol* ancestor) const;

  void AddInterface(const IRDataType& type) { mInterfaces.push_back(type); }
  void InsertInterface(uint32_t index, const IRDataType& type);
  uint32_t GetInterfaceCount() const { return static_cast<uint32_t>(mInterfaces.size()); }
  IRDataType GetInterface(uint32_t index) const { return mInterfaces[index]; }
  void SetInterface(uint32_t index, const IRDataType& type) { mInterfaces[index] = type; }
  // By identity, in the class's own list only.
  bool ImplementsInterface(const Symbol* symbol) const;

  void AddHandledEvent(std::unique_ptr<HandledEvent> record);
  uint32_t GetHandledEventCount() const { return static_cast<uint32_t>(mHandledEvents.size()); }
  HandledEvent* GetHandledEvent(uint32_t index) const { return mHandledEvents[index].get(); }
  HandledEvent* LookupHandledEvent(const KORVstring& eventName) const;

  // A subclass may share a record of its superclass.
  void AddImplementedMethod(std::shared_ptr<ImplementedMethod> record);
  uint32_t GetImplementedMethodCount() const {
    return static_cast<uint32_t>(mImplementedMethods.size());
  }
  ImplementedMethod* GetImplementedMethod(uint32_t index) const {
    return mImplementedMethods[index].get();
  }
  std::shared_ptr<ImplementedMethod> SharedImplementedMethod(uint32_t index) const {
    return mImplementedMethods[index];
  }
  void SetImplementedMethodInterface(uint32_t index, const IRDataType& type) {
    mImplementedMethods[index]->SetInterface(type);
  }

  // Filled by the declaration pass; each includes the superclass's.
  uint32_t mSlotCount = 0;
  uint32_t mPropertyCount = 0;
  uint32_t mEventCount = 0;
  // Bytes of instance data, the object header not counted.
  uint32_t mInstanceSize = 0;
  // The entries of the class record's method table, the superclasses' included, once the class
  // record has counted them; -1 before. The methods stay as the declaration pass leaves them.
  mutable int32_t mIntrospectableMethodCount = -1;
  // Declared for every script and bound to the host's class of the name: no code of the script
  // makes, fills or destroys its record.
  bool mBoundToHost = false;

 private:
  // The first member of the name and kind along the superclass chain. What a superclass declares
  // Private is not inherited, and hides what lies further up.
  Symbol* FindInChain(const KORVstring& name, KindId kind) const;

  // A superclass whose chain would lead back to this class is held aside, so that the lookups made
  // while superclasses are being resolved, which walk the chains resolved so far, never go round.
  void SuperclassResolved() override;

  IRDataType mHeldSuperclass;
  mutable std::map<KnownName, MethodList> mKeptMethods;
  std::vector<std::unique_ptr<HandledEvent>> mHandledEvents;
  std::vector<std::shared_ptr<ImplementedMethod>> mImplementedMethods;
  std::vector<IRDataType> mInterfaces;
};

// The classes of a superclass chain, the first one included. No chain ever loops: a link that
// would close a cycle is held aside while superclasses are resolved, and the declaration pass
// then cuts each cycle. A walk takes no memory and does not deepen the stack.
class SuperclassChain {
 public:
  explicit SuperclassChain(const ClassSymbol* first) : mFirst(first) {}

  class Iterator {
   public:
    using value_type = const ClassSymbol*;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    explicit Iterator(const ClassSymbol* level) : mLevel(level) {}
    const ClassSymbol* operator*() const { return mLevel; }
    Iterator& operator++() {
      mLevel = mLevel->SuperclassSymbol();
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return mLevel == other.mLevel; }

   private:
    const ClassSymbol* mLevel = nullptr;
  };

  Iterator begin() const { return Iterator(mFirst); }
  Iterator end() const { return Iterator(nullptr); }

 private:
  const ClassSymbol* mFirst;
};

class InterfaceSymbol final : public ObjectTypeSymbol {
 public:
  explicit InterfaceSymbol(const KORVstring& name) : ObjectTypeSymbol(name) {}
  // The copy's slots are numbered again.
  InterfaceSymbol(const InterfaceSymbol& original, SourceUnitDependencyLink* sourceUnit);

  bool IsA(KindId kind) const override { return kind == kInterface or ObjectTypeSymbol::IsA(kind); }
  int32_t Kind() const override { return kInterface; }
  std::unique_ptr<DeclarationSymbol> Clone(SourceUnitDependencyLink* sourceUnit) const override;
  KORVstring MakePrototype(const MemberSymbol* container) const override;
  void ResolveTypes(TypeVisitor& visitor) override;
  void ResolveConstants(ConstantVisitor& visitor) override;
  // The own methods, then those of each aggregated interface in order, depth first and each
  // interface once, stopping at one that aggregates itself.
  MethodList LookupMethods(const KORVstring& name, CallForm form) const override;

  void AddAggregate(const IRDataType& type) { mAggregates.push_back(type); }
  uint32_t GetAggregateCount() const { return static_cast<uint32_t>(mAggregates.size()); }
  IRDataType GetAggregate(uint32_t index) const { return mAggregates[index]; }
  void SetAggregate(uint32_t index, const IRDataType& type) { mAggregates[index] = type; }
  // Null when the type is unresolved or no interface.
  InterfaceSymbol* GetAggregatedInterface(uint32_t index) const;

  // These walk the aggregation graph entering each interface once.
  bool AggregatesInterface(const InterfaceSymbol* other) const;
  bool HasCircularAggregation() const;
  // The interface, this one or one it aggregates, that declares the method.
  const InterfaceSymbol* LookupMethodOwner(const MethodSymbol* method) const;

  uint32_t mSlotCount = 0;

 private:
  void AppendAggregatedMethods(const KORVstring& name, CallForm form, MethodList& result,
                               std::unordered_set<const InterfaceSymbol*>& entered) const;

  std::vector<IRDataType> mAggregates;
};

class GenericParameterSymbol final : public ObjectTypeSymbol {
 public:
  explicit GenericParameterSymbol(const KORVstring& name) : ObjectTypeSymbol(name) {}
  GenericParameterSymbol(const GenericParameterSymbol& original,
                         SourceUnitDependencyLink* sourceUnit)
      : ObjectTypeSymbol(original, sourceUnit) {}

  bool IsA(KindId kind) const override {
    return kind == kGenericParameter or ObjectTypeSymbol::IsA(kind);
  }
  int32_t Kind() const override { return kGenericParameter; }
  std::unique_ptr<DeclarationSymbol> Clone(SourceUnitDependencyLink* sourceUnit) const override;
  KORVstring MakePrototype(const MemberSymbol*) const override { return {}; }
  void ResolveTypes(TypeVisitor&) override {}
};

}  // namespace korvel
