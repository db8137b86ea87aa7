#include "compiler/core/symbols/Symbol.h"

#include <utility>

#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/SourceRange.h"
#include "support/Failure.h"

namespace korvel {

SourceUnitDependencyLink::SourceUnitDependencyLink(KORVstring unitID, KORVstring reportText,
                                                   std::unique_ptr<SourceUnitDependencyLink> next)
    : mUnitID(std::move(unitID)), mReportText(std::move(reportText)), mNext(std::move(next)) {
  KV_CHECK(mUnitID.Length());
}

Symbol::Symbol(const KORVstring& name)
    : mName(name), mNameHash(NameHash(name)), mLine(CurrentTokenLine()) {}

Symbol::Symbol(const Symbol& original, SourceUnitDependencyLink* sourceUnit)
    : mName(original.mName),
      mNameHash(original.mNameHash),
      mSourceUnit(sourceUnit),
      mLine(original.mLine) {
  KV_ASSERT(nullptr == original.mSourceUnit);
}

Symbol::~Symbol() { KV_CHECK(nullptr == mOwner); }

uint32_t NameHash(const KORVstring& text) {
  uint32_t hash = 0;
  for (char byte : text.View()) {
    if (byte >= 'a' and byte <= 'z') byte = static_cast<char>(byte - 0x20);
    hash = hash * 31 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(byte)));
  }
  return hash;
}

void MarkSourceUnitUsed(const Symbol* symbol) {
  if (gContext and symbol and symbol->GetSourceUnit()) symbol->GetSourceUnit()->mUsed = true;
}

}  // namespace korvel
