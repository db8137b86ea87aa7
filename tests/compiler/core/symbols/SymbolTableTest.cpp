/*
 * Exercises the symbol table through its lookups and walks: names are matched without regard to
 * letter case, symbols of one name are chained newest first, and a full walk gives insertion
 * order. Small helpers build symbols and turn a chain or a walk into a list of names, so that
 * order and content are compared in one step. Iterators start before their first symbol, so Next
 * comes before Value. A living iterator also locks the table against insertion, and while a source
 * context exists, stepping marks the source units of the symbols passed.
 */
#include "compiler/core/symbols/SymbolTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "compiler/core/context/SrcContext.h"
#include "compiler/core/symbols/PropertySymbol.h"
#include "tests/compiler/core/symbols/Builders.h"
#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

using testing::Text;

// Returns an owning pointer, which Add takes over; the tests keep the raw pointer that Add returns
// when they need to compare identities later.
std::unique_ptr<Symbol> Plain(const char* name, int32_t line = 0) {
  auto symbol = std::make_unique<ConstantSymbol>(KORVstring(name));
  symbol->SetLine(line);
  return symbol;
}

std::vector<std::string> Chain(const SymbolTable& table, const char* name) {
  std::vector<std::string> names;
  for (SameNameIterator it = table.Lookup(KORVstring(name)); it.Next();) {
    names.push_back(Text(it.Value()->Name()));
  }
  return names;
}

std::vector<std::string> InOrder(const SymbolTable& table) {
  std::vector<std::string> names;
  for (SymbolTableIterator it(table); it.Next();) names.push_back(Text(it.Value()->Name()));
  return names;
}

// Names a script can write to share a fixed hash ("AO" and "B0", and any text built of them) must
// not share the table's: a table of thousands of them was searched from end to end on each lookup.
TEST(NameHash, FoldsLetterCaseAndSpreadsNamesThatAFixedHashWouldGather) {
  // Letter case is folded inside the hash, because names that compare equal must land in the same
  // chain.
  EXPECT_EQ(NameHash(KORVstring("Foo")), NameHash(KORVstring("fOO")));
  EXPECT_NE(NameHash(KORVstring("Foo")), NameHash(KORVstring("Fo")));
  std::set<uint32_t> hashes;
  // Under a hash that multiplies by 31, "AO" and "B0" collide: 65 * 31 + 79 and 66 * 31 + 48 are
  // both 2094. Longer texts built from these pairs would collide as well.
  for (const char* name : {"AOAO", "AOB0", "B0AO", "B0B0", "aoB0", "AOAOAOAOB0"}) {
    hashes.insert(NameHash(KORVstring(name)));
  }
  // Six names go in but five hashes come out, since "AOB0" and "aoB0" differ only in letter case.
  EXPECT_EQ(hashes.size(), 5U);
  EXPECT_TRUE(hashes.contains(NameHash(KORVstring("b0ao"))));
}

TEST(SymbolTable, ChainsOneNameNewestFirstAndKeepsInsertionOrder) {
  SymbolTable table;
  table.Add(Plain("Foo"));
  table.Add(Plain("Bar"));
  table.Add(Plain("FOO"));
  // The lookup spelling matches neither symbol exactly. Each symbol keeps the spelling it was
  // added with, which shows that the later "FOO" comes first.
  EXPECT_EQ(Chain(table, "foo"), (std::vector<std::string>{"FOO", "Foo"}));
  EXPECT_EQ(InOrder(table), (std::vector<std::string>{"Foo", "Bar", "FOO"}));
  EXPECT_EQ(table.Count(), 3U);

  // A name that was never added still yields a usable iterator: its first Next is false and its
  // Value is null.
  SameNameIterator absent = table.Lookup(KORVstring("Baz"));
  EXPECT_FALSE(absent.Next());
  EXPECT_EQ(absent.Value(), nullptr);
}

TEST(SymbolTable, GrowsOnTheTenthSymbolAndFindsEveryName) {
  SymbolTable table;
  // The tenth name repeats the first in another letter case, so growth is shown to count symbols
  // and not distinct names.
  const std::vector<std::string> names = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "A"};
  for (size_t index = 0; index < names.size(); ++index) {
    table.Add(Plain(names[index].c_str()));
    EXPECT_EQ(table.IndexSize(), index < 9 ? 17U : 34U) << index;
  }
  for (int round = 0; round < 100; ++round) table.Add(Plain(("n" + std::to_string(round)).c_str()));
  // The table now holds 110 symbols, and 272 is 17 doubled four times: 34, 68, 136, 272.
  EXPECT_EQ(table.IndexSize(), 272U);
  // Growing must keep the order within a chain, or a lookup would no longer meet the newest
  // declaration first.
  EXPECT_EQ(Chain(table, "a"), (std::vector<std::string>{"A", "a"}));
  for (int round = 0; round < 100; ++round) {
    const std::string name = "N" + std::to_string(round);
    EXPECT_EQ(Chain(table, name.c_str()).size(), 1U) << name;
  }
  EXPECT_EQ(InOrder(table).front(), "a");
  EXPECT_EQ(InOrder(table).back(), "n99");
}

TEST(SymbolTable, FindsTheDeclarationOfALineAndUnit) {
  SymbolTable table;
  SourceUnitDependencyLink unit(KORVstring("Lib"), KORVstring(), nullptr);
  // This symbol has no source unit, so it is found under an empty unit name, while the clone below
  // is found under the name of its unit.
  Symbol* inPlace = table.Add(Plain("F", 3));
  ConstantSymbol original(KORVstring("F"));
  original.SetLine(7);
  original.SetValue(testing::Int32Term(1));
  Symbol* copied = table.Add(CloneSymbol(original, &unit));

  EXPECT_EQ(table.LookupDeclaration(KORVstring("f"), KORVstring(), 3), inPlace);
  // The unit name is matched without regard to letter case too: "lib" finds the unit "Lib".
  EXPECT_EQ(table.LookupDeclaration(KORVstring("F"), KORVstring("lib"), 7), copied);
  EXPECT_EQ(table.LookupDeclaration(KORVstring("F"), KORVstring(), 7), nullptr);
  EXPECT_EQ(table.LookupDeclaration(KORVstring("F"), KORVstring("Lib"), 3), nullptr);
  EXPECT_EQ(table.LookupDeclaration(KORVstring("F"), KORVstring(), 4), nullptr);

  RecordingHandler failures;
  table.Add(Plain("G", 5));
  Symbol* newer = table.Add(Plain("G", 5));
  // Two symbols share name, unit and line here. The lookup reports the ambiguity as an internal
  // failure and still returns the newer one.
  EXPECT_EQ(table.LookupDeclaration(KORVstring("G"), KORVstring(), 5), newer);
  EXPECT_EQ(failures.TakeConditions(), (std::vector<std::string>{"nullptr == out"}));
}

TEST(SymbolTableDeathTest, RefusesInsertionWhileAnIteratorLives) {
  SymbolTable table;
  table.Add(Plain("A"));
  {
    // The iterator locks the table from its construction, before any call to Next, and the closing
    // brace releases the lock.
    SymbolTableIterator it(table);
    EXPECT_TRUE(table.IsLocked());
    // The death check runs the insertion in a child process, so this table still has one symbol
    // afterwards and the count at the end is 2.
    EXPECT_DEATH(table.Add(Plain("B")), "mIteratorLocks");
  }
  table.Add(Plain("B"));
  EXPECT_EQ(table.Count(), 2U);
}

TEST(MemberWalks, VisitMethodsAndEventsApart) {
  ClassSymbol owner(KORVstring("C"));
  owner.AddProperty(std::make_unique<PropertySymbol>(KORVstring("P")));
  owner.AddMethod(testing::Method("A", {}));
  owner.AddEvent(testing::Event("E"));
  owner.AddMethod(testing::Method("B", {}));
  const SymbolTable& members = owner.GetMemberTable();

  // Runs one stepping function over a fresh iterator until it returns false, then checks that the
  // exhausted iterator has a null Value. Each walk starts again from the first member.
  const auto walk = [&](auto step) {
    std::vector<std::string> names;
    SymbolTableIterator it(members);
    while (step(it)) names.push_back(Text(it.Value()->Name()));
    EXPECT_EQ(it.Value(), nullptr);
    return names;
  };
  EXPECT_EQ(walk(NextMethod), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(walk(NextEvent), (std::vector<std::string>{"E"}));
  // The member kind takes in properties, methods and events alike, so this walk gives the order in
  // which they were added.
  EXPECT_EQ(walk([](SymbolTableIterator& it) { return NextOfKind(it, Symbol::kMember); }),
            (std::vector<std::string>{"P", "A", "E", "B"}));
  EXPECT_TRUE(
      walk([](SymbolTableIterator& it) { return NextOfKind(it, Symbol::kConstant); }).empty());
}

TEST(SourceUnitMarking, FlagsEveryUnitSteppedOnWhileACompilationRuns) {
  SourceUnitDependencyLink first(KORVstring("First"), KORVstring(), nullptr);
  SourceUnitDependencyLink second(KORVstring("Second"), KORVstring(), nullptr);
  SymbolTable table;
  ConstantSymbol a(KORVstring("A"));
  ConstantSymbol b(KORVstring("B"));
  table.Add(CloneSymbol(a, &first));
  table.Add(CloneSymbol(b, &second));

  // With no source context alive, a complete walk leaves the units unmarked.
  for (SymbolTableIterator it(table); it.Next();) {
  }
  EXPECT_FALSE(first.mUsed);

  SrcContext context(HostBuildTarget());
  SymbolTableIterator it(table);
  // The table holds no method, so the search runs to the end and returns false. Both units are
  // marked all the same, because marking follows the symbols stepped on and not the ones that
  // match.
  EXPECT_FALSE(NextOfKind(it, Symbol::kMethod));
  EXPECT_TRUE(first.mUsed);
  EXPECT_TRUE(second.mUsed);
}

}  // namespace
}  // namespace korvel
