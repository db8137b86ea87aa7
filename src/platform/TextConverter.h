// Re-encoding of bytes between two of the system's text encodings, through the C library's
// converter. Encodings are the system's 32-bit encoding numbers; Encodings.def lists those known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace korvel {

// The converter's name for an encoding, or null when it has none.
const char* ConverterNameOf(uint32_t encoding);

// The encoding whose charset name or converter name is the given one, ignoring letter case.
// Answers false when none is.
bool EncodingOfCharsetName(std::string_view name, uint32_t& encoding);

class TextConverter {
 public:
  // Null when either encoding has no converter.
  static std::unique_ptr<TextConverter> Open(uint32_t from, uint32_t to);
  ~TextConverter();
  TextConverter(const TextConverter&) = delete;
  TextConverter& operator=(const TextConverter&) = delete;

  uint32_t From() const { return mFrom; }
  uint32_t To() const { return mTo; }

  // Converts the whole input, appending to out. Input that is malformed, ends inside a character
  // or holds a character that the target cannot hold answers false; out then holds what came
  // before it.
  bool Convert(std::string_view input, std::string& out);

  // As Convert, but a character that cannot be read or held becomes the loss byte, and the
  // conversion goes on after it. The input's code unit (1, 2 or 4 bytes) sets how far it skips.
  void ConvertLossy(std::string_view input, char lossByte, size_t unitSize, std::string& out);

 private:
  TextConverter(void* handle, uint32_t from, uint32_t to) : mHandle(handle), mFrom(from), mTo(to) {}
  // Converts as much as it can, moving the input on past what it read; an empty input closes the
  // output's last shift sequence. Answers whether all of it converted.
  bool Step(const char*& input, size_t& remaining, std::string& out);
  void Reset();

  void* mHandle;
  uint32_t mFrom;
  uint32_t mTo;
};

}  // namespace korvel
