#include "host/library/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace korvel::library {
namespace {

constexpr double kPlainLimit = 1e15;

bool IsDigitOfBase(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0' < base;
  const char lower = static_cast<char>(c | 0x20);
  return base == 16 && lower >= 'a' && lower <= 'f';
}

int DigitValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One section of a pattern, taken apart.
struct Section {
  std::string_view mText;
  int mIntegerZeros = 0;       // 0 placeholders before the point.
  int mDecimals = 0;           // Placeholders after the point.
  int mMandatoryDecimals = 0;  // Up to and with the last 0 after the point.
  int mExponentZeros = 0;
  bool mGrouped = false;
  bool mPercent = false;
  bool mExponent = false;
  bool mSign = false;  // + or - stands in it as a sign.
  // Of the first and the last digit placeholder before any exponent. A + or - between them is
  // itself, as in (###) ###-####.
  size_t mFirstDigit = std::string_view::npos;
  size_t mLastDigit = 0;

  bool IsSignAt(size_t index) const {
    return mFirstDigit == std::string_view::npos || index < mFirstDigit || index > mLastDigit;
  }
};

Section Analyse(std::string_view text) {
  Section section{text};
  bool afterPoint = false;
  for (size_t index = 0; index < text.size(); ++index) {
    const char c = text[index];
    if (c == '\\') {
      ++index;
    } else if (section.mExponent) {
      if (c == '0' || c == '#') ++section.mExponentZeros;
    } else if ((c == 'e' || c == 'E') && index + 1 < text.size() &&
               (text[index + 1] == '0' || text[index + 1] == '+' || text[index + 1] == '-')) {
      section.mExponent = true;
    } else if (c == '0' || c == '#') {
      section.mFirstDigit = std::min(section.mFirstDigit, index);
      section.mLastDigit = index;
      if (afterPoint) {
        ++section.mDecimals;
        if (c == '0') section.mMandatoryDecimals = section.mDecimals;
      } else if (c == '0') {
        ++section.mIntegerZeros;
      }
    } else if (c == '.') {
      afterPoint = true;
    } else if (c == ',') {
      section.mGrouped |= !afterPoint;
    } else if (c == '%') {
      section.mPercent = true;
    }
  }
  for (size_t index = 0; index < text.size(); ++index) {
    if (text[index] == '\\') {
      ++index;
    } else if ((text[index] == '+' || text[index] == '-') && section.IsSignAt(index)) {
      // An exponent's sign follows its e and is no sign of the number.
      section.mSign |= index == 0 || (text[index - 1] != 'e' && text[index - 1] != 'E');
    }
  }
  return section;
}

// The digits of the magnitude with that many decimals; a half goes away from zero, as BASIC
// rounds, where printf would round it to even.
std::string Fixed(double magnitude, int decimals) {
  const double scale = std::pow(10.0, decimals);
  const double scaled = magnitude * scale;
  if (std::isfinite(scaled) && scaled < 0x1p52) magnitude = std::round(scaled) / scale;
  const int length = std::snprintf(nullptr, 0, "%.*f", decimals, magnitude);
  std::string digits(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
  std::snprintf(digits.data(), digits.size(), "%.*f", decimals, magnitude);
  digits.pop_back();
  return digits;
}

std::string Grouped(const std::string& digits) {
  std::string result;
  for (size_t index = 0; index < digits.size(); ++index) {
    if (index > 0 && (digits.size() - index) % 3 == 0) result += ',';
    result += digits[index];
  }
  return result;
}

// Writes the magnitude into the section's placeholders. A negative value shows its sign where the
// section has + or -; otherwise in front, unless the section is the one for negative values.
std::string Fill(const Section& section, double magnitude, bool negative, bool negativeSection) {
  int exponent = 0;
  if (section.mExponent && magnitude != 0) {
    exponent = static_cast<int>(std::floor(std::log10(magnitude)));
    magnitude /= std::pow(10.0, exponent);
  }
  std::string fixed = Fixed(magnitude, section.mDecimals);
  // Rounding can carry the mantissa to 10.
  if (section.mExponent && fixed.starts_with("10")) {
    ++exponent;
    fixed = Fixed(magnitude / 10, section.mDecimals);
  }
  const size_t point = fixed.find('.');
  std::string integer = fixed.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : fixed.substr(point + 1);
  while (static_cast<int>(fraction.size()) > section.mMandatoryDecimals &&
         fraction.ends_with('0')) {
    fraction.pop_back();
  }
  if (integer == "0" && section.mIntegerZeros == 0) integer.clear();
  if (static_cast<int>(integer.size()) < section.mIntegerZeros) {
    integer.insert(0, static_cast<size_t>(section.mIntegerZeros) - integer.size(), '0');
  }
  if (section.mGrouped) integer = Grouped(integer);

  const std::string_view text = section.mText;
  // Integer placeholders take digits from the right; the first of them takes what is left over.
  size_t pointAt = std::string_view::npos;
  size_t exponentAt = std::string_view::npos;
  for (size_t index = 0; index < text.size(); ++index) {
    const char c = text[index];
    if (c == '\\') {
      ++index;
    } else if ((c == 'e' || c == 'E') && section.mExponent &&
               exponentAt == std::string_view::npos && index + 1 < text.size() &&
               (text[index + 1] == '0' || text[index + 1] == '+' || text[index + 1] == '-')) {
      exponentAt = index;
    } else if (c == '.' && pointAt == std::string_view::npos &&
               exponentAt == std::string_view::npos) {
      pointAt = index;
    }
  }
  size_t integerPlaceholders = 0;
  for (size_t index = 0; index < std::min({text.size(), pointAt, exponentAt}); ++index) {
    if (text[index] == '\\') {
      ++index;
    } else if (text[index] == '0' || text[index] == '#') {
      ++integerPlaceholders;
    }
  }
  // With separators the digits no longer match the placeholders one to one, so they go in whole.
  std::vector<std::string> slots(integerPlaceholders);
  if (!slots.empty()) {
    if (section.mGrouped) {
      slots.front() = integer;
    } else {
      size_t used = 0;
      for (size_t slot = slots.size(); slot-- > 0 && used < integer.size();) {
        const size_t take = slot == 0 ? integer.size() - used : 1;
        slots[slot] = integer.substr(integer.size() - used - take, take);
        used += take;
      }
    }
  }

  std::string result;
  if (negative && !section.mSign && !negativeSection) result += '-';
  size_t slot = 0;
  size_t decimal = 0;
  bool inExponent = false;
  for (size_t index = 0; index < text.size(); ++index) {
    const char c = text[index];
    if (c == '\\') {
      if (index + 1 < text.size()) result += text[++index];
    } else if (index == exponentAt) {
      inExponent = true;
      result += c;
      const char mode = index + 1 < text.size() ? text[index + 1] : '\0';
      if (mode == '+' || mode == '-') ++index;
      if (exponent < 0) {
        result += '-';
      } else if (mode == '+') {
        result += '+';
      }
      std::string digits = std::to_string(std::abs(exponent));
      const auto width = static_cast<size_t>(std::max(section.mExponentZeros, 1));
      if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
      result += digits;
    } else if (inExponent && (c == '0' || c == '#')) {  // NOLINT(bugprone-branch-clone)
      // Written with the exponent.
    } else if (c == '0' || c == '#') {
      if (index < pointAt && index < exponentAt) {
        result += slots[slot++];
      } else if (decimal < fraction.size()) {
        result += fraction[decimal++];
      } else {
        ++decimal;
      }
    } else if (c == '.' && index == pointAt) {
      result += '.';
    } else if (c == ',' && index < pointAt) {
      // Marks grouping; the separators are in the digits.
    } else if (c == '+' && section.IsSignAt(index)) {
      result += negative ? '-' : '+';
    } else if (c == '-' && section.IsSignAt(index)) {
      if (negative) result += '-';
    } else {
      result += c;
    }
  }
  return result;
}

}  // namespace

std::string NumberText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";
  char buffer[64];
  if (value == std::trunc(value) && std::fabs(value) < kPlainLimit) {
    const int length = std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return std::string(buffer, static_cast<size_t>(length));
  }
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

double ReadNumber(std::string_view text) {
  size_t index = 0;
  while (index < text.size() && (text[index] == ' ' || text[index] == '\t')) ++index;
  if (index + 1 < text.size() && text[index] == '&') {
    const char kind = static_cast<char>(text[index + 1] | 0x20);
    const int base = kind == 'h' ? 16 : kind == 'o' ? 8 : kind == 'b' ? 2 : 0;
    if (base != 0) {
      double value = 0;
      for (index += 2; index < text.size() && IsDigitOfBase(text[index], base); ++index) {
        value = value * base + DigitValue(text[index]);
      }
      return value;
    }
  }
  bool negative = false;
  if (index < text.size() && (text[index] == '+' || text[index] == '-')) {
    negative = text[index++] == '-';
  }
  const size_t start = index;
  size_t digits = 0;
  for (; index < text.size() && IsDigit(text[index]); ++index) ++digits;
  if (index < text.size() && text[index] == '.') {
    for (++index; index < text.size() && IsDigit(text[index]); ++index) ++digits;
  }
  if (digits == 0) return 0;
  if (index < text.size() && (text[index] == 'e' || text[index] == 'E')) {
    size_t exponent = index + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    if (exponent < text.size() && IsDigit(text[exponent])) {
      for (index = exponent; index < text.size() && IsDigit(text[index]); ++index) {
      }
    }
  }
  double value = 0;
  const auto result = std::from_chars(text.data() + start, text.data() + index, value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too small underflows to 0, too large overflows to infinity.
    const std::string_view number = text.substr(start, index - start);
    const size_t mark = number.find_first_of("eE");
    value =
        mark != std::string_view::npos && number.substr(mark + 1).starts_with('-') ? 0 : HUGE_VAL;
  }
  return negative ? -value : value;
}

std::string FormatNumber(double value, std::string_view pattern) {
  if (pattern.empty() || !std::isfinite(value)) return NumberText(value);
  std::vector<std::string_view> sections;
  size_t start = 0;
  for (size_t index = 0; index <= pattern.size() && sections.size() < 3; ++index) {
    if (index < pattern.size() && pattern[index] == '\\') {
      ++index;
    } else if (index == pattern.size() || pattern[index] == ';') {
      sections.push_back(pattern.substr(start, index - start));
      start = index + 1;
    }
  }
  Section section = Analyse(sections[0]);
  double magnitude = std::fabs(value);
  if (section.mPercent) magnitude *= 100;
  // What is zero once rounded to the places shown counts as zero.
  const bool isZero =
      value == 0 ||
      (!section.mExponent &&
       Fixed(magnitude, section.mDecimals).find_first_of("123456789") == std::string::npos);
  const bool negative = value < 0 && !isZero;
  bool negativeSection = false;
  if (isZero && sections.size() >= 3) {
    section = Analyse(sections[2]);
  } else if (negative && sections.size() >= 2) {
    section = Analyse(sections[1]);
    negativeSection = true;
  }
  magnitude = std::fabs(value) * (section.mPercent ? 100 : 1);
  return Fill(section, magnitude, negative, negativeSection);
}

}  // namespace korvel::library
