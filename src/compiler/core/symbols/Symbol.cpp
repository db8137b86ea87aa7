/*
 * Fixes a symbol's name, hash and line at construction, so that a table can file it without
 * hashing the name again. A copy takes all three from its original and adds the unit link through
 * which MarkSourceUnitUsed flags that unit.
 */
#include "compiler/core/symbols/Symbol.h"

#include <utility>

#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/SourceRange.h"
#include "support/Failure.h"
#include "support/SeededHash.h"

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

// A table keeps raw pointers to the symbols it holds and clears the owner just before deleting
// one, so deleting a symbol that is still filed trips this check.
Symbol::~Symbol() { KV_CHECK(nullptr == mOwner); }

uint32_t NameHash(const KORVstring& text) {
  return static_cast<uint32_t>(SeededHashIgnoringCase(text.View()));
}

void MarkSourceUnitUsed(const Symbol* symbol) {
  if (gContext and symbol and symbol->GetSourceUnit()) symbol->GetSourceUnit()->mUsed = true;
}

}  // namespace korvel
