// What the system knows of the characters of a byte encoding: which bytes begin a two-byte
// character, how single bytes change case, and the order in which texts collate. All of it comes
// from the converter and the Unicode case data, never from the process locale.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvel {

// Sets table[b] to 1 for each byte b that begins a character of two bytes or more, else 0.
// Encodings without a converter, and the Unicode forms, have no such bytes.
void FillLeadByteTable(uint32_t encoding, uint8_t table[256]);

// upper[b] and lower[b] receive b's upper- and lower-case byte in the encoding; a byte that is no
// letter, or whose other case the encoding cannot hold in one byte, keeps its value.
void FillByteCaseTables(uint32_t encoding, uint8_t upper[256], uint8_t lower[256]);

// For each byte b, a key that orders b among the encoding's single bytes as CollateText orders
// one-character texts. Bytes that are no character sort last, by value.
void FillByteCollationKeys(uint32_t encoding, uint64_t keys[256]);

// Collates two texts of the encoding: letter case first ignored, then small before capital
// letters, then code point order. Text the converter cannot read is compared by its bytes.
// Negative, zero or positive.
int32_t CollateText(const char* a, size_t aLength, const char* b, size_t bLength,
                    uint32_t encoding);

}  // namespace korvel
