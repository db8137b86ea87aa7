// The run-time routines as compiled code calls them: found by link name through the script
// resolver and called with the prototypes that generated code declares.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "abi/RuntimeRecords.h"
#include "host/HostObjects.h"
#include "host/ScriptHost.h"
#include "platform/CFString.h"

namespace korvel {
namespace {

// Calls the run-time routines directly and compares their results, reference counts and exceptions
// with worked values. Entry turns a link name into a typed function pointer through ScriptResolve,
// so the function type given at each call must match the routine's real prototype. Strings and
// objects that a routine returns with a reference go to Result or to an Adopt call, which gives
// that reference back; the Count checks depend on this balance. Table reaches array elements
// through the array's own function table, while RaisedClass, ExpectMismatch and Caught turn a
// raised script exception into something a test can compare.
template <typename Function>
Function Entry(const char* name) {
  auto* entry = reinterpret_cast<Function>(ScriptResolve(name));
  EXPECT_NE(entry, nullptr) << name;
  return entry;
}

// Takes over the reference that came with the text and drops it once the bytes are copied, so the
// caller must not use the record afterwards unless it holds another reference.
std::string Result(HostString text) { return std::string(StringRef::Adopt(text).View()); }
// A nil string counts as 0 references; the object overload reads through its pointer and so needs
// a real object.
uint32_t Count(HostString text) { return text ? text->mUsageCount : 0; }
uint32_t Count(HostObject object) { return object->mReferenceCount; }

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr int64_t kMinInt64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMaxInt64 = std::numeric_limits<int64_t>::max();
constexpr uint64_t kMaxUInt64 = std::numeric_limits<uint64_t>::max();

// A real converted to each integer width and to Currency, from a Double and from a Single.
TEST(RuntimeRoutinesTest, RealsToIntegers) {
  // Each row gives one real and what each target type makes of it. Integers drop the fraction
  // toward zero, so -2.75 becomes -2. Values out of range stop at the nearest limit, so a negative
  // real becomes 0 in an unsigned type, and NaN becomes 0 throughout. Currency is the real times
  // 10000: 2.75 gives 27500.
  struct Case {
    double value;
    int32_t sint32;
    uint32_t uint32;
    int64_t sint64;
    uint64_t uint64;
    int64_t currency;
  } cases[] = {
      {2.75, 2, 2, 2, 2, 27500},
      {-2.75, -2, 0, -2, 0, -27500},
      {kNaN, 0, 0, 0, 0, 0},
      {kInfinity, INT32_MAX, UINT32_MAX, kMaxInt64, kMaxUInt64, kMaxInt64},
      {-kInfinity, INT32_MIN, 0, kMinInt64, 0, kMinInt64},
      // The upper half of the unsigned types, which a signed conversion would get wrong.
      {3e9, INT32_MAX, 3000000000U, 3000000000, 3000000000, 30000000000000},
      {1.5e19, INT32_MAX, UINT32_MAX, kMaxInt64, 15000000000000000000U, kMaxInt64},
      {4294967296.0, INT32_MAX, UINT32_MAX, 4294967296, 4294967296, 42949672960000},
      {-2147483648.0, INT32_MIN, 0, -2147483648, 0, -21474836480000},
      {-0.5, 0, 0, 0, 0, -5000},
      // Currency rounds to the nearest ten-thousandth, halves to even.
      {0.00005, 0, 0, 0, 0, 0},
      {0.00035, 0, 0, 0, 0, 4},
      {0.00045, 0, 0, 0, 0, 4},
      {-0.00025, 0, 0, 0, 0, -2},
      {1.23456, 1, 1, 1, 1, 12346},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Entry<int32_t (*)(double)>("RuntimeCvtReal64ToSInt32")(c.value), c.sint32);
    EXPECT_EQ(Entry<uint32_t (*)(double)>("RuntimeCvtReal64ToUInt32")(c.value), c.uint32);
    EXPECT_EQ(Entry<int64_t (*)(double)>("RuntimeCvtReal64ToSInt64")(c.value), c.sint64);
    EXPECT_EQ(Entry<uint64_t (*)(double)>("RuntimeCvtReal64ToUInt64")(c.value), c.uint64);
    EXPECT_EQ(Entry<int64_t (*)(double)>("RuntimeCvtReal64ToCurrency")(c.value), c.currency);
    // A Single gives the same answers where it holds the value exactly.
    const auto single = static_cast<float>(c.value);
    // NaN is unequal even to itself, so it needs its own test to stay in. 3e9 fits a Single
    // exactly and goes on; 1.5e19 and 0.00035 do not and are skipped, because the rounded Single
    // is a different input from the one the row describes.
    if (static_cast<double>(single) != c.value && !std::isnan(c.value)) continue;
    EXPECT_EQ(Entry<int32_t (*)(float)>("RuntimeCvtReal32ToSInt32")(single), c.sint32);
    EXPECT_EQ(Entry<uint32_t (*)(float)>("RuntimeCvtReal32ToUInt32")(single), c.uint32);
    EXPECT_EQ(Entry<int64_t (*)(float)>("RuntimeCvtReal32ToSInt64")(single), c.sint64);
    EXPECT_EQ(Entry<uint64_t (*)(float)>("RuntimeCvtReal32ToUInt64")(single), c.uint64);
    EXPECT_EQ(Entry<int64_t (*)(float)>("RuntimeCvtReal32ToCurrency")(single), c.currency);
  }
}

TEST(RuntimeRoutinesTest, CurrencyToAndFromIntegers) {
  // The input counts ten-thousandths. Conversion to an integer divides by 10000 and drops the
  // rest, so 9999 gives 0 and not 1. Quotients too large for 32 bits stop at the limit:
  // 30000000000000 stands for 3000000000, which fits the unsigned type but gives INT32_MAX in the
  // signed one.
  struct Case {
    int64_t currency;
    int32_t sint32;
    uint32_t uint32;
    int64_t sint64;
    uint64_t uint64;
    double real;
  } cases[] = {
      {27500, 2, 2, 2, 2, 2.75},
      {-27500, -2, 0, -2, 0, -2.75},
      {9999, 0, 0, 0, 0, 0.9999},
      {30000000000000, INT32_MAX, 3000000000U, 3000000000, 3000000000, 3e9},
      {kMinInt64, INT32_MIN, 0, kMinInt64 / 10000, 0, -922337203685477.5808},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.currency);
    EXPECT_EQ(Entry<int32_t (*)(int64_t)>("RuntimeCvtCurrencyToSInt32")(c.currency), c.sint32);
    EXPECT_EQ(Entry<uint32_t (*)(int64_t)>("RuntimeCvtCurrencyToUInt32")(c.currency), c.uint32);
    EXPECT_EQ(Entry<int64_t (*)(int64_t)>("RuntimeCvtCurrencyToSInt64")(c.currency), c.sint64);
    EXPECT_EQ(Entry<uint64_t (*)(int64_t)>("RuntimeCvtCurrencyToUInt64")(c.currency), c.uint64);
    // Most decimal fractions have no exact Double, so this comparison allows a few units in the
    // last place.
    EXPECT_DOUBLE_EQ(Entry<double (*)(int64_t)>("RuntimeCvtCurrencyToReal64")(c.currency), c.real);
  }

  // The 32-bit integers times 10000 fit in 64 bits with room to spare, so even their extreme
  // values convert exactly.
  EXPECT_EQ(Entry<int64_t (*)(int32_t)>("RuntimeCvtSInt32ToCurrency")(INT32_MIN), -21474836480000);
  EXPECT_EQ(Entry<int64_t (*)(uint32_t)>("RuntimeCvtUInt32ToCurrency")(UINT32_MAX), 42949672950000);
  EXPECT_EQ(Entry<int64_t (*)(int64_t)>("RuntimeCvtSInt64ToCurrency")(-7), -70000);
  // The 64-bit sources can leave the range when multiplied by 10000. They stop at the limits
  // rather than wrap, so a huge amount keeps its sign.
  EXPECT_EQ(Entry<int64_t (*)(int64_t)>("RuntimeCvtSInt64ToCurrency")(kMinInt64), kMinInt64);
  EXPECT_EQ(Entry<int64_t (*)(int64_t)>("RuntimeCvtSInt64ToCurrency")(kMaxInt64), kMaxInt64);
  EXPECT_EQ(Entry<int64_t (*)(uint64_t)>("RuntimeCvtUInt64ToCurrency")(kMaxUInt64), kMaxInt64);
}

TEST(RuntimeRoutinesTest, IntegersToReals) {
  // All bits set must read as 4294967295, not as a signed -1.
  EXPECT_EQ(Entry<double (*)(uint32_t)>("RuntimeCvtUInt32ToReal64")(UINT32_MAX), 4294967295.0);
  EXPECT_EQ(Entry<double (*)(int32_t)>("RuntimeCvtSInt32ToReal64")(INT32_MIN), -2147483648.0);
  // A Double has 53 significant bits, so 2^64 - 1 rounds up to 2^64.
  EXPECT_EQ(Entry<double (*)(uint64_t)>("RuntimeCvtUInt64ToReal64")(kMaxUInt64), 0x1p64);
  EXPECT_EQ(Entry<double (*)(int64_t)>("RuntimeCvtSInt64ToReal64")(kMinInt64), -0x1p63);
  // Single results travel as Doubles that hold the Single exactly.
  EXPECT_EQ(Entry<double (*)(uint32_t)>("RuntimeCvtUInt32ToReal32")(16777217), 16777216.0);
  EXPECT_EQ(Entry<double (*)(int64_t)>("RuntimeCvtInt64ToReal32")(-16777217), -16777216.0);
  EXPECT_EQ(Entry<double (*)(uint64_t)>("RuntimeCvtUInt64ToReal32")(kMaxUInt64), 0x1p64);
}

TEST(RuntimeRoutinesTest, SixtyFourBitArithmetic) {
  using Signed = int64_t (*)(int64_t, int64_t);
  using Unsigned = uint64_t (*)(uint64_t, uint64_t);
  // Division truncates toward zero and the remainder takes the sign of the dividend: -7 by 2 gives
  // -3 and -1, while 7 by -2 gives -3 and 1. A zero divisor yields 0 for both instead of a
  // processor trap. Products keep the low 64 bits, so twice the largest value gives -2.
  struct Case {
    int64_t a, b, product, quotient, remainder;
  } signedCases[] = {
      {7, 2, 14, 3, 1},
      {-7, 2, -14, -3, -1},
      {7, -2, -14, -3, 1},
      {7, 0, 0, 0, 0},
      // The most negative value by -1 wraps, with a remainder of 0.
      {kMinInt64, -1, kMinInt64, kMinInt64, 0},
      {kMinInt64, 1, kMinInt64, kMinInt64, 0},
      {kMaxInt64, 2, -2, kMaxInt64 / 2, 1},
  };
  for (const Case& c : signedCases) {
    SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
    EXPECT_EQ(Entry<Signed>("RuntimeMulSInt64")(c.a, c.b), c.product);
    EXPECT_EQ(Entry<Signed>("RuntimeDivSInt64")(c.a, c.b), c.quotient);
    EXPECT_EQ(Entry<Signed>("RuntimeModSInt64")(c.a, c.b), c.remainder);
  }
  // Operands with the top bit set tell unsigned division from signed: read as signed, this
  // dividend would be -1 and its half 0.
  EXPECT_EQ(Entry<Unsigned>("RuntimeDivUInt64")(kMaxUInt64, 2), kMaxUInt64 / 2);
  EXPECT_EQ(Entry<Unsigned>("RuntimeModUInt64")(kMaxUInt64, 10), 5U);
  EXPECT_EQ(Entry<Unsigned>("RuntimeDivUInt64")(kMaxUInt64, 0), 0U);
  EXPECT_EQ(Entry<Unsigned>("RuntimeModUInt64")(kMaxUInt64, 0), 0U);
  // (2^64 - 1) squared is 2^128 - 2^65 + 1, whose low 64 bits are 1.
  EXPECT_EQ(Entry<Unsigned>("RuntimeMulUInt64")(kMaxUInt64, kMaxUInt64), 1U);

  using Shift = int64_t (*)(int64_t, int32_t);
  // Each row shifts one value both ways by the same count. Only the low six bits of the count
  // matter: 65 acts as 1, so 3 becomes 6 or 1, and -1 acts as 63, which leaves only the sign bit's
  // copies when the smallest value goes right. Plain C++ shifts leave such counts undefined, so
  // the routine has to reduce them.
  struct ShiftCase {
    int64_t value;
    int32_t count;
    int64_t left, right;
  } shifts[] = {
      {1, 63, kMinInt64, 0}, {-16, 2, -64, -4},  // Right shifts copy the sign bit.
      {3, 64, 3, 3},                             // Counts go modulo 64.
      {3, 65, 6, 1},         {kMinInt64, -1, 0, -1},
  };
  for (const ShiftCase& c : shifts) {
    SCOPED_TRACE(testing::Message() << c.value << " by " << c.count);
    EXPECT_EQ(Entry<Shift>("RuntimeShiftLeftInt64")(c.value, c.count), c.left);
    EXPECT_EQ(Entry<Shift>("RuntimeShiftRightInt64")(c.value, c.count), c.right);
  }
  EXPECT_EQ(Entry<double (*)(double, double)>("RuntimePow")(2.0, -2.0), 0.25);
}

// Currency operands and results count ten-thousandths.
TEST(RuntimeRoutinesTest, CurrencyArithmeticRoundsHalvesToEven) {
  using Operation = int64_t (*)(int64_t, int64_t);
  // A product is a * b / 10000 and a quotient a * 10000 / b, rounded once at the end. For 1 / 3
  // that is 10000 * 10000 / 30000 = 3333.33, kept as 3333. The step before the last can pass 64
  // bits, as kMaxInt64 * 10000 does, so it needs a wider type even where the final result fits.
  // Division by zero gives 0.
  struct Case {
    const char* routine;
    int64_t a, b, expected;
  } cases[] = {
      {"RuntimeMulCurrency", 25000, 40000, 100000},  // 2.5 * 4 = 10
      {"RuntimeMulCurrency", 15000, 1, 2},           // 0.00015 rounds up to even
      {"RuntimeMulCurrency", 25000, 1, 2},           // 0.00025 rounds down to even
      {"RuntimeMulCurrency", -25000, 1, -2},
      {"RuntimeMulCurrency", 15001, -1, -2},
      {"RuntimeMulCurrency", kMaxInt64, 10000, kMaxInt64},  // No overflow on the way.
      {"RuntimeMulCurrency", kMinInt64, 10000, kMinInt64},
      {"RuntimeDivCurrency", 10000, 30000, 3333},  // 1 / 3
      {"RuntimeDivCurrency", 20000, 30000, 6667},  // 2 / 3
      {"RuntimeDivCurrency", -20000, 30000, -6667},
      {"RuntimeDivCurrency", 1, 20000, 0},  // 0.00005 rounds to even
      {"RuntimeDivCurrency", 3, 20000, 2},  // 0.00015 rounds to even
      {"RuntimeDivCurrency", kMaxInt64, 10000, kMaxInt64},
      {"RuntimeDivCurrency", kMinInt64, -10000, kMinInt64},  // Wraps, as the integers do.
      {"RuntimeDivCurrency", 10000, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Entry<Operation>(c.routine)(c.a, c.b), c.expected)
        << c.routine << "(" << c.a << ", " << c.b << ")";
  }
}

TEST(RuntimeRoutinesTest, AlmostEqualReals) {
  // Distances are counted in representable values: next is one step above 1.0, and the value after
  // next is two steps above it, so it passes with a limit of 2 and fails with 1.
  const double one = 1.0;
  const double next = std::nextafter(one, 2.0);
  const double denormal = std::numeric_limits<double>::denorm_min();
  // The two zeros count as equal although their bits differ, and distances run on across zero. NaN
  // matches nothing, however wide the limit, while an infinity matches itself.
  struct Case {
    double a, b;
    uint32_t maxUlps;
    bool expected;
  } cases[] = {
      {one, next, 1, true},
      {one, std::nextafter(next, 2.0), 1, false},
      {one, std::nextafter(next, 2.0), 2, true},
      {0.0, -0.0, 1, true},
      {denormal, -denormal, 1, false},  // Two steps apart, across zero.
      {denormal, -denormal, 2, true},
      {kNaN, kNaN, 4000000, false},
      {kInfinity, kInfinity, 1, true},
      {-kInfinity, kInfinity, 4000000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " ~ " << c.b << " within " << c.maxUlps);
    EXPECT_EQ(
        Entry<bool (*)(double, double, uint32_t)>("RuntimeDoubleAlmostEquals")(c.a, c.b, c.maxUlps),
        c.expected);
  }
  using SingleCompare = bool (*)(float, float, uint32_t);
  const float single = 1.0F;
  EXPECT_TRUE(
      Entry<SingleCompare>("RuntimeSingleAlmostEquals")(single, std::nextafter(single, 2.0F), 1));
  // In a Single the steps just above 1.0 are about 0.00000012 wide, so this constant lands three
  // steps away and exceeds the limit of 1.
  EXPECT_FALSE(Entry<SingleCompare>("RuntimeSingleAlmostEquals")(single, 1.0000003F, 1));
  EXPECT_FALSE(Entry<SingleCompare>("RuntimeSingleAlmostEquals")(NAN, NAN, 1));
}

// As = and < on strings in a script: letter case does not count, nil is the empty string.
TEST(RuntimeRoutinesTest, StringCompareIgnoresCase) {
  // The sign column says which text sorts first. A text that is the start of another sorts before
  // it, as "ab" does before "abc". The sharp s is not expanded to "ss", so "Straße" and "STRASSE"
  // differ.
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"abc", "ABC", 0},        {"a", "B", -1},        {"B", "a", 1},
      {"ab", "abc", -1},        {"", "", 0},           {"", "a", -1},
      {"Straße", "STRASSE", 1}, {"zebra", "Apple", 1},
  };
  // Only the sign of the result is part of the contract tested here, so the lambda reduces 7 to 1
  // and -3 to -1 before comparing.
  auto sign = [](int32_t value) { return (value > 0) - (value < 0); };
  for (const Case& c : cases) {
    // An empty text is passed as a nil record, so those rows exercise the nil operands.
    const StringRef a = *c.a ? StringRef(c.a) : StringRef();
    const StringRef b = *c.b ? StringRef(c.b) : StringRef();
    EXPECT_EQ(
        sign(Entry<int32_t (*)(HostString, HostString)>("RuntimeStringCompare")(a.get(), b.get())),
        c.sign)
        << "\"" << c.a << "\" vs \"" << c.b << "\"";
  }
}

TEST(RuntimeRoutinesTest, AddingStrings) {
  auto add = Entry<HostString (*)(HostString, HostString)>("RuntimeAddString");
  const StringRef left("ab");
  const StringRef right("Cé");
  EXPECT_EQ(Result(add(left.get(), right.get())), "abCé");
  // A joined text is a new record, so neither operand gains a reference from it.
  EXPECT_EQ(Count(left.get()), 1U);
  EXPECT_EQ(add(nullptr, nullptr), nullptr);
  // One nil operand: the other's record, with a reference for the caller.
  for (bool nilFirst : {false, true}) {
    HostString joined = nilFirst ? add(nullptr, left.get()) : add(left.get(), nullptr);
    EXPECT_EQ(joined, left.get());
    EXPECT_EQ(Count(left.get()), 2U);
    // The temporary takes over the reference that the routine returned and drops it at once;
    // without this the count would grow with each turn of the loop.
    StringRef::Adopt(joined);
  }
  EXPECT_EQ(Count(left.get()), 1U);
}

// The routine takes over its first operand's reference, and extends a record that nothing else
// holds in place; any other record it copies.
TEST(RuntimeRoutinesTest, AppendingStrings) {
  auto add = Entry<HostString (*)(HostString, HostString)>("RuntimeAddString");
  auto append = Entry<HostString (*)(HostString, HostString)>("RuntimeAppendString");
  const StringRef left("ab");
  const StringRef right("Cé");
  // The sum is a fresh record with a single reference, held by this variable alone, which is the
  // condition for extending it in place.
  HostString sum = add(left.get(), right.get());
  HostString longer = append(sum, right.get());
  // The same address shows that no copy was made. The two variables now stand for one reference,
  // so only one of them may be released.
  EXPECT_EQ(longer, sum);
  EXPECT_EQ(Count(longer), 1U);
  EXPECT_EQ(Result(longer), "abCéCé");

  // A record that a variable holds too, and nil operands.
  HostString copied = append(add(left.get(), nullptr), right.get());
  EXPECT_NE(copied, left.get());
  EXPECT_EQ(Result(copied), "abCé");
  EXPECT_EQ(left.View(), "ab");
  EXPECT_EQ(Count(left.get()), 1U);
  // With nothing to append, the reference passed in comes straight back as the result, so the
  // record is neither copied nor counted again.
  HostString same = append(add(left.get(), nullptr), nullptr);
  EXPECT_EQ(same, left.get());
  StringRef::Adopt(same);
  // A nil first operand carries no reference to hand on, so the result is the right record with a
  // new one.
  HostString other = append(nullptr, right.get());
  EXPECT_EQ(other, right.get());
  EXPECT_EQ(Count(right.get()), 2U);
  StringRef::Adopt(other);
  EXPECT_EQ(Count(right.get()), 1U);
}

TEST(RuntimeRoutinesTest, ExternalStringKinds) {
  auto toOSType = Entry<uint32_t (*)(HostString)>("StringToOSType");
  auto fromOSType = Entry<HostString (*)(uint32_t)>("StringFromOSType");
  const StringRef text("TEXT");
  // The four bytes are packed with the first character highest: T, E, X and T are 0x54, 0x45, 0x58
  // and 0x54. Shorter texts are filled up with spaces, 0x20, and longer ones are cut after four
  // bytes.
  EXPECT_EQ(toOSType(text.get()), 0x54455854U);
  EXPECT_EQ(toOSType(StringRef("ab").get()), 0x61622020U);
  EXPECT_EQ(toOSType(StringRef("abcdef").get()), 0x61626364U);
  EXPECT_EQ(toOSType(nullptr), 0x20202020U);
  EXPECT_EQ(Result(fromOSType(0x54455854U)), "TEXT");

  const StringRef word("héllo");
  const unsigned char* pascal =
      Entry<const unsigned char* (*)(HostString)>("StringToPString")(word.get());
  // A Pascal string begins with its length in bytes, not characters: the é takes two bytes in
  // UTF-8, so the five letters count as 6.
  EXPECT_EQ(pascal[0], 6);
  EXPECT_EQ(Result(Entry<HostString (*)(const unsigned char*)>("StringFromPString")(pascal)),
            "héllo");
  const char* c = Entry<const char* (*)(HostString)>("StringToCString")(word.get());
  EXPECT_STREQ(c, "héllo");
  EXPECT_EQ(Result(Entry<HostString (*)(const char*)>("StringFromCString")(c)), "héllo");

  const StringRef wide =
      StringRef::Adopt(Entry<HostString (*)(HostString)>("StringToWString")(word.get()));
  ASSERT_NE(wide.get(), nullptr);
  EXPECT_EQ(wide.get()->mEncoding, kEncodingUTF16);
  // In UTF-16 the é is a single unit at index 1. In UTF-8 that place would hold only the first of
  // its two bytes.
  EXPECT_EQ(reinterpret_cast<const char16_t*>(wide.get()->Bytes())[1], u'é');
  EXPECT_EQ(Result(Entry<HostString (*)(HostString)>("StringFromWString")(wide.get())), "héllo");

  CFStringRef shared = Entry<CFStringRef (*)(HostString)>("StringToCFString")(word.get());
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(Result(Entry<HostString (*)(CFStringRef)>("StringFromCFString")(shared)), "héllo");
  // The conversion hands its caller a reference, which has to be released here.
  CFRelease(shared);

  // Nil in, the empty text out.
  EXPECT_EQ(*Entry<const unsigned char* (*)(HostString)>("StringToPString")(nullptr), 0);
  EXPECT_STREQ(Entry<const char* (*)(HostString)>("StringToCString")(nullptr), "");
  EXPECT_EQ(Entry<HostString (*)(const char*)>("StringFromCString")(nullptr), nullptr);
  EXPECT_EQ(Entry<HostString (*)(HostString)>("StringToWString")(nullptr), nullptr);
  EXPECT_EQ(Entry<HostString (*)(CFStringRef)>("StringFromCFString")(nullptr), nullptr);
}

TEST(RuntimeRoutinesTest, LocksCountReferencesAndAcceptNil) {
  // The tests compare exact counts, so each string starts with the one reference of its StringRef.
  const StringRef text("counted");
  const StringRef other("other");
  uint32_t expected = 1;
  for (const char* lock : {"RuntimeLockString", "LockWString"}) {
    Entry<void (*)(HostString)>(lock)(text.get());
    // The count goes to 2 and then 3, and the two unlocks below bring it back to 1, so the String
    // and WString routines work on the same counter.
    EXPECT_EQ(Count(text.get()), ++expected) << lock;
  }
  for (const char* unlock : {"RuntimeUnlockString", "UnlockWString"}) {
    Entry<void (*)(HostString)>(unlock)(text.get());
  }
  EXPECT_EQ(Count(text.get()), 1U);
  for (const char* swap : {"RuntimeLockUnlockStrings", "SwapWStringLocks"}) {
    auto routine = Entry<void (*)(HostString, HostString)>(swap);
    // The first operand gains a reference and the second loses one. With the same record on both
    // sides and a count of 1, releasing first would reach 0 and free the record before it could be
    // locked.
    routine(text.get(), text.get());  // The same value on both sides survives.
    EXPECT_EQ(Count(text.get()), 1U) << swap;
    routine(text.get(), nullptr);
    // Moves the extra reference from one record to the other, as an assignment does: text was at 2
    // after the line above and returns to 1, while other rises to 2.
    routine(other.get(), text.get());
    EXPECT_EQ(Count(text.get()), 1U) << swap;
    EXPECT_EQ(Count(other.get()), 2U) << swap;
    routine(nullptr, other.get());
    EXPECT_EQ(Count(other.get()), 1U) << swap;
    routine(nullptr, nullptr);
  }

  const ObjectRef object = NewInstance("Dictionary");
  Entry<void (*)(HostObject)>("RuntimeLockObject")(object.get());
  EXPECT_EQ(Count(object.get()), 2U);
  Entry<void (*)(HostObject, HostObject)>("RuntimeLockUnlockObjects")(object.get(), object.get());
  // Swapping an object with itself leaves the count as it was, here 2 from the lock above.
  EXPECT_EQ(Count(object.get()), 2U);
  Entry<void (*)(HostObject)>("RuntimeUnlockObject")(object.get());
  EXPECT_EQ(Count(object.get()), 1U);
  Entry<void (*)(HostObject)>("RuntimeLockObject")(nullptr);
  Entry<void (*)(HostObject)>("RuntimeUnlockObject")(nullptr);
  Entry<void (*)(HostObject, HostObject)>("RuntimeLockUnlockObjects")(nullptr, nullptr);

  CFStringRef shared = CFStringCreateWithBytes("x", 1, kEncodingUTF8);
  // The CFString counts are not read; these calls have to balance and to accept null. The
  // creator's reference keeps the string alive through the first unlock and goes with the last
  // call.
  Entry<void (*)(CFStringRef)>("LockCFString")(shared);
  Entry<void (*)(CFStringRef, CFStringRef)>("SwapCFStringLocks")(shared, shared);
  Entry<void (*)(CFStringRef)>("UnlockCFString")(shared);
  Entry<void (*)(CFStringRef)>("LockCFString")(nullptr);
  Entry<void (*)(CFStringRef)>("UnlockCFString")(nullptr);
  Entry<void (*)(CFStringRef, CFStringRef)>("SwapCFStringLocks")(nullptr, nullptr);
  Entry<void (*)(CFStringRef)>("UnlockCFString")(shared);  // The creator's reference.
}

TEST(RuntimeRoutinesTest, ClassTestsAndCheckedCasts) {
  // The class lookup is taken from the host's own resolver and called with the C prototype that
  // the cast spells out.
  auto classNamed = reinterpret_cast<HostClass* (*)(const char*)>(HostResolve("pluginObjectType"));
  HostClass* runtimeException = classNamed("RuntimeException");
  ASSERT_NE(runtimeException, nullptr);
  // An instance of a subclass, so the test for RuntimeException has to look beyond the object's
  // own class.
  const ObjectRef exception = NewInstance("IllegalCastException");
  const ObjectRef dictionary = NewInstance("Dictionary");

  // Compiled code names a class by its record.
  ClassInfo* record = ClassRecordOf(runtimeException);
  auto isa = Entry<bool (*)(HostObject, ClassInfo*)>("RuntimeObjectIsa");
  EXPECT_TRUE(isa(exception.get(), record));
  EXPECT_FALSE(isa(dictionary.get(), record));
  // Nil is an instance of no class, yet the checked cast below lets it through.
  EXPECT_FALSE(isa(nullptr, record));

  auto cast = Entry<HostObject (*)(HostObject, ClassInfo*)>("RuntimeCheckCast");
  // A cast that succeeds returns the same object with a further reference, hence the count of 2;
  // adopting it gives that reference back at the end of the test.
  const ObjectRef same = ObjectRef::Adopt(cast(exception.get(), record));
  EXPECT_EQ(same.get(), exception.get());
  EXPECT_EQ(Count(exception.get()), 2U);
  EXPECT_EQ(cast(nullptr, record), nullptr);
  try {
    cast(dictionary.get(), record);
    ADD_FAILURE() << "a Dictionary passed as a RuntimeException";
  } catch (const ScriptException& failure) {
    EXPECT_EQ(ClassNameOf(failure.Exception()), "IllegalCastException");
  }
  // The failed cast must not keep a reference, since its caller receives no result to release.
  EXPECT_EQ(Count(dictionary.get()), 1U);
}

// A value boxed and then unboxed into the other kinds, as CType between Booleans and numbers
// does it.
TEST(RuntimeRoutinesTest, VariantsConvertWhatTheyHold) {
  const StringRef number(" 2.5");
  const StringRef truth("TRUE");
  // Each row gives a boxed value and what every unboxing routine makes of it. Whole numbers go to
  // Int32 by their low 32 bits, so the largest UInt32 gives -1 and the smallest Int64 gives 0, and
  // -1 fills a UInt64 with ones. Reals drop the fraction and go to 0 when negative and unsigned. A
  // text that spells no number counts as 0, yet "TRUE" is still true as a Boolean.
  struct Case {
    const char* what;
    HostObject variant;  // Adopted below.
    int32_t int32;
    uint64_t uint64;
    double real;
    int64_t currency;
    bool boolean;
    const char* text;
  } cases[] = {
      {"True", Entry<HostObject (*)(bool)>("BooleanToVariant")(true), 1, 1, 1, 10000, true, "True"},
      {"False", Entry<HostObject (*)(bool)>("BooleanToVariant")(false), 0, 0, 0, 0, false, "False"},
      {"5", Entry<HostObject (*)(int32_t)>("Int32ToVariant")(5), 5, 5, 5, 50000, true, "5"},
      {"-1", Entry<HostObject (*)(int32_t)>("Int32ToVariant")(-1), -1, kMaxUInt64, -1, -10000, true,
       "-1"},
      {"UInt32 max", Entry<HostObject (*)(uint32_t)>("UInt32ToVariant")(UINT32_MAX), -1, UINT32_MAX,
       4294967295.0, 42949672950000, true, "4294967295"},
      {"UInt64 max", Entry<HostObject (*)(uint64_t)>("UInt64ToVariant")(kMaxUInt64), -1, kMaxUInt64,
       0x1p64, kMaxInt64, true, "18446744073709551615"},
      {"Int64 min", Entry<HostObject (*)(int64_t)>("Int64ToVariant")(kMinInt64), 0, 1ULL << 63,
       -0x1p63, kMinInt64, true, "-9223372036854775808"},
      {"0.0", Entry<HostObject (*)(double)>("DoubleToVariant")(0.0), 0, 0, 0, 0, false, "0"},
      {"-2.75", Entry<HostObject (*)(double)>("DoubleToVariant")(-2.75), -2, 0, -2.75, -27500, true,
       "-2.75"},
      {"NaN", Entry<HostObject (*)(double)>("DoubleToVariant")(kNaN), 0, 0, kNaN, 0, true, "NaN"},
      {"Single 0.5", Entry<HostObject (*)(float)>("SingleToVariant")(0.5F), 0, 0, 0.5, 5000, true,
       "0.5"},
      {"Currency 2.75", Entry<HostObject (*)(int64_t)>("CurrencyToVariant")(27500), 2, 2, 2.75,
       27500, true, "2.75"},
      {"Currency -0.0001", Entry<HostObject (*)(int64_t)>("CurrencyToVariant")(-1), 0, 0, -0.0001,
       -1, true, "-0.0001"},
      {"\" 2.5\"", Entry<HostObject (*)(HostString)>("StringToVariant")(number.get()), 2, 2, 2.5,
       25000, true, " 2.5"},
      {"\"TRUE\"", Entry<HostObject (*)(HostString)>("StringToVariant")(truth.get()), 0, 0, 0, 0,
       true, "TRUE"},
      {"nil", nullptr, 0, 0, 0, 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The boxes were made while the table was initialised. Each row is visited once, so each box
    // is adopted once and freed at the end of its turn.
    const ObjectRef variant = ObjectRef::Adopt(c.variant);
    EXPECT_EQ(Entry<int32_t (*)(HostObject)>("VariantToInt32")(variant.get()), c.int32);
    EXPECT_EQ(Entry<uint64_t (*)(HostObject)>("VariantToUInt64")(variant.get()), c.uint64);
    const double real = Entry<double (*)(HostObject)>("VariantToDouble")(variant.get());
    // NaN never equals NaN, so that row passes through the second half of the condition.
    EXPECT_TRUE(real == c.real || (std::isnan(real) && std::isnan(c.real))) << real;
    const float single = Entry<float (*)(HostObject)>("VariantToSingle")(variant.get());
    EXPECT_TRUE(single == static_cast<float>(real) || (std::isnan(single) && std::isnan(real)));
    EXPECT_EQ(Entry<int64_t (*)(HostObject)>("VariantToCurrency")(variant.get()), c.currency);
    EXPECT_EQ(Entry<bool (*)(HostObject)>("VariantToBoolean")(variant.get()), c.boolean);
    EXPECT_EQ(Result(Entry<HostString (*)(HostObject)>("VariantToString")(variant.get())), c.text);
  }
  // Boxing, unboxing and freeing the box must balance, leaving only the reference that number
  // holds itself.
  EXPECT_EQ(Count(number.get()), 1U);

  const ObjectRef dictionary = NewInstance("Dictionary");
  try {
    Entry<int32_t (*)(HostObject)>("VariantToInt32")(dictionary.get());
    ADD_FAILURE() << "a Dictionary unboxed as a number";
  } catch (const ScriptException& failure) {
    EXPECT_EQ(ClassNameOf(failure.Exception()), "TypeMismatchException");
  }
}

// Raises TypeMismatchException, or fails the test.
template <typename Call>
void ExpectMismatch(const char* what, Call call) {
  // Only a ScriptException is caught. A call that returns normally is recorded as a failure, and a
  // script exception of another class fails the comparison below.
  try {
    call();
    ADD_FAILURE() << what << " unboxed";
  } catch (const ScriptException& failure) {
    EXPECT_EQ(ClassNameOf(failure.Exception()), "TypeMismatchException") << what;
  }
}

// An address, a colour or a structure comes out of a Variant as it went in, and nothing else is
// taken for an address.
TEST(RuntimeRoutinesTest, VariantsGiveBackAddressesAndStructuresOnlyAsTheyWentIn) {
  const auto toPtr = Entry<void* (*)(HostObject)>("VariantToPtr");
  const auto type = Entry<int32_t (*)(HostObject)>("VarType");
  int cell = 0;
  // The address of a local variable is enough, because the box carries the pointer and the test
  // never reads through it.
  const ObjectRef address = ObjectRef::Adopt(Entry<HostObject (*)(void*)>("PtrToVariant")(&cell));
  EXPECT_EQ(toPtr(address.get()), &cell);
  // VarType tells the kinds apart by number: 26 for an address here, 16 for a colour and 36 for a
  // structure below.
  EXPECT_EQ(type(address.get()), 26);
  EXPECT_EQ(toPtr(nullptr), nullptr);
  const StringRef digits("4096");
  const ObjectRef number = ObjectRef::Adopt(Entry<HostObject (*)(int64_t)>("Int64ToVariant")(4096));
  const ObjectRef text =
      ObjectRef::Adopt(Entry<HostObject (*)(HostString)>("StringToVariant")(digits.get()));
  // An address comes only from a boxed address or from nil. Neither the number 4096 nor the digits
  // "4096" may turn into a pointer, and an address does not turn into a number either.
  ExpectMismatch("a number as an address", [&] { toPtr(number.get()); });
  ExpectMismatch("a string as an address", [&] { toPtr(text.get()); });
  ExpectMismatch("an address as a number",
                 [&] { Entry<int64_t (*)(HostObject)>("VariantToInt64")(address.get()); });

  const ObjectRef color =
      ObjectRef::Adopt(Entry<HostObject (*)(uint32_t)>("ColorToVariant")(0x80FF8040));
  // The full 32 bits have to come back, including the high byte and its top bit.
  EXPECT_EQ(Entry<uint32_t (*)(HostObject)>("VariantToColor")(color.get()), 0x80FF8040U);
  EXPECT_EQ(type(color.get()), 16);

  const StringRef name("M.Point");
  const StringRef other("M.Extent");
  // The length is given because the bytes contain zeros; as a plain C string the text would end
  // after its first byte.
  const StringRef bytes(std::string_view("\x01\x00\x02\x00", 4));
  const ObjectRef point = ObjectRef::Adopt(
      Entry<HostObject (*)(HostString, HostString)>("StructureToVariant")(name.get(), bytes.get()));
  const auto check = Entry<void (*)(HostObject, HostString)>("VariantStructureTypeCheck");
  // A matching name returns without raising. The name passed when boxing is what counts, so the
  // same bytes under another name are refused.
  check(point.get(), name.get());
  ExpectMismatch("another structure", [&] { check(point.get(), other.get()); });
  ExpectMismatch("a number as a structure", [&] { check(number.get(), name.get()); });
  EXPECT_EQ(Result(Entry<HostString (*)(HostObject)>("VariantToString")(point.get())),
            std::string("\x01\x00\x02\x00", 4));
  EXPECT_EQ(type(point.get()), 36);
  // One reference belongs to this variable and one to the box, which shows that the box shares the
  // record instead of copying its bytes.
  EXPECT_EQ(Count(bytes.get()), 2U);
}

// Two Variants combine by what they hold: whole numbers widen rather than overflow, strings join
// and compare ignoring case, a string beside a number counts as the number it begins with (0
// when it spells none), objects by identity.
TEST(RuntimeRoutinesTest, VariantOperatorsCombineByWhatTheyHold) {
  using Binary = HostObject (*)(HostObject, HostObject);
  const auto int32 = Entry<HostObject (*)(int32_t)>("Int32ToVariant");
  const auto real = Entry<HostObject (*)(double)>("DoubleToVariant");
  // The local string is released when the lambda returns, so the box must hold a reference of its
  // own for the text to survive.
  const auto boxed = [](const char* text) {
    const StringRef value(text);
    return ObjectRef::Adopt(Entry<HostObject (*)(HostString)>("StringToVariant")(value.get()));
  };
  const auto shown = [](HostObject variant) {
    return Result(Entry<HostString (*)(HostObject)>("VariantToString")(variant));
  };
  // The result of the operator is adopted, so it is freed once its text is copied. The operands
  // keep their owners.
  const auto apply = [&](const char* name, HostObject a, HostObject b) {
    return shown(ObjectRef::Adopt(Entry<Binary>(name)(a, b)).get());
  };
  const ObjectRef big = ObjectRef::Adopt(int32(INT32_MAX));
  const ObjectRef two = ObjectRef::Adopt(int32(2));
  const ObjectRef half = ObjectRef::Adopt(real(0.5));
  const ObjectRef ab = boxed("ab");
  const ObjectRef twelve = boxed("12");
  // 2147483647 + 2 does not fit in an Int32, so the result must be wider; the square on the next
  // line needs 62 bits.
  EXPECT_EQ(apply("VariantAdd", big.get(), two.get()), "2147483649");
  EXPECT_EQ(apply("VariantMultiply", big.get(), big.get()), "4611686014132420609");
  EXPECT_EQ(apply("VariantAdd", two.get(), half.get()), "2.5");
  EXPECT_EQ(apply("VariantDivide", two.get(), two.get()), "1");
  EXPECT_EQ(apply("VariantAdd", ab.get(), ab.get()), "abab");
  EXPECT_EQ(apply("VariantAdd", twelve.get(), two.get()), "14");
  // "ab" begins with no number and counts as 0, so adding 2 gives 2 rather than the joined text
  // "ab2".
  EXPECT_EQ(apply("VariantAdd", ab.get(), two.get()), "2");
  EXPECT_EQ(apply("VariantSubtract", two.get(), ab.get()), "2");
  EXPECT_EQ(apply("VariantAnd", big.get(), two.get()), "2");

  const auto compare = Entry<int32_t (*)(HostObject, HostObject)>("VariantCompare");
  const ObjectRef upper = boxed("AB");
  EXPECT_EQ(compare(ab.get(), upper.get()), 0);
  // Beside a number the text is compared as 12, so 2 comes first. Compared as texts, "2" would
  // sort after "12".
  EXPECT_LT(compare(two.get(), twelve.get()), 0);
  EXPECT_GT(compare(two.get(), half.get()), 0);
  EXPECT_LT(compare(ab.get(), half.get()), 0);
  EXPECT_EQ(compare(nullptr, nullptr), 0);
  const ObjectRef first = NewInstance("Dictionary");
  const ObjectRef second = NewInstance("Dictionary");
  EXPECT_EQ(compare(first.get(), first.get()), 0);
  // Two distinct objects only have to be unequal; the test does not rely on which one sorts first.
  EXPECT_NE(compare(first.get(), second.get()), 0);
  ExpectMismatch("an object added", [&] { Entry<Binary>("VariantAdd")(first.get(), two.get()); });
}

// An array as compiled code makes and fills one, and reads it through its table.
template <typename T>
struct Table {
  // The table does not own the array, so the ObjectRef it was taken from must stay alive while it
  // is used.
  ArrayObject* mArray;
  // The table entries are untyped, so T must match the element code the array was created with.
  // For a reference type the caller receives a reference with the value and has to release it.
  T Get(int32_t index) const {
    return reinterpret_cast<T (*)(ArrayObject*, int32_t)>(mArray->mTable->mGetChecked)(mArray,
                                                                                       index);
  }
  // The value comes before the subscript. Despite the entry's name, the bounds test below expects
  // a subscript outside the array to raise here too.
  void Set(T value, int32_t index) const {
    reinterpret_cast<void (*)(ArrayObject*, T, int32_t)>(mArray->mTable->mSetUnchecked)(
        mArray, value, index);
  }
  // Dimensions are counted from 1, and the result is the last valid subscript rather than the
  // number of elements.
  int32_t UBound(int32_t dimension) const {
    return reinterpret_cast<int32_t (*)(ArrayObject*, int32_t)>(mArray->mTable->mUBound)(mArray,
                                                                                         dimension);
  }
};

// The creation routine takes the number of dimensions, the element code and then one upper bound
// for each dimension. A bound of 2 makes three elements, 0 to 2, and -1 makes an empty array.
ObjectRef NewArray(ArrayElementCode code, int32_t upperBound) {
  auto create = Entry<HostObject (*)(int32_t, int32_t, int32_t)>("CreateArray");
  return ObjectRef::Adopt(create(1, static_cast<int32_t>(code), upperBound));
}

// Gives the class name of the script exception that was raised, or "nothing" when the call
// returned, so a missing exception shows up as a plain mismatch in the comparison.
template <typename Raise>
std::string RaisedClass(Raise raise) {
  try {
    raise();
  } catch (const ScriptException& exception) {
    return ClassNameOf(exception.Exception());
  }
  return "nothing";
}

TEST(RuntimeRoutinesTest, ParameterArraysOfDoublesFeedMinAndMax) {
  const ObjectRef array = NewArray(ArrayElementCode::kDouble, 2);
  const Table<double> doubles{reinterpret_cast<ArrayObject*>(array.get())};
  EXPECT_EQ(doubles.UBound(1), 2);
  // Elements start at zero, before the first Set.
  EXPECT_EQ(doubles.Get(1), 0.0);
  // Fills in -1, 0.5 and 2, so both the smallest and the largest value overall come from the array
  // and not from the two fixed arguments.
  for (int32_t index = 0; index <= 2; ++index) doubles.Set(index * 1.5 - 1, index);
  EXPECT_EQ(doubles.Get(2), 2.0);

  using Extreme = double (*)(double, double, ArrayObject*);
  auto* others = reinterpret_cast<ArrayObject*>(array.get());
  EXPECT_EQ(Entry<Extreme>("RuntimeMax")(0.5, 1.0, others), 2.0);
  EXPECT_EQ(Entry<Extreme>("RuntimeMin")(0.5, 1.0, others), -1.0);
  // A nil array and an empty one add nothing, which leaves the choice to the two fixed arguments.
  EXPECT_EQ(Entry<Extreme>("RuntimeMax")(0.5, 1.0, nullptr), 1.0);
  const ObjectRef empty = NewArray(ArrayElementCode::kDouble, -1);
  EXPECT_EQ(Entry<Extreme>("RuntimeMin")(0.5, 1.0, reinterpret_cast<ArrayObject*>(empty.get())),
            0.5);

  // No subscript or dimension outside the bounds reaches memory.
  for (int32_t outside : {-1, 3, INT32_MIN}) {
    EXPECT_EQ(RaisedClass([&] { doubles.Get(outside); }), "OutOfBoundsException") << outside;
    EXPECT_EQ(RaisedClass([&] { doubles.Set(1, outside); }), "OutOfBoundsException") << outside;
  }
  // The array has one dimension, so asking for the second must raise as well.
  EXPECT_EQ(RaisedClass([&] { doubles.UBound(2); }), "OutOfBoundsException");
}

TEST(RuntimeRoutinesTest, ArraysHoldReferencesOnTheirElements) {
  const StringRef text("kept");
  {
    const ObjectRef array = NewArray(ArrayElementCode::kString, 1);
    const Table<HostString> strings{reinterpret_cast<ArrayObject*>(array.get())};
    strings.Set(text.get(), 0);
    // Storing the same text again must release the old element as well as lock the new one, so the
    // count stays at 2: one for the variable and one for the array.
    strings.Set(text.get(), 0);
    EXPECT_EQ(Count(text.get()), 2U);
    EXPECT_EQ(strings.Get(1), nullptr);
    const StringRef read = StringRef::Adopt(strings.Get(0));  // With a reference for the reader.
    EXPECT_EQ(Count(text.get()), 3U);
  }
  // Leaving the block drops the reader's reference and then the array, which must release its
  // elements.
  EXPECT_EQ(Count(text.get()), 1U);

  // The same routine with a second bound. The bounds 1 and 2 make a grid of two by three elements.
  auto create = Entry<HostObject (*)(int32_t, int32_t, int32_t, int32_t)>("CreateArray");
  const ObjectRef grid =
      ObjectRef::Adopt(create(2, static_cast<int32_t>(ArrayElementCode::kInt16), 1, 2));
  auto* array = reinterpret_cast<ArrayObject*>(grid.get());
  auto set = reinterpret_cast<void (*)(ArrayObject*, int16_t, int32_t, int32_t)>(
      array->mTable->mSetChecked);
  auto get =
      reinterpret_cast<int16_t (*)(ArrayObject*, int32_t, int32_t)>(array->mTable->mGetChecked);
  set(array, -7, 1, 2);
  EXPECT_EQ(get(array, 1, 2), -7);
  // A neighbour in the same column is still 0, so the store went to one cell only.
  EXPECT_EQ(get(array, 0, 2), 0);
  // The subscript 2 would be valid in the second dimension but not in the first, so each one has
  // to be checked against its own bound.
  EXPECT_EQ(RaisedClass([&] { get(array, 2, 0); }), "OutOfBoundsException");
  EXPECT_EQ(reinterpret_cast<int32_t (*)(ArrayObject*, int32_t)>(array->mTable->mUBound)(array, 2),
            2);
}

// Counts the host frames that the unwinding left.
struct FrameGuard {
  // Points at the counter in the test, which outlives the frames being unwound.
  int* mLeft;
  ~FrameGuard() { ++*mLeft; }
};

// What the raise threw, caught by plain C++ two host frames up.
template <typename Raise>
ObjectRef Caught(Raise raise, int* framesLeft) {
  // The guards sit in two nested lambdas. When raise throws, the inner destructor runs first and
  // then the outer one, which brings the counter to 2 before the handler is entered.
  try {
    [&] {
      FrameGuard outer{framesLeft};
      [&] {
        FrameGuard inner{framesLeft};
        raise();
      }();
    }();
  } catch (const ScriptException& exception) {
    // Takes a reference of its own, so that the object outlives the ScriptException, which is
    // destroyed when the handler ends.
    return ObjectRef::Retain(exception.Exception());
  }
  // An empty reference means that nothing was raised.
  return {};
}

TEST(RuntimeRoutinesTest, RaisingUnwindsHostFrames) {
  const ObjectRef mine = NewInstance("IllegalCastException");
  const StringRef name("Frobnicate");
  const StringRef library("libfrob.so");
  // Each row holds a call that must raise, with the class and message expected of the exception. A
  // class given without a message has the empty text.
  struct Case {
    const char* what;
    std::function<void()> raise;
    const char* expectedClass;
    const char* expectedMessage;
  } cases[] = {
      {"nil object", [] { Entry<void (*)()>("RuntimeNilObject")(); }, "NilObjectException", ""},
      {"out of bounds", [] { Entry<void (*)()>("RaiseOutOfBoundsException")(); },
       "OutOfBoundsException", ""},
      {"function not found",
       [&] {
         Entry<void (*)(HostString, HostString)>("RuntimeRaiseFunctionNotFoundException")(
             name.get(), library.get());
       },
       "FunctionNotFoundException", "Frobnicate in libfrob.so"},
      {"raise", [&] { Entry<void (*)(HostObject)>("RuntimeRaiseException")(mine.get()); },
       "IllegalCastException", ""},
      {"reraise, which takes over the reference it is given",
       [&] {
         // The reraise uses up one reference, so the test first takes an extra one and keeps its
         // own intact.
         Entry<void (*)(HostObject)>("RuntimeLockObject")(mine.get());
         Entry<void (*)(HostObject)>("RuntimeReraiseException")(mine.get());
       },
       "IllegalCastException", ""},
      {"raise nil", [] { Entry<void (*)(HostObject)>("RuntimeRaiseException")(nullptr); },
       "NilObjectException", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int framesLeft = 0;
    const ObjectRef exception = Caught(c.raise, &framesLeft);
    // Fewer than 2 would mean that the exception passed a frame without running its destructors.
    EXPECT_EQ(framesLeft, 2);
    // Stops the test when nothing was raised, before the lines below read through the object.
    ASSERT_TRUE(exception);
    EXPECT_EQ(ClassNameOf(exception.get()), c.expectedClass);
    EXPECT_TRUE(IsInstanceOf(exception.get(), "RuntimeException"));
    EXPECT_EQ(ExceptionMessage(exception.get()), c.expectedMessage);
  }
  // Each raise took a reference of its own, or the one it was given, and the caught exception
  // gave it back.
  EXPECT_EQ(Count(mine.get()), 1U);
}

}  // namespace
}  // namespace korvel
