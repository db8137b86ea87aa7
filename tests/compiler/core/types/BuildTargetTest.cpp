/*
 * Checks the description of the machine that code is built for: its architecture, operating system
 * number, pointer width and the runtime layout that follows from them. Unusual or unknown input is
 * reported through the failure handler but still gives an answer, so the tests look at both the
 * value and the recorded conditions.
 */
#include "compiler/core/types/BuildTarget.h"

#include <gtest/gtest.h>

#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

TEST(BuildTarget, AnswersLayoutForBothPointerWidths) {
  const BuildTarget narrow(kI386, 0);
  const BuildTarget wide(kX86_64, 2);
  const struct {
    LayoutField field;
    // The expected offsets for 32-bit and 64-bit targets are listed apart, because wide offsets do
    // not follow from narrow ones by one factor: the class vtable goes from 40 to 72, the delegate
    // function from 28 to 32, and the object events stay at 8.
    int32_t narrow, wide;
  } cases[] = {
      {LayoutField::ClassVtable, 40, 72},         {LayoutField::ClassMethods, 48, 88},
      {LayoutField::MethodInvoker, 24, 40},       {LayoutField::MethodFunction, 20, 32},
      {LayoutField::ObjectEvents, 8, 8},          {LayoutField::DelegateFunction, 28, 32},
      {LayoutField::WeakReferenceTarget, 28, 32}, {LayoutField::ArraySetUnchecked, 12, 24},
      {LayoutField::StringLength, 12, 20},        {LayoutField::VtableFirstSlot, 0, 0},
  };
  RecordingHandler failures;
  for (const auto& each : cases) {
    EXPECT_EQ(narrow.RuntimeStructureOffset(each.field), each.narrow) << int(each.field);
    EXPECT_EQ(wide.RuntimeStructureOffset(each.field), each.wide) << int(each.field);
  }
  EXPECT_EQ(narrow.RuntimeStructureSize(LayoutRecord::EventEntry), 24);
  EXPECT_EQ(wide.RuntimeStructureSize(LayoutRecord::EventEntry), 40);
  EXPECT_EQ(narrow.RuntimeStructureSize(LayoutRecord::VtableSlot), 4);
  EXPECT_EQ(wide.RuntimeStructureSize(LayoutRecord::ObjectHeader), 24);
  // Zero is a real offset for the first vtable slot and also the answer for an unknown field, so
  // the absence of reports is what tells the two apart.
  EXPECT_TRUE(failures.calls.empty());
}

TEST(BuildTarget, AnUnknownLayoutIdIsReportedAndZero) {
  RecordingHandler failures;
  const BuildTarget target(kI386, 0);
  // Numbers that name no field and no record.
  // NOLINTBEGIN(clang-analyzer-optin.core.EnumCastOutOfRange)
  EXPECT_EQ(target.RuntimeStructureOffset(static_cast<LayoutField>(1000)), 0);
  // An unknown record gives INVALID_SIZE, whereas an unknown field gives offset 0.
  EXPECT_EQ(target.RuntimeStructureSize(static_cast<LayoutRecord>(1000)), INVALID_SIZE);
  // NOLINTEND(clang-analyzer-optin.core.EnumCastOutOfRange)
  EXPECT_EQ(failures.TakeConditions(), (std::vector<std::string>{"0", "0"}));
}

TEST(BuildTarget, ADefaultTargetIsReportedAndAnswersAsIA32) {
  RecordingHandler failures;
  const BuildTarget target;
  EXPECT_FALSE(target.IsValid());
  EXPECT_FALSE(target.Is64Bit());
  EXPECT_TRUE(target.NeedsSpecialStructureHandling());
  // The answer equals the one for the 32-bit target, 48 and not 88.
  EXPECT_EQ(target.RuntimeStructureOffset(LayoutField::ClassMethods), 48);
  EXPECT_EQ(failures.TakeConditions(),
            (std::vector<std::string>{"!mInvalid", "!mInvalid", "!mInvalid"}));
}

TEST(BuildTarget, RefusesMachinesThatTheSystemDoesNotRunOn) {
  RecordingHandler failures;
  // The constructor reports a combination it refuses but keeps the values it was given. ARM is
  // refused with system 0 and accepted with system 4, while system 5 is unknown even for an
  // ordinary machine.
  const BuildTarget arm(kARM, 0);
  const BuildTarget unknown(kI386, 5);
  const BuildTarget fine(kARM, 4);
  EXPECT_EQ(failures.TakeConditions(),
            (std::vector<std::string>{
                "machineType == kPowerPC || machineType == kI386 || machineType == kX86_64", "0"}));
  EXPECT_EQ(arm.Arch(), kARM);
  EXPECT_EQ(unknown.OperatingSystem(), 5);
  EXPECT_TRUE(fine.IsValid());
}

TEST(BuildTarget, NoTargetIsBigEndian) {
  // PowerPC is asked because that machine is commonly run big-endian; the answer is false for it
  // too.
  EXPECT_FALSE(BuildTarget(kPowerPC, 0).IsBigEndian());
  EXPECT_FALSE(BuildTarget(kX86_64, 1).IsBigEndian());
}

TEST(BuildTarget, TheHostIsThisProcessWithOperatingSystemTwo) {
  const BuildTarget host = HostBuildTarget();
  // The host's architecture follows from the pointer size alone, so a 64-bit process answers
  // kX86_64 whatever its processor.
  EXPECT_EQ(host.Arch(), sizeof(void*) == 8 ? kX86_64 : kI386);
  EXPECT_EQ(host.OperatingSystem(), 2);
  EXPECT_EQ(host.PointerSize(), static_cast<int32_t>(sizeof(void*)));
  // On a 64-bit host this demands that no special structure handling is needed; on a 32-bit host
  // it holds either way.
  EXPECT_FALSE(host.NeedsSpecialStructureHandling() && host.Is64Bit());
}

}  // namespace
}  // namespace korvel
