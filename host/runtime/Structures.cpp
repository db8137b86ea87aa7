// The text fields of structures and a structure's bytes, for the functions that the compiler
// generates for each structure. A field is its room of bytes at an offset from the structure.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "host/runtime/RuntimeRoutines.h"
#include "text/KORVstring.h"
#include "text/TextEncoding.h"

namespace korvel::runtime {
namespace {

size_t Room(int32_t room) { return room > 0 ? static_cast<size_t>(room) : 0; }

// As many of the bytes as fit, and zeros after them.
void Fill(void* base, int32_t offset, int32_t room, std::string_view bytes) {
  char* field = static_cast<char*>(base) + offset;
  const size_t size = Room(room);
  const size_t copied = std::min(size, bytes.size());
  std::memcpy(field, bytes.data(), copied);
  std::memset(field + copied, 0, size - copied);
}

}  // namespace

HostString RuntimeGetStructureString(const void* base, int32_t offset, int32_t room) {
  const char* field = static_cast<const char*>(base) + offset;
  const size_t length = ::strnlen(field, Room(room));
  return KORVstring(std::string_view(field, length), kEncodingUTF8).Detach();
}

void RuntimeSetStructureString(void* base, int32_t offset, int32_t room, HostString text) {
  Fill(base, offset, room, KORVstring(text).View());
}

// Whole units only, so that the last one is never cut in half.
void RuntimeSetStructureWString(void* base, int32_t offset, int32_t room, HostString text) {
  const KORVstring units = ConvertToUTF16(KORVstring(text));
  const std::string_view bytes = units.View();
  Fill(base, offset, room & ~1, bytes.substr(0, std::min(bytes.size(), Room(room & ~1))));
  if (room & 1) static_cast<char*>(base)[offset + room - 1] = 0;
}

HostString RuntimeGetStructureContents(const void* bytes, int32_t size) {
  return KORVstring(std::string_view(static_cast<const char*>(bytes), Room(size)), kEncodingUTF8)
      .Detach();
}

}  // namespace korvel::runtime
