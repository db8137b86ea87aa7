// The texts of numbers as the library functions Str, Val and Format know them.
#pragma once

#include <string>
#include <string_view>

namespace korvel::library {

// Plain digits for whole numbers below 10^15; otherwise the shortest text that reads back as the
// same Double.
std::string NumberText(double value);

// The number at the start of the text, after blanks: decimal with a sign, a fraction and an
// exponent, or &h, &o or &b followed by digits of that base. 0 when none stands there.
double ReadNumber(std::string_view text);

// Formats by a pattern of up to three sections, for positive, negative and zero values:
// 0 a digit always shown, # a digit shown when there is one, . the decimal point, , thousands
// separators, % a percentage, e or E followed by 0s an exponent (e+ shows its sign always), + the
// sign always, - the sign of a negative, \ the next character as it stands, anything else itself.
std::string FormatNumber(double value, std::string_view pattern);

}  // namespace korvel::library
