// Which encoding two texts share, and the re-encoding of strings. Text encodings are the
// system's 32-bit encoding numbers: base encoding in the low 16 bits, variant in bits 16 to 25,
// Unicode format from bit 26 up.
#pragma once

#include "text/KORVstring.h"

namespace korvel {

inline constexpr TextEncoding kEncodingMacRoman = 0x0000;
inline constexpr TextEncoding kEncodingUTF16BE = 0x10000100;
inline constexpr TextEncoding kEncodingUTF16LE = 0x14000100;
inline constexpr TextEncoding kEncodingUTF32 = 0x0C000100;
inline constexpr TextEncoding kEncodingUTF32BE = 0x18000100;
inline constexpr TextEncoding kEncodingUTF32LE = 0x1C000100;

// The UTF-16 family is UTF-16, UTF-16BE and UTF-16LE; the UTF-32 family likewise.
bool IsUTF16Encoding(TextEncoding encoding);
bool IsUTF32Encoding(TextEncoding encoding);
// Whether ASCII text is also valid text of the encoding, byte for byte.
bool KeepsASCII(TextEncoding encoding);

// The encoding in which the system's own texts come: UTF-8.
TextEncoding SystemTextEncoding();
// The encoding of a charset name ("UTF-8", "macintosh", "windows-1252", "Shift_JIS" ...);
// "System" and "SmallSystem" name the system encoding. kEncodingNone when unknown.
TextEncoding TextEncodingFromName(const KORVstring& name);

// The encoding that texts in a and b can share, or kEncodingNone when that takes a conversion
// and conversion is not allowed.
TextEncoding CommonEncoding(TextEncoding a, TextEncoding b, bool allowConversion);

// Replaces either or both strings by copies in one encoding, and answers it; kEncodingNone when
// that fails, the strings then being left to be used as they are.
TextEncoding ConvertToSameEncoding(KORVstring* s1, KORVstring* s2);

// A copy in the target encoding; the nil string when the text does not convert. Answers s itself
// for a target or source of kEncodingNone and for a text already in the target.
KORVstring ConvertTextEncoding(const KORVstring& s, TextEncoding target);

}  // namespace korvel
