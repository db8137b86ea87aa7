// The hidden functions of classes and interfaces: the run-time records that the host reads, each
// built by its lookup function the first time it is asked for, and the clauses of class headers.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "compiler/core/types/BuildTarget.h"
#include "tests/compiler/frontend/Compilation.h"

namespace korvel {
namespace {

using testing::Compile;
using testing::Contains;
using testing::FunctionLines;
using testing::InOrder;
using ::testing::IsEmpty;

// Gives an offset as the decimal text that the listing shows. It is asked of the host's build
// target, so the expectations follow that target's layout instead of fixed numbers.
std::string At(LayoutField field, int32_t base = 0) {
  return std::to_string(base + HostBuildTarget().RuntimeStructureOffset(field));
}
int32_t Size(LayoutRecord record) { return HostBuildTarget().RuntimeStructureSize(record); }
// Slot(1) lies one slot size beyond the first slot, counted from the start of the table.
std::string Slot(int32_t slot) {
  return At(LayoutField::VtableFirstSlot, slot * Size(LayoutRecord::VtableSlot));
}

// Square replaces Draw but inherits Area, and Base does not itself implement Shape. So one vtable
// slot changes, one stays with Base, and the interface must be met by an inherited method.
constexpr const char* kShapes =
    "Interface Shape\n"
    "  Function Area() As Double\n"
    "End Interface\n"
    "Class Base\n"
    "  Sub Draw()\n"
    "  End Sub\n"
    "  Function Area() As Double\n"
    "  End Function\n"
    "End Class\n"
    "Class Square\n"
    "  Inherits Base\n"
    "  Implements Shape\n"
    "  Name As String\n"
    "  Sub Draw()\n"
    "  End Sub\n"
    "End Class";

// Each test gets a new fixture and so a new compilation. A fatal failure in SetUp keeps the test
// body from running on a broken listing.
class ShapesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_THAT(compiled.errors, IsEmpty()) << compiled.tac;
    ASSERT_THAT(compiled.failures, IsEmpty());
  }
  // The closing quote is part of the search, so the name must be given whole, including any
  // signature marks after it.
  std::vector<std::string> Function(const std::string& name) const {
    return FunctionLines(compiled.tac, "Enter \"" + name + "\"");
  }

  testing::Compilation compiled = Compile(kShapes);
};

TEST_F(ShapesTest, TheLookupFunctionRunsTheInitializerOnlyWhileTheRecordIsZero) {
  for (const std::string type : {"Base", "Shape"}) {
    const std::vector<std::string> lookup = Function(type + ".__Lookup%p%");
    // The size is asserted first because the lines below are read by index, up to 4.
    ASSERT_EQ(lookup.size(), 5U) << compiled.tac;
    // The part after the arrow is cut off, so the jump's target is not compared. Were there no
    // arrow, find would give npos and the whole line would stay.
    EXPECT_EQ(lookup[1].substr(0, lookup[1].find(" -> ")), "IfNEI @" + type + ".__ctbl:Ptr, 0");
    EXPECT_EQ(lookup[2], "Call \"" + type + ".__ctblinit\"");
    EXPECT_EQ(lookup[4], "Leave @" + type + ".__ctbl:Ptr");
    // The initializer guards itself too, since the module's initialization also calls it.
    EXPECT_TRUE(InOrder(Function(type + ".__ctblinit"),
                        {"IfNEI @" + type + ".__ctbl:Ptr, 0", "Intrinsic 57", "Leave"}));
  }
}

// The order of the PushParam lines is the order in which Intrinsic 57 gets its values, so a count
// in the wrong place fails even when its value is right.
TEST_F(ShapesTest, AClassRecordIsMadeFromItsSuperclassRecordAndItsCounts) {
  const std::vector<std::string> square = Function("Square.__ctblinit");
  // Superclass record, methods (two inherited, one own), interfaces, events, a zero, properties,
  // attributes.
  EXPECT_TRUE(InOrder(square, {"Call \"Base.__Lookup%p%\" -> ", "PushParam Square.__ctblinit",
                               "PushParam 3", "PushParam 1", "PushParam 0", "PushParam 0",
                               "PushParam 1", "PushParam 0", "Intrinsic 57 -> @Square.__ctbl:Ptr",
                               "Poke \"Square\", " + At(LayoutField::ClassName),
                               "Poke False, " + At(LayoutField::ClassIsInterface)}))
      << compiled.tac;
  // Name is the only stored value in Square or Base, and it takes the 8 bytes after the object
  // header.
  const int32_t size = Size(LayoutRecord::ObjectHeader) + 8;
  EXPECT_TRUE(
      Contains(square, "Poke " + std::to_string(size) + ", " + At(LayoutField::ClassInstanceSize)));
  // Without a superclass the record is made from a nil one.
  EXPECT_TRUE(
      InOrder(Function("Base.__ctblinit"), {"PushParam Nil", "PushParam 2", "Intrinsic 57"}));
}

// The record counts three methods but the table has two slots: Square's Draw takes over slot 0
// from Base's, and Base's Area keeps slot 1.
TEST_F(ShapesTest, EachVtableSlotHoldsTheMostDerivedMethod) {
  EXPECT_TRUE(
      InOrder(Function("Square.__ctblinit"),
              {"PushParam 2", "Intrinsic 59 -> ", "Poke 2, " + At(LayoutField::ClassSlotCount),
               "FuncPtr \"Square.Draw%%o<Square>\"", ", " + Slot(0) + " -> ",
               "FuncPtr \"Base.Area%f8%o<Base>\"", ", " + Slot(1) + " -> "}))
      << compiled.tac;
}

TEST_F(ShapesTest, TheInterfaceEntryIsFilledOnceWithTheInheritedImplementation) {
  const std::string name = "Square:Shape.__Lookup%p%";
  // The first and the last place where the function begins are the same, so it is defined once.
  // Were it absent, both searches would give npos, but the check below would then fail on an empty
  // function.
  EXPECT_EQ(compiled.tac.find("Enter \"" + name + "\""),
            compiled.tac.rfind("Enter \"" + name + "\""));
  // The function takes the address of the entry as its parameter, then stores the interface's
  // record, a slot count of 1 and the table. Slot 0 gets Base's Area because Square has none of
  // its own.
  EXPECT_TRUE(
      InOrder(Function(name), {"GetParam -> ", "Call \"Shape.__Lookup%p%\" -> ",
                               ", " + At(LayoutField::InterfaceRecord) + " -> ",
                               "Poke 1, " + At(LayoutField::InterfaceSlotCount), "Intrinsic 59",
                               ", " + At(LayoutField::InterfaceVtable) + " -> ",
                               "FuncPtr \"Base.Area%f8%o<Base>\"", ", " + Slot(0) + " -> "}))
      << compiled.tac;
  // The class record hands the initializer the address of its first entry.
  EXPECT_TRUE(InOrder(Function("Square.__ctblinit"),
                      {"Add @Square.__ctbl:Ptr, " + At(LayoutField::ClassInterfaces),
                       "Call \"" + name + "\"", "Leave"}));
}

TEST_F(ShapesTest, AnInterfaceRecordHasNoCountsAndSaysItIsOne) {
  EXPECT_TRUE(InOrder(
      Function("Shape.__ctblinit"),
      {"PushParam Nil", "PushParam 0", "PushParam 0", "PushParam 0", "PushParam 0", "PushParam 0",
       "PushParam 0", "Intrinsic 57", "Poke \"Shape\", " + At(LayoutField::ClassName),
       "Poke True, " + At(LayoutField::ClassIsInterface)}))
      << compiled.tac;
  // Intrinsic 59 makes the method tables of Square, and an interface has no methods of its own to
  // put in one.
  EXPECT_FALSE(Contains(Function("Shape.__ctblinit"), "Intrinsic 59"));
}

// Only a stored value of a counted type needs releasing. Square has the string Name and gets a
// finalizer; Base stores nothing, so the name of one may appear nowhere in the listing.
TEST_F(ShapesTest, TheFinalizerReleasesTheStoredStringsAndIsNamedInTheRecord) {
  EXPECT_TRUE(
      InOrder(Function("Square.__Exit"), {"GetParam -> ", "SetSelf", "Unlock self.Square.Name"}));
  EXPECT_TRUE(
      InOrder(Function("Square.__ctblinit"),
              {"FuncPtr \"Square.__Exit\"", ", " + At(LayoutField::ClassFinalizer) + " -> "}));
  EXPECT_EQ(compiled.tac.find("Base.__Exit"), std::string::npos);
}

TEST(ClassesTest, OnlyADestructorOfTheClassItselfIsItsDestructor) {
  const testing::Compilation compiled = Compile(
      "Class A\n  Sub Destructor()\n  End Sub\nEnd Class\nClass B\n  Inherits A\nEnd Class");
  ASSERT_THAT(compiled.errors, IsEmpty());
  // This fragment matches a write to the destructor field whatever value is written, so its
  // absence from B shows that B's initializer leaves the field alone.
  const std::string destructor = ", " + At(LayoutField::ClassDestructor) + " -> ";
  EXPECT_TRUE(InOrder(FunctionLines(compiled.tac, "Enter \"A.__ctblinit\""),
                      {"FuncPtr \"A.Destructor%%o<A>\"", destructor}))
      << compiled.tac;
  EXPECT_FALSE(Contains(FunctionLines(compiled.tac, "Enter \"B.__ctblinit\""), destructor));
}

// Each pair is a code and a line counted from 0. A second Inherits is reported at its own line,
// and a missing interface method at the Implements clause. An Aggregates list with two wrong names
// gives one report. A cycle of classes is reported once, but a cycle of interfaces at each of its
// members. An __Init must be Private, a Sub and without parameters; even an optional parameter is
// refused for Destructor.
TEST(ClassesTest, ClausesAndObjectHooksThatCannotStandAreReported) {
  const std::vector<std::pair<const char*, std::vector<std::pair<int32_t, int32_t>>>> cases = {
      {"Class A\n  Inherits Shape\nEnd Class\nInterface Shape\nEnd Interface", {{28, 1}}},
      {"Class A\n  Implements B\nEnd Class\nClass B\nEnd Class", {{27, 1}}},
      {"Interface I\n  Aggregates J, B, Integer\nEnd Interface\n"
       "Interface J\nEnd Interface\nClass B\nEnd Class",
       {{27, 1}}},
      {"Class A\nEnd Class\nClass B\nEnd Class\nClass C\n  Inherits A\n  Inherits B\nEnd Class",
       {{25, 6}}},
      // Once, at the first class of the cycle.
      {"Class Hen\n  Inherits Egg\nEnd Class\nClass Egg\n  Inherits Hen\nEnd Class", {{69, 0}}},
      {"Interface I\n  Aggregates J\nEnd Interface\nInterface J\n  Aggregates I\nEnd Interface",
       {{140, 0}, {140, 3}}},
      {"Interface I\n  Sub M()\nEnd Interface\nClass A\n  Implements I\nEnd Class", {{29, 4}}},
      // A method of the name that is shared does not implement it.
      {"Interface I\n  Sub M()\nEnd Interface\nClass A\n  Implements I\n"
       "  Shared Sub M()\n  End Sub\nEnd Class",
       {{29, 4}}},
      // The host calls an object hook with the object alone.
      {"Class A\n  Private Sub __Init(x As Integer)\n  End Sub\nEnd Class", {{1, 1}}},
      {"Class A\n  Sub __Init()\n  End Sub\nEnd Class", {{1, 1}}},
      {"Class A\n  Private Function __Exit() As Integer\n  End Function\nEnd Class", {{1, 1}}},
      {"Class A\n  Sub Destructor(Optional x As Integer = 1)\n  End Sub\nEnd Class", {{40, 1}}},
      {"Class A\n  Private Sub __Init()\n  End Sub\nEnd Class", {}},
  };
  for (const auto& [text, expected] : cases) {
    const testing::Compilation compiled = Compile(text);
    // The whole list is compared in order, so an extra report that follows from the first mistake
    // fails the case as well.
    EXPECT_EQ(compiled.errors, expected) << text;
    EXPECT_THAT(compiled.failures, IsEmpty()) << text;
  }
}

// The address stored in the initializer field is that of the declared method, recognizable by the
// signature marks in its name.
TEST(ClassesTest, ADeclaredPrivateInitializerTakesThePlaceOfTheGeneratedOne) {
  const testing::Compilation compiled =
      Compile("Class A\n  Private Sub __Init()\n  End Sub\nEnd Class");
  EXPECT_TRUE(
      InOrder(FunctionLines(compiled.tac, "Enter \"A.__ctblinit\""),
              {"FuncPtr \"A.__Init%%o<A>\"", ", " + At(LayoutField::ClassInitializer) + " -> "}))
      << compiled.tac;
}

}  // namespace
}  // namespace korvel
