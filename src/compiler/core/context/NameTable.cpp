#include "compiler/core/context/NameTable.h"

namespace korvel {

std::string FoldedName(const KORVstring& name) {
  std::string folded(name.View());
  for (char& byte : folded) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
  }
  return folded;
}

}  // namespace korvel
