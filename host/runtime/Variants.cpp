// Boxing Booleans, numbers and strings into Variants, and unboxing them into any of these.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "host/HostRuntime.h"
#include "host/library/LibraryEntries.h"
#include "host/runtime/NumberConversions.h"
#include "host/runtime/RuntimeRoutines.h"
#include "text/KORVstring.h"

namespace korvel::runtime {
namespace {

// Null for nil.
const VariantValue* Contents(HostObject variant) {
  if (!variant) return nullptr;
  const VariantValue* value = VariantContents(variant);
  if (!value) RaiseHostException("TypeMismatchException");
  return value;
}

bool IsUnsigned(VariantKind kind) {
  return kind == VariantKind::kUInt32 || kind == VariantKind::kUInt64;
}

bool IsReal(VariantKind kind) {
  return kind == VariantKind::kSingle || kind == VariantKind::kDouble;
}

// A string's Boolean meaning, when it spells one.
bool SpellsBoolean(HostString text, bool* meaning) {
  const KORVstring string(text);
  if (string == "True" || string == "False") {
    *meaning = string == "True";
    return true;
  }
  return false;
}

// Integer kinds keep their bits and wrap; reals and Currency go as their conversions do.
template <typename Integer>
Integer ToInteger(HostObject variant) {
  const VariantValue* value = Contents(variant);
  if (!value) return 0;
  switch (value->mKind) {
    case VariantKind::kString: return RealToInteger<Integer>(library::StringVal(value->mString));
    case VariantKind::kSingle:
    case VariantKind::kDouble: return RealToInteger<Integer>(value->mReal);
    case VariantKind::kCurrency: return CurrencyToInteger<Integer>(value->mInteger);
    default: return static_cast<Integer>(value->mInteger);
  }
}

HostString NewString(const std::string& text) {
  return KORVstring(std::string_view(text), kEncodingUTF8).Detach();
}

// Up to four decimal places, without trailing zeros.
std::string CurrencyText(int64_t value) {
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : value;
  std::string text = (value < 0 ? "-" : "") + std::to_string(magnitude / kCurrencyScale);
  if (uint64_t fraction = magnitude % kCurrencyScale) {
    char digits[8];
    std::snprintf(digits, sizeof digits, ".%04" PRIu64, fraction);
    std::string decimals(digits);
    while (decimals.back() == '0') decimals.pop_back();
    text += decimals;
  }
  return text;
}

}  // namespace

HostObject Int32ToVariant(int32_t value) { return NewVariant(VariantKind::kInt32, value, 0); }
HostObject UInt32ToVariant(uint32_t value) { return NewVariant(VariantKind::kUInt32, value, 0); }
HostObject Int64ToVariant(int64_t value) { return NewVariant(VariantKind::kInt64, value, 0); }

HostObject UInt64ToVariant(uint64_t value) {
  return NewVariant(VariantKind::kUInt64, static_cast<int64_t>(value), 0);
}

HostObject SingleToVariant(float value) { return NewVariant(VariantKind::kSingle, 0, value); }
HostObject DoubleToVariant(double value) { return NewVariant(VariantKind::kDouble, 0, value); }
HostObject CurrencyToVariant(int64_t value) { return NewVariant(VariantKind::kCurrency, value, 0); }
HostObject BooleanToVariant(bool value) { return NewVariant(VariantKind::kBoolean, value, 0); }

int32_t VariantToInt32(HostObject variant) { return ToInteger<int32_t>(variant); }
uint32_t VariantToUInt32(HostObject variant) { return ToInteger<uint32_t>(variant); }
int64_t VariantToInt64(HostObject variant) { return ToInteger<int64_t>(variant); }
uint64_t VariantToUInt64(HostObject variant) { return ToInteger<uint64_t>(variant); }

double VariantToDouble(HostObject variant) {
  const VariantValue* value = Contents(variant);
  if (!value) return 0;
  if (value->mKind == VariantKind::kString) return library::StringVal(value->mString);
  if (IsReal(value->mKind)) return value->mReal;
  if (value->mKind == VariantKind::kCurrency) return RuntimeCvtCurrencyToReal64(value->mInteger);
  if (IsUnsigned(value->mKind)) return static_cast<double>(static_cast<uint64_t>(value->mInteger));
  return static_cast<double>(value->mInteger);
}

float VariantToSingle(HostObject variant) { return static_cast<float>(VariantToDouble(variant)); }

int64_t VariantToCurrency(HostObject variant) {
  const VariantValue* value = Contents(variant);
  if (!value) return 0;
  switch (value->mKind) {
    case VariantKind::kCurrency: return value->mInteger;
    case VariantKind::kUInt64:
      return RuntimeCvtUInt64ToCurrency(static_cast<uint64_t>(value->mInteger));
    case VariantKind::kString:
    case VariantKind::kSingle:
    case VariantKind::kDouble: return RealToCurrency(VariantToDouble(variant));
    default: return IntegerToCurrency(value->mInteger);
  }
}

bool VariantToBoolean(HostObject variant) {
  const VariantValue* value = Contents(variant);
  if (!value) return false;
  bool meaning = false;
  if (value->mKind == VariantKind::kString && SpellsBoolean(value->mString, &meaning)) {
    return meaning;
  }
  if (value->mKind == VariantKind::kString || IsReal(value->mKind)) {
    return VariantToDouble(variant) != 0;
  }
  return value->mInteger != 0;
}

HostString VariantToString(HostObject variant) {
  const VariantValue* value = Contents(variant);
  if (!value) return nullptr;
  switch (value->mKind) {
    case VariantKind::kString: AddReference(value->mString); return value->mString;
    case VariantKind::kBoolean: return NewString(value->mInteger ? "True" : "False");
    case VariantKind::kUInt32:
    case VariantKind::kUInt64:
      return NewString(std::to_string(static_cast<uint64_t>(value->mInteger)));
    case VariantKind::kSingle:
    case VariantKind::kDouble: return library::StringStrDouble(value->mReal);
    case VariantKind::kCurrency: return NewString(CurrencyText(value->mInteger));
    default: return NewString(std::to_string(value->mInteger));
  }
}

}  // namespace korvel::runtime
