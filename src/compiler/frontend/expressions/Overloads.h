// Which method a call means, and how its arguments meet that method's parameters. Resolution
// works on types only and emits nothing; argument passing (Calls.h) and resolution share the one
// matching of arguments to parameters below, so that what resolution accepts is what is pushed.
#pragma once

#include <cstdint>
#include <vector>

#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/MethodList.h"
#include "compiler/core/types/IRDataType.h"
#include "compiler/frontend/expressions/Lookup.h"

namespace korvel {

class MethodSymbol;
class SemBase;

// Where one parameter's value comes from.
struct ParameterBinding {
  enum Source : int32_t {
    kArgument,  // the argument at `first`
    kDefault,   // an omitted Optional or a hidden parameter: its default
    kPacked,    // a ParamArray: `count` arguments from `first`, perhaps none
    kMissing,   // too few arguments were given
  };
  Source source = kMissing;
  uint32_t first = 0;
  uint32_t count = 0;
};

// The arguments count the receiver of an instance or extension method as argument 0. Arguments
// fill the parameters from the left; the Optional parameters left without one are the last ones,
// and they take their defaults, with or without a ParamArray; a ParamArray takes the surplus.
struct ArgumentMatch {
  ErrorCode countError = ErrorCode::None;  // NotEnoughParameters, TooManyParameters or none
  std::vector<ParameterBinding> bindings;  // one per parameter, in order
};

// A parameter kind outside the three known is an internal failure.
ArgumentMatch MatchArguments(const MethodSymbol* method, uint32_t argumentCount);

// The types of a single value or of each element of a list; none for null.
std::vector<IRDataType> ArgumentTypes(SemBase* arguments);

// Whether a value of the argument type may be passed for the parameter; needs (may be null) tells
// whether a conversion step is needed. A ByRef parameter takes only a variable of its own type
// (or a reference to one), since the callee may store through it.
bool ParamAndArgAreCompatible(const IRDataType& parameter, const IRDataType& argument,
                              bool* needs = nullptr);

// The method that the candidates offer for the arguments, or null. pendingError (may be null)
// comes in holding the caller's pending error, 0 or UndefinedIdentifier, and goes out holding the
// most telling refusal: a count or type refusal wins over a usage refusal, the first of each rank
// wins. Without it only an ambiguity is reported, at the current line. The base type is kNoType
// for a call without a receiver.
MethodSymbol* SelectAppropriateVariant(const MethodList& candidates, const IRDataType& baseType,
                                       SemBase* arguments, ResultUsage usage,
                                       ErrorCode* pendingError);
MethodSymbol* SelectAppropriateVariant(const MethodList& candidates, const IRDataType& baseType,
                                       const std::vector<IRDataType>& argumentTypes,
                                       ResultUsage usage, ErrorCode* pendingError);

// 0 when the candidate accepts the call, else its first refusal.
ErrorCode IsLegalMethodVariant(const MethodSymbol* candidate, const IRDataType& baseType,
                               std::vector<IRDataType> argumentTypes, ResultUsage usage);
// The number of arguments that need a conversion step; the candidate must be legal.
int32_t CountCallConversions(const MethodSymbol* method, const IRDataType& baseType,
                             std::vector<IRDataType> argumentTypes);
// Negative when a is preferred, positive when b is, 0 when neither: no conversions beat some,
// and a method beats the one of an ancestor class that it redeclares.
int32_t CompareCandidates(const MethodSymbol* a, const MethodSymbol* b, const IRDataType& baseType,
                          const std::vector<IRDataType>& argumentTypes);
// Both are instance methods of classes, and the shadowee's class is a proper ancestor of the
// shadower's.
bool MethodShadowsInherited(const MethodSymbol* shadower, const MethodSymbol* shadowee);
// Optional parameters and the ParamArray.
int32_t CountOptionalParameters(const MethodSymbol* method);

}  // namespace korvel
