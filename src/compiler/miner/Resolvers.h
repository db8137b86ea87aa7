// The visitors with which the Miner resolves names. Each declaration hands them the types and
// constant terms it holds, together with its own container as the scope in which they were written.
#pragma once

#include <memory>
#include <unordered_set>

#include "compiler/core/symbols/ConstantSymbol.h"
#include "compiler/core/symbols/MemberSymbol.h"

namespace korvel {

// Index of the first "." of a dotted name, or -1.
int32_t FindFirstDot(const KORVstring& name);

// Replaces a type name by the instance type of the declaration it names, keeping the array shape
// and reference around it. A simple name that denotes nothing comes back as it was; a dotted one
// becomes Int32, as the grammar's action makes it.
class TypeResolverVisitor final : public TypeVisitor {
 public:
  IRDataType Visit(const IRDataType& type, MemberSymbol* scope) override;
};

// Replaces a constant name by a copy of the value of the constant it names, resolving that first,
// and an enumeration member's offset from a named constant by the sum. A cycle yields the
// recursive marker where it closes; a name that denotes nothing comes back as it was.
class ConstantResolverVisitor final : public ConstantVisitor {
 public:
  std::unique_ptr<ConstantTerm> Visit(std::unique_ptr<ConstantTerm> term,
                                      MemberSymbol* scope) override;

 private:
  // The term that a named term stands for, or null when the name denotes no constant with a
  // value. The term is the constant's own when it is a literal, else a new one.
  std::unique_ptr<ConstantTerm> ResolveName(const KORVstring& name, MemberSymbol* scope);

  // The constants whose values are being resolved, to tell a cycle.
  std::unordered_set<const ConstantSymbol*> mResolving;
};

}  // namespace korvel
