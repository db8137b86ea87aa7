// Boxing values into Variants and unboxing them, the members of a Variant, and the operators on
// two Variants. A Variant is nil, an object (arrays included), or a Variant object that holds one
// value. Numbers, Booleans and strings convert into one another; nothing else is made of bits
// that were something else.
#include <cctype>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "host/HostRuntime.h"
#include "host/library/LibraryEntries.h"
#include "host/runtime/HostArrays.h"
#include "host/runtime/NumberConversions.h"
#include "host/runtime/RuntimeRoutines.h"
#include "platform/ASCIICase.h"
#include "text/KORVstring.h"

namespace korvel::runtime {
namespace {

// The kind codes of the language's Variant.Type constants.
enum TypeCode : int32_t {
  // Each code stays below 0x1000, the array flag, so that VarType can join the two with an or and
  // VariantGetArrayElementType can part them again.
  kTypeNil = 0,
  kTypeInteger = 2,
  kTypeLong = 3,
  kTypeSingle = 4,
  kTypeDouble = 5,
  kTypeCurrency = 6,
  kTypeString = 8,
  kTypeObject = 9,
  kTypeBoolean = 11,
  kTypeColor = 16,
  kTypeWindowPtr = 22,
  kTypeOSType = 23,
  kTypePtr = 26,
  kTypeStructure = 36,
};

// Set in the type of a Variant that is an array, beside its element's code.
constexpr int32_t kVariantTypeArray = 0x1000;

// It does not return, which is why switch cases that end in it need no break and code after it may
// rely on the kind it has tested.
[[noreturn]] void Mismatch() { RaiseHostException("TypeMismatchException"); }

// Takes over the caller's reference.
KORVstring Adopted(HostString text) {
  // The result releases the reference when it goes out of scope. It is meant for strings that a
  // call returns with a reference for the caller; a borrowed string passed here would lose a
  // reference that its holder still counts on.
  KORVstring string;
  string.Adopt(text);
  return string;
}

// Null for nil; an object that is no Variant object raises.
const VariantValue* Contents(HostObject variant) {
  // Nil is told apart first, so callers can give it a default of their own while an ordinary
  // object raises. The contents stay inside the Variant, so the pointer is good only while the
  // Variant lives.
  if (!variant) return nullptr;
  const VariantValue* value = VariantContents(variant);
  if (!value) Mismatch();
  return value;
}

// Both kinds are kept in the signed mInteger. A UInt32 is widened without a sign and stays
// positive there, but a UInt64 from 2^63 up looks negative, so code that compares or converts it
// has to ask this first.
bool IsUnsigned(VariantKind kind) {
  return kind == VariantKind::kUInt32 || kind == VariantKind::kUInt64;
}

bool IsReal(VariantKind kind) {
  return kind == VariantKind::kSingle || kind == VariantKind::kDouble;
}

// These are the kinds whose mInteger is the number itself. Currency is left out because its
// mInteger is scaled, and the pointer kinds because an address is not a number.
bool IsWholeNumber(VariantKind kind) {
  switch (kind) {
    case VariantKind::kBoolean:
    case VariantKind::kInt32:
    case VariantKind::kUInt32:
    case VariantKind::kInt64:
    case VariantKind::kUInt64:
    case VariantKind::kColor:
    case VariantKind::kOSType: return true;
    default: return false;
  }
}

bool IsNumber(VariantKind kind) {
  return IsWholeNumber(kind) || IsReal(kind) || kind == VariantKind::kCurrency;
}

// A string's Boolean meaning, when it spells one.
bool SpellsBoolean(HostString text, bool* meaning) {
  // When the text is neither word, meaning is left as it was.
  const KORVstring string(text);
  if (string == "True" || string == "False") {
    *meaning = string == "True";
    return true;
  }
  return false;
}

// Whether the whole text, blanks around it aside, is a decimal number.
bool SpellsNumber(HostString text, double* number) {
  // For example, " +12.5 " is cut down to "12.5" and gives 12.5, while "12a" fails because the
  // reading stops before its end.
  std::string_view view = KORVstring(text).View();
  while (!view.empty() && (view.front() == ' ' || view.front() == '\t')) view.remove_prefix(1);
  while (!view.empty() && (view.back() == ' ' || view.back() == '\t')) view.remove_suffix(1);
  // std::from_chars takes a minus sign but no plus sign, so a leading plus has to go first.
  if (!view.empty() && view.front() == '+') view.remove_prefix(1);
  if (view.empty()) return false;
  double value = 0;
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  // A value outside the range of a double is an error too, so such a text does not count as a
  // number. The output is written only on success.
  if (error != std::errc() || end != view.data() + view.size()) return false;
  *number = value;
  return true;
}

// Integer kinds keep their bits and wrap; reals and Currency go as their conversions do.
template <typename Integer>
Integer ToInteger(HostObject variant) {
  // Nil counts as 0. Texts and reals pass through RealToInteger, Currency through its own
  // conversion, and addresses and structures raise.
  const VariantValue* value = Contents(variant);
  if (!value) return 0;
  switch (value->mKind) {
    case VariantKind::kString: return RealToInteger<Integer>(library::StringVal(value->mString));
    case VariantKind::kSingle:
    case VariantKind::kDouble: return RealToInteger<Integer>(value->mReal);
    case VariantKind::kCurrency: return CurrencyToInteger<Integer>(value->mInteger);
    case VariantKind::kPtr:
    case VariantKind::kWindowPtr:
    case VariantKind::kStructure: Mismatch();
    // The cast keeps the low bits: an Int64 of 4294967298 becomes 2 as an Int32. Booleans, colours
    // and OSTypes come this way as well, so True gives 1.
    default: return static_cast<Integer>(value->mInteger);
  }
}

// The caller owns the reference of the string it gets.
HostString NewString(const std::string& text) {
  return KORVstring(std::string_view(text), kEncodingUTF8).Detach();
}

// Up to four decimal places, without trailing zeros.
std::string CurrencyText(int64_t value) {
  // The magnitude is taken in unsigned arithmetic, because the most negative int64_t has no
  // positive counterpart and negating it as signed would overflow.
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : value;
  std::string text = (value < 0 ? "-" : "") + std::to_string(magnitude / kCurrencyScale);
  // At a scale of 10000, -12500 has the magnitude 12500, which gives "-1" and a fraction of 2500,
  // thus ".2500" and in the end "-1.25". The padding to four digits matters: a fraction of 5 must
  // read ".0005". A fraction of zero adds no point at all.
  if (uint64_t fraction = magnitude % kCurrencyScale) {
    char digits[8];
    std::snprintf(digits, sizeof digits, ".%04" PRIu64, fraction);
    // The fraction is not zero here, so the trimming stops at a digit before it can reach the
    // point.
    std::string decimals(digits);
    while (decimals.back() == '0') decimals.pop_back();
    text += decimals;
  }
  return text;
}

// A value that boxes as text; the Variant takes a reference of its own.
HostObject TextVariant(const KORVstring& text) { return NewStringVariant(text.Record()); }

// The address a Variant holds, of the kind; nil is null.
void* AddressOf(HostObject variant, VariantKind kind) {
  // The kind must match exactly: a WindowPtr is not taken for a Ptr, nor a whole number for
  // either.
  const VariantValue* value = Contents(variant);
  if (!value) return nullptr;
  if (value->mKind != kind) Mismatch();
  return reinterpret_cast<void*>(static_cast<intptr_t>(value->mInteger));
}

// The text of a Variant that holds a string; nil is the empty one.
HostString TextOf(HostObject variant) {
  // The string is borrowed from the Variant, with no reference added. Numbers raise instead of
  // being converted as in VariantToString, since a new string would have no holder to keep alive
  // the character pointers that callers derive from this one.
  const VariantValue* value = Contents(variant);
  if (!value) return nullptr;
  if (value->mKind != VariantKind::kString) Mismatch();
  return value->mString;
}

// The type code of an array's elements.
int32_t ElementTypeCode(ArrayElementCode code) {
  // Signed and unsigned 64-bit elements share one code, and any element code not listed counts as
  // Integer.
  switch (code) {
    case ArrayElementCode::kSingle: return kTypeSingle;
    case ArrayElementCode::kDouble: return kTypeDouble;
    case ArrayElementCode::kString: return kTypeString;
    case ArrayElementCode::kObject: return kTypeObject;
    case ArrayElementCode::kInt64:
    case ArrayElementCode::kUInt64: return kTypeLong;
    case ArrayElementCode::kStructure: return kTypeStructure;
    case ArrayElementCode::kPtr: return kTypePtr;
    case ArrayElementCode::kColor: return kTypeColor;
    case ArrayElementCode::kCurrency: return kTypeCurrency;
    case ArrayElementCode::kBoolean: return kTypeBoolean;
    default: return kTypeInteger;
  }
}

// What an operand of an operator is, read once.
struct Operand {
  // The class sorts the many kinds into the few cases the operators tell apart. mValue is null for
  // nil and for plain objects, so the class has to be tested before mValue is followed.
  enum Class { kNil, kObject, kText, kWhole, kReal, kCurrency, kOther } mClass = kNil;
  const VariantValue* mValue = nullptr;
  HostObject mObject = nullptr;
  double mReal = 0;

  // Nothing raises here: each operator decides for itself which classes it refuses. The operand
  // borrows the Variant and its contents and takes no reference, so it must not outlive them.
  explicit Operand(HostObject variant) : mObject(variant) {
    if (!variant) return;
    mValue = VariantContents(variant);
    if (!mValue) {
      mClass = kObject;
      return;
    }
    const VariantKind kind = mValue->mKind;
    if (kind == VariantKind::kString) {
      mClass = kText;
    } else if (IsReal(kind)) {
      mClass = kReal;
      mReal = mValue->mReal;
    } else if (kind == VariantKind::kCurrency) {
      mClass = kCurrency;
      // mReal holds the unscaled amount, so that it can meet other numbers; the exact scaled value
      // remains in mValue->mInteger.
      mReal = RuntimeCvtCurrencyToReal64(mValue->mInteger);
    } else if (IsWholeNumber(kind)) {
      mClass = kWhole;
      // Without the unsigned cast, the largest UInt64, whose bits read as -1, would become -1.0.
      // Beyond 2^53 a double may round a whole number, which is why whole operands are compared
      // and added through Whole instead.
      mReal = IsUnsigned(kind) ? static_cast<double>(static_cast<uint64_t>(mValue->mInteger))
                               : static_cast<double>(mValue->mInteger);
    } else {
      mClass = kOther;
    }
  }

  bool IsNumeric() const { return mClass == kWhole || mClass == kReal || mClass == kCurrency; }
  // The class test comes first and guarantees that mValue is not null.
  bool IsBoolean() const { return mClass == kWhole && mValue->mKind == VariantKind::kBoolean; }
  bool IsWide() const {
    return mValue &&
           (mValue->mKind == VariantKind::kInt64 || mValue->mKind == VariantKind::kUInt64);
  }
  // Nil gives 0, which lets it take part as a whole number. For reals and texts this is not their
  // value; use mReal for those, after ReadTextAsNumber for a text.
  int64_t Whole() const { return mValue ? mValue->mInteger : 0; }

  // Beside a number, a text takes part as the number it begins with, a Double, as
  // DoubleValue reads it: one that spells no number counts as 0.
  void ReadTextAsNumber() {
    // Operands that are not texts stay as they are, so callers apply this to both sides without
    // asking.
    if (mClass != kText) return;
    mReal = library::StringVal(mValue->mString);
    // Only the class and mReal change; mValue still leads to the string. From here on the operand
    // counts as a Double, even when the text spelled a whole number.
    mClass = kReal;
  }
};

// Gives 1, 0 or -1 without subtracting, so that small differences are not lost in a conversion to
// an integer.
int32_t Order(double a, double b) { return (a > b) - (a < b); }

// Objects are equal only when they are the same one.
int32_t CompareIdentities(HostObject a, HostObject b) {
  if (a == b) return 0;
  // std::less puts any two pointers in one consistent order, which the plain operator does not
  // promise for unrelated objects. The order says nothing about the contents.
  return std::less<>()(a, b) ? -1 : 1;
}

// Structures are equal when their names and bytes are; addresses when they are the same.
int32_t CompareOthers(const Operand& x, const Operand& y) {
  // Unlike classes or kinds are never equal, so the Variants' own addresses order them. The class
  // test must stay first: it ends the condition before mValue is read when one side is nil and has
  // none.
  if (x.mClass != y.mClass || x.mValue->mKind != y.mValue->mKind) {
    return x.mObject < y.mObject ? -1 : 1;
  }
  if (x.mValue->mKind != VariantKind::kStructure) {
    return Order(static_cast<double>(x.Whole()), static_cast<double>(y.Whole()));
  }
  // The names decide first, and the bytes matter only when these are equal. Two structures with
  // the same bytes but different names therefore differ.
  if (const int32_t names = RuntimeStringCompare(x.mValue->mName, y.mValue->mName)) return names;
  const std::string_view p = KORVstring(x.mValue->mString).View();
  const std::string_view q = KORVstring(y.mValue->mString).View();
  return p.compare(q) < 0 ? -1 : p == q ? 0 : 1;
}

// Nil is the empty string beside a string, and 0 beside a number.
int32_t CompareWithNil(const Operand& x, const Operand& y) {
  if (x.mClass == Operand::kNil && y.mClass == Operand::kNil) return 0;
  const Operand& other = x.mClass == Operand::kNil ? y : x;
  // The sign turns the result round when nil is on the left. Nil against 5 gives -1 times 1, so
  // -1; -3 against nil gives 1 times -1, also -1.
  const int32_t sign = x.mClass == Operand::kNil ? -1 : 1;
  // Any text with a length is above nil, even "0", because nil is not read as a number here.
  if (other.mClass == Operand::kText) return KORVstring(other.mValue->mString).Length() ? sign : 0;
  return sign * Order(other.mReal, 0);
}

// Whole numbers compare exactly, an unsigned one above every negative signed one.
int32_t CompareWholes(const Operand& x, const Operand& y) {
  const bool xu = IsUnsigned(x.mValue->mKind);
  const bool yu = IsUnsigned(y.mValue->mKind);
  const int64_t p = x.Whole();
  const int64_t q = y.Whole();
  // Two unsigned values are compared as such, since 2^63 and above would come out negative and
  // below 1 if read as signed.
  if (xu && yu) {
    const auto up = static_cast<uint64_t>(p);
    const auto uq = static_cast<uint64_t>(q);
    return (up > uq) - (up < uq);
  }
  // An unsigned value with its top bit set is at least 2^63 and so above anything signed. Once
  // these two lines have passed, the signed reading of both values is their true one: UInt64 2^63
  // against Int64 5 ends here with 1.
  if (xu && p < 0) return 1;
  if (yu && q < 0) return -1;
  return (p > q) - (p < q);
}

// The order of the cases matters. Objects go first, since they have no contents to read. Two texts
// compare as texts, so "10" and "9" do not compare as numbers. Addresses and structures come
// before nil because CompareOthers can take a nil partner and CompareWithNil cannot take them. Nil
// comes before texts are read as numbers, for beside a text it is the empty string. What remains
// is numeric: "5" beside 5 is equal.
int32_t Compare(HostObject a, HostObject b) {
  Operand x(a);
  Operand y(b);
  if (x.mClass == Operand::kObject || y.mClass == Operand::kObject) return CompareIdentities(a, b);
  if (x.mClass == Operand::kText && y.mClass == Operand::kText) {
    return RuntimeStringCompare(x.mValue->mString, y.mValue->mString);
  }
  if (x.mClass == Operand::kOther || y.mClass == Operand::kOther) return CompareOthers(x, y);
  if (x.mClass == Operand::kNil || y.mClass == Operand::kNil) return CompareWithNil(x, y);
  x.ReadTextAsNumber();
  y.ReadTextAsNumber();
  // A text has become a real by now, so it does not take the exact path even beside a whole
  // number.
  if (x.mClass == Operand::kWhole && y.mClass == Operand::kWhole) return CompareWholes(x, y);
  return Order(x.mReal, y.mReal);
}

// The result of whole numbers: 32 bits while they hold it, else 64.
HostObject WholeVariant(int64_t value, bool wide) {
  // An operand of 64 bits keeps the result at 64 even when it is small: Int64 5 plus Int32 1 gives
  // an Int64 of 6. Without one, 2147483647 plus 1 moves up to Int64 as 2147483648.
  if (!wide && value >= INT32_MIN && value <= INT32_MAX) {
    return NewVariant(VariantKind::kInt32, value, 0);
  }
  return NewVariant(VariantKind::kInt64, value, 0);
}

enum class Arithmetic { kAdd, kSubtract, kMultiply, kDivide, kIntegerDivide, kModulo, kPower };

// Both whole numbers or nil, which count as whole.
bool BothWhole(const Operand& x, const Operand& y) {
  // Booleans, colours and OSTypes belong to the whole class too, so True plus True is 2.
  return (x.mClass == Operand::kWhole || x.mClass == Operand::kNil) &&
         (y.mClass == Operand::kWhole || y.mClass == Operand::kNil);
}

bool EitherWide(const Operand& x, const Operand& y) { return x.IsWide() || y.IsWide(); }

// Reals are truncated to whole numbers first.
HostObject IntegerQuotient(const Operand& x, const Operand& y) {
  if (BothWhole(x, y))
    return WholeVariant(RuntimeDivSInt64(x.Whole(), y.Whole()), EitherWide(x, y));
  // One real, text or Currency operand sends both through mReal: 7.9 by 2 becomes 7 by 2 and gives
  // 3. A nil operand has an mReal of 0.
  return WholeVariant(
      RuntimeDivSInt64(RealToInteger<int64_t>(x.mReal), RealToInteger<int64_t>(y.mReal)),
      EitherWide(x, y));
}

HostObject Remainder(const Operand& x, const Operand& y) {
  if (BothWhole(x, y))
    return WholeVariant(RuntimeModSInt64(x.Whole(), y.Whole()), EitherWide(x, y));
  // Unlike the quotient, the remainder does not truncate its operands: 7.5 and 2 leave 1.5, as a
  // Double. The sign follows the left operand, as std::fmod has it.
  return DoubleToVariant(std::fmod(x.mReal, y.mReal));
}

// Whole numbers stay whole unless the result overflows; then, as with reals, it is a Double, or
// Currency when a Currency meets no real.
HostObject SumDifferenceOrProduct(const Operand& x, const Operand& y, Arithmetic operation) {
  // These are read ahead of the class test but used only when both sides are whole; Whole copes
  // with nil.
  const int64_t p = x.Whole();
  const int64_t q = y.Whole();
  if (BothWhole(x, y)) {
    int64_t result = 0;
    const bool overflow = operation == Arithmetic::kAdd ? __builtin_add_overflow(p, q, &result)
                          : operation == Arithmetic::kSubtract
                              ? __builtin_sub_overflow(p, q, &result)
                              : __builtin_mul_overflow(p, q, &result);
    // On overflow the code falls through to the doubles below, where no Currency can be involved,
    // so the result is a rounded Double.
    if (!overflow) return WholeVariant(result, EitherWide(x, y));
  }
  const double r = operation == Arithmetic::kAdd        ? x.mReal + y.mReal
                   : operation == Arithmetic::kSubtract ? x.mReal - y.mReal
                                                        : x.mReal * y.mReal;
  const bool currency = x.mClass == Operand::kCurrency || y.mClass == Operand::kCurrency;
  // Nil and whole numbers leave the result a Currency. A text counts as real after
  // ReadTextAsNumber, so Currency plus "1" gives a Double.
  if (currency && x.mClass != Operand::kReal && y.mClass != Operand::kReal) {
    return CurrencyToVariant(RealToCurrency(r));
  }
  return DoubleToVariant(r);
}

HostObject Calculate(HostObject a, HostObject b, Arithmetic operation) {
  Operand x(a);
  Operand y(b);
  // Two texts are joined before any text is read as a number, so "1" plus "2" is "12" while "3"
  // times "4" is the Double 12. Nil is not a text: nil plus "5" is the Double 5.
  if (operation == Arithmetic::kAdd && x.mClass == Operand::kText && y.mClass == Operand::kText) {
    // Adopted gives up the reference that RuntimeAddString returned, once the Variant has its own.
    return TextVariant(Adopted(RuntimeAddString(x.mValue->mString, y.mValue->mString)));
  }
  // This must follow the joining of texts and come before the arithmetic, which has no meaning for
  // objects, addresses or structures.
  if (x.mClass == Operand::kObject || y.mClass == Operand::kObject || x.mClass == Operand::kOther ||
      y.mClass == Operand::kOther) {
    Mismatch();
  }
  x.ReadTextAsNumber();
  y.ReadTextAsNumber();
  switch (operation) {
    // Division gives a Double even for whole numbers: 6 by 3 is 2.0. A divisor of zero does not
    // raise here but yields an infinity or NaN, as IEEE arithmetic does.
    case Arithmetic::kDivide: return DoubleToVariant(x.mReal / y.mReal);
    case Arithmetic::kPower: return DoubleToVariant(std::pow(x.mReal, y.mReal));
    case Arithmetic::kIntegerDivide: return IntegerQuotient(x, y);
    case Arithmetic::kModulo: return Remainder(x, y);
    default: return SumDifferenceOrProduct(x, y, operation);
  }
}

enum class Logic { kAnd, kOr, kXor };

HostObject Combine(HostObject a, HostObject b, Logic operation) {
  Operand x(a);
  Operand y(b);
  // Only Booleans and nil give a Boolean, with nil as False. Even two nils yield False and not
  // nil.
  if ((x.IsBoolean() || x.mClass == Operand::kNil) &&
      (y.IsBoolean() || y.mClass == Operand::kNil)) {
    const bool p = x.Whole() != 0;
    const bool q = y.Whole() != 0;
    return BooleanToVariant(operation == Logic::kAnd  ? p && q
                            : operation == Logic::kOr ? p || q
                                                      : p != q);
  }
  // Other operands are combined bit by bit, after the conversions of VariantToInt64, which raises
  // for objects, addresses and structures. True beside a number counts as 1, so True Or 6 is 7.
  const int64_t p = VariantToInt64(a);
  const int64_t q = VariantToInt64(b);
  const int64_t result = operation == Logic::kAnd ? p & q : operation == Logic::kOr ? p | q : p ^ q;
  return WholeVariant(result, x.IsWide() || y.IsWide());
}

}  // namespace

// A boxed value uses either the integer or the real argument of NewVariant and leaves the other 0.
// Widening to 64 bits keeps the sign of an Int32 and keeps a UInt32 positive.
HostObject Int32ToVariant(int32_t value) { return NewVariant(VariantKind::kInt32, value, 0); }
HostObject UInt32ToVariant(uint32_t value) { return NewVariant(VariantKind::kUInt32, value, 0); }
HostObject Int64ToVariant(int64_t value) { return NewVariant(VariantKind::kInt64, value, 0); }

HostObject UInt64ToVariant(uint64_t value) {
  // The cast keeps the bits, and the kind records that they are unsigned; VariantToUInt64 casts
  // them back.
  return NewVariant(VariantKind::kUInt64, static_cast<int64_t>(value), 0);
}

HostObject SingleToVariant(float value) { return NewVariant(VariantKind::kSingle, 0, value); }
HostObject DoubleToVariant(double value) { return NewVariant(VariantKind::kDouble, 0, value); }
HostObject CurrencyToVariant(int64_t value) { return NewVariant(VariantKind::kCurrency, value, 0); }
HostObject BooleanToVariant(bool value) { return NewVariant(VariantKind::kBoolean, value, 0); }
HostObject ColorToVariant(uint32_t color) { return NewVariant(VariantKind::kColor, color, 0); }
HostObject OSTypeToVariant(uint32_t code) { return NewVariant(VariantKind::kOSType, code, 0); }

HostObject PtrToVariant(void* address) {
  // AddressOf makes the opposite cast when the Variant is unboxed.
  return NewVariant(VariantKind::kPtr, reinterpret_cast<intptr_t>(address), 0);
}

HostObject WindowPtrToVariant(void* address) {
  return NewVariant(VariantKind::kWindowPtr, reinterpret_cast<intptr_t>(address), 0);
}

HostObject CStringToVariant(const char* text) {
  // The new string arrives with a reference for this function. Adopted drops it at the end of the
  // statement, when the Variant already holds its own.
  return TextVariant(Adopted(StringFromCString(text)));
}

HostObject PStringToVariant(const unsigned char* text) {
  return TextVariant(Adopted(StringFromPString(text)));
}

HostObject WStringToVariant(HostString text) {
  return TextVariant(Adopted(StringFromWString(text)));
}

HostObject CFStringRefToVariant(CFStringRef text) {
  return TextVariant(Adopted(StringFromCFString(text)));
}

HostObject StructureToVariant(HostString name, HostString bytes) {
  return NewStructureVariant(name, bytes);
}

int32_t VariantToInt32(HostObject variant) { return ToInteger<int32_t>(variant); }
uint32_t VariantToUInt32(HostObject variant) { return ToInteger<uint32_t>(variant); }
int64_t VariantToInt64(HostObject variant) { return ToInteger<int64_t>(variant); }
uint64_t VariantToUInt64(HostObject variant) { return ToInteger<uint64_t>(variant); }

// Texts, reals and Currency are settled first, so the test for whole numbers leaves just addresses
// and structures to raise.
double VariantToDouble(HostObject variant) {
  const VariantValue* value = Contents(variant);
  if (!value) return 0;
  if (value->mKind == VariantKind::kString) return library::StringVal(value->mString);
  if (IsReal(value->mKind)) return value->mReal;
  if (value->mKind == VariantKind::kCurrency) return RuntimeCvtCurrencyToReal64(value->mInteger);
  if (!IsWholeNumber(value->mKind)) Mismatch();
  if (IsUnsigned(value->mKind)) return static_cast<double>(static_cast<uint64_t>(value->mInteger));
  return static_cast<double>(value->mInteger);
}

float VariantToSingle(HostObject variant) { return static_cast<float>(VariantToDouble(variant)); }

int64_t VariantToCurrency(HostObject variant) {
  const VariantValue* value = Contents(variant);
  if (!value) return 0;
  switch (value->mKind) {
    case VariantKind::kCurrency: return value->mInteger;
    // UInt64 has a conversion of its own because IntegerToCurrency would get its upper half as
    // negative numbers. UInt32 needs none, being positive in mInteger.
    case VariantKind::kUInt64:
      return RuntimeCvtUInt64ToCurrency(static_cast<uint64_t>(value->mInteger));
    case VariantKind::kString:
    case VariantKind::kSingle:
    case VariantKind::kDouble: return RealToCurrency(VariantToDouble(variant));
    default:
      if (!IsWholeNumber(value->mKind)) Mismatch();
      return IntegerToCurrency(value->mInteger);
  }
}

bool VariantToBoolean(HostObject variant) {
  const VariantValue* value = Contents(variant);
  if (!value) return false;
  // The words are tried first, and a text that is neither is judged by its number: "2" is True and
  // "0" is False.
  bool meaning = false;
  if (value->mKind == VariantKind::kString && SpellsBoolean(value->mString, &meaning)) {
    return meaning;
  }
  if (value->mKind == VariantKind::kString || IsReal(value->mKind) ||
      value->mKind == VariantKind::kCurrency) {
    return VariantToDouble(variant) != 0;
  }
  if (!IsWholeNumber(value->mKind)) Mismatch();
  return value->mInteger != 0;
}

HostString VariantToString(HostObject variant) {
  const VariantValue* value = Contents(variant);
  if (!value) return nullptr;
  switch (value->mKind) {
    case VariantKind::kString:
    // The string belongs to the Variant, so a reference is added. The other cases make a new
    // string, and thus the caller has one reference to release in every case. A structure gives
    // its raw bytes, whatever its name.
    case VariantKind::kStructure: AddReference(value->mString); return value->mString;
    case VariantKind::kBoolean: return NewString(value->mInteger ? "True" : "False");
    case VariantKind::kUInt32:
    case VariantKind::kUInt64:
      // Without the cast, a UInt64 from 2^63 up would be written with a minus sign.
      return NewString(std::to_string(static_cast<uint64_t>(value->mInteger)));
    case VariantKind::kSingle:
    case VariantKind::kDouble: return library::StringStrDouble(value->mReal);
    case VariantKind::kCurrency: return NewString(CurrencyText(value->mInteger));
    case VariantKind::kOSType: return StringFromOSType(static_cast<uint32_t>(value->mInteger));
    case VariantKind::kPtr:
    case VariantKind::kWindowPtr: Mismatch();
    default: return NewString(std::to_string(value->mInteger));
  }
}

uint32_t VariantToColor(HostObject variant) {
  const VariantValue* value = Contents(variant);
  if (!value) return 0;
  // A Boolean is a whole number elsewhere but no colour. Texts, reals and Currency raise too, and
  // a wider number keeps its low 32 bits.
  if (!IsWholeNumber(value->mKind) || value->mKind == VariantKind::kBoolean) Mismatch();
  return static_cast<uint32_t>(value->mInteger);
}

uint32_t VariantToOSType(HostObject variant) {
  const VariantValue* value = Contents(variant);
  if (!value) return 0;
  // The first four bytes make the code, with blanks for those that a shorter text lacks.
  if (value->mKind == VariantKind::kString) return StringToOSType(value->mString);
  if (!IsWholeNumber(value->mKind)) Mismatch();
  return static_cast<uint32_t>(value->mInteger);
}

void* VariantToPtr(HostObject variant) { return AddressOf(variant, VariantKind::kPtr); }
void* VariantToWindowPtr(HostObject variant) { return AddressOf(variant, VariantKind::kWindowPtr); }
// The pointer leads into the Variant's own string and is good only while that string lives. Nil
// gives an empty text, not null.
const char* VariantToCString(HostObject variant) { return StringToCString(TextOf(variant)); }

const unsigned char* VariantToPString(HostObject variant) {
  return StringToPString(TextOf(variant));
}

HostString VariantToWString(HostObject variant) {
  // The local string holds the converted text until StringToWString has read it and then releases
  // it. Numbers are accepted here, unlike in VariantToCString.
  const KORVstring text = Adopted(VariantToString(variant));
  return StringToWString(text.Record());
}

CFStringRef VariantToCFStringRef(HostObject variant) {
  const KORVstring text = Adopted(VariantToString(variant));
  return StringToCFString(text.Record());
}

HostObject VariantToObject(HostObject variant) {
  // A boxed value raises, even a text; nil comes back as nil. An object is returned with one more
  // reference, for the caller to release.
  if (variant && VariantContents(variant)) Mismatch();
  LockObject(variant);
  return variant;
}

HostObject VariantToDate(HostObject variant) { return VariantToObject(variant); }

void VariantStructureTypeCheck(HostObject variant, HostString name) {
  // Nil raises here, whereas most unboxing gives it a default. The names must agree byte for byte,
  // so letter case counts.
  const VariantValue* value = variant ? VariantContents(variant) : nullptr;
  if (!value || value->mKind != VariantKind::kStructure ||
      KORVstring(value->mName).View() != KORVstring(name).View()) {
    Mismatch();
  }
}

int32_t VarType(HostObject variant) {
  if (!variant) return kTypeNil;
  // Arrays are asked about first, because an array has no Variant contents and would otherwise be
  // reported as a plain object. An array of strings gives 0x1000 with 8, so 0x1008.
  if (ArrayObject* array = AsHostArray(variant)) {
    return kVariantTypeArray | ElementTypeCode(ElementCodeOf(array));
  }
  const VariantValue* value = VariantContents(variant);
  if (!value) return kTypeObject;
  switch (value->mKind) {
    case VariantKind::kString: return kTypeString;
    case VariantKind::kBoolean: return kTypeBoolean;
    case VariantKind::kInt32:
    case VariantKind::kUInt32: return kTypeInteger;
    case VariantKind::kInt64:
    case VariantKind::kUInt64: return kTypeLong;
    case VariantKind::kSingle: return kTypeSingle;
    case VariantKind::kDouble: return kTypeDouble;
    case VariantKind::kCurrency: return kTypeCurrency;
    case VariantKind::kColor: return kTypeColor;
    case VariantKind::kOSType: return kTypeOSType;
    case VariantKind::kPtr: return kTypePtr;
    case VariantKind::kWindowPtr: return kTypeWindowPtr;
    case VariantKind::kStructure: return kTypeStructure;
  }
  return kTypeNil;
}

bool RuntimeIsNumeric(HostObject variant) {
  // VariantContents is asked directly instead of through Contents, so that an ordinary object
  // answers False and does not raise.
  const VariantValue* value = variant ? VariantContents(variant) : nullptr;
  if (!value) return false;
  if (value->mKind == VariantKind::kString) {
    double number = 0;
    return SpellsNumber(value->mString, &number);
  }
  // Booleans, colours and OSTypes can be calculated with but are not reported as numeric.
  return IsNumber(value->mKind) && value->mKind != VariantKind::kBoolean &&
         value->mKind != VariantKind::kColor && value->mKind != VariantKind::kOSType;
}

// A Variant that holds an empty string or 0 is an object, so it is not null.
bool IsNull(HostObject variant) { return variant == nullptr; }

bool VariantIsArray(HostObject variant) { return VarType(variant) & kVariantTypeArray; }

int32_t VariantGetArrayElementType(HostObject variant) {
  const int32_t type = VarType(variant);
  // Clearing the flag leaves the element's code: 0x1008 gives 8. What is not an array gives -1,
  // which no type code uses.
  return type & kVariantTypeArray ? type & ~kVariantTypeArray : -1;
}

// Equal values hash alike: a text ignoring letter case, a number by its value.
int32_t VariantHash(HostObject variant) {
  Operand value(variant);
  size_t hash = 0;
  switch (value.mClass) {
    case Operand::kNil: break;
    case Operand::kObject: hash = std::hash<const void*>()(variant); break;
    case Operand::kText: {
      hash = std::hash<std::string>()(LoweredASCII(KORVstring(value.mValue->mString).View()));
      break;
    }
    case Operand::kOther: hash = std::hash<int64_t>()(value.Whole()); break;
    // Whole numbers, reals and Currency all hash through mReal, so an Int32 of 1 and a Double of
    // 1.0 meet in the same hash.
    default: hash = std::hash<double>()(value.mReal); break;
  }
  const uint64_t wide = hash;
  // The upper half is folded into the lower, so that the cut to 32 bits does not simply drop it.
  return static_cast<int32_t>(wide ^ (wide >> 32));
}

// Equality is the order's zero, so the two answers cannot disagree.
bool VariantEqual(HostObject a, HostObject b) { return Compare(a, b) == 0; }
int32_t VariantCompare(HostObject a, HostObject b) { return Compare(a, b); }

HostObject VariantAdd(HostObject a, HostObject b) { return Calculate(a, b, Arithmetic::kAdd); }

HostObject VariantSubtract(HostObject a, HostObject b) {
  return Calculate(a, b, Arithmetic::kSubtract);
}

HostObject VariantMultiply(HostObject a, HostObject b) {
  return Calculate(a, b, Arithmetic::kMultiply);
}

HostObject VariantDivide(HostObject a, HostObject b) {
  return Calculate(a, b, Arithmetic::kDivide);
}

HostObject VariantIntegerDivide(HostObject a, HostObject b) {
  return Calculate(a, b, Arithmetic::kIntegerDivide);
}

HostObject VariantModulo(HostObject a, HostObject b) {
  return Calculate(a, b, Arithmetic::kModulo);
}
HostObject VariantPower(HostObject a, HostObject b) { return Calculate(a, b, Arithmetic::kPower); }
HostObject VariantAnd(HostObject a, HostObject b) { return Combine(a, b, Logic::kAnd); }
HostObject VariantOr(HostObject a, HostObject b) { return Combine(a, b, Logic::kOr); }
HostObject VariantXOr(HostObject a, HostObject b) { return Combine(a, b, Logic::kXor); }

HostObject VariantNot(HostObject a) {
  Operand x(a);
  // Nil counts as False, so Not nil is True. Other values have their bits inverted: Not 5 is -6.
  if (x.IsBoolean() || x.mClass == Operand::kNil) return BooleanToVariant(x.Whole() == 0);
  return WholeVariant(~VariantToInt64(a), x.IsWide());
}

HostObject VariantNegate(HostObject a) {
  Operand x(a);
  if (x.mClass == Operand::kObject || x.mClass == Operand::kOther) Mismatch();
  x.ReadTextAsNumber();
  if (x.mClass == Operand::kWhole || x.mClass == Operand::kNil) {
    int64_t result = 0;
    // Subtracting from 0 overflows just for the value -2^63, which goes on to the Double at the
    // end. The Int32 -2147483648 does not: it gives 2147483648 as an Int64. Nil gives 0.
    if (!__builtin_sub_overflow(int64_t{0}, x.Whole(), &result)) {
      return WholeVariant(result, x.IsWide());
    }
  }
  // The most negative Currency negates to itself, as Int64s wrap.
  if (x.mClass == Operand::kCurrency) {
    // The scaled integer is negated, not mReal, so that large amounts lose no digits to a double.
    return CurrencyToVariant(
        static_cast<int64_t>(uint64_t{0} - static_cast<uint64_t>(x.mValue->mInteger)));
  }
  return DoubleToVariant(-x.mReal);
}

}  // namespace korvel::runtime
