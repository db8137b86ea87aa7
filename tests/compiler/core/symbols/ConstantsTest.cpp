/*
 * Checks how constant terms are counted, copied, resolved and converted, mostly with tables of
 * cases that share one loop. The enumeration tests build their input through Members and
 * AddMembers: a null term stands for a member declared without a value, and MakeNextEnumValue
 * fills it from the members already added. That makes the order of adding part of the input. Terms
 * are owned by the symbols they are given to, so the raw pointers the helpers return are good
 * while the enumeration lives. Tests that expect no error create a RecordingHandler before the
 * work and check that its call list stayed empty.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "compiler/core/symbols/ConstantSymbol.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "tests/compiler/core/symbols/Builders.h"
#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

using testing::Constant;
using testing::Int32Term;
using testing::Text;

// The wide flag alone picks the storage, whatever width the start value had: the 64-bit 7 ends as
// a 32-bit 8. Without it the sum wraps, so 2147483647 + 1 becomes -2147483648, while the wide form
// gives 2147483648. A real start is cut to its integer part first (2.5 gives 2 + 1 = 3), and a
// string counts as 0.
TEST(ApplyIncrement, AddsInEitherWidth) {
  const struct {
    ConstantValue start;
    int32_t increment;
    bool wide;
    ConstantValue::Kind kind;
    int64_t result;
  } cases[] = {
      {ConstantValue(int32_t{5}), 3, false, ConstantValue::kStoredSInt32, 8},
      {ConstantValue(int32_t{2147483647}), 1, false, ConstantValue::kStoredSInt32, -2147483648LL},
      {ConstantValue(int32_t{2147483647}), 1, true, ConstantValue::kStoredSInt64, 2147483648LL},
      {ConstantValue(int64_t{10}), -12, true, ConstantValue::kStoredSInt64, -2},
      {ConstantValue(int64_t{7}), 1, false, ConstantValue::kStoredSInt32, 8},
      // No integer: the script is told elsewhere, and nothing fails here.
      {ConstantValue(2.5), 1, false, ConstantValue::kStoredSInt32, 3},
      {ConstantValue(KORVstring("x")), 1, true, ConstantValue::kStoredSInt64, 1},
  };
  // Has to exist before the first ApplyIncrement, or a failure raised by an early row would not be
  // in the list that is checked after the loop.
  RecordingHandler failures;
  for (const auto& each : cases) {
    auto on = MakeConstantValue(each.start, IRDataType(kSInt32Type));
    // The increment and the width are all that is needed from the bound term here, so it can do
    // without a base.
    const LinkedConstantTerm bound(nullptr, each.increment, each.wide);
    ApplyIncrement(bound, on.get());
    EXPECT_EQ(on->GetValue().StoredKind(), each.kind);
    EXPECT_EQ(IntegerValueOf(on->GetValue()), each.result);
  }
  EXPECT_TRUE(failures.calls.empty());
}

// A copy of a named reference keeps its name and its recursive mark but drops the type it was
// given, so it has to be resolved again. A copy of a bound constant points at the same base term
// as the original.
TEST(ConstantTerms, CopyAsTheirKindsSay) {
  auto named = MakeConstantReference(KORVstring("Other"), false);
  named->SetType(IRDataType(kSInt32Type));
  EXPECT_TRUE(named->Clone()->GetType().IsNoType());
  EXPECT_EQ(Text(named->Clone()->toString()), "Other");
  EXPECT_TRUE(MakeConstantReference(KORVstring("Self"), true)->Clone()->IsRecursive());

  auto bound = MakeBoundConstant(MakeConstantReference(KORVstring("Base"), false), 2, false);
  auto copy = bound->Clone();
  // Setting the type through the copy reaches the shared base, which is why the original reports
  // Int16 on the next line. Code that retypes one bound copy retypes its siblings too.
  copy->SetType(IRDataType(kSInt16Type));
  EXPECT_EQ(bound->GetType().GetMainType(), kSInt16Type);  // The base is shared.
  EXPECT_TRUE(copy->IsBound());
  EXPECT_FALSE(copy->IsLiteral());
}

// Readies an enumeration for counting. The returned instance type is what counted members are
// expected to carry.
IRDataType Enumeration(EnumSymbol& symbol, MainType underlying) {
  symbol.SetLinkName(KORVstring("E"));
  symbol.SetUnderlyingType(IRDataType(underlying));
  return symbol.InstanceType();
}

// Adds members as the declaration pass does: those without a term take the next value.
std::vector<ConstantTerm*> AddMembers(EnumSymbol& enumeration,
                                      std::vector<std::unique_ptr<ConstantTerm>> given) {
  // These pointers are taken before each term is moved into its symbol. The move hands over
  // ownership and leaves the term where it is, so they stay usable until the enumeration is
  // destroyed.
  std::vector<ConstantTerm*> terms;
  int index = 0;
  for (std::unique_ptr<ConstantTerm>& term : given) {
    // Must run before this member is added and after the previous one was, because the next value
    // is worked out from what the enumeration holds at this moment.
    if (!term) term = MakeNextEnumValue(&enumeration);
    terms.push_back(term.get());
    enumeration.AddConstant(Constant(("M" + std::to_string(index++)).c_str(), std::move(term)));
  }
  return terms;
}

template <typename... Term>
std::vector<std::unique_ptr<ConstantTerm>> Members(Term... terms) {
  // The terms are moved in one by one, since a vector cannot be built from a braced list of
  // move-only pointers. The comma fold runs from left to right and so keeps the declaration order.
  std::vector<std::unique_ptr<ConstantTerm>> list;
  (list.push_back(std::move(terms)), ...);
  return list;
}

// A null pointer is the mark that AddMembers replaces with a counted value.
std::unique_ptr<ConstantTerm> Next() { return nullptr; }

// Members given as values, or, where there is none, declared without a value.
std::vector<std::unique_ptr<ConstantTerm>> Members(
    const std::vector<std::optional<int32_t>>& given) {
  std::vector<std::unique_ptr<ConstantTerm>> list;
  list.reserve(given.size());
  for (const std::optional<int32_t>& value : given) {
    list.push_back(value ? Int32Term(*value) : Next());
  }
  return list;
}

// Counting restarts at each given value and begins at 0 when there is none before: next, -3, next,
// next gives 0, -3, -2, -1. With a 32-bit underlying type, the member after 2147483647 wraps to
// -2147483648.
TEST(MakeNextEnumValue, CountsOnFromTheLastGivenValue) {
  const std::optional<int32_t> next;
  const struct {
    std::vector<std::optional<int32_t>> members;
    std::vector<int64_t> values;
  } cases[] = {
      {{next, next, next}, {0, 1, 2}},
      {{5, next, next}, {5, 6, 7}},
      {{5, 10, next}, {5, 10, 11}},
      {{next, -3, next, next}, {0, -3, -2, -1}},
      {{2147483647, next}, {2147483647, -2147483648LL}},
  };
  for (const auto& each : cases) {
    EnumSymbol enumeration(KORVstring("E"));
    const IRDataType type = Enumeration(enumeration, kSInt32Type);
    const std::vector<ConstantTerm*> terms = AddMembers(enumeration, Members(each.members));
    for (size_t index = 0; index < terms.size(); ++index) {
      EXPECT_EQ(IntegerValueOf(terms[index]->GetValue()), each.values[index]) << index;
      // Counted members have the enumeration's type at once, without a ResolveTypes pass; given
      // ones are not checked for it here.
      if (!each.members[index]) {
        EXPECT_TRUE(terms[index]->GetType() == type);
      }
    }
  }
}

// The underlying type decides the width, not the storage of the value before. The given 2147483647
// is a 32-bit value, yet its successor is 2147483648 and not the wrapped negative number.
TEST(MakeNextEnumValue, FormsWideValuesIn64Bits) {
  EnumSymbol enumeration(KORVstring("E"));
  Enumeration(enumeration, kSInt64Type);
  const std::vector<ConstantTerm*> terms = AddMembers(
      enumeration,
      Members(MakeConstantValue(ConstantValue(int32_t{2147483647}), IRDataType(kSInt32Type)),
              Next()));
  EXPECT_EQ(terms[1]->GetValue().StoredKind(), ConstantValue::kStoredSInt64);
  EXPECT_EQ(terms[1]->GetValue().SInt64(), 2147483648LL);
}

// The value of Foo is not known yet, so its followers are bound to it with a distance: Foo + 1,
// then Foo + 2. The given 3 ends that run, and the last member is a plain 4 again.
TEST(MakeNextEnumValue, BindsToANamedValue) {
  EnumSymbol enumeration(KORVstring("E"));
  Enumeration(enumeration, kSInt32Type);
  const std::vector<ConstantTerm*> terms =
      AddMembers(enumeration, Members(MakeConstantReference(KORVstring("Foo"), false), Next(),
                                      Next(), Int32Term(3), Next()));
  for (const int index : {1, 2}) {
    // Guards the cast below, which would be invalid for a term that is not bound; ASSERT leaves
    // the test at once. The text of a bound term is just the name of its base, without the
    // increment.
    ASSERT_TRUE(terms[index]->IsBound());
    const auto* bound = static_cast<LinkedConstantTerm*>(terms[index]);
    EXPECT_EQ(bound->GetIncrement(), index);
    EXPECT_FALSE(bound->IsWide());
    EXPECT_EQ(Text(bound->toString()), "Foo");
  }
  EXPECT_EQ(IntegerValueOf(terms[4]->GetValue()), 4);
}

TEST(EnumSymbol, ResolvesMembersToItsTypeAndWidth) {
  ModuleSymbol module(KORVstring("M"));
  module.AddConstant(Constant("Foo", Int32Term(40)));
  auto* enumeration =
      static_cast<EnumSymbol*>(module.AddType(std::make_unique<EnumSymbol>(KORVstring("E"))));
  // Foo is declared in the module, so the enumeration needs its container before names are
  // resolved.
  enumeration->SetContainer(&module);
  const IRDataType type = Enumeration(*enumeration, kSInt64Type);
  AddMembers(*enumeration, Members(Int32Term(5), MakeConstantReference(KORVstring("Foo"), false)));
  for (ConstantIterator it(enumeration->GetMemberTable()); it.Next();) {
    it.Value()->SetContainer(enumeration);
  }

  testing::LookupTypeVisitor types;
  testing::LookupConstantVisitor constants;
  enumeration->ResolveTypes(types);
  enumeration->ResolveConstants(constants);
  // Only the reference to Foo is replaced; the literal 5 is no name. Both values still end up in
  // 64-bit storage, as the underlying type asks, although 40 and 5 were given as 32-bit terms.
  EXPECT_EQ(constants.replaced, 1);
  std::vector<int64_t> values;
  for (ConstantIterator it(enumeration->GetMemberTable()); it.Next();) {
    EXPECT_TRUE(it.Value()->GetType() == type);
    EXPECT_EQ(it.Value()->GetValue().StoredKind(), ConstantValue::kStoredSInt64);
    values.push_back(it.Value()->GetValue().SInt64());
  }
  EXPECT_EQ(values, (std::vector<int64_t>{5, 40}));
}

TEST(EnumSymbol, CopiesItsCountedValuesAsItsOwn) {
  auto original = std::make_unique<EnumSymbol>(KORVstring("E"));
  Enumeration(*original, kSInt32Type);
  AddMembers(*original, Members(Next(), Next()));
  SourceUnitDependencyLink unit(KORVstring("U"), KORVstring(), nullptr);
  auto copy = CloneSymbol(*original, &unit);
  // The original goes away before the copy is read, so the copied members cannot lean on its
  // declaration: their types have to name the copy itself.
  original.reset();
  for (ConstantIterator it(copy->GetMemberTable()); it.Next();) {
    EXPECT_EQ(it.Value()->GetType().Declaration(), copy.get());
  }
}

// An underlying type that is no integer, and a member that has no value at all, must go through
// copying and both resolving passes without a report.
TEST(EnumSymbol, LetsMembersOfANonIntegerTypePass) {
  RecordingHandler failures;
  EnumSymbol enumeration(KORVstring("E"));
  enumeration.SetLinkName(KORVstring("E"));
  enumeration.SetUnderlyingType(IRDataType(kObjectType));
  EXPECT_EQ(enumeration.InstanceType().GetMainType(), kObjectType);
  enumeration.AddConstant(std::make_unique<ConstantSymbol>(KORVstring("A")));
  SourceUnitDependencyLink unit(KORVstring("U"), KORVstring(), nullptr);
  auto copy = CloneSymbol(enumeration, &unit);
  testing::LookupTypeVisitor types;
  testing::LookupConstantVisitor constants;
  copy->ResolveTypes(types);
  copy->ResolveConstants(constants);
  EXPECT_TRUE(failures.calls.empty());
}

TEST(SetValueFromImplicitType, ConvertsToTheDeclaredType) {
  const struct {
    ConstantValue value;
    MainType from, to;
    ConstantValue::Kind kind;
    // A double can hold the expected result of each row, as the integers here are far below 2^53
    // and therefore exact.
    double result;
  } cases[] = {
      {ConstantValue(3.75), kReal64Type, kSInt32Type, ConstantValue::kStoredSInt32, 3},
      {ConstantValue(-3.75), kReal64Type, kSInt64Type, ConstantValue::kStoredSInt64, -3},
      {ConstantValue(3.75), kReal64Type, kCurrencyType, ConstantValue::kStoredSInt64, 37500},
      {ConstantValue(int32_t{1}), kBooleanType, kSInt32Type, ConstantValue::kStoredSInt32, 0},
      {ConstantValue(int32_t{7}), kSInt32Type, kReal64Type, ConstantValue::kStoredReal64, 7},
      {ConstantValue(1e-25), kReal64Type, kReal32Type, ConstantValue::kStoredReal32, 1e-25},
      {ConstantValue(1e-25), kReal64Type, kReal64Type, ConstantValue::kStoredReal64, 1e-25},
      {ConstantValue(3e9), kReal64Type, kSInt32Type, ConstantValue::kStoredSInt32, 2147483647},
      {ConstantValue(int64_t{-5'000'000'000}), kSInt64Type, kSInt16Type,
       ConstantValue::kStoredSInt32, -2147483648.0},
      {ConstantValue(int32_t{-1}), kUInt32Type, kSInt64Type, ConstantValue::kStoredSInt64,
       4294967295.0},
      {ConstantValue(KORVstring("12")), kStringType, kSInt32Type, ConstantValue::kStoredSInt32, 0},
  };
  for (const auto& each : cases) {
    ConstantSymbol constant(KORVstring("C"));
    auto value = MakeConstantValue(each.value, IRDataType(each.from));
    SetValueFromImplicitType(&constant, value.get(), IRDataType(each.to));
    const ConstantValue stored = constant.GetValue();
    EXPECT_EQ(constant.GetType().GetMainType(), each.to);
    // Stops before the switch when the kind is wrong, since the accessors below are chosen by the
    // expected kind and not by the stored one.
    ASSERT_EQ(stored.StoredKind(), each.kind) << each.result;
    switch (each.kind) {
      case ConstantValue::kStoredReal32:
        // 1e-25 has no exact float form, so the expected value is rounded to float as well before
        // the two are compared.
        EXPECT_FLOAT_EQ(stored.Real32(), static_cast<float>(each.result));
        break;
      case ConstantValue::kStoredReal64: EXPECT_DOUBLE_EQ(stored.Real64(), each.result); break;
      default: EXPECT_EQ(IntegerValueOf(stored), static_cast<int64_t>(each.result)); break;
    }
  }
}

TEST(SetValueFromImplicitType, KeepsWhatIsNoNumber) {
  ConstantSymbol constant(KORVstring("C"));
  auto value = MakeConstantValue(ConstantValue(KORVstring("hi")), IRDataType(kStringType));
  SetValueFromImplicitType(&constant, value.get(), IRDataType(kStringType));
  EXPECT_EQ(Text(constant.GetValue().String()), "hi");
}

// The symbol passed in decides the form, not the container, which is the module both times. Inside
// an enumeration the scope and the Const keyword are left out.
TEST(ConstantSymbol, PrintsItsDeclaration) {
  ModuleSymbol module(KORVstring("M"));
  EnumSymbol enumeration(KORVstring("E"));
  auto constant = Constant("Answer", Int32Term(42));
  constant->SetContainer(&module);
  constant->SetScope(MemberSymbol::kPublic);
  EXPECT_EQ(Text(constant->MakePrototype(&module)), "Global Const Answer = 42\n");
  EXPECT_EQ(Text(constant->MakePrototype(&enumeration)), "Answer = 42\n");
}

TEST(MakeNextEnumValue, DoesNotWalkTheEnumerationForEachMember) {
  // Walking all members for each would take some 5e9 steps here.
  EnumSymbol enumeration(KORVstring("E"));
  enumeration.SetLinkName(KORVstring("E"));
  enumeration.SetUnderlyingType(IRDataType(kSInt32Type));
  // The sum 0 + 1 + ... + 99999 is about 5e9. No time limit is checked, so a return to walking
  // would show as a very slow test and not as a failed one.
  constexpr int32_t kMembers = 100'000;
  for (int32_t index = 0; index < kMembers; ++index) {
    auto member = std::make_unique<ConstantSymbol>(KORVstring("M" + std::to_string(index)));
    member->SetValue(MakeNextEnumValue(&enumeration));
    enumeration.AddConstant(std::move(member));
  }
  // Counting starts at 0, so the last of 100000 members has the value 99999.
  EXPECT_EQ(enumeration.LookupConstant(KORVstring("M99999"))->GetValue().SInt32(), kMembers - 1);
}

}  // namespace
}  // namespace korvel
