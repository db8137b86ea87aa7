// The decimal text of a floating-point number, independent of the process locale.
#pragma once

#include <string>

namespace korvel {

// Fixed style writes `digits` digits after the point; floating style writes `digits` significant
// digits with an exponent, as 1.50000e+7. Digits are kept between 0 and 80. Infinities are "inf"
// and "-inf", and a value that is not a number is "nan".
std::string DecimalText(double value, bool fixed, int digits);

}  // namespace korvel
