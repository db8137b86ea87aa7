// Small makers of declarations for the tests of symbols, and resolvers that stand in for the
// declaration pass.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/ConstantSymbol.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/ModuleSymbol.h"

namespace korvel::testing {

inline std::string Text(const KORVstring& text) { return std::string(text.View()); }

struct Param {
  const char* name;
  IRDataType type;
  int32_t role = ParameterSymbol::kOrdinary;
};

// A method with the parameters given, an implicit self first when asked for.
inline std::unique_ptr<MethodSymbol> Method(const char* name, std::initializer_list<Param> params,
                                            IRDataType result = {}, bool instance = false) {
  auto method = std::make_unique<MethodSymbol>(KORVstring(name));
  if (instance) method->AddParameter(MakeImplicitSelfParameter());
  for (const Param& param : params) {
    auto parameter = std::make_unique<ParameterSymbol>(KORVstring(param.name));
    parameter->SetType(param.type);
    parameter->SetRole(param.role);
    method->AddParameter(std::move(parameter));
  }
  method->SetReturnType(result);
  return method;
}

inline std::unique_ptr<MethodSymbol> Event(const char* name) {
  auto event = Method(name, {});
  event->SetDispatchMethod(MethodSymbol::Event);
  return event;
}

inline std::unique_ptr<ConstantSymbol> Constant(const char* name,
                                                std::unique_ptr<ConstantTerm> term) {
  auto constant = std::make_unique<ConstantSymbol>(KORVstring(name));
  constant->SetValue(std::move(term));
  return constant;
}

inline std::unique_ptr<ConstantTerm> Int32Term(int32_t value) {
  return MakeConstantValue(ConstantValue(value), IRDataType(kSInt32Type));
}

template <typename T>
std::unique_ptr<T> Named(const char* name) {
  auto symbol = std::make_unique<T>(KORVstring(name));
  symbol->SetLinkName(KORVstring(name));
  return symbol;
}

// Resolves a named type by looking the name up from the scope outward.
class LookupTypeVisitor final : public TypeVisitor {
 public:
  IRDataType Visit(const IRDataType& type, MemberSymbol* scope) override {
    if (type.GetMainType() != kNamedType or !scope) return type;
    TypeSymbol* found = scope->LookupType(type.Name());
    return found ? found->InstanceType() : type;
  }
};

// Replaces a named term by a copy of the literal term of the constant it names.
class LookupConstantVisitor final : public ConstantVisitor {
 public:
  std::unique_ptr<ConstantTerm> Visit(std::unique_ptr<ConstantTerm> term,
                                      MemberSymbol* scope) override {
    auto* named = dynamic_cast<NamedConstantTerm*>(term.get());
    if (!named or !scope) return term;
    ConstantSymbol* found = scope->LookupConstant(named->GetName());
    if (!found or !found->GetValueTerm() or !found->GetValueTerm()->IsLiteral()) return term;
    ++replaced;
    return found->GetValueTerm()->Clone();
  }
  int replaced = 0;
};

}  // namespace korvel::testing
