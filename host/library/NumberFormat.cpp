#include "host/library/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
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

bool IsPlaceholder(char c) { return c == '0' || c == '#'; }

// Whether an e or E at the index opens an exponent: a 0 or a sign follows it.
bool OpensExponent(std::string_view text, size_t index) {
  if ((text[index] != 'e' && text[index] != 'E') || index + 1 >= text.size()) return false;
  const char next = text[index + 1];
  return next == '0' || next == '+' || next == '-';
}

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

  // A digit placeholder before any exponent.
  void CountDigit(size_t index, bool afterPoint) {
    const bool mandatory = mText[index] == '0';
    mFirstDigit = std::min(mFirstDigit, index);
    mLastDigit = index;
    if (afterPoint) {
      ++mDecimals;
      if (mandatory) mMandatoryDecimals = mDecimals;
    } else if (mandatory) {
      ++mIntegerZeros;
    }
  }

  // Whether a + or - outside the digits stands in it; an exponent's sign follows its e and is no
  // sign of the number.
  bool HasSign() const {
    bool sign = false;
    for (size_t index = 0; index < mText.size(); ++index) {
      const char c = mText[index];
      if (c == '\\') {
        ++index;
      } else if ((c == '+' || c == '-') && IsSignAt(index)) {
        sign |= index == 0 || (mText[index - 1] != 'e' && mText[index - 1] != 'E');
      }
    }
    return sign;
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
      if (IsPlaceholder(c)) ++section.mExponentZeros;
    } else if (OpensExponent(text, index)) {
      section.mExponent = true;
    } else if (IsPlaceholder(c)) {
      section.CountDigit(index, afterPoint);
    } else if (c == '.') {
      afterPoint = true;
    } else if (c == ',') {
      section.mGrouped |= !afterPoint;
    } else if (c == '%') {
      section.mPercent = true;
    }
  }
  section.mSign = section.HasSign();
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

// What a section shows of a magnitude: the integer part padded to its zeros and grouped, the
// fraction without the trailing zeros it may drop, and the power of ten when it has an exponent.
struct Digits {
  std::string mInteger;
  std::string mFraction;
  int mExponent = 0;
};

Digits DigitsOf(const Section& section, double magnitude) {
  Digits digits;
  if (section.mExponent && magnitude != 0) {
    digits.mExponent = static_cast<int>(std::floor(std::log10(magnitude)));
    magnitude /= std::pow(10.0, digits.mExponent);
  }
  std::string fixed = Fixed(magnitude, section.mDecimals);
  // Rounding can carry the mantissa to 10.
  if (section.mExponent && fixed.starts_with("10")) {
    ++digits.mExponent;
    fixed = Fixed(magnitude / 10, section.mDecimals);
  }
  const size_t point = fixed.find('.');
  digits.mInteger = fixed.substr(0, point);
  if (point != std::string::npos) digits.mFraction = fixed.substr(point + 1);
  std::string& fraction = digits.mFraction;
  while (static_cast<int>(fraction.size()) > section.mMandatoryDecimals &&
         fraction.ends_with('0')) {
    fraction.pop_back();
  }
  std::string& integer = digits.mInteger;
  if (integer == "0" && section.mIntegerZeros == 0) integer.clear();
  if (static_cast<int>(integer.size()) < section.mIntegerZeros) {
    integer.insert(0, static_cast<size_t>(section.mIntegerZeros) - integer.size(), '0');
  }
  if (section.mGrouped) integer = Grouped(integer);
  return digits;
}

// Where a section's decimal point and its exponent's e stand; npos for what it lacks. A point
// after the e is text.
struct Marks {
  size_t mPoint = std::string_view::npos;
  size_t mExponent = std::string_view::npos;
};

Marks MarksOf(const Section& section) {
  const std::string_view text = section.mText;
  Marks marks;
  for (size_t index = 0; index < text.size(); ++index) {
    if (text[index] == '\\') {
      ++index;
    } else if (section.mExponent && OpensExponent(text, index)) {
      marks.mExponent = index;
      break;
    } else if (text[index] == '.' && marks.mPoint == std::string_view::npos) {
      marks.mPoint = index;
    }
  }
  return marks;
}

// What each placeholder before the point writes. They take digits from the right; the first of
// them takes what is left over. With separators the digits no longer match the placeholders one
// to one, so they go in whole into the first.
std::vector<std::string> IntegerSlots(const Section& section, const Marks& marks,
                                      const std::string& integer) {
  const std::string_view text = section.mText;
  size_t placeholders = 0;
  for (size_t index = 0; index < std::min({text.size(), marks.mPoint, marks.mExponent}); ++index) {
    if (text[index] == '\\') {
      ++index;
    } else if (IsPlaceholder(text[index])) {
      ++placeholders;
    }
  }
  std::vector<std::string> slots(placeholders);
  if (slots.empty()) return slots;
  if (section.mGrouped) {
    slots.front() = integer;
    return slots;
  }
  size_t used = 0;
  for (size_t slot = slots.size(); slot-- > 0 && used < integer.size();) {
    const size_t take = slot == 0 ? integer.size() - used : 1;
    slots[slot] = integer.substr(integer.size() - used - take, take);
    used += take;
  }
  return slots;
}

// Writes a section's text with a magnitude's digits in its placeholders.
class Filler {
 public:
  Filler(const Section& section, double magnitude, bool negative)
      : mSection(section),
        mText(section.mText),
        mDigits(DigitsOf(section, magnitude)),
        mMarks(MarksOf(section)),
        mSlots(IntegerSlots(section, mMarks, mDigits.mInteger)),
        mNegative(negative) {}

  std::string Fill(std::string result) {
    for (size_t index = 0; index < mText.size(); ++index) {
      const char c = mText[index];
      if (c == '\\') {
        if (index + 1 < mText.size()) result += mText[++index];
      } else if (index == mMarks.mExponent) {
        index = Exponent(index, result);
      } else if (IsPlaceholder(c)) {
        // Those after the e were written with the exponent.
        if (index < mMarks.mExponent) Digit(index, result);
      } else if (c == '.' && index == mMarks.mPoint) {
        result += '.';
      } else if (c == ',' && index < mMarks.mPoint) {
        // Marks grouping; the separators are in the digits.
      } else if ((c == '+' || c == '-') && mSection.IsSignAt(index)) {
        if (mNegative) {
          result += '-';
        } else if (c == '+') {
          result += '+';
        }
      } else {
        result += c;
      }
    }
    return result;
  }

 private:
  void Digit(size_t index, std::string& result) {
    if (index < mMarks.mPoint) {
      result += mSlots[mSlot++];
    } else if (mDecimal < mDigits.mFraction.size()) {
      result += mDigits.mFraction[mDecimal++];
    }
  }

  // The e, the exponent's sign and its digits, at least as many as its placeholders; returns the
  // index of the last character read.
  size_t Exponent(size_t index, std::string& result) const {
    result += mText[index];
    const char mode = index + 1 < mText.size() ? mText[index + 1] : '\0';
    if (mode == '+' || mode == '-') ++index;
    const int exponent = mDigits.mExponent;
    if (exponent < 0) {
      result += '-';
    } else if (mode == '+') {
      result += '+';
    }
    std::string digits = std::to_string(std::abs(exponent));
    const auto width = static_cast<size_t>(std::max(mSection.mExponentZeros, 1));
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    result += digits;
    return index;
  }

  const Section& mSection;
  std::string_view mText;
  Digits mDigits;
  Marks mMarks;
  std::vector<std::string> mSlots;
  bool mNegative;
  size_t mSlot = 0;
  size_t mDecimal = 0;
};

// Writes the magnitude into the section's placeholders. A negative value shows its sign where the
// section has + or -; otherwise in front, unless the section is the one for negative values.
std::string Fill(const Section& section, double magnitude, bool negative, bool negativeSection) {
  std::string front;
  if (negative && !section.mSign && !negativeSection) front += '-';
  return Filler(section, magnitude, negative).Fill(std::move(front));
}

// The base that &H, &O or &B opens; 0 after any other letter.
int BaseAfterAmpersand(char letter) {
  switch (letter | 0x20) {
    case 'h': return 16;
    case 'o': return 8;
    case 'b': return 2;
    default: return 0;
  }
}

// The value of the leading digits of the base.
double BasedValue(std::string_view text, int base) {
  double value = 0;
  for (size_t index = 0; index < text.size() && IsDigitOfBase(text[index], base); ++index) {
    value = value * base + DigitValue(text[index]);
  }
  return value;
}

size_t SkipDigits(std::string_view text, size_t index) {
  while (index < text.size() && IsDigit(text[index])) ++index;
  return index;
}

// Past an exponent that starts at the index, when digits follow its e and sign; else the index.
size_t SkipExponent(std::string_view text, size_t index) {
  if (index >= text.size() || (text[index] != 'e' && text[index] != 'E')) return index;
  size_t exponent = index + 1;
  if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
  return exponent < text.size() && IsDigit(text[exponent]) ? SkipDigits(text, exponent) : index;
}

// The value of an unsigned decimal number; too small underflows to 0, too large overflows to
// infinity.
double DecimalValue(std::string_view number) {
  double value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    const size_t mark = number.find_first_of("eE");
    value =
        mark != std::string_view::npos && number.substr(mark + 1).starts_with('-') ? 0 : HUGE_VAL;
  }
  return value;
}

}  // namespace

std::string NumberText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";
  char buffer[64];
  // A whole number below the limit is exact as an Int64, whose digits are those of "%.0f".
  const auto result =
      value == std::trunc(value) && std::fabs(value) < kPlainLimit
          ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<int64_t>(value))
          : std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

double ReadNumber(std::string_view text) {
  size_t index = 0;
  while (index < text.size() && (text[index] == ' ' || text[index] == '\t')) ++index;
  if (index + 1 < text.size() && text[index] == '&') {
    if (const int base = BaseAfterAmpersand(text[index + 1])) {
      return BasedValue(text.substr(index + 2), base);
    }
  }
  bool negative = false;
  if (index < text.size() && (text[index] == '+' || text[index] == '-')) {
    negative = text[index++] == '-';
  }
  const size_t start = index;
  index = SkipDigits(text, start);
  size_t digits = index - start;
  if (index < text.size() && text[index] == '.') {
    const size_t fraction = index + 1;
    index = SkipDigits(text, fraction);
    digits += index - fraction;
  }
  if (digits == 0) return 0;
  index = SkipExponent(text, index);
  const double value = DecimalValue(text.substr(start, index - start));
  return negative ? -value : value;
}

std::string FormatNumber(double value, std::string_view pattern) {
  if (pattern.empty() || !std::isfinite(value)) return NumberText(value);
  std::vector<std::string_view> sections;
  size_t start = 0;
  for (size_t index = 0; index <= pattern.size() && sections.size() < 3; ++index) {
    // A backslash at the end escapes nothing, and the section still ends there.
    if (index + 1 < pattern.size() && pattern[index] == '\\') {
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
