// Upper and lower case of Unicode characters by the simple case foldings of the Basic
// Multilingual Plane. Characters above U+FFFF, and those without a case, map to themselves.
#pragma once

#include <cstdint>

namespace korvel {

uint32_t UpperCaseOf(uint32_t character);
// The case fold, which for nearly every letter is its small form.
uint32_t LowerCaseOf(uint32_t character);
// Whether the character is a case form of another (so that a search ignoring case must fold it).
bool HasCase(uint32_t character);

}  // namespace korvel
