#include "support/SeededHash.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace korvel {
namespace {

char Upper(char byte) { return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 32) : byte; }

// Every byte value, at every place of a text longer than one word, and in the short tail: a letter
// hashes as its other case does, and no other byte is taken for another.
TEST(SeededHash, IgnoringCaseFoldsExactlyTheASCIILettersWhereverTheyStand) {
  for (size_t place = 0; place < 19; ++place) {
    for (int value = 0; value < 256; ++value) {
      std::string text(19, 'k');
      text.resize(place + 1 + place % 3);
      text[place] = static_cast<char>(value);
      std::string upper = text;
      for (char& byte : upper) byte = Upper(byte);
      EXPECT_EQ(SeededHashIgnoringCase(text), SeededHashIgnoringCase(upper))
          << place << " " << value;
      const bool letter = (value | 0x20) >= 'a' && (value | 0x20) <= 'z';
      if (!letter) {
        std::string other = text;
        other[place] = static_cast<char>(value ^ 0x20);
        EXPECT_NE(SeededHashIgnoringCase(text), SeededHashIgnoringCase(other))
            << place << " " << value;
      }
    }
  }
}

TEST(SeededHash, TellsApartTextsOfOneFixedHashAndOfOnlyTheirLength) {
  const std::vector<std::string> texts = {
      "", std::string(1, '\0'), std::string(2, '\0'), "AO", "B0", "AOB0AOB0", "B0AOB0AO"};
  std::set<uint64_t> hashes;
  for (const std::string& text : texts) hashes.insert(SeededHash(text));
  EXPECT_EQ(hashes.size(), 7U);
  EXPECT_NE(SeededHash("abc"), SeededHash("ABC"));
  EXPECT_EQ(SeededHash("abc"), SeededHash(std::string("abc")));
  EXPECT_NE(SeededHash(uint64_t{1}), SeededHash(uint64_t{2}));
}

}  // namespace
}  // namespace korvel
