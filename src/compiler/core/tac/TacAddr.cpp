/*
 * Stores a constant as a tag and a union, and wraps constants and storage locations as operands.
 * The tag says which union member is live and whether a string reference must be dropped, while
 * the Korvel type kept beside the value decides how it is printed. The shared operands are told
 * apart by address, which is how OperandText recognises the absent one.
 */
#include "compiler/core/tac/TacAddr.h"

#include <string>
#include <utility>

#include "support/Failure.h"
#include "text/Characters.h"

namespace korvel {

// The high word is widened before the shift, because shifting a 32-bit value by 32 is undefined. A
// high word of 1 and a low word of 2 give 4294967298.
ConstantValue::ConstantValue(uint32_t low, uint32_t high)
    : mType(kStoredSInt64), mSInt64(static_cast<int64_t>((uint64_t{high} << 32) | low)) {}

ConstantValue::ConstantValue(const KORVstring& text) : mType(kStoredString), mSInt64(0) {
  mString = text.RetainedRecord();
}

ConstantValue::ConstantValue(const ConstantValue& other) : mType(other.mType), mSInt64(0) {
  if (mType == kStoredString) {
    mString = other.mString;
    // The copy needs a reference of its own, since each destructor drops one.
    AddReference(mString);
  } else {
    mSInt64 = other.mSInt64;
    if (mType == kStoredReal32) mReal32 = other.mReal32;
  }
}

ConstantValue& ConstantValue::operator=(const ConstantValue& other) {
  if (this == &other) return *this;
  // The old payload leaves in the temporary, whose destructor drops any string reference it held.
  // Swapping the 64-bit member carries whichever payload is live, as they all share its storage.
  ConstantValue copy(other);
  std::swap(mType, copy.mType);
  std::swap(mSInt64, copy.mSInt64);
  return *this;
}

ConstantValue::~ConstantValue() {
  if (mType == kStoredString) RemoveReference(mString);
}

bool ConstantValue::Holds(Kind kind, const char* condition) const {
  if (mType == kStoredNil) return false;
  if (mType != kind) KV_CHECK(false, condition);
  return true;
}

int32_t ConstantValue::SInt32() const {
  return Holds(kStoredSInt32, "mType == kStoredSInt32") ? mSInt32 : 0;
}
int64_t ConstantValue::SInt64() const {
  return Holds(kStoredSInt64, "mType == kStoredSInt64") ? mSInt64 : 0;
}
float ConstantValue::Real32() const {
  return Holds(kStoredReal32, "mType == kStoredReal32") ? mReal32 : 0;
}
double ConstantValue::Real64() const {
  return Holds(kStoredReal64, "mType == kStoredReal64") ? mReal64 : 0;
}
KORVstring ConstantValue::String() const {
  // Another kind's payload is no record, so it is not read as one.
  if (mType != kStoredString) {
    // Called only for its report: nil passes quietly, and any other kind fails the check. Both
    // then read as the empty text.
    Holds(kStoredString, "mType == kStoredString");
    return {};
  }
  return KORVstring(mString);
}

namespace {

KORVstring Text(const std::string& text, TextEncoding encoding = kEncodingASCII) {
  return KORVstring(std::string_view(text), encoding);
}

std::string Decimal(int64_t value) { return std::to_string(value); }
std::string Unsigned(uint64_t value) { return std::to_string(value); }

}  // namespace

KORVstring FormatRealLiteral(double value) {
  KORVstring text = FormatDouble(value, 1, 20);
  // Text without a point, such as 5, becomes 5.0, which tells it apart from an integer literal.
  if (text.View().find('.') == std::string_view::npos) text += ".0";
  return text;
}

KORVstring FormatColorLiteral(int32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // The shifts pick the digits from bit 23 down to bit 0 and put the top byte last, so 0x12345678
  // is written as &c34567812.
  static constexpr int kNibbles[] = {20, 16, 12, 8, 4, 0, 28, 24};
  std::string text = "&c";
  for (int shift : kNibbles) text += kDigits[(static_cast<uint32_t>(value) >> shift) & 15];
  return Text(text, kEncodingUTF8);
}

// Writes one of two forms. Text that needs no escapes is put in plain quotes; a single byte that
// needs one switches the whole literal to the form that opens with a backslash and a quote.
KORVstring FormatStringLiteral(const KORVstring& original) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const KORVstring text = ConvertToUTF8(original);
  const std::string_view bytes = text.View();
  // Read as signed, bytes from 0x80 up are negative, so this catches them along with the control
  // characters. A non-ASCII character is therefore escaped byte by byte: C3 A9 becomes \xC3\xA9.
  auto isEscape = [](char byte) { return static_cast<signed char>(byte) <= 31; };
  bool escapes = false;
  for (char byte : bytes) escapes = escapes || isEscape(byte);

  std::string out;
  if (!escapes) {
    out += '"';
    for (char byte : bytes) {
      out += byte;
      // In the plain form a quote is doubled and a backslash stands for itself: a"b becomes
      // "a""b".
      if (byte == '"') out += '"';
    }
  } else {
    out += "\\\"";
    for (char byte : bytes) {
      if (isEscape(byte)) {
        out += "\\x";
        out += kDigits[static_cast<unsigned char>(byte) >> 4];
        out += kDigits[static_cast<unsigned char>(byte) & 15];
      } else {
        // In the escaped form quotes and backslashes take a backslash instead. The letter a, a tab
        // and a quote become \"a\x09\"" with the closing quote.
        if (byte == '"' || byte == '\\') out += '\\';
        out += byte;
      }
    }
  }
  out += '"';
  return Text(out, kEncodingUTF8);
}

KORVstring ConstantValue::ToString(const ConstantValue& value, const IRDataType& type) {
  switch (type.GetMainType()) {
    // Only a stored 1 prints as True; any other number prints as False.
    case kBooleanType: return Text(value.SInt32() == 1 ? "True" : "False");
    case kSInt8Type:
    case kSInt16Type:
    case kSInt32Type: return Text(Decimal(value.SInt32()));
    // Unsigned types share the signed 32-bit store, so the value is cut to the type's width before
    // printing. A stored -1 prints as 255 for UInt8, 65535 for UInt16 and 4294967295 for UInt32.
    case kUInt8Type: return Text(Unsigned(value.SInt32() & 255));
    case kUInt16Type: return Text(Unsigned(value.SInt32() & 65535));
    case kUInt32Type: return Text(Unsigned(static_cast<uint32_t>(value.SInt32())));
    case kSInt64Type:
    case kCurrencyType: return Text(Decimal(value.SInt64()));
    case kUInt64Type: return Text(Unsigned(static_cast<uint64_t>(value.SInt64())));
    case kReal32Type: return FormatRealLiteral(value.Real32());
    case kReal64Type: return FormatRealLiteral(value.Real64());
    case kStringType: return FormatStringLiteral(value.String());
    case kColorType: return FormatColorLiteral(value.SInt32());
    case kVariantType:
    case kObjectType:
    case kNilType: KV_CHECK(value.IsNil()); return Text("Nil");
    default: return {};
  }
}

ConstantValue TacAddr::GetValue() const {
  KV_CHECK(false, "a storage operand has no value");
  return {};
}

int32_t TacAddr::StorageOffset() const {
  KV_CHECK(false, "a constant has no storage");
  return 0;
}

StorageClass TacAddr::GetStorageClass() const {
  KV_CHECK(false, "a constant has no storage");
  return kStaticDataStorage;
}

KORVstring TacAddr::LinkID() const {
  KV_CHECK(false, "a constant has no storage");
  return {};
}

TacConstantAddr::TacConstantAddr(int32_t value) : TacAddr(IRDataType(kSInt32Type)), mValue(value) {}

TacConstantAddr::TacConstantAddr(const ConstantValue& value, const IRDataType& type)
    : TacAddr(type), mValue(value) {}

TacConstantAddr::TacConstantAddr(const KORVstring& text)
    : TacAddr(IRDataType(kStringType)), mValue(text) {}

TacStorageAddr::TacStorageAddr(StorageClass storageClass, const IRDataType& type, KORVstring linkID,
                               int32_t storageOffset)
    : TacAddr(type),
      mStorageClass(storageClass),
      mLinkID(std::move(linkID)),
      mStorageOffset(storageOffset) {}

namespace {

// Being absent is a matter of address, not of value: another operand that holds nil is a real
// constant and does not equal nilTacAddr.
TacConstantAddr gNilOperand(ConstantValue::Nil(), IRDataType());
TacConstantAddr gOne(1);
TacConstantAddr gZero(0);
TacConstantAddr gTrue(ConstantValue(1), IRDataType(kBooleanType));
TacConstantAddr gFalse(ConstantValue(0), IRDataType(kBooleanType));
TacConstantAddr gDoubleZero(ConstantValue(0.0), IRDataType(kReal64Type));

}  // namespace

TacAddr* const nilTacAddr = &gNilOperand;
TacAddr* const gOneOperand = &gOne;
TacAddr* const gZeroOperand = &gZero;
TacAddr* const gTrueOperand = &gTrue;
TacAddr* const gFalseOperand = &gFalse;
TacAddr* const gDoubleZeroOperand = &gDoubleZero;

std::string OperandText(const TacAddr& operand) {
  // Lower-case nil stands for the absent operand, and Nil below for a constant whose value is nil.
  if (&operand == nilTacAddr) return "nil";
  if (operand.IsConstant()) {
    const ConstantValue value = operand.GetValue();
    if (value.IsNil()) return "Nil";
    return std::string(ConstantValue::ToString(value, operand.GetType()).View());
  }
  std::string text;
  switch (operand.GetStorageClass()) {
    // The prefix shows where the storage lives: a link ID of total prints as @total when static,
    // self.total when an instance member and plain total on the stack, each followed by a colon
    // and the type.
    case kStaticDataStorage: text = "@"; break;
    case kInstanceDataStorage: text = "self."; break;
    case kStackDataStorage: break;
  }
  text += operand.LinkID().View();
  text += ":";
  text += operand.GetType().ToString().View();
  return text;
}

}  // namespace korvel
