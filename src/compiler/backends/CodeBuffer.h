// The growable byte buffers in which machine code is written, and the named, relocatable form that
// holds one function with the places where it refers to imported names.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "compiler/backends/DebuggerSymbols.h"
#include "support/SimpleVector.h"
#include "text/KORVstring.h"

namespace korvel {

class CodeBuffer {
 public:
  explicit CodeBuffer(bool bigEndian) : mBigEndian(bigEndian) {}
  CodeBuffer(const CodeBuffer&) = delete;
  CodeBuffer& operator=(const CodeBuffer&) = delete;
  virtual ~CodeBuffer() = default;

  const uint8_t* Data() const { return mBuffer.get(); }
  uint32_t Length() const { return mLength; }
  uint32_t Capacity() const { return mCapacity; }
  bool IsBigEndian() const { return mBigEndian; }

  // Cutting below the length truncates the written bytes.
  void resize(uint32_t capacity);
  // Room for count more bytes. Growth after the first adds a step that doubles from 16 up to 4096
  // bytes, so that appending a byte at a time does not reallocate each time.
  void Reserve(uint32_t count);

  // Stores at an offset below the capacity, not only the length; a store that does not fit inside
  // the capacity is dropped.
  void Set8(uint32_t offset, uint8_t value);
  void Set16(uint32_t offset, uint16_t value);
  void Set32(uint32_t offset, uint32_t value);

  void Append8(uint8_t value) {
    AppendStored(1, [&] { Set8(mLength, value); });
  }
  void Append16(uint16_t value) {
    AppendStored(2, [&] { Set16(mLength, value); });
  }
  void Append32(uint32_t value) {
    AppendStored(4, [&] { Set32(mLength, value); });
  }
  // The bytes may lie inside this buffer.
  void Append(const void* bytes, uint32_t count);
  void Append(const CodeBuffer& other) { Append(other.Data(), other.Length()); }

 private:
  struct FreeBytes {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
  };

  template <typename Store>
  void AppendStored(uint32_t width, Store store) {
    Reserve(width);
    store();
    mLength += width;
  }

  std::unique_ptr<uint8_t, FreeBytes> mBuffer;
  uint32_t mCapacity = 0;
  uint32_t mLength = 0;
  uint32_t mGrowthStep = 0;
  bool mBigEndian;
};

// A place in a function's code that the loader fills with the address of a name. The kinds are the
// machine-code generator's.
struct ImportEntry {
  uint32_t mKind = 0;
  KORVstring mName;
  KORVstring mSecondName;
  uint32_t mOffset = 0;
};

class NamedCodeBuffer : public CodeBuffer {
 public:
  using CodeBuffer::CodeBuffer;

  SimpleVector<ImportEntry> mImports;
  KORVstring mName;  // The function's link name.
};

// One function's code, with its line index. Joining two functions keeps the imports and the line
// entries of the second pointing at its code.
class RelocatableCodeBuffer : public NamedCodeBuffer {
 public:
  using NamedCodeBuffer::NamedCodeBuffer;

  using NamedCodeBuffer::Append;
  // A plain append would lose the other's imports.
  void Append(const CodeBuffer& other) = delete;
  void Append(const RelocatableCodeBuffer& other);

  LineIndex mLineIndex;
  // Where the exception marker words lie, in code order, so that no one searches the bytes for
  // them: a constant can look like a marker.
  SimpleVector<uint32_t> mMarkerOffsets;

  // A register that the prologue saves, and how far below the frame pointer it lies: what an
  // unwinder needs to give the caller its value back.
  struct SavedRegister {
    int32_t mRegister;
    int32_t mBelowFrame;
  };
  SimpleVector<SavedRegister> mSavedRegisters;
};

}  // namespace korvel
