// A shared, immutable Unicode text, the form in which the platform's interfaces exchange text.
// The system makes one from a string's bytes, reads bytes back from it, and releases those that
// a string caches.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvel {

struct CFStringObject;
using CFStringRef = const CFStringObject*;

// The text of bytes in an encoding; null when the encoding has no converter or the bytes do not
// read in it. The caller owns the one reference.
CFStringRef CFStringCreateWithBytes(const char* bytes, size_t length, uint32_t encoding);
CFStringRef CFRetain(CFStringRef text);
// Accepts null.
void CFRelease(CFStringRef text);

// Writes the text in an encoding into the buffer, at most `size` bytes, a character that the
// encoding cannot hold becoming the loss byte, and answers the bytes written. With a null
// buffer it answers the bytes that the whole text needs.
size_t CFStringGetBytes(CFStringRef text, uint32_t encoding, char lossByte, char* buffer,
                        size_t size);

}  // namespace korvel
