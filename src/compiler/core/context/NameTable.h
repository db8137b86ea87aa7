// A small map from names to values for the compile context's bookkeeping: labels, link names,
// generated stubs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "text/KORVstring.h"

namespace korvel {

// The key under which a name is found: its bytes with ASCII letters in upper case.
std::string FoldedName(const KORVstring& name);

// Names matched without regard to letter case, kept in the order they were first set.
template <typename Value>
class NameTable {
 public:
  // Replaces the value of a name already present, which keeps its place.
  void Set(const KORVstring& name, Value value);
  // Null when absent.
  const Value* Find(const KORVstring& name) const;
  bool Contains(const KORVstring& name) const { return Find(name) != nullptr; }
  void Remove(const KORVstring& name);
  void Clear();
  uint32_t Size() const { return static_cast<uint32_t>(mIndex.size()); }

  // Calls visit(name, value) in order.
  template <typename Visitor>
  void ForEach(Visitor visit) const {
    for (const Entry& entry : mEntries) {
      if (entry.live) visit(entry.name, entry.value);
    }
  }

 private:
  struct Entry {
    KORVstring name;
    Value value;
    bool live;
  };
  std::vector<Entry> mEntries;
  std::unordered_map<std::string, size_t> mIndex;
};

template <typename Value>
void NameTable<Value>::Set(const KORVstring& name, Value value) {
  auto [place, added] = mIndex.try_emplace(FoldedName(name), mEntries.size());
  if (added) {
    mEntries.push_back({name, std::move(value), true});
  } else {
    mEntries[place->second].value = std::move(value);
  }
}

template <typename Value>
const Value* NameTable<Value>::Find(const KORVstring& name) const {
  auto place = mIndex.find(FoldedName(name));
  return place == mIndex.end() ? nullptr : &mEntries[place->second].value;
}

template <typename Value>
void NameTable<Value>::Remove(const KORVstring& name) {
  auto place = mIndex.find(FoldedName(name));
  if (place == mIndex.end()) return;
  mEntries[place->second].live = false;
  mIndex.erase(place);
}

template <typename Value>
void NameTable<Value>::Clear() {
  mEntries.clear();
  mIndex.clear();
}

}  // namespace korvel
