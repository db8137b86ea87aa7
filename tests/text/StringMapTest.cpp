/*
 * Checks a map keyed by strings that remembers the order of insertion and finds its entries by
 * hash. A key policy supplies Hash and Equal, which decides whether case matters. Iterators start
 * before the first entry and stay usable while entries are deleted around them, because the map
 * knows which iterators are walking it. Emptying or destroying the map under a live iterator is
 * reported as a failed condition, which the last test collects through a recording handler.
 */
#include "text/StringMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/RecordingHandler.h"
#include "text/TextEncoding.h"

namespace korvel {
namespace {

// Works for maps of either key policy, since it takes the iterator type from the map. Next has to
// come before Key, because a new iterator stands before the first entry.
template <typename Map>
std::vector<std::string> KeysInOrder(const Map& map) {
  std::vector<std::string> keys;
  typename Map::Iterator walk(map);
  while (walk.Next()) keys.emplace_back(walk.Key().View());
  return keys;
}

TEST(StringMapTest, KeepsTheOrderOfInsertion) {
  StringMap<int> map;
  for (const char* key : {"delta", "alpha", "Charlie", "bravo"}) map.SetEntry(key, 1);
  // "ALPHA" meets the entry "alpha": the value becomes 2, while the key keeps its first spelling
  // and its second place, and the count stays 4.
  map.SetEntry("ALPHA", 2);
  EXPECT_EQ(KeysInOrder(map), (std::vector<std::string>{"delta", "alpha", "Charlie", "bravo"}));
  EXPECT_EQ(map.Count(), 4U);
  int value = 0;
  EXPECT_TRUE(map.GetEntry("alpha", value));
  EXPECT_EQ(value, 2);
}

TEST(StringMapTest, NamesIgnoreCaseButLiteralsDoNot) {
  StringMap<int> names;
  CaseSensitiveStringMap<int> literals;
  for (const char* key : {"Name", "NAME", "name"}) {
    names.SetEntry(key, 1);
    literals.SetEntry(key, 1);
  }
  EXPECT_EQ(names.Count(), 1U);
  EXPECT_TRUE(names.HasEntry("nAmE"));
  EXPECT_EQ(literals.Count(), 3U);
  EXPECT_FALSE(literals.HasEntry("nAmE"));

  // A copy follows the same rule as its original.
  const CaseSensitiveStringMap<int> copy(literals);
  EXPECT_EQ(KeysInOrder(copy), (std::vector<std::string>{"Name", "NAME", "name"}));
  // Deleting from the original must leave the copy whole, so the two cannot share entries.
  literals.DeleteEntry("NAME");
  EXPECT_TRUE(copy.HasEntry("NAME"));
}

TEST(StringMapTest, AKeyIsFoundInWhateverEncodingItIsGiven) {
  StringMap<int> map;
  map.SetEntry("Größe", 7);
  // Five UTF-16 units make 10 bytes. The length is given because the literal holds zero bytes.
  const KORVstring utf16(std::string_view("G\0r\0\xF6\0\xDF\0\x65\0", 10), kEncodingUTF16LE);
  int value = 0;
  EXPECT_TRUE(map.GetEntry(utf16, value));
  EXPECT_EQ(value, 7);

  map.SetEntry(KORVstring(std::string_view("K\0\xE4\0s\0\x65\0", 8), kEncodingUTF16LE), 8);
  StringMapIterator walk(map);
  walk.Next();
  walk.Next();
  // The key went in as UTF-16LE but is kept as UTF-8, so a walk shows keys in one encoding however
  // they were set.
  EXPECT_EQ(walk.Key().View(), "Käse");
  EXPECT_EQ(walk.Key().Encoding(), kEncodingUTF8);
}

TEST(StringMapTest, GrowsPastThreeQuartersOfItsBinsAndFindsEverything) {
  constexpr int kKeys = 5000;
  StringMap<int> map;
  // A lookup must also work before the map has received its first entry.
  EXPECT_FALSE(map.HasEntry("never"));
  for (int key = 0; key < kKeys; ++key) map.SetEntry(("key" + std::to_string(key)).c_str(), key);
  EXPECT_EQ(map.Count(), static_cast<uint32_t>(kKeys));
  for (int key = 0; key < kKeys; ++key) {
    int value = -1;
    // The upper case spelling tests the hash as well as the comparison: "KEY7" must hash like
    // "key7", or the search would look in the wrong bin.
    ASSERT_TRUE(map.GetEntry(("KEY" + std::to_string(key)).c_str(), value)) << key;
    EXPECT_EQ(value, key);
  }
  // Removes 0, 2, 4 up to 4998, which is 2500 keys, so key1 becomes the first in order and key4999
  // stays the last.
  for (int key = 0; key < kKeys; key += 2) map.DeleteEntry(("key" + std::to_string(key)).c_str());
  EXPECT_EQ(map.Count(), static_cast<uint32_t>(kKeys / 2));
  EXPECT_FALSE(map.HasEntry("key10"));
  EXPECT_TRUE(map.HasEntry("key11"));
  const std::vector<std::string> keys = KeysInOrder(map);
  EXPECT_EQ(keys.front(), "key1");
  EXPECT_EQ(keys.back(), "key4999");
}

TEST(StringMapTest, IteratorsStepOverDeletedEntries) {
  StringMap<KORVstring> map;
  for (const char* key : {"a", "b", "c", "d"}) map.SetEntry(key, KORVstring(key) + "!");
  StringMapIterator standing(map);
  StringMapIterator behind(map);
  KORVstring value;
  ASSERT_TRUE(standing.NextValue(value));
  ASSERT_TRUE(standing.NextValue(value));
  EXPECT_EQ(value.View(), "b!");
  ASSERT_TRUE(behind.Next());

  map.DeleteEntry("b");  // the entry one iterator stands on
  map.DeleteEntry("C");  // one ahead of both
  // The iterator keeps its place although its entry is gone: it shows an empty key, and its next
  // step goes on to "d", over the deleted "c".
  EXPECT_TRUE(standing.Key().IsEmpty());
  ASSERT_TRUE(standing.NextValue(value));
  EXPECT_EQ(value.View(), "d!");
  // This one stood on "a", so a single step has to pass both deleted entries.
  ASSERT_TRUE(behind.Next());
  EXPECT_EQ(behind.Key().View(), "d");

  map.DeleteEntry("d");  // the last, under both
  EXPECT_FALSE(standing.Next());
  EXPECT_FALSE(behind.NextValue(value));
  // A step that fails leaves the caller's value alone, so "d!" is still there from the earlier
  // read.
  EXPECT_EQ(value.View(), "d!");
  EXPECT_FALSE(standing.Key().Record());
  EXPECT_EQ(KeysInOrder(map), (std::vector<std::string>{"a"}));
}

TEST(StringMapTest, AFreshIteratorStandsOnNothingUntilItsFirstStep) {
  StringMap<int> map;
  map.SetEntry("only", 1);
  const std::unique_ptr<StringMap<int>::Iterator> walk = map.NewIterator();
  int value = 5;
  EXPECT_FALSE(walk->Key().Record());
  // With no current entry, Value answers false and does not touch its argument, hence the 5 below.
  EXPECT_FALSE(walk->Value(value));
  EXPECT_EQ(value, 5);
  EXPECT_TRUE(walk->NextValue(value));
  EXPECT_EQ(value, 1);
  EXPECT_EQ(walk->Key().View(), "only");
  EXPECT_FALSE(walk->Next());
  EXPECT_FALSE(walk->Key().Record());
}

// Counts key comparisons, to show which entries an operation looks at.
struct CountedKeys {
  // Shared by every map that uses this policy, so a test must reset it before it measures.
  static inline int compared = 0;
  static uint32_t Hash(std::string_view key) { return IgnoreCaseKeys::Hash(key); }
  static bool Equal(const KORVstring& stored, const KORVstring& probe) {
    ++compared;
    return IgnoreCaseKeys::Equal(stored, probe);
  }
};

TEST(StringMapTest, DeletingLooksOnlyAtTheKeysOfOneBin) {
  StringMap<int, CountedKeys> map;
  constexpr int kKeys = 20000;
  for (int key = 0; key < kKeys; ++key) map.SetEntry(("k" + std::to_string(key)).c_str(), key);
  // Filling the map may compare keys too, so the count starts afresh here.
  CountedKeys::compared = 0;
  // Deletes from the end of the order, the worst case for a search from the front: key 19999 has
  // 19999 entries before it. The limit below allows 800 comparisons, an average of 8 for each
  // deletion.
  for (int key = kKeys - 1; key >= kKeys - 100; --key) {
    map.DeleteEntry(("k" + std::to_string(key)).c_str());
  }
  EXPECT_EQ(map.Count(), static_cast<uint32_t>(kKeys - 100));
  // A walk of the order would compare thousands of keys for each deletion.
  EXPECT_LT(CountedKeys::compared, 100 * 8);
}

TEST(StringMapTest, IteratorsStillWalkingWhenTheEntriesGoAreReported) {
  RecordingHandler failures;
  StringMap<int> map;
  map.SetEntry("x", 1);
  StringMapIterator walk(map);
  map.DeleteAll();
  EXPECT_EQ(map.Count(), 0U);
  EXPECT_FALSE(walk.Next());
  map.SetEntry("y", 2);
  // The text must match the condition as the map's check spells it, so rewording that check breaks
  // this test. Taking the conditions also clears them, on which the final check for no further
  // calls rests.
  EXPECT_EQ(failures.TakeConditions(), (std::vector<std::string>{"NULL == mIterators"}));

  {
    auto doomed = std::make_unique<StringMap<int>>();
    doomed->SetEntry("z", 3);
    const std::unique_ptr<StringMap<int>::Iterator> orphan = doomed->NewIterator();
    // The iterator outlives its map here. Its next step, and its own destruction at the end of the
    // block, must not reach into the freed map.
    doomed.reset();
    EXPECT_EQ(failures.TakeConditions(), (std::vector<std::string>{"NULL == mIterators"}));
    EXPECT_FALSE(orphan->Next());
  }
  EXPECT_TRUE(failures.calls.empty());
}

}  // namespace
}  // namespace korvel
