// Searching without regard to case allocates nothing: no copy of the text or the needle, folded
// or converted. Nor does a text of one seven-bit character, however many of them are held.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "text/KORVstring.h"
#include "text/StringOps.h"

namespace {

std::atomic<long> gBlocks{0};

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator calls this for each block it hands out. Like the malloc below, it must
// be visible to the shared libraries.
extern "C" [[gnu::visibility("default")]] void __sanitizer_malloc_hook(const volatile void*,
                                                                       size_t) {
  ++gBlocks;
}
#else
// The C library's own allocator, which no public header declares.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" void* __libc_malloc(size_t size);
extern "C" [[gnu::visibility("default")]] void* malloc(size_t size) noexcept {
  ++gBlocks;
  return __libc_malloc(size);
}
#endif

namespace korvel {
namespace {

TEST(NoCopyTest, SearchingIgnoringCaseAllocatesNothing) {
  StringOps& ops = GetStringOps();
  ASSERT_GT(gBlocks.load(), 0) << "the allocator's blocks are not counted";
  std::string words;
  while (words.size() < 100000) words += "École ÉCOLX straße; ";
  for (TextEncoding encoding : {kEncodingUTF8, kEncodingASCII}) {
    const KORVstring text(encoding == kEncodingUTF8 ? words : std::string(100000, 'x') + "ABC",
                          encoding);
    const KORVstring needle(encoding == kEncodingUTF8 ? "écolx STRASSE" : "abc", encoding);
    const KORVstring separator(encoding == kEncodingUTF8 ? "ÉCOLE" : "b", encoding);
    // The first use of an encoding builds its tables.
    ops.InStr(text.Record(), needle.Record(), 1);
    ops.CountFields(text.Record(), separator.Record());

    const long before = gBlocks;
    const int32_t found = ops.InStr(text.Record(), needle.Record(), 3);
    const int32_t fields = ops.CountFields(text.Record(), separator.Record());
    EXPECT_EQ(gBlocks - before, 0) << encoding;
    EXPECT_EQ(found, encoding == kEncodingUTF8 ? 0 : 100001);
    EXPECT_GT(fields, 1);
  }
}

// Each character cut from a seven-bit text, and each Chr below 128, is a text of its own that keeps
// its encoding, yet none of them takes a block; relabelling one leaves the others as they were.
TEST(NoCopyTest, OneCharacterTextsAreHadWithoutAllocating) {
  StringOps& ops = GetStringOps();
  const std::string letters = "the quick brown fox, 123";
  std::vector<KORVstring> held;
  held.reserve(4 * letters.size() + 1);
  for (TextEncoding encoding : {kEncodingUTF8, kEncodingASCII}) {
    const KORVstring text(letters, encoding);
    const long before = gBlocks;
    for (int32_t position = 1; position <= text.Length(); ++position) {
      KORVstring& character = held.emplace_back();
      character.Adopt(ops.Mid(text.Record(), position, 1));
      held.emplace_back().Adopt(ops.Chr(letters[position - 1], kEncodingNone));
      EXPECT_EQ(character.View(), letters.substr(position - 1, 1));
      EXPECT_EQ(character.Encoding(), encoding);
    }
    EXPECT_EQ(gBlocks - before, 0) << encoding;
  }
  KORVstring relabelled = held.front();
  relabelled.SetEncoding(kEncodingNone);
  EXPECT_EQ(relabelled.Encoding(), kEncodingNone);
  EXPECT_EQ(held.front().Encoding(), kEncodingUTF8);
  EXPECT_EQ(relabelled.View(), "t");
  held.clear();
  const KORVstring after(std::string_view("t"), kEncodingUTF8);
  KORVstring again;
  again.Adopt(ops.Mid(after.Record(), 1, 1));
  EXPECT_EQ(again.View(), "t");
}

}  // namespace
}  // namespace korvel
