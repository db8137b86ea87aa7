#include "compiler/frontend/declarations/Attributes.h"

#include "compiler/core/context/SemBase.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "text/StringMap.h"

namespace korvel {

// The declaration pass has read the attributes already; here they are only checked.
SemBase* CompileAttribute(SemBase* name, SemBase*) { return name; }

SemBase* CheckDuplicateAttributes(SemBase* attributes) {
  if (!attributes) return attributes;
  StringMap<bool> seen;
  SemBase* entry = attributes->IsList() ? attributes->First() : attributes;
  for (; entry; entry = attributes->IsList() ? entry->NextSibling() : nullptr) {
    const KORVstring name = entry->toString();
    if (seen.HasEntry(name)) {
      Error(ErrorCode::DuplicateAttribute, entry->GetSourceRange());
    } else {
      seen.AddKey(name);
    }
  }
  return attributes;
}

}  // namespace korvel
