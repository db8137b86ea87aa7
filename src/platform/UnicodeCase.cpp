#include "platform/UnicodeCase.h"

#include <vector>

namespace korvel {
namespace {

struct Folding {
  uint16_t mCharacter;
  uint16_t mFolded;
  bool mIsCapital;
};

constexpr Folding kFoldings[] = {
#define CASE_FOLDING(character, folded, capital) {character, folded, capital},
#include "platform/CaseFolding.def"
#undef CASE_FOLDING
};

// Direct tables over the plane: the fold of each character, and the upper case of each folded
// value that has one.
struct CaseTables {
  std::vector<uint16_t> mLower = std::vector<uint16_t>(0x10000);
  std::vector<uint16_t> mUpper = std::vector<uint16_t>(0x10000);
  std::vector<bool> mCased = std::vector<bool>(0x10000);

  CaseTables() {
    for (uint32_t c = 0; c < 0x10000; ++c) mLower[c] = mUpper[c] = static_cast<uint16_t>(c);
    for (const Folding& folding : kFoldings) {
      mLower[folding.mCharacter] = folding.mFolded;
      mCased[folding.mCharacter] = mCased[folding.mFolded] = true;
      if (folding.mIsCapital) mUpper[folding.mFolded] = folding.mCharacter;
    }
  }
};

// Never destroyed, so that case can still be mapped while the process ends.
const CaseTables& Tables() {
  static const CaseTables& tables = *new CaseTables;
  return tables;
}

}  // namespace

uint32_t UpperCaseOf(uint32_t character) {
  return character < 0x10000 ? Tables().mUpper[character] : character;
}

uint32_t LowerCaseOf(uint32_t character) {
  return character < 0x10000 ? Tables().mLower[character] : character;
}

bool HasCase(uint32_t character) { return character < 0x10000 && Tables().mCased[character]; }

}  // namespace korvel
