/*
 * Compares the printed code of assignments, of scope entry and exit, and of property finalizers
 * with exact text, so a changed instruction order fails a test as surely as a wrong instruction.
 * Counted values such as String and Object bring extra steps that keep or release references,
 * while numbers are only converted and stored. Mistakes are read from the fixture's listener as
 * codes instead. The last test leaves code generation and checks how repeated attributes in a list
 * are reported.
 */
#include "compiler/frontend/expressions/Assignment.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "compiler/core/symbols/Attributes.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/PropertySymbol.h"
#include "compiler/frontend/declarations/Attributes.h"
#include "compiler/frontend/expressions/Lifetimes.h"
#include "compiler/frontend/statements/Blocks.h"
#include "tests/compiler/frontend/expressions/ExpressionFixture.h"

namespace korvel {
namespace {

class AssignmentTest : public ExpressionFixture {
 protected:
  // Only the target's address is passed on, but the value goes in whole, so code that computes it
  // can be included. Each call fills a fresh SemCode, and its temporaries print from t1 again.
  std::string Assign(SemBase* target, SemBase* value) {
    SemCode* code = NewCode();
    AssignToSymbol(target->GetAddr(), value, code);
    return Tac(code);
  }
};

// The old value must be copied to t1 before the store overwrites it, because SwapLocks takes the
// new value first and the old one second. A target that is a reference follows the same order with
// Peek and Poke in place of Store.
TEST_F(AssignmentTest, CountedTargetsHoldTheNewValueBeforeTheOldIsReleased) {
  EXPECT_EQ(Assign(Var("s", kStringType), Var("t", kStringType)),
            "  Store s:String -> t1:String\n  Store t:String -> s:String\n  SwapLocks t:String, "
            "t1:String\n");
  EXPECT_EQ(Assign(Var("p", Type(kObjectType).AsReference()), Var("o", kObjectType)),
            "  Peek p:Object -> t1:Object\n  Poke o:Object -> p:Object\n  SwapLocks o:Object, "
            "t1:Object\n");
}

// A function's result holds a reference of its own, which the variable takes over: no count
// changes but the old value's release, and the statement's end has nothing left to release.
TEST_F(AssignmentTest, AResultThatHoldsItsOwnReferenceIsHandedToTheTarget) {
  SemCode* result = NewSemCode(Type(kStringType), nullptr);
  result->AddLine(TacOpcode::Nop);
  SemCode* statement = NewCode();
  AssignToSymbol(Var("s", kStringType)->GetAddr(), result, statement);
  // Zeroing t2 after the store leaves s as the one holder of the reference; otherwise releasing
  // the temporary as well would drop a count that s still relies on.
  EXPECT_EQ(Tac(FinalizeTemporaries(statement)),
            "  Nop\n  Store s:String -> t1:String\n  Store t2:String -> s:String\n  Zero -> "
            "t2:String\n  Unlock t1:String\n");
}

TEST_F(AssignmentTest, ValuesAreConvertedToTheTargetsType) {
  EXPECT_EQ(Assign(Var("i", kSInt32Type), Var("j", kSInt32Type)), "  Store j:Int32 -> i:Int32\n");
  EXPECT_EQ(Assign(Var("r", Type(kSInt32Type).AsReference()), Int32(4)), "  Poke 4 -> r:Int32\n");
  // Differing types need a Cvt into a temporary first; the Int32 to Int32 case above stores
  // directly.
  EXPECT_EQ(Assign(Var("d", kReal64Type), Var("k", kSInt32Type)),
            "  Cvt k:Int32 -> t1:Double\n  Store t1:Double -> d:Double\n");
  EXPECT_TRUE(listener.heard.empty());
}

// Even a counted String gets no temporary, store or SwapLocks when target and value are the same
// symbol.
TEST_F(AssignmentTest, AVariableAssignedToItselfEmitsNothing) {
  SemBase* s = Var("s", kStringType);
  EXPECT_EQ(Assign(s, s), "");
}

// The assignment is reported as 115 and leaves the code empty.
TEST_F(AssignmentTest, ConstantsCannotBeAssigned) {
  EXPECT_EQ(Assign(Int32(1), Int32(2)), "");
  EXPECT_EQ(Codes(), std::vector<int32_t>{115});
}

// The two flags work independently: quiet is not zeroed on entry yet is unlocked on exit, and kept
// is the reverse. Numbers are zeroed but have no reference to release.
TEST_F(AssignmentTest, ScopesZeroEveryVariableAndReleaseCountedOnes) {
  MethodSymbolTable table{KORVstring("M")};
  table.NewVariable(KORVstring("s"), Type(kStringType));
  table.NewVariable(KORVstring("i"), Type(kSInt32Type));
  table.NewVariable(KORVstring("d"), Type(kReal64Type));
  table.NewVariable(KORVstring("quiet"), Type(kStringType))->ClearNeedsInitialization();
  table.NewVariable(KORVstring("kept"), Type(kStringType))->ClearNeedsFinalization();
  SemCode* entry = NewCode();
  InitializeSymbols(&table, entry);
  EXPECT_EQ(Tac(entry),
            "  Zero -> s:String\n  Zero -> i:Int32\n  Zero -> d:Double\n  Zero -> "
            "kept:String\n");
  SemCode* exit = NewCode();
  FinalizeSymbols(&table, exit);
  EXPECT_EQ(Tac(exit), "  Unlock s:String\n  Unlock quiet:String\n");
  // A null table is accepted by both functions and adds no code.
  SemCode* none = NewCode();
  InitializeSymbols(nullptr, none);
  FinalizeSymbols(nullptr, none);
  EXPECT_EQ(Tac(none), "");
}

// Of the four properties only Name is released with the object: Count is not counted, Cache is
// shared and Title has custom accessors.
TEST_F(AssignmentTest, ObjectsReleaseTheirStoredCountedProperties) {
  ClassSymbol owner{KORVstring("Owner")};
  const auto add = [&](const char* name, MainType type, bool shared, bool computed) {
    auto property = std::make_unique<PropertySymbol>(KORVstring(name));
    property->SetType(Type(type));
    property->SetLinkName(KORVstring(name));
    property->mCustomAccessors = computed;
    property->mStorageOffset = 8;
    if (shared) property->AddAttribute(std::make_unique<Attribute>(KORVstring("__Shared")));
    return owner.AddProperty(std::move(property));
  };
  add("Name", kStringType, false, false);
  add("Count", kSInt32Type, false, false);
  PropertySymbol* cache = add("Cache", kStringType, true, false);
  add("Title", kStringType, false, true);
  SemCode* finalizer = NewCode();
  FinalizeClassProperties(&owner, finalizer);
  EXPECT_EQ(Tac(finalizer), "  Unlock self.Name:String\n");

  SemCode* shared = NewCode();
  FinalizeStaticProperty(cache, shared);
  // The storage is zeroed before the old string is unlocked, so @Cache never refers to a string
  // already released.
  EXPECT_EQ(Tac(shared),
            "  Store @Cache:String -> t1:String\n  Zero -> @Cache:String\n  Unlock t1:String\n");
}

// Names match regardless of case. The first Hidden passes, and each later spelling is reported at
// its own range, giving 143 twice; Deprecated occurs once and is not reported.
TEST_F(AssignmentTest, RepeatedAttributesAreReported) {
  const SourceRange second{2, 20, 2, 26};
  const SourceRange third{2, 28, 2, 34};
  SemBase* list = AppendSemItem(AppendSemItem(NewSemIdentifier(KORVstring("Hidden")),
                                              NewSemIdentifierAt(KORVstring("hidden"), second)),
                                NewSemIdentifierAt(KORVstring("HIDDEN"), third));
  list = AppendSemItem(list, NewSemIdentifier(KORVstring("Deprecated")));
  EXPECT_EQ(CheckDuplicateAttributes(list), list);
  EXPECT_EQ(Codes(), (std::vector<int32_t>{143, 143}));
  EXPECT_EQ(listener.heard[0].range, second);
  EXPECT_EQ(listener.heard[1].range, third);
  // Cleared so that the final check covers just the single attribute and the null list, both of
  // which come back unchanged.
  listener.heard.clear();
  SemBase* single = CompileAttribute(NewSemIdentifier(KORVstring("Hidden")), nullptr);
  EXPECT_EQ(CheckDuplicateAttributes(single), single);
  EXPECT_EQ(CheckDuplicateAttributes(nullptr), nullptr);
  EXPECT_TRUE(listener.heard.empty());
}

}  // namespace
}  // namespace korvel
