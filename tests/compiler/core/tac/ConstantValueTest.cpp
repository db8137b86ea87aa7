/*
 * Checks how constants are stored, read back and printed, and how operand addresses wrap them. A
 * constant remembers the kind it was stored as, and a separate type decides how it prints. Reading
 * it as another kind is reported through the failure handler and execution goes on, so the tests
 * can count the reports. Text constants share a reference-counted record, which is followed
 * through copies and assignments.
 */
#include <gtest/gtest.h>

#include <string>

#include "compiler/core/tac/TacAddr.h"
#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

// The result is copied into a std::string because the view points into a temporary that dies at
// the end of the statement.
std::string Source(const ConstantValue& value, MainType type) {
  return std::string(ConstantValue::ToString(value, IRDataType(type)).View());
}

TEST(ConstantValue, PrintsAsKorvelSource) {
  const struct {
    // The two-argument constructor takes the low word first and the high word second, so (0, 1) is
    // 1 * 4294967296 + 0.
    ConstantValue value;
    // The same stored number reads differently by type: -1 prints as 255, 65535 or 4294967295 for
    // the three unsigned widths. A Boolean is True for 1, and 2 prints False. A colour's top byte
    // moves to the end, so 0x80FF0000 prints as &cFF000080. Currency prints its stored count
    // without scaling, and a structure prints as empty text.
    MainType type;
    // Reals keep at least one digit after the point and drop trailing zeros, so 2.0 stays "2.0";
    // 0.1 shows twenty decimals, and negative zero loses its sign. Text with a quote but no
    // control character doubles the quote. A line feed switches the whole literal to the escaped
    // form, which opens with a backslash and a quote and escapes backslashes and quotes inside.
    const char* text;
  } cases[] = {
      {ConstantValue(-5), kSInt32Type, "-5"},
      {ConstantValue(-1), kUInt8Type, "255"},
      {ConstantValue(-1), kUInt16Type, "65535"},
      {ConstantValue(-1), kUInt32Type, "4294967295"},
      {ConstantValue(1), kBooleanType, "True"},
      {ConstantValue(2), kBooleanType, "False"},
      {ConstantValue(int64_t{-9000000000}), kSInt64Type, "-9000000000"},
      {ConstantValue(int64_t{-1}), kUInt64Type, "18446744073709551615"},
      {ConstantValue(0U, 1U), kSInt64Type, "4294967296"},
      {ConstantValue(int64_t{15000}), kCurrencyType, "15000"},
      {ConstantValue(2.0), kReal64Type, "2.0"},
      {ConstantValue(0.5), kReal64Type, "0.5"},
      {ConstantValue(-3.25), kReal64Type, "-3.25"},
      {ConstantValue(100.0), kReal64Type, "100.0"},
      {ConstantValue(1.5F), kReal32Type, "1.5"},
      {ConstantValue(0.1), kReal64Type, "0.10000000000000000555"},
      {ConstantValue(1e25), kReal64Type, "10000000000000000905969664.0"},
      {ConstantValue(-0.0), kReal64Type, "0.0"},
      {ConstantValue(static_cast<int32_t>(0x80FF0000)), kColorType, "&cFF000080"},
      {ConstantValue(KORVstring("abc")), kStringType, "\"abc\""},
      {ConstantValue(KORVstring("a\"b")), kStringType, R"("a""b")"},
      {ConstantValue(KORVstring("a\n\\\"")), kStringType, R"(\"a\x0A\\\"")"},
      {ConstantValue(KORVstring()), kStringType, "\"\""},
      {ConstantValue::Nil(), kObjectType, "Nil"},
      {ConstantValue::Nil(), kVariantType, "Nil"},
      {ConstantValue(3), kStructureType, ""},
  };
  for (const auto& each : cases) EXPECT_EQ(Source(each.value, each.type), each.text);
}

TEST(ConstantValue, EscapesBytesAboveSeven) {
  const KORVstring text = ConvertToUTF8(KORVstring("\xC3\xA9", kEncodingUTF8));
  // Escaping works on bytes and not on characters: this single accented letter takes two bytes in
  // UTF-8 and so prints as two escapes.
  EXPECT_EQ(Source(ConstantValue(text), kStringType), "\\\"\\xC3\\xA9\"");
}

TEST(ConstantValue, NilReadsAsZeroAndTheEmptyText) {
  const ConstantValue nil = ConstantValue::Nil();
  EXPECT_TRUE(nil.IsNil());
  EXPECT_EQ(nil.SInt32(), 0);
  EXPECT_EQ(nil.SInt64(), 0);
  EXPECT_EQ(nil.Real64(), 0.0);
  EXPECT_TRUE(nil.String().IsEmpty());
  // A default-constructed constant holds nothing, which is a different state from Nil.
  EXPECT_FALSE(ConstantValue().IsNil());
  const ConstantValue empty{KORVstring()};
  // An empty text is a stored string and not Nil, though both read back as empty text. Code that
  // must tell them apart has to ask IsNil or StoredKind.
  EXPECT_FALSE(empty.IsNil());
  EXPECT_EQ(empty.StoredKind(), ConstantValue::kStoredString);
  EXPECT_TRUE(empty.String().IsEmpty());
}

TEST(ConstantValue, ReadingAnotherKindIsAnInternalFailure) {
  RecordingHandler failures;
  // A read of the matching kind reports nothing, so the three failures counted below come from the
  // three mismatched reads that follow.
  EXPECT_EQ(ConstantValue(7).SInt32(), 7);
  ConstantValue(7).SInt64();
  // Widths are distinct kinds too: a constant stored as a double is not readable as a 32-bit real,
  // just as a 32-bit integer is not readable as a 64-bit one.
  ConstantValue(1.0).Real32();
  EXPECT_TRUE(ConstantValue(7).String().IsEmpty());
  EXPECT_EQ(failures.calls.size(), 3U);
  EXPECT_EQ(failures.calls[0].message, "mType == kStoredSInt64");
  EXPECT_EQ(failures.calls[2].message, "mType == kStoredString");
}

TEST(ConstantValue, CopiesHoldTheirOwnReferenceToTheText) {
  const KORVstring text("shared text");
  // The raw record pointer stays valid throughout, since the local text holds a reference until
  // the test ends.
  StringRecord* record = text.Record();
  const uint32_t before = record->mUsageCount;
  {
    ConstantValue value(text);
    EXPECT_EQ(record->mUsageCount, before + 1);
    // Copying, and assigning a value to itself, are what is tested.
    ConstantValue copy = value;  // NOLINT(performance-unnecessary-copy-initialization)
    ConstantValue assigned(5);
    assigned = copy;
    assigned = assigned;  // NOLINT(clang-diagnostic-self-assign-overloaded)
    // The three holders are value, copy and assigned. Self-assignment must leave the count alone:
    // releasing the old text before taking the new one could free the record it is about to use.
    EXPECT_EQ(record->mUsageCount, before + 3);
    EXPECT_EQ(assigned.String().View(), "shared text");
    // Storing a real over a text has to release the text, which takes the count from 3 above the
    // start to 2.
    assigned = ConstantValue(2.5);
    EXPECT_EQ(record->mUsageCount, before + 2);
    EXPECT_EQ(assigned.Real64(), 2.5);
  }
  EXPECT_EQ(record->mUsageCount, before);
}

TEST(TacAddr, ConstantsAndStorageRefuseEachOthersQuestions) {
  RecordingHandler failures;
  TacConstantAddr constant(41);
  TacStorageAddr storage(kInstanceDataStorage, IRDataType(kSInt16Type), KORVstring("mCount"), 12);
  EXPECT_TRUE(constant.IsConstant());
  EXPECT_EQ(constant.GetType(), IRDataType(kSInt32Type));
  EXPECT_EQ(constant.GetValue().SInt32(), 41);
  EXPECT_FALSE(storage.IsConstant());
  EXPECT_EQ(storage.StorageOffset(), 12);
  EXPECT_EQ(storage.GetStorageClass(), kInstanceDataStorage);
  EXPECT_EQ(storage.LinkID().View(), "mCount");
  // The handler has been listening since the start, so this proves that the matching questions
  // report nothing and that the later total of 3 belongs to the refused ones.
  EXPECT_TRUE(failures.calls.empty());

  // A refused question is reported and then answered with a neutral value: offset 0, an empty link
  // name, or a constant that stores nothing.
  EXPECT_EQ(constant.StorageOffset(), 0);
  EXPECT_TRUE(constant.LinkID().IsEmpty());
  EXPECT_EQ(storage.GetValue().StoredKind(), ConstantValue::kStoredNone);
  EXPECT_EQ(failures.calls.size(), 3U);
}

TEST(TacAddr, TheSharedOperandsHoldTheirValues) {
  // The shared nil operand has a Nil value and no type; instruction lines use it to fill an
  // operand place that is not needed.
  EXPECT_TRUE(nilTacAddr->GetValue().IsNil());
  EXPECT_TRUE(nilTacAddr->GetType().IsNoType());
  // Booleans are stored as 32-bit integers, so they are read with SInt32, and only the operand's
  // type tells True from the number 1.
  EXPECT_EQ(gTrueOperand->GetValue().SInt32(), 1);
  EXPECT_EQ(gTrueOperand->GetType(), IRDataType(kBooleanType));
  EXPECT_EQ(gFalseOperand->GetValue().SInt32(), 0);
  EXPECT_EQ(gOneOperand->GetType(), IRDataType(kSInt32Type));
  EXPECT_EQ(gZeroOperand->GetValue().SInt32(), 0);
  EXPECT_EQ(gDoubleZeroOperand->GetValue().Real64(), 0.0);
  EXPECT_EQ(gDoubleZeroOperand->GetType(), IRDataType(kReal64Type));
}

}  // namespace
}  // namespace korvel
