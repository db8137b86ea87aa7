// The member symbol of a Const declaration or of an enumeration member, which owns its value term.
#pragma once

#include <memory>

#include "compiler/core/symbols/ConstantTerm.h"
#include "compiler/core/symbols/MemberSymbol.h"

namespace korvel {

class ConstantSymbol final : public MemberSymbol {
 public:
  explicit ConstantSymbol(const KORVstring& name) : MemberSymbol(name) {}
  // A member of an enumeration whose type is no integer has no term; its copy has none either.
  ConstantSymbol(const ConstantSymbol& original, SourceUnitDependencyLink* sourceUnit);

  bool IsA(KindId kind) const override { return kind == kConstant or MemberSymbol::IsA(kind); }
  int32_t Kind() const override { return kConstant; }
  std::unique_ptr<DeclarationSymbol> Clone(SourceUnitDependencyLink* sourceUnit) const override;
  KORVstring MakePrototype(const MemberSymbol* container) const override;
  void ResolveTypes(TypeVisitor& visitor) override;
  void ResolveConstants(ConstantVisitor& visitor) override;

  void SetValue(std::unique_ptr<ConstantTerm> term) { mValue = std::move(term); }
  // These need a term; without one they answer an empty value and type and change nothing.
  ConstantValue GetValue() const;
  IRDataType GetType() const;
  void SetType(const IRDataType& type);
  // Null before a value is set.
  ConstantTerm* GetValueTerm() const { return mValue.get(); }
  bool IsRecursive() const { return mValue and mValue->IsRecursive(); }

 private:
  std::unique_ptr<ConstantTerm> mValue;
};

// Gives the constant a literal of its declared type made from an already resolved value: reals
// are converted from their value, integers saturate at their width; other types keep the value.
void SetValueFromImplicitType(ConstantSymbol* constant, const ConstantTerm* value,
                              const IRDataType& declaredType);

}  // namespace korvel
