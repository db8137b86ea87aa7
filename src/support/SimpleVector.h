// The growable array in which the compiler keeps its lists.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <utility>

#include "support/Failure.h"

namespace korvel {

// Every slot of the capacity holds a live element, so T must have a default constructor.
template <typename T>
class SimpleVector {
 public:
  using value_type = T;
  using const_iterator = const T*;

  SimpleVector() = default;
  explicit SimpleVector(uint32_t size) {
    SetCapacity(size);
    if (size > 0) KV_CHECK(mBuf);
    mQtyItems = size;
  }
  SimpleVector(std::initializer_list<T> items) : SimpleVector(items.size()) {
    std::ranges::copy(items, begin());
  }
  SimpleVector(const SimpleVector& other) : mIncrement(other.mIncrement) {
    SetCapacity(other.mBufItems);
    mQtyItems = other.mQtyItems;
    std::ranges::copy(other, begin());
  }
  SimpleVector(SimpleVector&& other) noexcept { swap(other); }
  SimpleVector& operator=(SimpleVector other) noexcept {
    swap(other);
    return *this;
  }

  uint32_t size() const { return mQtyItems; }
  uint32_t capacity() const { return mBufItems; }
  bool empty() const { return mQtyItems == 0; }

  T* begin() { return mBuf.get(); }
  T* end() { return begin() + mQtyItems; }
  const T* begin() const { return mBuf.get(); }
  const T* end() const { return begin() + mQtyItems; }

  // Reaching past the last item, but within the capacity, extends the vector to that position.
  T& operator[](uint32_t index) {
    if (index >= mBufItems) {
      KV_CHECK(0);
      return Spare();
    }
    mQtyItems = std::max(mQtyItems, index + 1);
    return mBuf[index];
  }
  const T& operator[](uint32_t index) const {
    if (index >= mBufItems) {
      KV_CHECK(0);
      return Spare();
    }
    return mBuf[index];
  }

  T& peek_back() { return const_cast<T&>(std::as_const(*this).peek_back()); }
  const T& peek_back() const {
    return KV_CHECK(mQtyItems <= mBufItems and mQtyItems > 0) ? mBuf[mQtyItems - 1] : Spare();
  }

  void push_back(T item) {
    if (mQtyItems == mBufItems) {
      const uint64_t grown =
          uint64_t{mBufItems} + std::max(mIncrement ? mIncrement : mBufItems, kLeastGrowth);
      // A count must stay countable: past that there is no more memory to be had.
      if (grown > UINT32_MAX) throw std::bad_alloc();
      SetCapacity(static_cast<uint32_t>(grown));
    }
    mBuf[mQtyItems++] = std::move(item);
  }
  T pop_back() {
    if (mQtyItems == 0) {
      KV_CHECK(0);
      return T();
    }
    return std::move(mBuf[--mQtyItems]);
  }

  void append(const SimpleVector& other) {
    for (uint32_t index = 0, count = other.size(); index < count; ++index) push_back(other[index]);
  }

  // The index must not exceed the size; a bad one inserts nothing.
  void insert(T item, uint32_t index) {
    if (!KV_CHECK(index <= mQtyItems)) return;
    push_back(std::move(item));
    std::rotate(begin() + index, end() - 1, end());
  }

  // The index must be below the size; a bad one erases nothing. Memory goes back only once much of
  // it is spare, so that appending and erasing by turns does not reallocate each time.
  void erase(uint32_t index) {
    if (!KV_CHECK(index < mQtyItems)) return;
    std::move(begin() + index + 1, end(), begin() + index);
    mBuf[--mQtyItems] = T();
    if (mBufItems - mQtyItems > 2 * (mIncrement ? mIncrement : mQtyItems)) {
      const uint32_t step = mIncrement ? mIncrement : kLeastGrowth;
      SetCapacity((mQtyItems / step + 1) * step);
    }
  }

  template <typename Predicate>
  void erase_if(Predicate unwanted) {
    for (T* kept = std::remove_if(begin(), end(), unwanted); end() != kept;) pop_back();
  }

  void clear() { SetCapacity(0); }

  // Items beyond the new capacity are dropped.
  void SetCapacity(uint32_t capacity) {
    if (capacity == mBufItems) return;
    std::unique_ptr<T[]> buffer = capacity ? std::make_unique<T[]>(capacity) : nullptr;
    mQtyItems = std::min(mQtyItems, capacity);
    if (buffer) std::move(begin(), end(), buffer.get());
    mBuf = std::move(buffer);
    mBufItems = capacity;
  }

  // By how many items a full vector grows; 0, the default, doubles it.
  void SetGrowthIncrement(uint32_t increment) { mIncrement = increment; }

 private:
  static constexpr uint32_t kLeastGrowth = 16;

  // What a bad index yields when the failure handler lets execution go on.
  static T& Spare() {
    static T spare;
    return spare = T();
  }

  void swap(SimpleVector& other) noexcept {
    std::swap(mIncrement, other.mIncrement);
    std::swap(mBuf, other.mBuf);
    std::swap(mQtyItems, other.mQtyItems);
    std::swap(mBufItems, other.mBufItems);
  }

  uint32_t mIncrement = 0;
  std::unique_ptr<T[]> mBuf;
  uint32_t mQtyItems = 0;
  uint32_t mBufItems = 0;
};

}  // namespace korvel
