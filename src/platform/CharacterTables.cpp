/*
 * Derives the byte tables and the text order of an encoding by converting to UTF-32 and asking the
 * Unicode case functions about the resulting code points. The three fill functions probe a
 * converter with short inputs and give every entry of their table a value, a default where a byte
 * does not decode. CollateText decodes whole texts, and shares CollationKey with
 * FillByteCollationKeys so that single bytes and texts sort alike.
 */
#include "platform/CharacterTables.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/TextConverter.h"
#include "platform/UnicodeCase.h"

namespace korvel {
namespace {

constexpr uint32_t kUTF32 = 0x1C000100;

// Only the low 16 bits count, so 0x0100 and kUTF32, 0x1C000100, both pass.
bool IsUnicodeForm(uint32_t encoding) { return (encoding & 0xFFFF) == 0x0100; }

// The code point of a one-byte character, or false when the byte is not one.
bool DecodeByte(TextConverter& reader, uint8_t byte, uint32_t& character) {
  std::string out;
  const char in = static_cast<char>(byte);
  // Four bytes of output are exactly one code point; a byte that yields none or several counts as
  // no character.
  if (!reader.Convert({&in, 1}, out) || out.size() != 4) return false;
  std::memcpy(&character, out.data(), 4);
  return true;
}

std::vector<uint32_t> Decode(const char* text, size_t length, uint32_t encoding, bool& ok) {
  std::vector<uint32_t> characters;
  std::unique_ptr<TextConverter> reader = TextConverter::Open(encoding, kUTF32);
  std::string out;
  ok = reader && reader->Convert({text, length}, out);
  if (ok) {
    characters.resize(out.size() / 4);
    std::memcpy(characters.data(), out.data(), characters.size() * 4);
  }
  return characters;
}

// Letter case ignored first, then small before capital, then code point order.
uint64_t CollationKey(uint32_t character) {
  const uint64_t capital = character == LowerCaseOf(character) ? 0 : 1;
  // A code point needs at most 21 bits, so the three fields cannot overlap. 'a' gives 0x61 << 22 |
  // 0x61 and 'A' gives 0x61 << 22 | 1 << 21 | 0x41: 'a' comes just before 'A', and both before
  // 'b'.
  return uint64_t{LowerCaseOf(character)} << 22 | capital << 21 | character;
}

template <typename Key>
int32_t CompareBy(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, Key key) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const auto x = key(a[i]);
    const auto y = key(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

void FillLeadByteTable(uint32_t encoding, uint8_t table[256]) {
  std::memset(table, 0, 256);
  if (IsUnicodeForm(encoding)) return;
  std::unique_ptr<TextConverter> reader = TextConverter::Open(encoding, kUTF32);
  if (!reader) return;
  // A lead byte does not read alone, but reads as one character with some byte after it.
  for (int byte = 0x80; byte < 256; ++byte) {
    uint32_t character;
    if (DecodeByte(*reader, static_cast<uint8_t>(byte), character)) continue;
    // The search ends at the first trail byte, from 0x40 to 0xFE, that completes a single
    // character.
    for (int trail = 0x40; trail < 0xFF && !table[byte]; ++trail) {
      const char pair[2] = {static_cast<char>(byte), static_cast<char>(trail)};
      std::string out;
      table[byte] = reader->Convert({pair, 2}, out) && out.size() == 4;
    }
  }
}

void FillByteCaseTables(uint32_t encoding, uint8_t upper[256], uint8_t lower[256]) {
  for (int byte = 0; byte < 256; ++byte) upper[byte] = lower[byte] = static_cast<uint8_t>(byte);
  std::unique_ptr<TextConverter> reader = TextConverter::Open(encoding, kUTF32);
  std::unique_ptr<TextConverter> writer = TextConverter::Open(kUTF32, encoding);
  if (!reader || !writer || IsUnicodeForm(encoding)) return;
  const auto encode = [&](uint32_t character, uint8_t& byte) {
    std::string out;
    // On this return the byte keeps the identity value that the first loop gave it.
    if (!writer->Convert({reinterpret_cast<const char*>(&character), 4}, out) || out.size() != 1)
      return;
    byte = static_cast<uint8_t>(out[0]);
  };
  for (int byte = 0; byte < 256; ++byte) {
    uint32_t character;
    if (!DecodeByte(*reader, static_cast<uint8_t>(byte), character)) continue;
    encode(UpperCaseOf(character), upper[byte]);
    encode(LowerCaseOf(character), lower[byte]);
  }
}

void FillByteCollationKeys(uint32_t encoding, uint64_t keys[256]) {
  std::unique_ptr<TextConverter> reader =
      IsUnicodeForm(encoding) ? nullptr : TextConverter::Open(encoding, kUTF32);
  for (int byte = 0; byte < 256; ++byte) {
    uint32_t character;
    // Bit 63 lies above every bit a collation key can use, which puts undecodable bytes last.
    keys[byte] = reader && DecodeByte(*reader, static_cast<uint8_t>(byte), character)
                     ? CollationKey(character)
                     : uint64_t{1} << 63 | byte;
  }
}

int32_t CollateText(const char* a, size_t aLength, const char* b, size_t bLength,
                    uint32_t encoding) {
  bool aRead;
  bool bRead;
  const std::vector<uint32_t> x = Decode(a, aLength, encoding, aRead);
  const std::vector<uint32_t> y = Decode(b, bLength, encoding, bRead);
  // One unreadable text is enough to compare both by bytes, since decoded and raw forms have no
  // common order.
  if (!aRead || !bRead) {
    const int order = std::memcmp(a, b, std::min(aLength, bLength));
    if (order) return order < 0 ? -1 : 1;
    return aLength == bLength ? 0 : (aLength < bLength ? -1 : 1);
  }
  // Case counts only when the whole texts match without it. "Ab" sorts before "aC" because b
  // precedes c, although CollationKey alone would put 'A' after 'a'.
  if (int32_t order = CompareBy(x, y, LowerCaseOf)) return order;
  return CompareBy(x, y, CollationKey);
}

}  // namespace korvel
