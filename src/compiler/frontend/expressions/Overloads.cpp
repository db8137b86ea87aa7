/*
 * Chooses among overloads in two stages: SelectAppropriateVariant drops the candidates that
 * IsLegalMethodVariant refuses, then eliminates the losers of pairwise comparisons by
 * CompareCandidates. Legality and conversion counting both bind arguments through MatchArguments,
 * after putting the receiver's type in front for methods that take one, so an index means the same
 * argument in both. Conversions are counted for candidates that have already passed the legality
 * test. Nothing is kept between calls; a refusal travels back as an ErrorCode.
 */
#include "compiler/frontend/expressions/Overloads.h"

#include <algorithm>
#include <optional>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/frontend/expressions/NumericConversions.h"
#include "support/Failure.h"

namespace korvel {

namespace {

// Decides whether the receiver's type is inserted as argument 0. Legality and conversion counting
// must agree on this, or every later argument would shift by one parameter.
bool TakesReceiver(const MethodSymbol* method) {
  return method->IsInstanceMethod() or method->IsExtensionMethod();
}

// The element that each packed argument becomes.
IRDataType ParamArrayElement(const IRDataType& parameter) {
  // A type that is no array comes back unchanged. For an array whose element is itself an array,
  // one more level is removed, so at most two levels go.
  if (!parameter.IsArray()) return parameter;
  IRDataType element = parameter.AsElement();
  return element.IsArray() ? element.AsElement() : element;
}

// These two refusals concern only whether the call's result is used, not whether the arguments
// fit.
bool IsUsageRefusal(ErrorCode code) {
  return code == ErrorCode::CantIgnoreFunctionResult or code == ErrorCode::SubReturnsNoValue;
}

// Keeps the most telling refusal: see SelectAppropriateVariant.
void RecordRefusal(ErrorCode* pending, ErrorCode refusal) {
  if (!pending) return;
  const ErrorCode current = *pending;
  // Starting from UndefinedIdentifier, the refusals CantIgnoreFunctionResult, NotEnoughParameters
  // and TooManyParameters leave NotEnoughParameters: the first replaces the start value, the
  // second outranks a usage refusal, and the third finds a refusal of its own rank.
  if (current == ErrorCode::None or current == ErrorCode::UndefinedIdentifier or
      (IsUsageRefusal(current) and !IsUsageRefusal(refusal))) {
    *pending = refusal;
  }
}

// The receiver of an instance method found through its class: that class or a subclass of the
// method's own.
bool ReceiverFits(const IRDataType& self, const IRDataType& receiver) {
  if (self == receiver) return true;
  const DeclarationSymbol* cls = receiver.Declaration();
  // The kClass test must come before the cast, since an object type may also be declared by an
  // interface or a delegate.
  if (self.GetMainType() == kObjectType and receiver.GetMainType() == kObjectType and cls and
      cls->IsA(Symbol::kClass) and
      static_cast<const ClassSymbol*>(cls)->InheritsFrom(self.Declaration())) {
    return true;
  }
  return ParamAndArgAreCompatible(self, receiver);
}

// Whether the argument may be passed for the parameter bound to it.
bool ArgumentFits(const ParameterSymbol* parameter, const IRDataType& argument, bool* needs) {
  // Passing a subclass instance as self reports no conversion. Otherwise an inherited method could
  // lose to another candidate merely because of its receiver.
  if (parameter->GetRole() == ParameterSymbol::kImplicitSelf) {
    if (needs) *needs = false;
    return ReceiverFits(parameter->GetType(), argument);
  }
  return ParamAndArgAreCompatible(parameter->GetType(), argument, needs);
}

struct ParameterKinds {
  uint32_t hidden = 0;
  uint32_t optional = 0;
  bool paramArray = false;
};

// None when a parameter is of no known kind.
std::optional<ParameterKinds> CountParameterKinds(const MethodSymbol* method) {
  ParameterKinds kinds;
  for (uint32_t i = 0; i < method->CountParameters(); ++i) {
    const ParameterSymbol* parameter = method->GetParameter(i);
    const int32_t kind = parameter->GetParameterKind();
    if (!KV_CHECK(kind >= ParameterSymbol::kRequired and kind <= ParameterSymbol::kHidden,
                  "parameter kind")) {
      return std::nullopt;
    }
    // The role is tested before the kind, so a ParamArray is counted neither as hidden nor as
    // optional, whatever kind it carries. MatchArguments relies on this when it subtracts hidden
    // parameters and the ParamArray separately.
    if (parameter->GetRole() == ParameterSymbol::kParamArray) {
      kinds.paramArray = true;
    } else if (kind == ParameterSymbol::kHidden) {
      ++kinds.hidden;
    } else if (kind == ParameterSymbol::kOptional) {
      ++kinds.optional;
    }
  }
  return kinds;
}

}  // namespace

// Counts first, then binds from left to right. With one required and two Optional parameters and
// two arguments, slots is 3, shortfall 1 and omitted 1: the required parameter takes argument 0,
// the first Optional argument 1, and the second its default.
ArgumentMatch MatchArguments(const MethodSymbol* method, uint32_t argumentCount) {
  ArgumentMatch match;
  if (!KV_CHECK(method)) return match;
  const uint32_t parameterCount = method->CountParameters();
  const std::optional<ParameterKinds> kinds = CountParameterKinds(method);
  if (!kinds) return match;
  const auto [hidden, optional, paramArray] = *kinds;
  // The parameters that each take one argument when every one is given.
  const uint32_t slots = parameterCount - hidden - (paramArray ? 1 : 0);
  // The counts are unsigned, so each difference is taken only when it cannot wrap below zero.
  const uint32_t shortfall = argumentCount < slots ? slots - argumentCount : 0;
  const uint32_t omitted = std::min(shortfall, optional);
  const uint32_t surplus = argumentCount > slots ? argumentCount - slots : 0;
  // A shortfall that the Optional parameters can cover is no error; anything beyond it means that
  // a required parameter goes without an argument.
  if (shortfall > optional) {
    match.countError = ErrorCode::NotEnoughParameters;
  } else if (surplus > 0 and !paramArray) {
    match.countError = ErrorCode::TooManyParameters;
  }

  uint32_t next = 0;
  uint32_t optionalLeft = optional;
  // When the arguments have run out, the binding keeps its initial kMissing. The bindings thus
  // cover every parameter even when countError is set.
  const auto take = [&](ParameterBinding& binding) {
    if (next < argumentCount) {
      binding.source = ParameterBinding::kArgument;
      binding.first = next++;
    }
  };
  match.bindings.resize(parameterCount);
  for (uint32_t i = 0; i < parameterCount; ++i) {
    const ParameterSymbol* parameter = method->GetParameter(i);
    ParameterBinding& binding = match.bindings[i];
    if (parameter->GetRole() == ParameterSymbol::kParamArray) {
      binding.source = ParameterBinding::kPacked;
      binding.first = next;
      binding.count = surplus;
      // Skipping the packed arguments lets parameters after the ParamArray take the last ones. For
      // a required parameter on each side and four arguments, surplus is 2: the array packs
      // arguments 1 and 2, and the last parameter gets argument 3.
      next += surplus;
    } else if (parameter->GetParameterKind() == ParameterSymbol::kHidden) {
      binding.source = ParameterBinding::kDefault;
    } else if (parameter->GetParameterKind() == ParameterSymbol::kOptional) {
      --optionalLeft;
      // After the decrement, optionalLeft is the number of Optional parameters still to come, so
      // exactly the last `omitted` ones fail this test.
      if (optionalLeft >= omitted) {
        take(binding);
      } else {
        binding.source = ParameterBinding::kDefault;
      }
    } else {
      take(binding);
    }
  }
  return match;
}

std::vector<IRDataType> ArgumentTypes(SemBase* arguments) {
  std::vector<IRDataType> types;
  if (!arguments) return types;
  if (!arguments->IsList()) {
    types.push_back(arguments->GetType());
    return types;
  }
  for (SemBase* argument = arguments->First(); argument; argument = argument->NextSibling()) {
    types.push_back(argument->GetType());
  }
  return types;
}

bool ParamAndArgAreCompatible(const IRDataType& parameter, const IRDataType& argument,
                              bool* needs) {
  if (needs) *needs = false;
  if (parameter.GetMainType() == kReferenceType) {
    return argument == parameter or argument == parameter.AsElement();
  }
  if (parameter == argument) return true;
  // Reading through a reference to the parameter's own type does not count as a conversion, so
  // needs stays false.
  if (argument.GetMainType() == kReferenceType and argument.AsElement() == parameter) return true;
  return CanConvert(parameter, argument, needs, kImplicit);
}

// The usage is checked first, then the receiver, the argument count and finally the types, and the
// first failure is returned. The argument types come by value because the receiver is inserted
// into this copy.
ErrorCode IsLegalMethodVariant(const MethodSymbol* candidate, const IRDataType& baseType,
                               std::vector<IRDataType> argumentTypes, ResultUsage usage) {
  if (!KV_CHECK(candidate)) return ErrorCode::UndefinedIdentifier;
  const bool isSub = candidate->GetReturnType().IsNoType();
  if (isSub and usage == kRequireFunctionResult) return ErrorCode::SubReturnsNoValue;
  if (!isSub and usage == kProhibitFunctionResult) return ErrorCode::CantIgnoreFunctionResult;
  if (TakesReceiver(candidate)) {
    // Without a receiver, a method that needs one is treated as if the name had not been found.
    if (baseType.IsNoType()) return ErrorCode::UndefinedIdentifier;
    argumentTypes.insert(argumentTypes.begin(), baseType);
  }
  const ArgumentMatch match = MatchArguments(candidate, argumentTypes.size());
  // Past this point no binding is kMissing. Defaults have no argument to check, so the loop passes
  // over them.
  if (match.countError != ErrorCode::None) return match.countError;
  for (uint32_t i = 0; i < match.bindings.size(); ++i) {
    const ParameterBinding& binding = match.bindings[i];
    const ParameterSymbol* parameter = candidate->GetParameter(i);
    const IRDataType parameterType = parameter->GetType();
    if (binding.source == ParameterBinding::kArgument) {
      if (!ArgumentFits(parameter, argumentTypes[binding.first], nullptr)) {
        return ErrorCode::IncompatibleParameterList;
      }
    } else if (binding.source == ParameterBinding::kPacked) {
      const IRDataType element = ParamArrayElement(parameterType);
      for (uint32_t k = binding.first; k < binding.first + binding.count; ++k) {
        if (!ParamAndArgAreCompatible(element, argumentTypes[k])) {
          return ErrorCode::IncompatibleParameterList;
        }
      }
    }
  }
  return ErrorCode::None;
}

int32_t CountCallConversions(const MethodSymbol* method, const IRDataType& baseType,
                             std::vector<IRDataType> argumentTypes) {
  if (!KV_CHECK(method)) return 0;
  if (TakesReceiver(method)) argumentTypes.insert(argumentTypes.begin(), baseType);
  const ArgumentMatch match = MatchArguments(method, argumentTypes.size());
  int32_t count = 0;
  // A bound argument is judged with its parameter, so that the rule for self applies; a packed one
  // comes with a null parameter and is judged by the element type alone.
  const auto count_one = [&](const ParameterSymbol* parameter, const IRDataType& type, uint32_t k) {
    bool needs = false;
    const bool fits = parameter ? ArgumentFits(parameter, argumentTypes[k], &needs)
                                : ParamAndArgAreCompatible(type, argumentTypes[k], &needs);
    KV_CHECK_AS(fits, "ParamAndArgAreCompatible");
    if (needs) ++count;
  };
  for (uint32_t i = 0; i < match.bindings.size(); ++i) {
    const ParameterBinding& binding = match.bindings[i];
    const ParameterSymbol* parameter = method->GetParameter(i);
    if (binding.source == ParameterBinding::kArgument) {
      count_one(parameter, IRDataType(), binding.first);
    } else if (binding.source == ParameterBinding::kPacked) {
      KV_CHECK_AS(parameter->GetType().GetMainType() == kArrayType,
                  "kArrayType == paramType.GetMainType()");
      const IRDataType element = ParamArrayElement(parameter->GetType());
      for (uint32_t k = binding.first; k < binding.first + binding.count; ++k) {
        count_one(nullptr, element, k);
      }
    }
  }
  return count;
}

// Compares only the classes that declare the methods, read from the type of self in parameter 0;
// names and signatures are not looked at.
bool MethodShadowsInherited(const MethodSymbol* shadower, const MethodSymbol* shadowee) {
  if (!shadower->IsInstanceMethod() or !shadowee->IsInstanceMethod()) return false;
  const IRDataType rSelf = shadower->GetParameter(0)->GetType();
  const IRDataType eSelf = shadowee->GetParameter(0)->GetType();
  if (!KV_CHECK_AS(rSelf.GetMainType() == kObjectType,
                   "kObjectType == rSelf->GetType().GetMainType()") or
      !KV_CHECK_AS(rSelf.Declaration(), "rSelf->GetType().Declaration()") or
      !KV_CHECK_AS(eSelf.GetMainType() == kObjectType,
                   "kObjectType == eSelf->GetType().GetMainType()") or
      !KV_CHECK_AS(eSelf.Declaration(), "eSelf->GetType().Declaration()")) {
    return false;
  }
  const DeclarationSymbol* shadowerClass = rSelf.Declaration();
  const DeclarationSymbol* shadoweeClass = eSelf.Declaration();
  if (!shadowerClass->IsA(Symbol::kClass) or !shadoweeClass->IsA(Symbol::kClass)) return false;
  return static_cast<const ClassSymbol*>(shadowerClass)->InheritsFrom(shadoweeClass);
}

int32_t CompareCandidates(const MethodSymbol* a, const MethodSymbol* b, const IRDataType& baseType,
                          const std::vector<IRDataType>& argumentTypes) {
  // A method listed twice beats its own duplicate, which is then removed instead of making the
  // call ambiguous.
  if (a == b) return -1;
  const int32_t ca = CountCallConversions(a, baseType, argumentTypes);
  const int32_t cb = CountCallConversions(b, baseType, argumentTypes);
  // Only none against some decides: one conversion against three is no preference, and the choice
  // falls to shadowing.
  if (ca == 0 and cb > 0) return -1;
  if (ca > 0 and cb == 0) return 1;
  if (MethodShadowsInherited(a, b)) return -1;
  return MethodShadowsInherited(b, a) ? 1 : 0;
}

// A parameter that is both Optional and a ParamArray counts once; hidden parameters do not count.
int32_t CountOptionalParameters(const MethodSymbol* method) {
  int32_t count = 0;
  for (uint32_t i = 0; i < method->CountParameters(); ++i) {
    const ParameterSymbol* parameter = method->GetParameter(i);
    if (parameter->GetParameterKind() == ParameterSymbol::kOptional or
        parameter->GetRole() == ParameterSymbol::kParamArray) {
      ++count;
    }
  }
  return count;
}

MethodSymbol* SelectAppropriateVariant(const MethodList& candidates, const IRDataType& baseType,
                                       SemBase* arguments, ResultUsage usage,
                                       ErrorCode* pendingError) {
  return SelectAppropriateVariant(candidates, baseType, ArgumentTypes(arguments), usage,
                                  pendingError);
}

MethodSymbol* SelectAppropriateVariant(const MethodList& candidates, const IRDataType& baseType,
                                       const std::vector<IRDataType>& argumentTypes,
                                       ResultUsage usage, ErrorCode* pendingError) {
  if (!KV_CHECK_AS(candidates.IsValid(), "candidates")) return nullptr;
  std::vector<MethodSymbol*> survivors;
  for (MethodSymbol* candidate : *candidates) {
    const ErrorCode refusal = IsLegalMethodVariant(candidate, baseType, argumentTypes, usage);
    if (refusal == ErrorCode::None) {
      survivors.push_back(candidate);
    } else {
      // Refusals are recorded even when another candidate survives, so pendingError explains the
      // outcome only if null is returned.
      RecordRefusal(pendingError, refusal);
    }
  }
  // A tie moves on without comparing the earlier survivor with later ones, so that ties can
  // chain into an ambiguity.
  size_t i = 0;
  size_t j = 1;
  while (j < survivors.size()) {
    const int32_t order = CompareCandidates(survivors[i], survivors[j], baseType, argumentTypes);
    if (order == 0) {
      i = j++;
      continue;
    }
    // Erasing shifts the indices, so comparison restarts at the first pair. If A ties with B and C
    // then beats B, B goes and A meets C next. Each restart follows a removal and each tie
    // advances j, so the loop ends.
    survivors.erase(survivors.begin() + static_cast<ptrdiff_t>(order < 0 ? j : i));
    i = 0;
    j = 1;
  }
  if (survivors.size() == 1) return survivors.front();
  // Ambiguity replaces any refusal recorded earlier. With no survivors, the recorded refusal
  // stands.
  if (survivors.size() > 1) {
    if (pendingError) {
      *pendingError = ErrorCode::AmbiguousMethodCall;
    } else {
      ErrorAtCurrentLine(ErrorCode::AmbiguousMethodCall);
    }
  }
  return nullptr;
}

}  // namespace korvel
