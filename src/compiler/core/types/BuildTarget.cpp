/*
 * Validates a machine and operating-system pair and answers layout questions about run-time
 * records for it. Two tables, built at compile time from RuntimeLayout.def, hold a narrow and a
 * wide number for each id. The layout and machine queries first pass through CheckedMachine, so a
 * default-made target is reported on each query and then treated as IA-32. The wide column is read
 * for x86-64, the narrow one for the other machines.
 */
#include "compiler/core/types/BuildTarget.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "support/Failure.h"

namespace korvel {
namespace {

// The condition is the text reported when allows answers false, so the two must be changed
// together.
struct OperatingSystemRule {
  bool (*allows)(MachineType);
  const char* condition;
};

// By operating-system number.
constexpr OperatingSystemRule kOperatingSystems[] = {
    {[](MachineType m) { return m == kPowerPC || m == kI386 || m == kX86_64; },
     "machineType == kPowerPC || machineType == kI386 || machineType == kX86_64"},
    {[](MachineType m) { return m == kI386 || m == kX86_64; },
     "machineType == kI386 || machineType == kX86_64"},
    {[](MachineType m) { return m == kI386 || m == kX86_64; },
     "machineType == kI386 || machineType == kX86_64"},
    {[](MachineType m) { return m == kI386; }, "machineType == kI386"},
    {[](MachineType m) { return m == kARM; }, "machineType == kARM"},
};

struct Layout {
  int32_t narrow;
  int32_t wide;
};

// Marks a slot that no .def entry fills. Find recognises it by the negative narrow number, so a
// real entry must not have one.
constexpr Layout kNoLayout = {-1, -1};

// One slot for each id up to the highest.
constexpr size_t kFieldSlots = [] {
  size_t top = 0;
#define LAYOUT_FIELD(name, id, ...) top = std::max<size_t>(top, id);
#include "abi/RuntimeLayout.def"
  // Ids are used as indexes, so a highest id of 7 needs 8 slots.
  return top + 1;
}();

constexpr size_t kRecordSlots = [] {
  size_t top = 0;
#define LAYOUT_RECORD(name, id, ...) top = std::max<size_t>(top, id);
#include "abi/RuntimeLayout.def"
  return top + 1;
}();

constexpr auto kFieldLayouts = [] {
  std::array<Layout, kFieldSlots> layouts{};
  // Without this fill an unused id would read as {0, 0}, which Find would take for a real layout.
  layouts.fill(kNoLayout);
#define LAYOUT_FIELD(name, id, record, member, narrow, wide) layouts[id] = {narrow, wide};
#include "abi/RuntimeLayout.def"
  return layouts;
}();

constexpr auto kRecordLayouts = [] {
  std::array<Layout, kRecordSlots> layouts{};
  layouts.fill(kNoLayout);
#define LAYOUT_RECORD(record, id, narrow, wide) layouts[id] = {narrow, wide};
#include "abi/RuntimeLayout.def"
  return layouts;
}();

// The target's machine; a default-made target is reported, and then answers as an IA-32 one.
MachineType CheckedMachine(const BuildTarget& target, const char* function) {
  if (target.IsValid()) return target.Arch();
  ReportFailure(__FILE__, __LINE__, "!mInvalid", "", function);
  return kI386;
}

template <size_t size>
const Layout* Find(const std::array<Layout, size>& layouts, int32_t id) {
  // The range tests must stand before the table read, which relies on them.
  if (id < 0 || static_cast<size_t>(id) >= size || layouts[id].narrow < 0) return nullptr;
  return &layouts[id];
}

}  // namespace

BuildTarget::BuildTarget(MachineType machine, int32_t operatingSystem)
    : mMachine(machine), mOperatingSystem(operatingSystem), mInvalid(false) {
  constexpr int32_t count = std::size(kOperatingSystems);
  // The range test guards the table index in the next branch. Number 5 reports "0", while number 3
  // with kX86_64 finds its row and reports that row's condition.
  if (operatingSystem < 0 || operatingSystem >= count) {
    ReportFailure(__FILE__, __LINE__, "0", "", "BuildTarget");
  } else if (!kOperatingSystems[operatingSystem].allows(machine)) {
    ReportFailure(__FILE__, __LINE__, kOperatingSystems[operatingSystem].condition, "",
                  "BuildTarget");
  }
}

bool BuildTarget::Is64Bit() const { return CheckedMachine(*this, "Is64Bit") == kX86_64; }

bool BuildTarget::IsBigEndian() const {
  // Called for its report on an invalid target; the machine it returns is not used.
  CheckedMachine(*this, "IsBigEndian");
  return false;
}

bool BuildTarget::NeedsSpecialStructureHandling() const {
  return CheckedMachine(*this, "NeedsSpecialStructureHandling") == kI386;
}

int32_t BuildTarget::RuntimeStructureOffset(LayoutField field) const {
  const bool wide = CheckedMachine(*this, "RuntimeStructureOffset") == kX86_64;
  const Layout* layout = Find(kFieldLayouts, static_cast<int32_t>(field));
  if (!layout) {
    ReportFailure(__FILE__, __LINE__, "0", "", "RuntimeStructureOffset");
    return 0;
  }
  return wide ? layout->wide : layout->narrow;
}

int32_t BuildTarget::RuntimeStructureSize(LayoutRecord record) const {
  const bool wide = CheckedMachine(*this, "RuntimeStructureSize") == kX86_64;
  const Layout* layout = Find(kRecordLayouts, static_cast<int32_t>(record));
  if (!layout) {
    ReportFailure(__FILE__, __LINE__, "0", "", "RuntimeStructureSize");
    return INVALID_SIZE;
  }
  return wide ? layout->wide : layout->narrow;
}

// Both machines are allowed by row 2 of kOperatingSystems, so making the host target reports
// nothing.
BuildTarget HostBuildTarget() { return BuildTarget(sizeof(void*) == 8 ? kX86_64 : kI386, 2); }

}  // namespace korvel
