// Maps from a text to a value, kept both in hash bins and in the order in which the entries were
// added: iteration follows that order. A map knows the iterators that walk it, so that removing an
// entry never leaves one standing on it.
//
// Keys are held in UTF-8, whatever encoding they are given in. The rule for keys is a type: the
// language's names ignore letter case, which is the default; string literals must not, and use
// CaseSensitiveStringMap. Maps are used on one thread at a time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "support/Failure.h"
#include "support/SeededHash.h"
#include "text/KORVstring.h"

namespace korvel {

// Keys that match whatever the case of their ASCII letters.
struct IgnoreCaseKeys {
  static uint32_t Hash(std::string_view key) {
    return static_cast<uint32_t>(SeededHashIgnoringCase(key));
  }
  static bool Equal(const KORVstring& stored, const KORVstring& probe) { return stored == probe; }
};

// Keys that match only byte for byte, in the same encoding.
struct ExactKeys {
  static uint32_t Hash(std::string_view key) { return static_cast<uint32_t>(SeededHash(key)); }
  static bool Equal(const KORVstring& stored, const KORVstring& probe) {
    if (stored.Record() == probe.Record()) return true;
    if (!stored.Record() || !probe.Record()) return false;
    return stored.Encoding() == probe.Encoding() && stored.View() == probe.View();
  }
};

template <typename T, typename Keys>
class StringMapIterator;

template <typename T, typename Keys = IgnoreCaseKeys>
class StringMap {
 public:
  using Iterator = StringMapIterator<T, Keys>;

  StringMap() = default;
  // The copy has the entries in the same order, and as many bins.
  StringMap(const StringMap& other) : mQtyBins(other.mQtyBins) {
    for (const Node* node = other.mFirst; node; node = node->mOrderNext) {
      SetEntry(node->mKey, node->mValue);
    }
  }
  StringMap& operator=(const StringMap&) = delete;
  // Iterators still registered are reported and left standing on nothing.
  ~StringMap() {
    DetachIterators();
    DestroyNodes();
  }

  uint32_t Count() const { return mQtyEntries; }

  // Inserts, or replaces the value of the key's entry, which then keeps its place in the order.
  void SetEntry(const KORVstring& key, T value) {
    const KORVstring form = KeyForm(key);
    if (!mBins) mBins = std::make_unique<Node*[]>(mQtyBins);
    Node*& bin = mBins[Keys::Hash(form.View()) % mQtyBins];
    for (Node* node = bin; node; node = node->mBinNext) {
      if (Keys::Equal(node->mKey, form)) {
        node->mValue = std::move(value);
        return;
      }
    }
    bin = new Node{bin, nullptr, mLast, form, std::move(value)};
    (mLast ? mLast->mOrderNext : mFirst) = bin;
    mLast = bin;
    ++mQtyEntries;
    if (mQtyEntries > uint64_t{mQtyBins} * 3 / 4) ResizeBins(mQtyBins * 2);
  }

  // For maps that are sets of names.
  void AddKey(const KORVstring& key) { SetEntry(key, true); }

  bool HasEntry(const KORVstring& key) const { return Find(key) != nullptr; }

  // Answers whether the key is there; out is left alone when it is not.
  bool GetEntry(const KORVstring& key, T& out) const {
    const Node* node = Find(key);
    if (node) out = node->mValue;
    return node != nullptr;
  }

  // Removes the key's entry, if it has one, without walking the other entries. An iterator
  // standing on it moves back before its successor, so that its next step lands there.
  void DeleteEntry(const KORVstring& key) {
    if (!mBins) return;
    const KORVstring form = KeyForm(key);
    Node** link = &mBins[Keys::Hash(form.View()) % mQtyBins];
    while (*link && !Keys::Equal((*link)->mKey, form)) link = &(*link)->mBinNext;
    Node* node = *link;
    if (!node) return;
    *link = node->mBinNext;
    for (Iterator* iterator = mIterators; iterator; iterator = iterator->mNextIterator) {
      if (iterator->mCurrent == node) {
        iterator->mCurrent = node->mOrderNext;
        iterator->mStarted = false;
      }
    }
    (node->mOrderPrev ? node->mOrderPrev->mOrderNext : mFirst) = node->mOrderNext;
    (node->mOrderNext ? node->mOrderNext->mOrderPrev : mLast) = node->mOrderPrev;
    delete node;
    --mQtyEntries;
  }

  // Removes every entry; the bins stay. No iterator may be walking the map: one that is is
  // reported and left standing on nothing.
  void DeleteAll() {
    if (!mBins) return;
    if (!KV_CHECK(NULL == mIterators)) {
      for (Iterator* iterator = mIterators; iterator; iterator = iterator->mNextIterator) {
        iterator->mCurrent = nullptr;
        iterator->mStarted = true;
      }
    }
    DestroyNodes();
    std::fill_n(mBins.get(), mQtyBins, nullptr);
  }

  std::unique_ptr<Iterator> NewIterator() const { return std::make_unique<Iterator>(*this); }

 private:
  friend Iterator;

  struct Node {
    Node* mBinNext;
    Node* mOrderNext;
    Node* mOrderPrev;
    KORVstring mKey;
    T mValue;
  };

  // Every key is hashed and compared in UTF-8. One that does not convert is used as it is.
  static KORVstring KeyForm(const KORVstring& key) {
    if (!key.Record() || key.Encoding() == kEncodingUTF8 || key.Encoding() == kEncodingNone) {
      return key;
    }
    KORVstring form = ConvertToUTF8(key);
    return form.Record() ? form : key;
  }

  const Node* Find(const KORVstring& key) const {
    if (!mBins) return nullptr;
    const KORVstring form = KeyForm(key);
    const Node* node = mBins[Keys::Hash(form.View()) % mQtyBins];
    while (node && !Keys::Equal(node->mKey, form)) node = node->mBinNext;
    return node;
  }

  void ResizeBins(uint32_t newSize) {
    if (newSize == mQtyBins) return;
    if (!KV_CHECK(newSize > 0)) return;
    mBins = std::make_unique<Node*[]>(newSize);
    mQtyBins = newSize;
    for (Node* node = mFirst; node; node = node->mOrderNext) {
      Node*& bin = mBins[Keys::Hash(node->mKey.View()) % mQtyBins];
      node->mBinNext = std::exchange(bin, node);
    }
  }

  void DestroyNodes() {
    for (Node* node = mFirst; node;) delete std::exchange(node, node->mOrderNext);
    mFirst = mLast = nullptr;
    mQtyEntries = 0;
  }

  void DetachIterators() {
    if (KV_CHECK(NULL == mIterators)) return;
    for (Iterator* iterator = mIterators; iterator;) {
      Iterator* next = iterator->mNextIterator;
      iterator->mMap = nullptr;
      iterator->mCurrent = nullptr;
      iterator->mNextIterator = nullptr;
      iterator = next;
    }
    mIterators = nullptr;
  }

  uint32_t mQtyBins = 256;
  uint32_t mQtyEntries = 0;
  // Null until the first entry, so that maps that stay empty cost no bins.
  std::unique_ptr<Node*[]> mBins;
  Node* mFirst = nullptr;
  Node* mLast = nullptr;
  // The iterators walking the map, newest first.
  mutable Iterator* mIterators = nullptr;
};

template <typename T>
using CaseSensitiveStringMap = StringMap<T, ExactKeys>;

// Walks a map in insertion order. Entries may be removed meanwhile, the current one too; the map
// must outlive its iterators.
//
//   StringMapIterator walk(map);
//   for (T value; walk.NextValue(value);) Use(walk.Key(), value);
template <typename T, typename Keys = IgnoreCaseKeys>
class StringMapIterator {
 public:
  explicit StringMapIterator(const StringMap<T, Keys>& map)
      : mMap(&map), mCurrent(map.mFirst), mNextIterator(map.mIterators) {
// The destructor takes the iterator off the list again, which the compiler does not see.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
    map.mIterators = this;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  }
  StringMapIterator(const StringMapIterator&) = delete;
  StringMapIterator& operator=(const StringMapIterator&) = delete;
  ~StringMapIterator() {
    if (!mMap) return;
    Iterator** link = &mMap->mIterators;
    while (*link && *link != this) link = &(*link)->mNextIterator;
    if (KV_CHECK(*link == this)) *link = mNextIterator;
  }

  // Steps to the next entry; the first step stands on the first. False past the last.
  bool Next() {
    if (!mStarted) {
      mStarted = true;
    } else if (mCurrent) {
      mCurrent = mCurrent->mOrderNext;
    }
    return mCurrent != nullptr;
  }

  // The nil string before the first step and past the last.
  KORVstring Key() const { return mStarted && mCurrent ? mCurrent->mKey : KORVstring(); }

  // Answers whether the iterator stands on an entry; out is left alone when it does not.
  bool Value(T& out) const {
    if (!mStarted || !mCurrent) return false;
    out = mCurrent->mValue;
    return true;
  }

  bool NextValue(T& out) { return Next() && Value(out); }

 private:
  using Map = StringMap<T, Keys>;
  using Iterator = StringMapIterator;
  friend Map;

  const Map* mMap;
  const typename Map::Node* mCurrent;
  bool mStarted = false;
  Iterator* mNextIterator;
};

}  // namespace korvel
