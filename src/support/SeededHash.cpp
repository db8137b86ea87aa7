#include "support/SeededHash.h"

#include <sys/random.h>

#include <bit>
#include <chrono>
#include <cstring>

namespace korvel {

namespace {

// The secret of this process, drawn on first use. Should the system give no random bytes, the
// clock's reading and an address stand in: still unknown to a script written in advance.
struct Key {
  uint64_t k0;
  uint64_t k1;
};

Key DrawKey() {
  Key key{};
  if (getrandom(&key, sizeof key, 0) != static_cast<ssize_t>(sizeof key)) {
    key.k0 = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    key.k1 = reinterpret_cast<uintptr_t>(&key) ^ (key.k0 << 17);
  }
  return key;
}

const Key& ProcessKey() {
  static const Key key = DrawKey();
  return key;
}

// A keyed 64-bit hash of the add-rotate-xor kind, with one mixing round per eight bytes and three
// to finish: strong enough that colliding keys cannot be found without the secret.
class KeyedHash {
 public:
  explicit KeyedHash(const Key& key)
      : v0(key.k0 ^ 0x736f6d6570736575),
        v1(key.k1 ^ 0x646f72616e646f6d),
        v2(key.k0 ^ 0x6c7967656e657261),
        v3(key.k1 ^ 0x7465646279746573) {}

  void Absorb(uint64_t word) {
    v3 ^= word;
    Round();
    v0 ^= word;
  }

  uint64_t Finish(uint64_t last) {
    Absorb(last);
    v2 ^= 0xff;
    Round();
    Round();
    Round();
    return v0 ^ v1 ^ v2 ^ v3;
  }

 private:
  void Round() {
    v0 += v1;
    v1 = std::rotl(v1, 13) ^ v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16) ^ v2;
    v0 += v3;
    v3 = std::rotl(v3, 21) ^ v0;
    v2 += v1;
    v1 = std::rotl(v1, 17) ^ v2;
    v2 = std::rotl(v2, 32);
  }

  uint64_t v0, v1, v2, v3;
};

constexpr uint64_t kLowerCaseBits = 0x2020202020202020;

// Clears the case bit of each byte of the word that is a lower-case ASCII letter.
uint64_t FoldCase(uint64_t word) {
  const uint64_t high = 0x8080808080808080;
  const uint64_t low7 = word & ~high;
  // A byte's top bit is set in each sum exactly when its low seven bits reach the bound.
  const uint64_t atLeastA = (low7 + 0x1f1f1f1f1f1f1f1f) & high;
  const uint64_t aboveZ = (low7 + 0x0505050505050505) & high;
  const uint64_t lower = atLeastA & ~aboveZ & ~word;
  return word & ~((lower >> 2) & kLowerCaseBits);
}

template <bool kIgnoreCase>
uint64_t HashBytes(std::string_view bytes) {
  KeyedHash hash(ProcessKey());
  const char* data = bytes.data();
  size_t left = bytes.size();
  for (; left >= 8; data += 8, left -= 8) {
    uint64_t word;
    std::memcpy(&word, data, 8);
    hash.Absorb(kIgnoreCase ? FoldCase(word) : word);
  }
  uint64_t tail = 0;
  std::memcpy(&tail, data, left);
  if (kIgnoreCase) tail = FoldCase(tail);
  return hash.Finish(tail | (uint64_t{bytes.size()} << 56));
}

}  // namespace

uint64_t SeededHash(std::string_view bytes) { return HashBytes<false>(bytes); }

uint64_t SeededHashIgnoringCase(std::string_view bytes) { return HashBytes<true>(bytes); }

uint64_t SeededHash(uint64_t value) {
  KeyedHash hash(ProcessKey());
  return hash.Finish(value);
}

}  // namespace korvel
