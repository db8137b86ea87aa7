/*
 * Builds the byte tables of an encoding and hands out one shared set for it. GetScriptCharTables
 * first folds the encodings that have no set of their own onto ASCII or Mac OS Roman, then finds
 * the set or has MakeTables fill it. References handed out stay valid as more encodings are added,
 * because the map holds pointers to the sets and nothing here removes one.
 */
#include "text/ScriptCharTables.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/CharacterTables.h"
#include "text/Characters.h"
#include "text/TextEncoding.h"

namespace korvel {
namespace {

std::unique_ptr<ScriptCharTables> MakeTables(TextEncoding encoding) {
  auto tables = std::make_unique<ScriptCharTables>();
  FillLeadByteTable(encoding, tables->mParse);
  FillByteCaseTables(encoding, tables->mUpper, tables->mLower);
  tables->mDoubleByte = false;
  for (uint8_t lead : tables->mParse) tables->mDoubleByte |= lead != 0;

  struct Sorting {
    ScriptCharTables& mTables;
    uint64_t mKeys[256];
  } sorting{*tables, {}};
  FillByteCollationKeys(encoding, sorting.mKeys);
  for (int byte = 0; byte < 256; ++byte) tables->mSort[byte] = static_cast<uint8_t>(byte);
  // Both callbacks get places in mSort, and a key is found through the byte value standing there,
  // so only mSort is swapped and mKeys stays in byte order. Bytes with equal keys still end up
  // with different ranks.
  SortIndexRange(
      0, 256,
      [](int32_t i, int32_t j, void* context) -> int32_t {
        auto& s = *static_cast<Sorting*>(context);
        const uint64_t a = s.mKeys[s.mTables.mSort[i]];
        const uint64_t b = s.mKeys[s.mTables.mSort[j]];
        return a == b ? 0 : (a < b ? -1 : 1);
      },
      [](int32_t i, int32_t j, void* context) {
        auto& s = *static_cast<Sorting*>(context);
        std::swap(s.mTables.mSort[i], s.mTables.mSort[j]);
      },
      &sorting);
  // Inverts the order: if byte 97 stands at place 40, mRank[97] becomes 40.
  for (int place = 0; place < 256; ++place) {
    tables->mRank[tables->mSort[place]] = static_cast<uint8_t>(place);
  }
  return tables;
}

}  // namespace

bool ScriptCharTables::IsCaseless(const char* bytes, int32_t length) const {
  for (int32_t i = 0; i < length; ++i) {
    const auto byte = static_cast<uint8_t>(bytes[i]);
    // The trail byte is skipped, since its value may equal that of a letter. A lead byte at the
    // very end is tested as a single byte.
    if (mParse[byte] && i + 1 < length) {
      ++i;
    } else if (mUpper[byte] != mLower[byte]) {
      return false;
    }
  }
  return true;
}

const ScriptCharTables& GetScriptCharTables(TextEncoding encoding) {
  if (encoding == kEncodingNone) {
    encoding = kEncodingMacRoman;
  } else if (encoding == kEncodingUTF8 || !KeepsASCII(encoding)) {
    encoding = kEncodingASCII;
  }
  // Never destroyed, so that strings can still be handled while the process ends. The tables of
  // ASCII, which most texts use, are had without the lock.
  if (encoding == kEncodingASCII) {
    static const ScriptCharTables* const ascii = MakeTables(kEncodingASCII).release();
    return *ascii;
  }
  static std::mutex& guard = *new std::mutex;
  static auto& made = *new std::unordered_map<TextEncoding, std::unique_ptr<ScriptCharTables>>;
  // Held while the tables are made, so that two threads cannot both make them.
  std::lock_guard lock(guard);
  std::unique_ptr<ScriptCharTables>& tables = made[encoding];
  if (!tables) tables = MakeTables(encoding);
  return *tables;
}

}  // namespace korvel
