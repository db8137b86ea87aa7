// Walking the values that the grammar joins into lists: a list of one is the value itself.
#pragma once

#include "compiler/core/context/SemBase.h"

namespace korvel {

// Calls fn for each element of the list, or once for a value that is no list; nothing for null.
template <typename Fn>
void ForEachElement(SemBase* list, Fn&& fn) {
  if (!list) return;
  if (!list->IsList()) {
    fn(list);
    return;
  }
  for (SemBase* element = list->First(); element; element = element->NextSibling()) fn(element);
}

}  // namespace korvel
