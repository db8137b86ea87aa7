// The base of every type declaration: classes, interfaces, generic parameters, delegates,
// structures and enumerations.
#pragma once

#include "compiler/core/symbols/MemberSymbol.h"

namespace korvel {

class TypeSymbol : public MemberSymbol {
 public:
  using MemberSymbol::MemberSymbol;

  bool IsA(KindId kind) const override { return kind == kType or MemberSymbol::IsA(kind); }
  int32_t Kind() const override { return kType; }
  // Type classes resolve their own members.
  void ResolveTypes(TypeVisitor& visitor) override;

  // The type of a value of this declaration.
  virtual IRDataType InstanceType() const = 0;
  // Resolves the Inherits clause before any other type is resolved, in this type and those nested
  // in it.
  virtual void ResolveSuperclasses(TypeVisitor& visitor);

 protected:
  TypeSymbol(const TypeSymbol& original, SourceUnitDependencyLink* sourceUnit)
      : MemberSymbol(original, sourceUnit) {}
};

}  // namespace korvel
