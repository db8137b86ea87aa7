#include "compiler/core/symbols/KnownNames.h"

#include <array>

namespace korvel {

namespace {

constexpr std::array<std::string_view, kKnownNameCount> kTexts = {
#define KNOWN_NAME(name, text) text,
#include "compiler/core/symbols/KnownNames.def"
};

}  // namespace

std::string_view KnownNameText(KnownName name) { return kTexts[static_cast<uint32_t>(name)]; }

const KORVstring& WellKnownName(KnownName name) {
  // Built on first use rather than at load, so that no string is made before the string layer is
  // ready; released at exit.
  static const std::array<KORVstring, kKnownNameCount> strings = [] {
    std::array<KORVstring, kKnownNameCount> made;
    for (uint32_t index = 0; index < kKnownNameCount; ++index) {
      made[index] = KORVstring(kTexts[index], kEncodingUTF8);
    }
    return made;
  }();
  return strings[static_cast<uint32_t>(name)];
}

}  // namespace korvel
