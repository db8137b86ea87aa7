// The answer of every method lookup: a shared list of borrowed methods, or no list at all when no
// method matched.
#pragma once

#include <memory>

#include "support/SimpleVector.h"
#include "support/SmartRef.h"

namespace korvel {

class MethodSymbol;

using MethodList = SmartRef<SimpleVector<MethodSymbol*>>;

// Appends, making the list on the first method.
inline void AppendMethod(MethodList& list, MethodSymbol* method) {
  if (!list.IsValid()) list = std::make_unique<SimpleVector<MethodSymbol*>>();
  list->push_back(method);
}

inline void AppendMethods(MethodList& list, const MethodList& more) {
  if (!more.IsValid()) return;
  for (MethodSymbol* method : *more) AppendMethod(list, method);
}

inline bool IsEmpty(const MethodList& list) { return !list.IsValid() or list->empty(); }

// A list without entries becomes no list.
inline MethodList NullIfEmpty(const MethodList& list) {
  return IsEmpty(list) ? MethodList() : list;
}

}  // namespace korvel
