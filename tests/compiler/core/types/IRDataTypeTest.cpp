/*
 * Checks the value type that describes data: finding it by name, printing it, deriving arrays and
 * references from it, comparing it, and laying it out in memory. Derivations return new types, and
 * a derivation that makes no sense gives "no type", in most of these cases with a report. Size and
 * alignment depend on a pointer size set for the whole process, so layout tests switch it through
 * a scope object and restore the host's afterwards.
 */
#include "compiler/core/types/IRDataType.h"

#include <gtest/gtest.h>

#include <string>

#include "compiler/core/types/BuildTarget.h"
#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

// Copies the characters out before the temporary string that the view points into is destroyed.
std::string Text(const IRDataType& type) { return std::string(type.ToString().View()); }

// Lays types out for one build target, and gives the process back its own afterwards.
class TargetScope {
 public:
  explicit TargetScope(MachineType machine) { SetTargetPointerSize(BuildTarget(machine, 0)); }
  // The host's size is restored, not the one that was set before. When two scopes overlap, the end
  // of the inner one therefore leaves the host's size in force and not that of the outer one.
  ~TargetScope() { SetTargetPointerSize(HostBuildTarget()); }
};

TEST(TypeFromName, KnowsTheBuiltInNamesInAnyLetterCase) {
  const struct {
    const char* name;
    MainType type;
  } cases[] = {
      {"Integer", kSInt32Type}, {"INTEGER", kSInt32Type},
      {"integer", kSInt32Type}, {"Byte", kUInt8Type},
      {"Short", kSInt16Type},   {"uint64", kUInt64Type},
      {"Single", kReal32Type},  {"CFStringRef", kCFStringRefType},
      {"OSType", kOSTypeType},  {"WindowPtr", kWindowPtrType},
  };
  for (const auto& each : cases) {
    const IRDataType type = TypeFromName(KORVstring(each.name));
    EXPECT_EQ(type.GetMainType(), each.type) << each.name;
    EXPECT_TRUE(type.IsResolved()) << each.name;
  }
}

TEST(TypeFromName, LeavesOtherNamesToBeResolved) {
  // "Nil" and "No Type" look like built-in types, and "No Type" is even what one prints as, but as
  // source names they are treated like a user's own. They stay unresolved and keep their spelling.
  for (const char* name : {"Widget", "Structure", "Nil", "No Type"}) {
    const IRDataType type = TypeFromName(KORVstring(name));
    EXPECT_EQ(type.GetMainType(), kNamedType) << name;
    EXPECT_FALSE(type.IsResolved()) << name;
    EXPECT_EQ(Text(type), name);
  }
}

TEST(IRDataType, PrintsArraysWithACommaPerExtraDimension) {
  const IRDataType int32(kSInt32Type);
  EXPECT_EQ(Text(int32), "Int32");
  EXPECT_EQ(Text(int32.AsArray(1)), "Int32()");
  EXPECT_EQ(Text(int32.AsArray(2)), "Int32(,)");
  // The number of commas is one less than the number of dimensions: three dimensions give two
  // commas.
  EXPECT_EQ(Text(int32.AsArray(3)), "Int32(,,)");
  // A reference prints just like the type it refers to, so the text alone does not tell them
  // apart.
  EXPECT_EQ(Text(int32.AsArray(2).AsReference()), "Int32(,)");
  EXPECT_EQ(Text(IRDataType(kNoType)), "No Type");
  EXPECT_EQ(Text(IRDataType(kExternalWStringType)), "WString");
  // NOLINTNEXTLINE(clang-analyzer-optin.core.EnumCastOutOfRange): a number that names no type.
  EXPECT_EQ(Text(IRDataType(static_cast<MainType>(40))), "Unknown Type");
}

TEST(IRDataType, AsArrayOfAnArrayIsTheArrayItself) {
  const IRDataType array = IRDataType(kStringType).AsArray(2);
  // The requested 5 is ignored and the array keeps its 2 dimensions; arrays of arrays are not
  // formed this way.
  EXPECT_EQ(array.AsArray(5), array);
  EXPECT_EQ(array.AsArray(5).GetDimensions(), 2);
}

TEST(IRDataType, AReferenceToAnArrayKeepsItsElementAndDimensions) {
  const IRDataType array = IRDataType(kStringType).AsArray(2);
  const IRDataType reference = array.AsReference();
  EXPECT_EQ(reference.GetMainType(), kReferenceType);
  EXPECT_TRUE(reference.IsArray());
  EXPECT_EQ(reference.GetDimensions(), 2);
  // A reference to an array stores "array" as its element type, and IsArray is true for it too, so
  // the main type must be checked to tell the two apart.
  EXPECT_EQ(reference.GetElementType(), kArrayType);
  EXPECT_EQ(reference.AsElement(), array);
  // Each AsElement takes off one layer: first the reference, then the array, which leaves String.
  EXPECT_EQ(reference.AsElement().AsElement(), IRDataType(kStringType));
  EXPECT_EQ(IRDataType(kSInt16Type).AsReference().AsElement(), IRDataType(kSInt16Type));
}

TEST(IRDataType, RefusesMoreDimensionsThanItCanHoldWithoutAFailure) {
  RecordingHandler failures;
  const IRDataType widest = IRDataType(kSInt32Type).AsArray(IRDataType::kMaxDimensions);
  EXPECT_EQ(widest.GetDimensions(), 255);
  // One more than the maximum of 255 gives no type without a report, so a caller has to test the
  // result. Zero dimensions, by contrast, are reported as a misuse.
  EXPECT_TRUE(IRDataType(kSInt32Type).AsArray(256).IsNoType());
  EXPECT_TRUE(failures.calls.empty());
}

TEST(IRDataType, MisusedDerivationsAreInternalFailures) {
  RecordingHandler failures;
  // The four misuses are the element of a plain type, an array of zero dimensions, a reference to
  // a reference and an array of references. Each gives no type and adds one report.
  EXPECT_TRUE(IRDataType(kSInt32Type).AsElement().IsNoType());
  EXPECT_TRUE(IRDataType(kSInt32Type).AsArray(0).IsNoType());
  EXPECT_TRUE(IRDataType(kSInt32Type).AsReference().AsReference().IsNoType());
  EXPECT_TRUE(IRDataType(kSInt32Type).AsReference().AsArray(1).IsNoType());
  EXPECT_EQ(failures.calls.size(), 4U);
}

TEST(IRDataType, EqualityLooksAtElementsDimensionsAndNames) {
  const IRDataType int32(kSInt32Type);
  EXPECT_EQ(int32, IRDataType(kSInt32Type));
  EXPECT_NE(int32, IRDataType(kUInt32Type));
  EXPECT_NE(int32.AsArray(1), int32.AsArray(2));
  EXPECT_NE(int32.AsArray(1), IRDataType(kSInt16Type).AsArray(1));
  EXPECT_EQ(int32.AsArray(1).AsReference(), int32.AsArray(1).AsReference());
  // Unresolved names compare without regard to letter case.
  EXPECT_EQ(IRDataType(KORVstring("Widget")), IRDataType(KORVstring("WIDGET")));
  EXPECT_NE(IRDataType(KORVstring("Widget")), IRDataType(KORVstring("Gadget")));
}

TEST(IRDataType, PredicatesFollowTheMainType) {
  // An OSType counts as an external string but is no pointer: its four bytes are the value itself,
  // whereas the other string types tested for size are pointers.
  EXPECT_FALSE(IRDataType(kOSTypeType).IsPointerType());
  EXPECT_TRUE(IRDataType(kOSTypeType).IsExternalString());
  EXPECT_TRUE(IRDataType(kPtrType).IsPointerType());
  // Being a pointer does not imply reference counting: a raw pointer is not counted, and neither
  // is a reference.
  EXPECT_FALSE(IRDataType(kPtrType).RefCounted());
  EXPECT_TRUE(IRDataType(kCurrencyType).IsNumeric());
  // Currency is numeric but is not an integer, even though it fills 8 bytes like the 64-bit
  // integers.
  EXPECT_FALSE(IRDataType(kCurrencyType).IsInteger());
  EXPECT_TRUE(IRDataType(kReal32Type).IsSigned());
  EXPECT_FALSE(IRDataType(kUInt64Type).IsSigned());
  EXPECT_FALSE(IRDataType(kColorType).IsNumeric());
  EXPECT_FALSE(IRDataType(kSInt32Type).AsReference().RefCounted());
  // An array is counted whatever its elements are, here plain integers.
  EXPECT_TRUE(IRDataType(kSInt32Type).AsArray(1).RefCounted());
  // NOLINTNEXTLINE(clang-analyzer-optin.core.EnumCastOutOfRange): a number that names no type.
  EXPECT_FALSE(IRDataType(static_cast<MainType>(29)).IsPointerType());
  // Without a declaration there is nothing to show that an object is a delegate, so the answer is
  // false.
  EXPECT_FALSE(IRDataType(kObjectType).IsDelegate());
}

TEST(IRDataType, StorageSizeWidensPointersOnA64BitTarget) {
  const struct {
    MainType type;
    // Strings, objects, variants and the other pointer-held types grow from 4 to 8 bytes, while
    // numbers, colours and OSType keep one size on both targets.
    int32_t narrow, wide;
  } cases[] = {
      {kNoType, 4, 4},       {kBooleanType, 1, 1},   {kUInt8Type, 1, 1},   {kSInt16Type, 2, 2},
      {kReal32Type, 4, 4},   {kColorType, 4, 4},     {kOSTypeType, 4, 4},  {kNamedType, 4, 4},
      {kCurrencyType, 8, 8}, {kReal64Type, 8, 8},    {kUInt64Type, 8, 8},  {kStringType, 4, 8},
      {kPtrType, 4, 8},      {kObjectType, 4, 8},    {kVariantType, 4, 8}, {kCFStringRefType, 4, 8},
      {kNilType, 4, 8},      {kWindowPtrType, 4, 8},
  };
  for (const auto& each : cases) {
    {
      // The inner block ends this scope before the 64-bit one starts; otherwise its destructor
      // would run later, out of step with the checks.
      TargetScope target(kI386);
      EXPECT_EQ(IRDataType(each.type).StorageSize(), each.narrow) << int(each.type);
    }
    TargetScope target(kX86_64);
    EXPECT_EQ(IRDataType(each.type).StorageSize(), each.wide) << int(each.type);
  }
  TargetScope target(kX86_64);
  // An array or a reference is held as a pointer, so its size is 8 here although its element takes
  // 4.
  EXPECT_EQ(IRDataType(kSInt32Type).AsArray(1).StorageSize(), 8);
  EXPECT_EQ(IRDataType(kSInt32Type).AsReference().StorageSize(), 8);
}

TEST(IRDataType, StorageSizeOfAnUnknownTypeIsReportedAndFour) {
  RecordingHandler failures;
  // NOLINTNEXTLINE(clang-analyzer-optin.core.EnumCastOutOfRange): a number that names no type.
  EXPECT_EQ(IRDataType(static_cast<MainType>(31)).StorageSize(), 4);
  ASSERT_EQ(failures.calls.size(), 1U);
  EXPECT_EQ(failures.calls[0].message, "StorageSize of unknown type (Unknown Type)");
}

TEST(IRDataType, AlignedOffsetRoundsUpToTheNaturalAlignment) {
  TargetScope target(kX86_64);
  const struct {
    MainType type;
    // An offset rounds up to the next multiple of the type's alignment and stays put if it is
    // already one: for a 2-byte integer 5 becomes 6, for Currency 9 becomes 16, and for a 4-byte
    // integer 4 stays 4.
    int32_t offset, aligned;
  } cases[] = {
      {kReal64Type, 5, 8}, {kSInt16Type, 5, 6},    {kBooleanType, 5, 5}, {kSInt32Type, 4, 4},
      {kSInt32Type, 0, 0}, {kCurrencyType, 9, 16}, {kStringType, 5, 8},  {kPtrType, 12, 16},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(IRDataType(each.type).AlignedOffset(each.offset), each.aligned) << int(each.type);
  }
  // This scope overlaps the 64-bit one and takes effect because it was set last; nothing is laid
  // out after it ends.
  TargetScope narrow(kI386);
  EXPECT_EQ(IRDataType(kStringType).AlignedOffset(5), 8);
  // This offset tells the two pointer widths apart: 2 goes to 4 with 4-byte alignment but would go
  // to 8 with 8-byte alignment, while 5 goes to 8 in both.
  EXPECT_EQ(IRDataType(kStringType).AlignedOffset(2), 4);
}

}  // namespace
}  // namespace korvel
