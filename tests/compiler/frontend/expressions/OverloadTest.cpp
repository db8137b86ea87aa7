// Overload resolution and the matching of arguments to parameters: which candidate a call means,
// which refusal it reports when none fits, and where each parameter's value comes from.

#include "compiler/frontend/expressions/Overloads.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "tests/compiler/core/context/CompileFixture.h"
#include "tests/compiler/core/symbols/Builders.h"

namespace korvel {
namespace {

using ::testing::ElementsAre;
using testing::Int32Term;
using ::testing::IsEmpty;
using testing::Method;

const IRDataType kInt32(kSInt32Type);
const IRDataType kInt16(kSInt16Type);
const IRDataType kString(kStringType);
// The empty type stands both for a call without a receiver and for a method without a result.
const IRDataType kNone;

// A parameter becomes optional by having a default value. The index counts all declared
// parameters, and for an instance method that includes the receiver at 0.
void MakeOptional(MethodSymbol* method, uint32_t index, int32_t value) {
  method->GetParameter(index)->SetDefaultValue(
      std::make_unique<ParameterDefaultValue>(Int32Term(value)));
}

// Builds candidates by hand and asks the resolver for its choice. The fixture owns the methods,
// because the candidate lists and the tests hold plain pointers to them.
class OverloadTest : public CompileFixture {
 protected:
  // The returned pointer stays valid as more methods are added: the vector may move its
  // unique_ptrs, but not the methods they own.
  MethodSymbol* Add(std::unique_ptr<MethodSymbol> method) {
    owned.push_back(std::move(method));
    return owned.back().get();
  }
  MethodList List(std::initializer_list<MethodSymbol*> methods) {
    MethodList list;
    for (MethodSymbol* method : methods) AppendMethod(list, method);
    return list;
  }
  // The chosen method's position among the candidates, -1 for none, and the refusal.
  std::pair<int32_t, int32_t> Choose(std::initializer_list<MethodSymbol*> methods,
                                     const std::vector<IRDataType>& arguments,
                                     ResultUsage usage = kOptionalFunctionResult,
                                     const IRDataType& base = kNone) {
    // Passing a place for the refusal makes the resolver hand the error back instead of reporting
    // it, which is why these calls leave nothing in the listener.
    ErrorCode refusal = ErrorCode::None;
    MethodSymbol* chosen =
        SelectAppropriateVariant(List(methods), base, arguments, usage, &refusal);
    int32_t index = 0;
    for (MethodSymbol* method : methods) {
      // The first position that holds the chosen method is returned, so a method listed twice
      // counts as its earlier entry.
      if (method == chosen) return {index, static_cast<int32_t>(refusal)};
      ++index;
    }
    return {-1, static_cast<int32_t>(refusal)};
  }

  std::vector<std::unique_ptr<MethodSymbol>> owned;
};

TEST_F(OverloadTest, TypesAndCountsChooseAmongOverloads) {
  // By reference, so that a parameter of another type is refused without a conversion test.
  MethodSymbol* byNumber = Add(Method("f", {{"a", kInt32.AsReference()}}));
  MethodSymbol* byText = Add(Method("f", {{"a", kString.AsReference()}}));
  MethodSymbol* two = Add(Method("f", {{"a", kInt32}, {"b", kString}}));
  // The refusals of the others stay in the pending error; the caller goes by the method chosen.
  EXPECT_EQ(Choose({byNumber, byText, two}, {kInt32}).first, 0);
  EXPECT_EQ(Choose({byNumber, byText, two}, {kString}).first, 1);
  EXPECT_EQ(Choose({byNumber, byText, two}, {kInt32, kString}).first, 2);
}

// The number of converted arguments decides only between a candidate with none and those with
// some. Int32 passed to a Double parameter is one conversion, so the Int32 overload wins in either
// order, while Double and Single alone give the ambiguity error 24.
TEST_F(OverloadTest, ACandidateWithoutConversionsBeatsOnesWithThem) {
  const IRDataType kDouble(kReal64Type);
  const IRDataType kSingle(kReal32Type);
  MethodSymbol* exact = Add(Method("f", {{"a", kInt32}}));
  MethodSymbol* wider = Add(Method("f", {{"a", kDouble}}));
  MethodSymbol* single = Add(Method("f", {{"a", kSingle}}));
  EXPECT_EQ(CountCallConversions(wider, kNone, {kInt32}), 1);
  EXPECT_EQ(Choose({wider, exact}, {kInt32}).first, 1);
  EXPECT_EQ(Choose({exact, wider}, {kInt32}).first, 0);
  EXPECT_EQ(Choose({wider}, {kInt32}), std::make_pair(0, 0));
  // Two candidates that both convert are not weighed against each other.
  EXPECT_EQ(Choose({wider, single}, {kInt32}), std::make_pair(-1, 24));
  EXPECT_EQ(Choose({exact}, {kString}), std::make_pair(-1, 9));
}

// With one candidate the refusal is its own. Three parameters with two defaults accept one to
// three arguments; none is too few and four are too many. A ByRef Int32 refuses an Int16, which a
// parameter by value would convert.
TEST_F(OverloadTest, RefusalsOfTheOnlyCandidate) {
  MethodSymbol* optional = Add(Method("f", {{"a", kInt32}, {"b", kInt32}, {"c", kInt32}}));
  MakeOptional(optional, 1, 5);
  MakeOptional(optional, 2, 7);
  MethodSymbol* byRef = Add(Method("r", {{"a", kInt32}, {"b", kInt32.AsReference()}}));
  MethodSymbol* sub = Add(Method("s", {}));
  MethodSymbol* function = Add(Method("g", {}, kInt32));
  // Called without a receiver type, an instance method counts as not found rather than as short of
  // an argument.
  MethodSymbol* instance = Add(Method("m", {}, kNone, /*instance=*/true));
  struct Case {
    MethodSymbol* method;
    std::vector<IRDataType> arguments;
    ResultUsage usage;
    ErrorCode refusal;
  } cases[] = {
      {optional, {}, kOptionalFunctionResult, ErrorCode::NotEnoughParameters},
      {optional, {kInt32}, kOptionalFunctionResult, ErrorCode::None},
      {optional, {kInt32, kInt32, kInt32}, kOptionalFunctionResult, ErrorCode::None},
      {optional,
       {kInt32, kInt32, kInt32, kInt32},
       kOptionalFunctionResult,
       ErrorCode::TooManyParameters},
      {byRef, {kInt32, kInt16}, kOptionalFunctionResult, ErrorCode::IncompatibleParameterList},
      {byRef, {kInt32, kInt32}, kOptionalFunctionResult, ErrorCode::None},
      {sub, {}, kRequireFunctionResult, ErrorCode::SubReturnsNoValue},
      {function, {}, kProhibitFunctionResult, ErrorCode::CantIgnoreFunctionResult},
      {function, {}, kRequireFunctionResult, ErrorCode::None},
      {instance, {}, kOptionalFunctionResult, ErrorCode::UndefinedIdentifier},
  };
  for (const Case& each : cases) {
    const auto [chosen, refusal] = Choose({each.method}, each.arguments, each.usage);
    EXPECT_EQ(refusal, static_cast<int32_t>(each.refusal)) << each.method->Name().View();
    // A method is returned exactly when there is no refusal: 0 is the position of the only
    // candidate, -1 stands for none.
    EXPECT_EQ(chosen, each.refusal == ErrorCode::None ? 0 : -1);
  }
}

// The usage refusal is 67, the wrong type 9 and the surplus argument 6. The first candidate earns
// 67, but either of the others replaces it, and between those two the earlier one stays. Swapping
// them therefore changes the answer from 9 to 6.
TEST_F(OverloadTest, ACountOrTypeRefusalOutranksAUsageRefusalAndTheFirstOfARankStays) {
  MethodSymbol* sub = Add(Method("f", {{"a", kInt32}}));
  MethodSymbol* wrongType = Add(Method("f", {{"a", kString.AsReference()}}, kInt32));
  MethodSymbol* tooMany = Add(Method("f", {}, kInt32));
  EXPECT_EQ(Choose({sub, wrongType, tooMany}, {kInt32}, kRequireFunctionResult),
            std::make_pair(-1, 9));
  EXPECT_EQ(Choose({sub, tooMany, wrongType}, {kInt32}, kRequireFunctionResult),
            std::make_pair(-1, 6));
  EXPECT_EQ(Choose({sub}, {kInt32}, kRequireFunctionResult), std::make_pair(-1, 67));
}

TEST_F(OverloadTest, EqualSignaturesAreAmbiguousButOneMethodTwiceIsNot) {
  MethodSymbol* first = Add(Method("f", {{"a", kInt32}}));
  MethodSymbol* second = Add(Method("f", {{"a", kInt32}}));
  EXPECT_EQ(Choose({first, second}, {kInt32}), std::make_pair(-1, 24));
  // The same symbol can reach the list twice; it is compared by identity and does not compete with
  // itself.
  EXPECT_EQ(Choose({first, first}, {kInt32}), std::make_pair(0, 0));

  // Without a place for the refusal the resolver reports the error itself. The listener then holds
  // one 24, though Choose met the same ambiguity above.
  EXPECT_EQ(SelectAppropriateVariant(List({first, second}), kNone, std::vector{kInt32},
                                     kOptionalFunctionResult, nullptr),
            nullptr);
  EXPECT_THAT(listener.Codes(), ElementsAre(24));
}

// Both methods accept the call without converting the Int32, so on their arguments alone they
// would tie. The receiver types break the tie: the method whose receiver is the subclass hides the
// inherited one, in whichever order they are listed.
TEST_F(OverloadTest, AMethodRedeclaredInASubclassWins) {
  ClassSymbol base(KORVstring("Base"));
  ClassSymbol derived(KORVstring("Derived"));
  derived.SetSuperclass(IRDataType(kObjectType, &base));
  const IRDataType baseObject(kObjectType, &base);
  const IRDataType derivedObject(kObjectType, &derived);
  MethodSymbol* inherited = Add(Method("m", {{"a", kInt32}}, kNone, true));
  inherited->GetParameter(0)->SetType(baseObject);
  MethodSymbol* redeclared = Add(Method("m", {{"a", kInt32}}, kNone, true));
  redeclared->GetParameter(0)->SetType(derivedObject);

  // Hiding works in one direction only; the inherited method does not hide the one declared in the
  // subclass.
  EXPECT_TRUE(MethodShadowsInherited(redeclared, inherited));
  EXPECT_FALSE(MethodShadowsInherited(inherited, redeclared));
  EXPECT_EQ(Choose({inherited, redeclared}, {kInt32}, kOptionalFunctionResult, derivedObject),
            std::make_pair(1, 0));
  EXPECT_EQ(Choose({redeclared, inherited}, {kInt32}, kOptionalFunctionResult, derivedObject),
            std::make_pair(0, 0));
}

// A reference parameter shares the caller's variable, so no conversion can stand between them:
// Int16 is refused for Int32, and an object of an unrelated class for the declared one. It makes
// no difference whether the argument is itself a reference, and arrays must agree in their element
// type.
TEST_F(OverloadTest, AByRefParameterTakesOnlyItsOwnType) {
  ClassSymbol one(KORVstring("One"));
  ClassSymbol other(KORVstring("Other"));
  const IRDataType oneObject(kObjectType, &one);
  EXPECT_TRUE(ParamAndArgAreCompatible(kInt32.AsReference(), kInt32));
  EXPECT_TRUE(ParamAndArgAreCompatible(kInt32.AsReference(), kInt32.AsReference()));
  EXPECT_FALSE(ParamAndArgAreCompatible(kInt32.AsReference(), kInt16));
  EXPECT_TRUE(ParamAndArgAreCompatible(oneObject.AsReference(), oneObject));
  EXPECT_FALSE(ParamAndArgAreCompatible(oneObject.AsReference(), IRDataType(kObjectType, &other)));
  EXPECT_FALSE(ParamAndArgAreCompatible(kInt32.AsArray(1).AsReference(), kString.AsArray(1)));
}

TEST_F(OverloadTest, ParamArrayTakesAnyNumberOfSurplusArguments) {
  MethodSymbol* collect =
      Add(Method("f", {{"a", kString}, {"rest", kInt32.AsArray(1), ParameterSymbol::kParamArray}}));
  // The list covers none, one and three surplus arguments. Packing them into the array does not
  // count as a conversion.
  for (const auto& arguments : std::vector<std::vector<IRDataType>>{
           {kString}, {kString, kInt32}, {kString, kInt32, kInt32, kInt32}}) {
    EXPECT_EQ(Choose({collect}, arguments), std::make_pair(0, 0)) << arguments.size();
    EXPECT_EQ(CountCallConversions(collect, kNone, arguments), 0);
  }
  // The array may be empty, but the parameter before it is still required, so a call without
  // arguments gives 7.
  EXPECT_EQ(Choose({collect}, {}), std::make_pair(-1, 7));
}

// Where each parameter's value comes from, written as a for an argument and its index, d for a
// default, p for packed arguments and their count, m for missing.
std::string Bindings(const ArgumentMatch& match) {
  std::string text;
  for (const ParameterBinding& binding : match.bindings) {
    if (!text.empty()) text += " ";
    // For packed arguments the index is where the run begins, even if it is empty: p1+0 says that
    // the run would start at argument 1, and p2+3 takes arguments 2, 3 and 4.
    switch (binding.source) {
      case ParameterBinding::kArgument: text += "a" + std::to_string(binding.first); break;
      case ParameterBinding::kDefault: text += "d"; break;
      case ParameterBinding::kPacked:
        text += "p" + std::to_string(binding.first) + "+" + std::to_string(binding.count);
        break;
      case ParameterBinding::kMissing: text += "m"; break;
    }
  }
  return text;
}

// Parameters take arguments from the left, and those left over fall back on their defaults. With
// one argument the mixed method gives a0 d p1+0: the argument, the default of b, and an empty
// array. Bindings are filled in even when the count is wrong, so no arguments give m d d with
// error 7, and a fourth argument is left out of a0 a1 a2 with error 6.
TEST_F(OverloadTest, OmittedOptionalParametersTakeTheirDefaultsWithOrWithoutAParamArray) {
  MethodSymbol* optional = Add(Method("f", {{"a", kInt32}, {"b", kInt32}, {"c", kInt32}}));
  MakeOptional(optional, 1, 5);
  MakeOptional(optional, 2, 7);
  MethodSymbol* mixed = Add(Method(
      "g", {{"a", kInt32}, {"b", kInt32}, {"r", kInt32.AsArray(1), ParameterSymbol::kParamArray}}));
  MakeOptional(mixed, 1, 5);
  // The array is not last here: the parameter marked kAssigns takes the final argument, and the
  // array packs what comes before it. Three arguments give p0+2 a2, and a single one goes to the
  // value and leaves the array empty.
  MethodSymbol* setter = Add(Method("h", {{"r", kInt32.AsArray(1), ParameterSymbol::kParamArray},
                                          {"value", kString, ParameterSymbol::kAssigns}}));
  MethodSymbol* hidden = Add(Method("k", {{"h", kInt32}, {"a", kInt32}}));
  // A hidden parameter takes no argument and is bound to a default, so the first argument goes to
  // the next parameter and a second one is already too many.
  hidden->GetParameter(0)->SetParameterKind(ParameterSymbol::kHidden);
  struct Case {
    MethodSymbol* method;
    uint32_t arguments;
    const char* bindings;
    // 0 when the count fits, 7 for too few arguments and 6 for too many.
    int32_t countError;
  } cases[] = {
      {optional, 1, "a0 d d", 0},  {optional, 2, "a0 a1 d", 0},  {optional, 3, "a0 a1 a2", 0},
      {optional, 0, "m d d", 7},   {optional, 4, "a0 a1 a2", 6}, {mixed, 1, "a0 d p1+0", 0},
      {mixed, 2, "a0 a1 p2+0", 0}, {mixed, 5, "a0 a1 p2+3", 0},  {mixed, 0, "m d p0+0", 7},
      {setter, 3, "p0+2 a2", 0},   {setter, 1, "p0+0 a0", 0},    {hidden, 1, "d a0", 0},
      {hidden, 2, "d a0", 6},
  };
  for (const Case& each : cases) {
    const ArgumentMatch match = MatchArguments(each.method, each.arguments);
    EXPECT_EQ(Bindings(match), each.bindings)
        << each.method->Name().View() << " with " << each.arguments;
    EXPECT_EQ(static_cast<int32_t>(match.countError), each.countError)
        << each.method->Name().View() << " with " << each.arguments;
  }
  // MatchArguments returns a wrong count in its result and leaves the reporting to its caller.
  EXPECT_THAT(listener.Codes(), IsEmpty());
}

}  // namespace
}  // namespace korvel
