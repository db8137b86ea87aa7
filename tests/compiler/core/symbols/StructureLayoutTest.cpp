/*
 * Checks how CalculateStorageSize places the fields of a structure and finds its total size. Each
 * field goes to a multiple of its own size or of the structure's alignment, whichever is smaller,
 * and the total is rounded up to the alignment. GetFieldAlignment reads the alignment from an
 * attribute and falls back to 1. Other tests cover pointer sizes, nested and self-holding
 * structures, repeated layout and sizes that are too large.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "compiler/core/symbols/KnownNames.h"
#include "compiler/core/symbols/StructureSymbol.h"
#include "compiler/core/types/BuildTarget.h"
#include "tests/compiler/core/symbols/Builders.h"

namespace korvel {
namespace {

// An upper bound of -1 means a single value; from 0 on the field is a one-dimensional array of
// upperBound + 1 elements. A string length of 0 means that none is set.
struct Field {
  IRDataType type;
  int32_t upperBound = -1;
  uint32_t stringLength = 0;
};

// A structure of the fields, aligned by the attribute when one is given.
std::unique_ptr<StructureSymbol> Structure(const std::vector<Field>& fields,
                                           std::optional<int32_t> alignment = std::nullopt) {
  auto structure = testing::Named<StructureSymbol>("S");
  if (alignment) {
    structure->AddAttribute(std::make_unique<Attribute>(
        WellKnownName(KnownName::StructureAlignment), testing::Int32Term(*alignment)));
  }
  int index = 0;
  for (const Field& each : fields) {
    auto field = std::make_unique<FieldSymbol>(KORVstring("f" + std::to_string(index++)));
    field->SetType(each.upperBound >= 0 ? each.type.AsArray(1) : each.type);
    field->mUpperBound = each.upperBound;
    field->mStringLength = each.stringLength;
    structure->AddField(std::move(field));
  }
  return structure;
}

std::vector<uint32_t> Offsets(const StructureSymbol& structure) {
  std::vector<uint32_t> offsets;
  for (StructureFieldIterator it(structure.GetMemberTable()); it.Next();) {
    offsets.push_back(it.Value()->mOffset);
  }
  return offsets;
}

const IRDataType kInt8(kSInt8Type), kInt16(kSInt16Type), kInt32(kSInt32Type), kString(kStringType),
    kDouble(kReal64Type);

TEST(StructureLayout, PlacesFieldsByTheAlignment) {
  // With alignment 4, an Int8 at 0 ends at 1, the Int32 moves to 4, the Int16 stands at 8, and the
  // end at 10 rounds up to 12. An array is aligned by its total size, not by its element. Fields
  // with no type or an unresolved one take no bytes, so the next field shares their offset.
  const struct {
    std::optional<int32_t> alignment;
    std::vector<Field> fields;
    std::vector<uint32_t> offsets;
    uint32_t size;
  } cases[] = {
      {std::nullopt, {{kInt8}, {kInt32}, {kInt16}}, {0, 1, 5}, 7},
      {1, {{kInt8}, {kInt32}, {kInt16}}, {0, 1, 5}, 7},
      {2, {{kInt8}, {kInt32}, {kInt16}}, {0, 2, 6}, 8},
      {4, {{kInt8}, {kInt32}, {kInt16}}, {0, 4, 8}, 12},
      {8, {{kInt8}, {kDouble}, {kInt16}}, {0, 8, 16}, 24},
      {16, {{kInt8}, {kDouble}}, {0, 8}, 16},
      {128, {{kInt8}}, {0}, 128},
      // A 3-byte text goes to a multiple of 3.
      {8, {{kInt8}, {kString, -1, 3}, {kInt32}}, {0, 3, 8}, 16},
      // Ten Int16 take 20 bytes, aligned to 4.
      {4, {{kInt8}, {kInt16, 9}}, {0, 4}, 24},
      {4, {{kInt8}, {kString, 1, 5}}, {0, 4}, 16},
      {4, {{kInt8}, {IRDataType(), -1}, {kInt8}}, {0, 1, 1}, 4},
      {4, {{kInt8}, {IRDataType(KORVstring("Later"))}, {kInt8}}, {0, 1, 1}, 4},
      {4, {{kInt8}, {IRDataType(kExternalCStringType), -1, 6}}, {0, 4}, 12},
  };
  for (const auto& each : cases) {
    auto structure = Structure(each.fields, each.alignment);
    // Starts as true, so the check below passes only if the call clears it.
    bool invalid = true;
    EXPECT_EQ(GetFieldAlignment(structure.get(), &invalid), each.alignment.value_or(1));
    EXPECT_FALSE(invalid);
    CalculateStorageSize(structure.get());
    EXPECT_EQ(Offsets(*structure), each.offsets) << each.alignment.value_or(0);
    EXPECT_EQ(structure->GetStorageSize(), each.size) << each.alignment.value_or(0);
    EXPECT_FALSE(structure->IsTooLarge());
  }
}

TEST(StructureLayout, GivesPointersTheTargetsSize) {
  for (const MachineType machine : {kI386, kX86_64}) {
    // The pointer size is shared by all layouts, so the test sets the host's size again at its
    // end. With 4-byte pointers the fields stand at 0, 4 and 8; with 8-byte pointers they stand at
    // 0, 8 and 16.
    SetTargetPointerSize(BuildTarget(machine, 2));
    auto structure = Structure({{kInt8}, {IRDataType(kPtrType)}, {IRDataType(kVariantType)}}, 8);
    CalculateStorageSize(structure.get());
    const uint32_t pointer = machine == kX86_64 ? 8 : 4;
    EXPECT_EQ(Offsets(*structure), (std::vector<uint32_t>{0, pointer, 2 * pointer}));
    EXPECT_EQ(structure->GetStorageSize(), machine == kX86_64 ? 24U : 16U);
  }
  SetTargetPointerSize(HostBuildTarget());
}

TEST(StructureLayout, RefusesAlignmentsThatAreNoPowerOfTwoUpTo128) {
  for (const int32_t alignment : {0, 3, 6, 256, -4}) {
    auto structure = Structure({{kInt8}, {kInt32}}, alignment);
    bool invalid = false;
    EXPECT_EQ(GetFieldAlignment(structure.get(), &invalid), 1U) << alignment;
    EXPECT_TRUE(invalid) << alignment;
  }
  // A text is refused even when it reads as a valid number, and so is an attribute without a
  // value.
  for (const bool text : {true, false}) {
    auto structure = Structure({{kInt8}});
    structure->AddAttribute(std::make_unique<Attribute>(
        WellKnownName(KnownName::StructureAlignment),
        text ? MakeConstantValue(ConstantValue(KORVstring("4")), kString) : nullptr));
    bool invalid = false;
    EXPECT_EQ(GetFieldAlignment(structure.get(), &invalid), 1U);
    EXPECT_TRUE(invalid);
  }
}

TEST(StructureLayout, LaysOutAnInnerStructureFirst) {
  auto outer = Structure({{kInt8}}, 4);
  auto inner = Structure({{kInt16}, {kInt16}, {kInt16}});
  auto field = std::make_unique<FieldSymbol>(KORVstring("inner"));
  field->SetType(inner->InstanceType());
  outer->AddField(std::move(field));
  // The inner structure is laid out from here, since its size is needed first. Its 6 bytes go to
  // offset 4, and the end at 10 rounds up to 12.
  CalculateStorageSize(outer.get());
  EXPECT_EQ(inner->GetStorageSize(), 6U);
  EXPECT_EQ(Offsets(*outer), (std::vector<uint32_t>{0, 4}));
  EXPECT_EQ(outer->GetStorageSize(), 12U);
}

TEST(StructureLayout, EndsOnAStructureThatHoldsItself) {
  auto structure = Structure({{kInt32}});
  auto self = std::make_unique<FieldSymbol>(KORVstring("self"));
  self->SetType(structure->InstanceType());
  structure->AddField(std::move(self));
  // The size is still 0 when the field of the same type is reached, so that field adds nothing and
  // the recursion ends.
  CalculateStorageSize(structure.get());
  EXPECT_EQ(Offsets(*structure), (std::vector<uint32_t>{0, 4}));
  EXPECT_EQ(structure->GetStorageSize(), 4U);
}

TEST(StructureLayout, LaysOutAnEmptyStructureOnce) {
  auto structure = Structure({});
  CalculateStorageSize(structure.get());
  EXPECT_EQ(structure->GetStorageSize(), 0U);
  EXPECT_TRUE(structure->IsLaidOut());
  auto field = std::make_unique<FieldSymbol>(KORVstring("late"));
  field->SetType(kInt32);
  structure->AddField(std::move(field));
  // A finished layout is not repeated, so all fields have to be added before the first call.
  CalculateStorageSize(structure.get());
  EXPECT_EQ(structure->GetStorageSize(), 0U);
}

TEST(StructureLayout, MarksAStructureBeyondAnInt32AsTooLarge) {
  // Each array has 200,000,001 elements of 8 bytes, which is 1,600,000,008 bytes. Two of them
  // exceed the Int32 limit of 2,147,483,647, while one alone fits.
  auto big = Structure({{kDouble, 200'000'000}, {kDouble, 200'000'000}});
  CalculateStorageSize(big.get());
  EXPECT_TRUE(big->IsTooLarge());
  EXPECT_EQ(big->GetStorageSize(), 0U);

  auto holder = Structure({{kInt8}});
  auto field = std::make_unique<FieldSymbol>(KORVstring("big"));
  // The size of big reads 0, so the holder can learn of the excess only from the flag.
  field->SetType(big->InstanceType());
  holder->AddField(std::move(field));
  CalculateStorageSize(holder.get());
  EXPECT_TRUE(holder->IsTooLarge());

  auto fits = Structure({{kDouble, 200'000'000}});
  CalculateStorageSize(fits.get());
  EXPECT_FALSE(fits->IsTooLarge());
  EXPECT_EQ(fits->GetStorageSize(), 1'600'000'008U);
}

TEST(NaturallyAlignField, RoundsUpToTheSmallerOfSizeAndAlignment) {
  // The arguments are offset, size and alignment. A size of 0 moves nothing, and the step need not
  // be a power of two: with size 3, offset 5 goes to 6.
  EXPECT_EQ(NaturallyAlignField(5, 0, 8), 5U);
  EXPECT_EQ(NaturallyAlignField(5, 3, 8), 6U);
  EXPECT_EQ(NaturallyAlignField(5, 12, 4), 8U);
  EXPECT_EQ(NaturallyAlignField(5, 4, 1), 5U);
}

}  // namespace
}  // namespace korvel
