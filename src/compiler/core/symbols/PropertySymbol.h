// Properties of classes and modules, stored in the instance (or in static storage when shared) or
// computed by Get and Set accessors; and the record of one Handles clause of a class.
#pragma once

#include <cstdint>
#include <memory>

#include "compiler/core/symbols/ConstantTerm.h"
#include "compiler/core/symbols/MemberSymbol.h"
#include "compiler/core/symbols/MethodSymbol.h"

namespace korvel {

class PropertySymbol final : public MemberSymbol {
 public:
  explicit PropertySymbol(const KORVstring& name) : MemberSymbol(name) {}
  // The accessors are left for the copy of the container to relink.
  PropertySymbol(const PropertySymbol& original, SourceUnitDependencyLink* sourceUnit);

  bool IsA(KindId kind) const override { return kind == kProperty or MemberSymbol::IsA(kind); }
  int32_t Kind() const override { return kProperty; }
  std::unique_ptr<DeclarationSymbol> Clone(SourceUnitDependencyLink* sourceUnit) const override;
  KORVstring MakePrototype(const MemberSymbol* container) const override;
  void ResolveTypes(TypeVisitor& visitor) override;
  void ResolveConstants(ConstantVisitor& visitor) override;

  IRDataType GetType() const { return mType; }
  void SetType(const IRDataType& type) { mType = type; }
  // The accessors belong to the container; null when there is none.
  MethodSymbol* Getter() const { return mGetter; }
  MethodSymbol* GetGetter() const { return mGetter; }
  void SetGetter(MethodSymbol* method) { mGetter = method; }
  MethodSymbol* Setter() const { return mSetter; }
  MethodSymbol* GetSetter() const { return mSetter; }
  void SetSetter(MethodSymbol* method) { mSetter = method; }
  // In a copy, an accessor's name found more than one method.
  bool HasAmbiguousAccessor() const { return mAmbiguousAccessor; }
  void SetAmbiguousAccessor(bool flag) { mAmbiguousAccessor = flag; }
  void SetInitialValue(std::unique_ptr<ConstantTerm> term) { mDefaultValue = std::move(term); }

  // Computed by accessors rather than stored.
  bool mCustomAccessors = false;
  // Of a stored instance property, within the instance data (the object header not counted).
  uint32_t mStorageOffset = 0;
  // Among the class's properties, the superclass's first; -1 until numbered.
  int32_t mPropertyIndex = -1;
  std::unique_ptr<ConstantTerm> mDefaultValue;

 private:
  IRDataType mType;
  MethodSymbol* mGetter = nullptr;
  MethodSymbol* mSetter = nullptr;
  bool mAmbiguousAccessor = false;
};

// Gives the copy of a property the container's methods named as the original's accessors; a name
// that more than one method has leaves the copy without that accessor, marked ambiguous. The
// container's methods must have been copied already.
void RelinkAccessors(const PropertySymbol& source, PropertySymbol* copy,
                     const MemberSymbol& container);

// One Handles clause: an event of the class or a superclass, and the method that handles it.
class HandledEvent {
 public:
  HandledEvent(KORVstring eventName, MethodSymbol* handler);
  virtual ~HandledEvent() = default;

  KORVstring GetEventName() const { return mEventName; }
  MethodSymbol* GetMethod() const { return mHandler; }

 private:
  KORVstring mEventName;
  MethodSymbol* mHandler;  // Borrowed from the class.
};

// The method that the declaration pass made for that name, unit and line in the symbol's members.
MethodSymbol* LookupMethodDeclaration(const MemberSymbol* symbol, const KORVstring& name,
                                      const KORVstring& unitID, int32_t line);

// Walks the events of a member table, locking it while it lives.
class EventIterator : public SymbolTableIterator {
 public:
  explicit EventIterator(const MemberSymbol* symbol)
      : SymbolTableIterator(symbol->GetMemberTable()) {}
  bool Next() { return NextEvent(*this); }
  MethodSymbol* Value() const { return static_cast<MethodSymbol*>(SymbolTableIterator::Value()); }
};

}  // namespace korvel
