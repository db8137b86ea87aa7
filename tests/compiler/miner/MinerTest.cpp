/*
 * Feeds short source texts through the miner and checks the symbol table that comes out: dispatch
 * slots, storage offsets, interface lists, link names, resolved types and constants, and what
 * remains of broken input. Most tests pass one text to Resolve, find symbols by name and compare
 * their numbers. The tests of the ClassHierarchy fixture share one source, resolved anew for each
 * of them. Symbols are held as plain pointers found through the table, so the table stays in scope
 * until the last expectation. Where a RecordingHandler is present, it collects failed internal
 * conditions, which mistakes in the source text are not expected to cause.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "compiler/core/symbols/StructureSymbol.h"
#include "tests/compiler/miner/MinerTestSupport.h"
#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

// A root class and a subclass, over interfaces that aggregate others.
constexpr const char* kHierarchy = R"(
Interface L
  Sub DoL()
End Interface
Interface J
  Aggregates L
  Sub DoJ()
End Interface
Interface K
End Interface
Interface I
  Aggregates J, K
  Sub DoI()
  Function Size() As Integer
End Interface
Interface M
End Interface
Class Shape
  Implements I
  Dim a As Int8
  Dim b As Double
  Dim c As Int16
  Shared Dim count As Integer
  Event Moved()
  Event Resized(by As Double)
  Sub A()
  End Sub
  Private Sub B()
  End Sub
  Shared Sub C()
  End Sub
  Sub D()
  End Sub
  Function Size() As Integer Implements I.Size
  End Function
  Sub DoL() Implements L.DoL
  End Sub
End Class
Class Square
  Inherits Shape
  Implements M
  Dim d As Integer
  Event Turned()
  Sub D()
  End Sub
  Sub E()
  End Sub
  Sub D(x As Integer)
  End Sub
  Function Size() As Integer
  End Function
End Class
Dim g As Square
)";

// Resolves kHierarchy before each test, so a test may rely on both classes being found. The
// expected numbers follow from the declaration order in that text: moving or adding a member there
// shifts slots, offsets and indices in several tests.
class ClassHierarchy : public testing::Test {
 protected:
  void SetUp() override {
    table = Resolve(kHierarchy);
    ASSERT_TRUE(table);
    shape = FindClass(*table, "Shape");
    square = FindClass(*table, "Square");
    // A fatal failure in SetUp keeps the test body from running, so the bodies use both pointers
    // unchecked.
    ASSERT_TRUE(shape && square);
  }

  // Returns the slot of the method that `type` itself declares with this name and parameter count.
  // The count includes the receiver, hence 1 for a method written without parameters and 2 for
  // `D(x As Integer)`.
  uint32_t Slot(ClassSymbol* type, const char* name, uint32_t parameters = 1) {
    MethodList methods = type->LookupMethods(KORVstring(name), kAnyCall);
    for (MethodSymbol* method : *methods) {
      // The lookup on a subclass may also offer inherited methods; comparing the parent keeps
      // Shape's D from answering for Square's.
      if (method->GetParent() == type && method->CountParameters() == parameters) {
        return method->GetSlot();
      }
    }
    // Slot 0 is a valid answer, so a missing method has to be reported here. ASSERT macros can't
    // be used in a function that returns a value.
    ADD_FAILURE() << name;
    return 0;
  }

  // Declared before the table and therefore destroyed after it, so the handler is still there
  // while the table is torn down.
  RecordingHandler failures;
  std::unique_ptr<GlobalSymbolTable> table;
  ClassSymbol* shape = nullptr;
  ClassSymbol* square = nullptr;
};

// Slots go to the overridable methods in declaration order. The private B and the shared C take
// none, which is why D follows A directly.
TEST_F(ClassHierarchy, NumbersVirtualSlotsAndOverrides) {
  EXPECT_EQ(Slot(shape, "A"), 0U);
  EXPECT_EQ(Slot(shape, "D"), 1U);
  EXPECT_EQ(Slot(shape, "Size"), 2U);
  EXPECT_EQ(Slot(shape, "DoL"), 3U);
  EXPECT_EQ(shape->mSlotCount, 4U);
  EXPECT_EQ(FindMethod(*shape, "B")->GetDispatchMethod(), MethodSymbol::Normal);
  EXPECT_EQ(FindMethod(*shape, "C")->GetDispatchMethod(), MethodSymbol::Normal);

  // An override reuses the slot of the method it replaces, while a new method continues after
  // Shape's four. The overload of D with another signature is new, so it gets slot 5 instead of
  // sharing slot 1.
  EXPECT_EQ(Slot(square, "D"), 1U);
  EXPECT_EQ(Slot(square, "Size"), 2U);
  EXPECT_EQ(Slot(square, "E"), 4U);
  EXPECT_EQ(Slot(square, "D", 2), 5U);
  EXPECT_EQ(square->mSlotCount, 6U);
  EXPECT_TRUE(failures.calls.empty());
}

// Each property starts at a multiple of its size: the Int8 at 0, the Double at 8 and the Int16 at
// 16. The size ends at 18 without padding to the Double's alignment.
TEST_F(ClassHierarchy, LaysOutPropertiesAndEvents) {
  EXPECT_EQ(FindProperty(*shape, "a")->mStorageOffset, 0U);
  EXPECT_EQ(FindProperty(*shape, "b")->mStorageOffset, 8U);
  EXPECT_EQ(FindProperty(*shape, "c")->mStorageOffset, 16U);
  EXPECT_EQ(shape->mInstanceSize, 18U);
  EXPECT_EQ(shape->mPropertyCount, 4U);
  // A shared property is counted and indexed with the others, but adds nothing to the instance
  // size.
  EXPECT_EQ(FindProperty(*shape, "count")->mPropertyIndex, 3);

  // Square's storage continues at Shape's 18 bytes, rounded up to 20 for a four-byte Integer.
  // Property indices continue likewise, from 4.
  PropertySymbol* d = FindProperty(*square, "d");
  EXPECT_EQ(d->mStorageOffset, 20U);
  EXPECT_EQ(d->mPropertyIndex, 4);
  EXPECT_EQ(square->mInstanceSize, 24U);

  // Events have a numbering of their own, apart from the method slots, and a subclass continues
  // it: Moved 0, Resized 1, Turned 2.
  EXPECT_EQ(shape->LookupEvent(KORVstring("Resized"))->GetSlot(), 1U);
  EXPECT_EQ(square->LookupEvent(KORVstring("Turned"))->GetSlot(), 2U);
  EXPECT_EQ(square->mEventCount, 3U);
}

TEST_F(ClassHierarchy, ListsEveryInterfaceOnceWithTheInheritedFirst) {
  // Joins the one-letter interface names, so a single string comparison checks order, completeness
  // and absence of duplicates.
  auto names = [](const ClassSymbol* type) {
    std::string text;
    for (uint32_t i = 0; i < type->GetInterfaceCount(); ++i) {
      text += std::string(type->GetInterface(i).Declaration()->Name().View());
    }
    return text;
  };
  // Aggregated interfaces are appended level by level: I, then its J and K, then J's L. Going
  // depth first would give IJLK.
  EXPECT_EQ(names(shape), "IJKL");
  EXPECT_EQ(names(square), "IJKLM");

  auto* i = Find<InterfaceSymbol>(*table, "I", Symbol::kInterface);
  EXPECT_EQ(i->mSlotCount, 2U);
  EXPECT_EQ(FindMethod(*i, "Size")->GetSlot(), 1U);
}

TEST_F(ClassHierarchy, GivesTheSubclassItsOwnImplementationRecords) {
  ASSERT_EQ(square->GetImplementedMethodCount(), 2U);
  // Square's Size has no Implements clause of its own; it takes over I.Size because it overrides
  // the method that Shape bound to it.
  ImplementedMethod* size = square->GetImplementedMethod(0);
  EXPECT_EQ(size->GetMethod(), FindMethod(*square, "Size"));
  EXPECT_EQ(size->GetInterface().Declaration()->Name().View(), "I");
  // Not overridden, yet a record of the subclass's own.
  ImplementedMethod* doL = square->GetImplementedMethod(1);
  EXPECT_EQ(doL->GetMethod(), FindMethod(*shape, "DoL"));
  EXPECT_NE(doL, shape->GetImplementedMethod(1));
}

// A method's link name carries its signature: the result between the percent signs, empty for a
// Sub, then the receiver. The shared C has neither result nor parameters, so its name has no
// signature part and is marked with an exclamation mark instead.
TEST_F(ClassHierarchy, NamesEveryMemberForLinking) {
  EXPECT_EQ(shape->GetLinkName().View(), "Shape");
  EXPECT_EQ(FindMethod(*shape, "A")->GetLinkName().View(), "Shape.A%%o<Shape>");
  EXPECT_EQ(FindMethod(*shape, "C")->GetLinkName().View(), "Shape.!C");
  EXPECT_EQ(FindMethod(*shape, "Size")->GetLinkName().View(), "Shape.Size%i4%o<Shape>");
  EXPECT_EQ(FindProperty(*shape, "b")->GetLinkName().View(), "Shape.b");
  EXPECT_EQ(shape->LookupEvent(KORVstring("Moved"))->GetLinkName().View(), "Shape.Moved");
  auto* i = Find<InterfaceSymbol>(*table, "I", Symbol::kInterface);
  EXPECT_EQ(FindMethod(*i, "DoI")->GetLinkName().View(), "I.DoI%%o<I>");
  EXPECT_EQ(FindProperty(*table, "g")->GetLinkName().View(), "g");
  EXPECT_EQ(FindProperty(*table, "g")->GetType().Declaration(), square);
}

TEST(Miner, ResolvesAcrossTheUnitsOfOneCompilation) {
  RecordingHandler failures;
  std::unique_ptr<UnitSymbol> framework = ParseDeclarationString(
      KORVstring("Framework"), "Class RuntimeException\nEnd Class\n", nullptr);
  std::unique_ptr<UnitSymbol> script = ParseDeclarationString(
      KORVstring("Script"), "Class Oops\n  Inherits RuntimeException\nEnd Class\n", nullptr);
  ASSERT_TRUE(framework && script);
  Miner miner;
  miner.Add(*framework, KORVstring());
  miner.Add(*script, KORVstring());
  // The units are destroyed before Resolve runs, so the miner must not depend on them after Add.
  framework.reset();
  script.reset();
  std::unique_ptr<GlobalSymbolTable> table = miner.Resolve();
  ASSERT_TRUE(table);
  // A miner resolves once. The second call returns null and records the failed condition `mTable`,
  // which is the only one expected below.
  EXPECT_FALSE(miner.Resolve());
  EXPECT_EQ(FindClass(*table, "Oops")->GetSuperclass().Declaration(),
            FindClass(*table, "RuntimeException"));
  EXPECT_EQ(failures.TakeConditions(), std::vector<std::string>{"mTable"});

  // Two units of one name leave the dependencies ambiguous.
  std::unique_ptr<UnitSymbol> unit = ParseUnit("Const A = 1\n");
  Miner twice;
  twice.Add(*unit, KORVstring());
  twice.Add(*unit, KORVstring());
  // The failed content check is recorded, yet the caller still receives a table.
  EXPECT_TRUE(twice.Resolve());
  EXPECT_EQ(failures.TakeConditions(), std::vector<std::string>{"mTable->VerifyContent()"});
}

TEST(Miner, NamesNestedContainersByTheirPath) {
  std::unique_ptr<GlobalSymbolTable> table = Resolve(R"(
Module Utils
  Class Shape
    Dim Count As Integer
    Structure Point
      X As Integer
    End Structure
    Sub Move(p As Point)
    End Sub
  End Class
  Module Inner
    Sub Run()
    End Sub
  End Module
End Module
)");
  ASSERT_TRUE(table);
  auto* utils = Find<ModuleSymbol>(*table, "Utils", Symbol::kModule);
  ClassSymbol* shape = FindClass(*utils, "Shape");
  EXPECT_EQ(shape->GetLinkName().View(), "Utils.Shape");
  EXPECT_EQ(FindProperty(*shape, "Count")->GetLinkName().View(), "Utils.Shape.Count");
  auto* point = Find<StructureSymbol>(*shape, "Point", Symbol::kStructure);
  EXPECT_EQ(point->GetLinkName().View(), "Utils.Shape.Point");
  EXPECT_EQ(point->LookupField(KORVstring("X"))->GetLinkName().View(), "Utils.Shape.Point.X");
  EXPECT_EQ(point->GetStorageSize(), 4U);
  // Types inside a signature are spelled with their full path too, the receiver as well as the
  // structure parameter.
  EXPECT_EQ(FindMethod(*shape, "Move")->GetLinkName().View(),
            "Utils.Shape.Move%%o<Utils.Shape>t<Utils.Shape.Point>");
  auto* inner = Find<ModuleSymbol>(*utils, "Inner", Symbol::kModule);
  // A module's method has no receiver, so Run, without result or parameters, keeps a bare path.
  EXPECT_EQ(FindMethod(*inner, "Run")->GetLinkName().View(), "Utils.Inner.Run");
}

// Late names Early before it is declared, and S is reached by two routes: as `A.S` from inside
// Utils and as `Utils.A.S` from outside. Both must lead to the same declaration.
TEST(Miner, ResolvesTypesFromWhereTheyAreWritten) {
  RecordingHandler failures;
  std::unique_ptr<GlobalSymbolTable> table = Resolve(R"(
Class Late
  Inherits Early
  Sub Take(p As Utils.A.S, q() As Early, ByRef r(,) As Early, e As Utils.Kind.X)
  End Sub
End Class
Class Early
End Class
Module Utils
  Private Class A
    Structure S
      x As Integer
    End Structure
  End Class
  Enum Kind
    X
  End Enum
  Sub Use(p As A.S)
  End Sub
End Module
)");
  ASSERT_TRUE(table);
  ClassSymbol* early = FindClass(*table, "Early");
  ClassSymbol* late = FindClass(*table, "Late");
  EXPECT_EQ(late->GetSuperclass().Declaration(), early);

  auto* utils = Find<ModuleSymbol>(*table, "Utils", Symbol::kModule);
  // Parameter 0 is the first written one here, since Use belongs to a module. In Take, a class
  // method, index 0 is the receiver and the written parameters start at 1.
  IRDataType use = FindMethod(*utils, "Use")->GetParameter(0)->GetType();
  EXPECT_EQ(use.GetMainType(), kStructureType);
  EXPECT_EQ(use.Declaration()->Name().View(), "S");

  MethodSymbol* take = FindMethod(*late, "Take");
  // Access to the private class is the grammar's to check.
  EXPECT_EQ(take->GetParameter(1)->GetType().Declaration(), use.Declaration());
  IRDataType array = take->GetParameter(2)->GetType();
  EXPECT_EQ(array.GetDimensions(), 1);
  EXPECT_EQ(array.AsElement().Declaration(), early);
  // The reference type keeps the array's dimensions, two for `r(,)`.
  IRDataType reference = take->GetParameter(3)->GetType();
  EXPECT_EQ(reference.GetMainType(), kReferenceType);
  EXPECT_EQ(reference.GetDimensions(), 2);
  // Only classes and modules qualify a type; a dotted name that denotes none is an Int32, as the
  // grammar's action makes it.
  EXPECT_EQ(take->GetParameter(4)->GetType(), IRDataType(kSInt32Type));
  EXPECT_TRUE(failures.calls.empty());
}

TEST(Miner, ResolvesConstantsWhereTheyAreDeclared) {
  std::unique_ptr<GlobalSymbolTable> table = Resolve(R"(
Const X = 1
Const First = Second
Const Second = 5
Const Loop1 = Loop2
Const Loop2 = Loop1
Const Itself = Itself
Module M
  Const X = 2
  Const Y = X
  Enum E
    A = Utils.Base
    B
    C
  End Enum
  Enum Lost
    P = Nowhere
    Q
  End Enum
End Module
Module Utils
  Const Base = 40
End Module
Class C
  Const Z = M.Y
  Const Member = M.E.B
End Class
)");
  ASSERT_TRUE(table);
  auto value = [](const MemberSymbol& container, const char* name) {
    ConstantTerm* term = FindConstant(container, name)->GetValueTerm();
    EXPECT_TRUE(term->IsLiteral()) << name;
    return IntegerValueOf(term->GetValue());
  };
  EXPECT_EQ(value(*table, "First"), 5);
  // All members of a loop are marked, whichever of them the resolution enters first, and so is a
  // constant that names itself.
  EXPECT_TRUE(FindConstant(*table, "Loop1")->IsRecursive());
  EXPECT_TRUE(FindConstant(*table, "Loop2")->IsRecursive());
  EXPECT_TRUE(FindConstant(*table, "Itself")->IsRecursive());
  ClassSymbol* c = FindClass(*table, "C");
  // Y's initializer is looked up in M, where it was written, so it finds M's X of 2 and not the
  // global 1. Reading it through class C doesn't change that.
  EXPECT_EQ(value(*c, "Z"), 2);
  // A is 40 from Utils.Base, and the members after it count on from there: B is 41 and C is 42.
  EXPECT_EQ(value(*c, "Member"), 41);

  auto* m = Find<ModuleSymbol>(*table, "M", Symbol::kModule);
  auto* e = Find<EnumSymbol>(*m, "E", Symbol::kEnum);
  EXPECT_EQ(value(*e, "C"), 42);
  auto* lost = Find<EnumSymbol>(*m, "Lost", Symbol::kEnum);
  // Q counts on from P, whose name is found nowhere. Its term must still end up bound.
  EXPECT_TRUE(FindConstant(*lost, "Q")->GetValueTerm()->IsBound());
}

// A0 is 2000 references away from the literal and stays unresolved, while A1500 is 500 away and
// gets its value. The limit lies between the two, and giving up on A0 must not spoil the constants
// further down the line.
TEST(Miner, FollowsLinesOfConstantsOnlySoFar) {
  std::string text;
  for (int32_t i = 0; i < 2000; ++i) {
    text += "Const A" + std::to_string(i) + " = A" + std::to_string(i + 1) + "\n";
  }
  text += "Const A2000 = 7\n";
  std::unique_ptr<GlobalSymbolTable> table = Resolve(text.c_str());
  ASSERT_TRUE(table);
  EXPECT_FALSE(FindConstant(*table, "A0")->GetValueTerm()->IsLiteral());
  ConstantTerm* near = FindConstant(*table, "A1500")->GetValueTerm();
  ASSERT_TRUE(near->IsLiteral());
  EXPECT_EQ(IntegerValueOf(near->GetValue()), 7);
}

TEST(Miner, CutsInheritanceCyclesAndLaysOutBrokenHierarchiesWithoutFailing) {
  RecordingHandler failures;
  std::unique_ptr<GlobalSymbolTable> table = Resolve(R"(
Class A
  Inherits B
  Dim x As Integer
End Class
Class B
  Inherits A
End Class
Class Outside
  Inherits A
  Dim y As Integer
End Class
Class Odd
  Implements Integer
  Implements Nowhere
  Inherits Odd2
End Class
Interface Odd2
End Interface
Class Extra
  Const _compiler_extrabytes = 16
  Dim x As Integer
End Class
Class MoreExtra
  Inherits Extra
End Class
Class Negative
  Const _compiler_extrabytes = -8
  Dim x As Integer
End Class
Class Textual
  Const _compiler_extrabytes = "lots"
End Class
)");
  ASSERT_TRUE(table);
  // The cycle loses its first class's link, so that every chain ends and is laid out.
  ClassSymbol* first = FindClass(*table, "A");
  EXPECT_TRUE(first->mDescendsFromSelf);
  EXPECT_TRUE(first->GetSuperclass().IsNoType());
  EXPECT_FALSE(FindClass(*table, "B")->mDescendsFromSelf);
  EXPECT_FALSE(FindClass(*table, "Outside")->mDescendsFromSelf);
  // With A's link to B removed, the sizes add up from A: 4 for x, still 4 in B, and 8 in Outside
  // with y.
  EXPECT_EQ(first->mInstanceSize, 4U);
  EXPECT_EQ(FindClass(*table, "B")->mInstanceSize, 4U);
  EXPECT_EQ(FindClass(*table, "Outside")->mInstanceSize, 8U);
  // Entries that name no interface, a built-in type and an unknown name, still count.
  EXPECT_EQ(FindClass(*table, "Odd")->GetInterfaceCount(), 2U);
  // The constant's 16 bytes are added to the 4 of x. MoreExtra declares nothing, but finds the
  // constant by inheritance and adds 16 again: 20 + 16 = 36.
  EXPECT_EQ(FindClass(*table, "Extra")->mInstanceSize, 20U);
  EXPECT_EQ(FindClass(*table, "MoreExtra")->mInstanceSize, 36U);
  // A negative or textual value adds nothing, leaving just the declared properties.
  EXPECT_EQ(FindClass(*table, "Negative")->mInstanceSize, 4U);
  EXPECT_EQ(FindClass(*table, "Textual")->mInstanceSize, 0U);
  EXPECT_TRUE(failures.calls.empty());
}

// A cycle of three classes with a class below it, a class whose superclass is sought inside a
// class of the cycle once the cycle has closed, and a class that inherits itself. Every walk
// ends, and only the class at which a cycle is cut is marked.
TEST(Miner, LeavesNoSuperclassChainThatLoops) {
  std::unique_ptr<GlobalSymbolTable> table = Resolve(R"(
Class A
  Inherits B
End Class
Class B
  Inherits C
End Class
Class C
  Inherits A
End Class
Class Below
  Inherits A
End Class
Class Probe
  Inherits C.Missing
End Class
Class Ouroboros
  Inherits Ouroboros
End Class
)");
  ASSERT_TRUE(table);
  const auto chain = [](const ClassSymbol* cls) {
    std::vector<std::string> names;
    for (const ClassSymbol* level : SuperclassChain(cls)) {
      // Bounds the walk, so a chain that loops shows up as a wrong list instead of a hang. The
      // longest list expected has three names.
      if (names.size() > 8) break;
      names.emplace_back(level->Name().View());
    }
    return names;
  };
  using Names = std::vector<std::string>;
  // Each row holds a class, its chain starting with itself, and whether it was marked. The chains
  // of B, C and Below all end at A, where the cycle was cut.
  const std::vector<std::tuple<const ClassSymbol*, Names, bool>> expected = {
      {FindClass(*table, "A"), {"A"}, true},
      {FindClass(*table, "B"), {"B", "C", "A"}, false},
      {FindClass(*table, "C"), {"C", "A"}, false},
      {FindClass(*table, "Below"), {"Below", "A"}, false},
      {FindClass(*table, "Probe"), {"Probe"}, false},
      {FindClass(*table, "Ouroboros"), {"Ouroboros"}, true},
  };
  for (const auto& [cls, names, cut] : expected) {
    EXPECT_EQ(chain(cls), names) << names.front();
    EXPECT_EQ(cls->mDescendsFromSelf, cut) << names.front();
  }
}

TEST(Miner, PlacesStructurePropertiesAtMultiplesOfTheirSize) {
  std::unique_ptr<GlobalSymbolTable> table = Resolve(R"(
Module Shapes
  Structure Six
    a As Int16
    b As Int16
    c As Int16
  End Structure
  Class Holder
    Dim flag As Int8
    Dim six As Six
  End Class
End Module
)");
  ASSERT_TRUE(table);
  ClassSymbol* holder = FindClass(*Find<ModuleSymbol>(*table, "Shapes", Symbol::kModule), "Holder");
  // The structure is aligned to its whole size of 6, not to the 2 bytes of its members: after the
  // one-byte flag, the next multiple of 6 is 6, and the instance ends at 12.
  EXPECT_EQ(FindProperty(*holder, "six")->mStorageOffset, 6U);
  EXPECT_EQ(holder->mInstanceSize, 12U);
}

TEST(Miner, StopsAnInstanceSizeThatCannotBeCounted) {
  // Each structure takes 1.6 GB; two of them are more than an Int32 counts.
  std::unique_ptr<GlobalSymbolTable> table = Resolve(R"(
Module Big
  Structure Huge
    values(199999999) As Double
  End Structure
  Class Holder
    Dim first As Huge
    Dim second As Huge
    Dim third As Integer
  End Class
End Module
)");
  ASSERT_TRUE(table);
  ClassSymbol* holder = FindClass(*Find<ModuleSymbol>(*table, "Big", Symbol::kModule), "Holder");
  // The second structure still starts within range, but would end at 3,200,000,000, above the
  // Int32 maximum of 2,147,483,647. The size stops at that maximum, and the Integer after it
  // doesn't move it.
  EXPECT_EQ(FindProperty(*holder, "second")->mStorageOffset, 1600000000U);
  EXPECT_EQ(holder->mInstanceSize, uint32_t{INT32_MAX});
}

}  // namespace
}  // namespace korvel
