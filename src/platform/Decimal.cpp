#include "platform/Decimal.h"

#include <algorithm>
#include <charconv>

namespace korvel {

std::string DecimalText(double value, bool fixed, int digits) {
  digits = std::clamp(digits, 0, 80);
  // The widest text is a fixed one: 309 digits before the point and 80 after it.
  char buffer[400];
  const std::to_chars_result result =
      fixed ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits)
            : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                            std::max(digits - 1, 0));
  std::string text(buffer, result.ptr);
  // The exponent is written without leading zeros.
  if (const size_t e = text.find('e'); e != std::string::npos && e + 2 < text.size()) {
    const size_t first = text.find_first_not_of('0', e + 2);
    text.erase(e + 2, (first == std::string::npos ? text.size() - 1 : first) - (e + 2));
  }
  return text;
}

}  // namespace korvel
