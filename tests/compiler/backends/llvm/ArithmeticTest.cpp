// Arithmetic, comparison, conversion and branches, run through the JIT.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/compiler/backends/llvm/BackendTest.h"

namespace korvel {
namespace {

using Op = TacOpcode;
// Held in 64 bits so that it fits the operand and expected fields of IntegerCase without a cast,
// although its value is the 32-bit minimum.
constexpr int64_t kMinInt32 = std::numeric_limits<int32_t>::min();
constexpr int64_t kMinInt64 = std::numeric_limits<int64_t>::min();

// result := a op b, as the function "case<n>" of two parameters.
void BinaryFunction(TacProgram& program, const std::string& name, Op opcode, MainType operands,
                    MainType result) {
  program.Enter(name.c_str());
  TacAddr* a = program.Local(operands);
  TacAddr* b = program.Local(operands);
  TacAddr* r = program.Local(result);
  // GetParam hands out the last parameter first, so b is fetched before a. Reversing these two
  // lines would turn 2 - 3 into 3 - 2, which commutative operators would not reveal.
  program.Emit(Op::GetParam, nilTacAddr, nilTacAddr, b);
  program.Emit(Op::GetParam, nilTacAddr, nilTacAddr, a);
  // This range test relies on the branch opcodes standing together in TacOpcode, from IfEQI to
  // IfLTU. They need their own path because their third operand is a label to jump to, not a
  // variable that receives a result.
  if (opcode >= Op::IfEQI and opcode <= Op::IfLTU) {
    // The branch's answer as a Boolean.
    TacAddr* taken = program.NewLabel();
    TacAddr* done = program.NewLabel();
    // The 0 has to be stored before the branch, since the path that falls through jumps straight
    // to done and leaves r alone. Only the taken path overwrites it with 1.
    program.Emit(Op::Store, program.Int(0, kBooleanType), nilTacAddr, r);
    program.Emit(opcode, a, b, taken);
    program.Emit(Op::Jump, nilTacAddr, nilTacAddr, done);
    program.Emit(Op::Label, taken);
    program.Emit(Op::Store, program.Int(1, kBooleanType), nilTacAddr, r);
    program.Emit(Op::Label, done);
  } else {
    program.Emit(opcode, a, b, r);
  }
  program.Emit(Op::Leave, r);
}

// Decides whether a case is called with 64-bit or 32-bit arguments. Currency belongs with the
// 64-bit integers because it is passed as its scaled integer.
bool Is64(MainType type) {
  return type == kSInt64Type or type == kUInt64Type or type == kCurrencyType;
}

// R and A must match the generated function's return and parameter widths, as the cast of the
// address checks nothing. Narrowing keeps the low bits, so 4294967295 passed as int32_t arrives as
// -1 with the same 32 bits. The widening of the answer follows R: int32_t extends the sign,
// uint32_t fills with zeros.
template <typename R, typename A>
int64_t Run(void* function, int64_t a, int64_t b) {
  return static_cast<int64_t>(
      reinterpret_cast<R (*)(A, A)>(function)(static_cast<A>(a), static_cast<A>(b)));
}

int64_t CallInteger(void* function, MainType operands, MainType result, int64_t a, int64_t b) {
  // Comparisons are picked out first because their return type no longer follows from their
  // operands. Unsigned operands go through signed parameters of the same width, which leaves the
  // bits unchanged, so the generated code alone decides how they compare.
  if (result == kBooleanType) {
    return Is64(operands) ? Run<bool, int64_t>(function, a, b) : Run<bool, int32_t>(function, a, b);
  }
  // UInt64 shares this signed call. The case of -2 divided by 2 passes the bits of 2^64 - 2 and
  // expects 2^63 - 1, which a signed division would give as -1.
  if (Is64(operands)) return Run<int64_t, int64_t>(function, a, b);
  return result == kUInt32Type ? Run<uint32_t, uint32_t>(function, a, b)
                               : Run<int32_t, int32_t>(function, a, b);
}

struct IntegerCase {
  Op opcode;
  MainType type;
  int64_t a, b, expected;
  // Last and with a default, so that arithmetic rows can leave it out and only rows answering a
  // Boolean name it.
  MainType result = kNoType;  // The operands' type unless given.
};

TEST(ArithmeticTest, IntegerClassesComputeAsTheLanguageSays) {
  // The rows fix the edges: division truncates towards zero (-7 / 2 is -3) and the remainder takes
  // the dividend's sign; dividing by zero yields 0; the minimum divided by -1 stays the minimum; a
  // 32-bit shift by 33 shifts by 1; and shifting a UInt32 right copies the top bit. LT follows the
  // operands' type, whereas IfLTI compares as signed and IfLTU as unsigned whatever the type, so
  // 4294967295 is below 1 for IfLTI.
  const IntegerCase cases[] = {
      {Op::Add, kSInt32Type, 2, 3, 5},
      {Op::Sub, kSInt32Type, 2, 3, -1},
      {Op::Mul, kSInt32Type, -4, 3, -12},
      {Op::Div, kSInt32Type, -7, 2, -3},
      {Op::Mod, kSInt32Type, 7, -2, 1},
      {Op::Mod, kSInt32Type, -7, 2, -1},
      {Op::Div, kSInt32Type, 7, 0, 0},
      {Op::Mod, kSInt32Type, 7, 0, 0},
      {Op::Div, kSInt32Type, kMinInt32, -1, kMinInt32},
      {Op::Mod, kSInt32Type, kMinInt32, -1, 0},
      {Op::Div, kUInt32Type, 4294967295, 2, 2147483647},
      {Op::Mod, kUInt32Type, 4294967295, 10, 5},
      {Op::BitShiftRight, kUInt32Type, 2147483648, 31, 4294967295},
      {Op::BitShiftLeft, kSInt32Type, 1, 33, 2},
      {Op::BitAnd, kSInt32Type, 12, 10, 8},
      {Op::BitOr, kSInt32Type, 12, 10, 14},
      {Op::BitXor, kSInt32Type, 12, 10, 6},
      {Op::Mul, kSInt64Type, 3000000000, 3, 9000000000},
      {Op::Div, kSInt64Type, kMinInt64, -1, kMinInt64},
      {Op::Div, kUInt64Type, -2, 2, std::numeric_limits<int64_t>::max()},
      {Op::BitShiftLeft, kSInt64Type, 1, 40, int64_t{1} << 40},
      // Currency is scaled by 10,000: 2.5 * 1.5 = 3.75, 3 / 1.5 = 2.
      {Op::Add, kCurrencyType, 25000, 15000, 40000},
      {Op::Mul, kCurrencyType, 25000, 15000, 37500},
      {Op::Div, kCurrencyType, 30000, 15000, 20000},
      {Op::Mod, kCurrencyType, 75000, 20000, 15000},
      {Op::LT, kUInt32Type, 4294967295, 1, 0, kBooleanType},
      {Op::LT, kSInt32Type, -1, 1, 1, kBooleanType},
      {Op::LE, kSInt64Type, -5, -5, 1, kBooleanType},
      {Op::LT, kCurrencyType, -12000000, 40000, 1, kBooleanType},
      {Op::NE, kSInt32Type, 3, 3, 0, kBooleanType},
      {Op::IfLTI, kUInt32Type, 4294967295, 1, 1, kBooleanType},
      {Op::IfLTU, kSInt32Type, -1, 1, 0, kBooleanType},
      {Op::IfEQI, kSInt64Type, int64_t{1} << 40, 0, 0, kBooleanType},
      {Op::IfNEI, kSInt32Type, 5, 4, 1, kBooleanType},
  };
  TacProgram program;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const IntegerCase& c = cases[i];
    // The index makes each name unique within the one program, and the lookup below must build the
    // same string. A row without a result type gets its operands' type here and again at the call,
    // so the two choices must agree.
    BinaryFunction(program, "case" + std::to_string(i) + "%", c.opcode, c.type,
                   c.result == kNoType ? c.type : c.result);
  }
  AtEachLevel(program, StubRoutines(), [&](TestJit& jit) {
    for (size_t i = 0; i < std::size(cases); ++i) {
      const IntegerCase& c = cases[i];
      void* function = jit.Address("case" + std::to_string(i) + "%");
      // A failed ASSERT returns from this lambda only: the remaining rows are skipped at this
      // level, but AtEachLevel still goes on to the next one.
      ASSERT_TRUE(function);
      const MainType result = c.result == kNoType ? c.type : c.result;
      int64_t got = CallInteger(function, c.type, result, c.a, c.b);
      if (result == kUInt32Type) got = static_cast<uint32_t>(got);
      EXPECT_EQ(got, c.expected) << "case " << i << ": " << OpcodeName(c.opcode) << " of "
                                 << IRDataType(c.type).ToString().CString();
    }
  });
}

TEST(ArithmeticTest, FloatingPointFollowsIEEE) {
  TacProgram program;
  BinaryFunction(program, "div%", Op::Div, kReal64Type, kReal64Type);
  // NaN is unordered, so equality with it must be false and inequality true. Both are tested
  // because a comparison of the wrong ordering kind would still pass for ordinary numbers.
  BinaryFunction(program, "eq%", Op::EQ, kReal64Type, kBooleanType);
  BinaryFunction(program, "ne%", Op::NE, kReal64Type, kBooleanType);
  BinaryFunction(program, "pow%", Op::Pow, kReal64Type, kReal64Type);
  AtEachLevel(program, StubRoutines(), [&](TestJit& jit) {
    const double nan = std::nan("");
    EXPECT_EQ(jit.Function<double(double, double)>("div%")(1.0, 0.0),
              std::numeric_limits<double>::infinity());
    EXPECT_FALSE(jit.Function<bool(double, double)>("eq%")(nan, 1.0));
    EXPECT_TRUE(jit.Function<bool(double, double)>("ne%")(nan, 1.0));
    EXPECT_TRUE(jit.Function<bool(double, double)>("ne%")(2.0, 1.0));
    EXPECT_EQ(jit.Function<double(double, double)>("pow%")(2.0, 10.0), 1024.0);
  });
}

// result := a converted, as the function "cvt<n>".
void ConversionFunction(TacProgram& program, const std::string& name, MainType from, MainType to) {
  program.Enter(name.c_str());
  TacAddr* a = program.Local(from);
  TacAddr* r = program.Local(to);
  program.Emit(Op::GetParam, nilTacAddr, nilTacAddr, a);
  // Cvt carries no type of its own here; the conversion is determined by the types of the two
  // locals, a and r.
  program.Emit(Op::Cvt, a, nilTacAddr, r);
  program.Emit(Op::Leave, r);
}

TEST(ConversionTest, RealsBecomeIntegersAsTheHostConvertsThem) {
  struct Case {
    MainType to;
    double value;
    int64_t expected;
  };
  // Fractions are cut towards zero, NaN becomes 0, and values out of range stop at the nearest
  // limit, so 1e20 gives the Int32 maximum and -1e19 the Int64 minimum. 4000000000 exceeds Int32
  // but fits UInt32. Currency expects its scaled integer: 1.25 * 10,000 = 12500.
  const Case cases[] = {
      {kSInt32Type, 3.9, 3},
      {kSInt32Type, -3.9, -3},
      {kSInt32Type, std::nan(""), 0},
      {kSInt32Type, 1e20, std::numeric_limits<int32_t>::max()},
      {kUInt8Type, 3.9, 3},
      {kUInt32Type, 4000000000.0, 4000000000},
      {kSInt64Type, -1e19, kMinInt64},
      {kCurrencyType, 1.25, 12500},
  };
  TacProgram program;
  for (size_t i = 0; i < std::size(cases); ++i) {
    ConversionFunction(program, "cvt" + std::to_string(i) + "%", kReal64Type, cases[i].to);
  }
  AtEachLevel(program, StubRoutines(), [&](TestJit& jit) {
    for (size_t i = 0; i < std::size(cases); ++i) {
      void* function = jit.Address("cvt" + std::to_string(i) + "%");
      ASSERT_TRUE(function);
      int64_t got = 0;
      // The function pointer's return type has to match the generated one, or the bits above a
      // narrow result could be read as part of it. The default serves Int64 and Currency, both
      // returned as 64-bit integers.
      switch (cases[i].to) {
        case kUInt8Type:
          got = reinterpret_cast<uint8_t (*)(double)>(function)(cases[i].value);
          break;
        case kUInt32Type:
          got = reinterpret_cast<uint32_t (*)(double)>(function)(cases[i].value);
          break;
        case kSInt32Type:
          got = reinterpret_cast<int32_t (*)(double)>(function)(cases[i].value);
          break;
        default: got = reinterpret_cast<int64_t (*)(double)>(function)(cases[i].value); break;
      }
      EXPECT_EQ(got, cases[i].expected) << "case " << i;
    }
  });
}

TEST(ConversionTest, IntegersWidenByTheSourcesSignAndCurrencyKeepsItsScale) {
  TacProgram program;
  ConversionFunction(program, "int16ToUInt64%", kSInt16Type, kUInt64Type);
  ConversionFunction(program, "booleanToInt32%", kBooleanType, kSInt32Type);
  ConversionFunction(program, "int32ToCurrency%", kSInt32Type, kCurrencyType);
  ConversionFunction(program, "currencyToDouble%", kCurrencyType, kReal64Type);
  ConversionFunction(program, "currencyToInt32%", kCurrencyType, kSInt32Type);
  ConversionFunction(program, "int32ToDouble%", kSInt32Type, kReal64Type);
  AtEachLevel(program, StubRoutines(), [&](TestJit& jit) {
    // The source is signed, so -1 is extended with ones to 64 bits even though the target is
    // unsigned. Extending with zeros would give 65535.
    EXPECT_EQ(jit.Function<uint64_t(int16_t)>("int16ToUInt64%")(-1), ~uint64_t{0});
    // A Boolean widens without a sign: true becomes 1, not -1.
    EXPECT_EQ(jit.Function<int32_t(bool)>("booleanToInt32%")(true), 1);
    EXPECT_EQ(jit.Function<int64_t(int32_t)>("int32ToCurrency%")(-3), -30000);
    EXPECT_EQ(jit.Function<double(int64_t)>("currencyToDouble%")(12500), 1.25);
    // Leaving Currency divides the scale out again: 12000000 / 10,000 = 1200.
    EXPECT_EQ(jit.Function<int32_t(int64_t)>("currencyToInt32%")(12000000), 1200);
    EXPECT_EQ(jit.Function<double(int32_t)>("int32ToDouble%")(-7), -7.0);
  });
}

TEST(BranchTest, ALoopOfLabelsAndJumpsSums) {
  // Sum(n): total := 0; i := 1; top: if n < i goto done; total += i; i += 1; goto top; done.
  TacProgram program;
  program.Enter("Sum%i4%i4");
  TacAddr* n = program.Local(kSInt32Type);
  TacAddr* i = program.Local(kSInt32Type);
  TacAddr* total = program.Local(kSInt32Type);
  TacAddr* top = program.NewLabel();
  TacAddr* done = program.NewLabel();
  program.Emit(Op::GetParam, nilTacAddr, nilTacAddr, n);
  program.Emit(Op::Zero, nilTacAddr, nilTacAddr, total);
  program.Emit(Op::Store, program.Int(1), nilTacAddr, i);
  program.Emit(Op::Label, top);
  // The test stands at the top and leaves once i has passed n. For n = 0 it exits at once, as 0 <
  // 1, with total still 0; for n = 10 it exits at i = 11 with 55.
  program.Emit(Op::IfLTI, n, i, done);
  program.Emit(Op::Add, total, i, total);
  program.Emit(Op::Add, i, program.Int(1), i);
  program.Emit(Op::Jump, nilTacAddr, nilTacAddr, top);
  program.Emit(Op::Label, done);
  program.Emit(Op::Leave, total);
  AtEachLevel(program, StubRoutines(), [&](TestJit& jit) {
    auto* sum = jit.Function<int32_t(int32_t)>("Sum%i4%i4");
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum(10), 55);
    EXPECT_EQ(sum(0), 0);
  });
}

TEST(PointerTest, AddressesMoveByByteOffsetsAndCompareAtFullWidth) {
  TacProgram program;
  // Step(p, n) = p + n - 2, a byte address.
  program.Enter("Step%p%pi4");
  TacAddr* n = program.Local(kSInt32Type);
  TacAddr* p = program.Local(kPtrType);
  TacAddr* moved = program.Local(kPtrType);
  program.Emit(Op::GetParam, nilTacAddr, nilTacAddr, n);
  program.Emit(Op::GetParam, nilTacAddr, nilTacAddr, p);
  // The Int32 offset must be sign-extended to the pointer's width before it is added. With p at
  // bytes + 8 and n = -3, the address goes to bytes + 5 and then, after the subtraction of 2, to
  // bytes + 3.
  program.Emit(Op::Add, p, n, moved);
  program.Emit(Op::Sub, moved, program.Int(2), moved);
  program.Emit(Op::Leave, moved);
  // Distance(p, q) = p - q, an Int32.
  program.Enter("Distance%i4%pp");
  TacAddr* q = program.Local(kPtrType);
  TacAddr* from = program.Local(kPtrType);
  TacAddr* distance = program.Local(kSInt32Type);
  program.Emit(Op::GetParam, nilTacAddr, nilTacAddr, q);
  program.Emit(Op::GetParam, nilTacAddr, nilTacAddr, from);
  // The difference of two 64-bit addresses is narrowed to the Int32 destination and keeps its
  // sign: offsets 2 and 9 give -7.
  program.Emit(Op::Sub, from, q, distance);
  program.Emit(Op::Leave, distance);
  // IsNil(s) compares a CString with the Int32 0; Below(p, q) compares unsigned.
  program.Enter("IsNil%b%p");
  TacAddr* text = program.Local(kExternalCStringType);
  TacAddr* nil = program.Local(kBooleanType);
  program.Emit(Op::GetParam, nilTacAddr, nilTacAddr, text);
  // The Int32 0 has to be widened to the pointer rather than the pointer cut to 32 bits. An
  // address of 2^40 has a zero lower half and would otherwise pass for nil.
  program.Emit(Op::EQ, text, program.Int(0), nil);
  program.Emit(Op::Leave, nil);
  BinaryFunction(program, "Below%", Op::LT, kPtrType, kBooleanType);
  // The nil constants of the external kinds.
  program.Enter("NilWindow%p%");
  TacAddr* window = program.Local(kWindowPtrType);
  program.Emit(Op::Store, program.Nil(kWindowPtrType), nilTacAddr, window);
  // This local is never read back, so the store is checked only by the module generating and
  // passing the verifier. The window's nil is also returned and compared.
  program.Emit(Op::Store, program.Nil(kCFStringRefType), nilTacAddr,
               program.Local(kCFStringRefType));
  program.Emit(Op::Leave, window);

  AtEachLevel(program, StubRoutines(), [&](TestJit& jit) {
    // Left uninitialised because only addresses within it are computed; its contents are never
    // read.
    char bytes[16];
    EXPECT_EQ(jit.Function<char*(char*, int32_t)>("Step%p%pi4")(bytes + 8, -3), bytes + 3);
    EXPECT_EQ(jit.Function<int32_t(char*, char*)>("Distance%i4%pp")(bytes + 2, bytes + 9), -7);
    auto* isNil = jit.Function<bool(const char*)>("IsNil%b%p");
    EXPECT_TRUE(isNil(nullptr));
    // Only the upper half of the address is set.
    EXPECT_FALSE(isNil(reinterpret_cast<const char*>(uintptr_t{1} << 40)));
    // All bits set is the highest address when unsigned but -1 when signed, so a signed comparison
    // would answer false here.
    EXPECT_TRUE(jit.Function<bool(void*, void*)>("Below%")(
        reinterpret_cast<void*>(uintptr_t{1} << 40), reinterpret_cast<void*>(~uintptr_t{0})));
    EXPECT_EQ(jit.Function<void*()>("NilWindow%p%")(), nullptr);
  });
}

TEST(EndianSwapTest, ReversesTheBytesOfEveryKindOfValue) {
  TacProgram program;
  const auto swapper = [&](const char* name, MainType type) {
    program.Enter(name);
    TacAddr* value = program.Local(type);
    program.Emit(Op::GetParam, nilTacAddr, nilTacAddr, value);
    // Source and destination are the same local, so the swap must read the whole value before
    // writing it back.
    program.Emit(Op::EndianSwap, value, nilTacAddr, value);
    program.Emit(Op::Leave, value);
  };
  swapper("Int16%", kSInt16Type);
  swapper("Color%", kColorType);
  swapper("Double%", kReal64Type);
  swapper("Single%", kReal32Type);
  swapper("Ptr%", kPtrType);
  swapper("Byte%", kUInt8Type);
  AtEachLevel(program, StubRoutines(), [&](TestJit& jit) {
    EXPECT_EQ(jit.Function<int16_t(int16_t)>("Int16%")(0x1234), 0x3412);
    EXPECT_EQ(jit.Function<uint32_t(uint32_t)>("Color%")(0x11223344), 0x44332211U);
    // Reals are compared by their bits, because the swapped pattern is an arbitrary number and
    // only the byte order matters.
    EXPECT_EQ(std::bit_cast<uint64_t>(jit.Function<double(double)>("Double%")(
                  std::bit_cast<double>(uint64_t{0x0102030405060708}))),
              0x0807060504030201U);
    EXPECT_EQ(std::bit_cast<uint32_t>(
                  jit.Function<float(float)>("Single%")(std::bit_cast<float>(0x3F800000U))),
              0x0000803FU);
    EXPECT_EQ(jit.Function<uintptr_t(uintptr_t)>("Ptr%")(0x0102030405060708), 0x0807060504030201U);
    // A single byte has nothing to exchange, so the swap must return it unchanged.
    EXPECT_EQ(jit.Function<uint8_t(uint8_t)>("Byte%")(0xAB), 0xAB);
  });
}

}  // namespace
}  // namespace korvel
