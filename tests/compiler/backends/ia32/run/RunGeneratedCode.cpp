// Generates small functions from hand-built TAC, maps their code, resolves their calls and runs
// them: each case's result must be the one the language defines. Exits non-zero on a mismatch.
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "compiler/backends/ia32/CGIA32.h"
#include "compiler/core/symbols/LocalSymbolTable.h"

namespace korvel {
namespace {

// Runs tables of integer, real and 64-bit cases through the IA-32 generator and compares what the
// native code returns with the expected value. For each case a TAC block, a scope registry and a
// list of constants are built together, the generator makes one function F from them, and
// MappedCode turns its bytes into a callable pointer. The block holds raw operand pointers, so
// scopes and constants must live until generation is over. Integer and real cases run with the
// SSE2 option off and on, the 64-bit ones once. Twice is the one outside function that F can be
// linked to.
extern "C" int32_t Twice(int32_t value) { return value * 2; }

using Binary = int32_t (*)(int32_t, int32_t);
using RealBinary = double (*)(double, double);
using WideBinary = int64_t (*)(int64_t, int64_t);

// Code that is writable while it is copied and relocated, then only executable.
class MappedCode {
 public:
  // The order matters: Resolve writes into the mapped bytes, so it has to run before mprotect
  // takes the write permission away. The buffer is copied, so the mapping does not depend on it
  // afterwards.
  explicit MappedCode(const RelocatableCodeBuffer& code) : mLength(code.Length()) {
    void* memory =
        mmap(nullptr, mLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    mBytes = static_cast<uint8_t*>(memory);
    std::memcpy(mBytes, code.Data(), mLength);
    for (const ImportEntry& entry : code.mImports) Resolve(entry);
    // A mapping that cannot be made executable is released here, and the null pointer keeps the
    // destructor from unmapping it a second time.
    if (mprotect(mBytes, mLength, PROT_READ | PROT_EXEC) != 0) {
      munmap(mBytes, mLength);
      mBytes = nullptr;
    }
  }
  // The object owns its pages; a copy would unmap the same range twice.
  MappedCode(const MappedCode&) = delete;
  MappedCode& operator=(const MappedCode&) = delete;
  ~MappedCode() {
    if (mBytes) munmap(mBytes, mLength);
  }

  // The function starts at the first mapped byte, since the buffer holds just that one. The
  // pointer is valid only as long as this object lives, and F must match the generated parameters
  // and result, which nothing checks.
  template <typename F>
  F Function() const {
    return reinterpret_cast<F>(mBytes);
  }
  // Cleared by Resolve on an import that it cannot bind. The mapping still exists then, but the
  // call field in it is unpatched.
  bool ok = true;

 private:
  // Binds a direct call to Twice; another import kind or name only clears ok and leaves the field
  // as it was.
  void Resolve(const ImportEntry& entry) {
    if (entry.mKind != kImportCall || !(entry.mName == KORVstring("Twice"))) {
      ok = false;
      return;
    }
    // The offset names the 4-byte operand of the CALL, not its opcode. It can lie at an odd
    // address, hence the memcpy in both directions.
    uint8_t* field = mBytes + entry.mOffset;
    int32_t addend;
    std::memcpy(&addend, field, 4);
    // A CALL counts its displacement from the next instruction, which starts 4 bytes after the
    // field. With the field at 0x1000, Twice at 0x2000 and an addend of 0, the result is 0x2000 -
    // 0x1004 = 0xFFC. In a 32-bit process the difference reaches every address.
    const int32_t rel = int32_t(reinterpret_cast<uintptr_t>(&Twice)) -
                        int32_t(reinterpret_cast<uintptr_t>(field) + 4) + addend;
    std::memcpy(field, &rel, 4);
  }

  uint8_t* mBytes = nullptr;
  uint32_t mLength;
};

// One 32-bit case. Operands and result are kept as signed words whatever the type, so a UInt32
// operand of 0xFFFFFFF9 is written as -7.
struct Case {
  const char* what;
  TacOpcode opcode;  // Call calls Twice(a + b)
  MainType type;
  int32_t a, b, expected;
  // The table leaves this at its default; Run sets it on a copy for each pass.
  bool sse2 = true;
};

const Case kCases[] = {
    {"7 + 5", TacOpcode::Add, kSInt32Type, 7, 5, 12},
    {"7 - 9", TacOpcode::Sub, kSInt32Type, 7, 9, -2},
    {"-6 * 7", TacOpcode::Mul, kSInt32Type, -6, 7, -42},
    {"UInt32 0x10000 * 0x10001", TacOpcode::Mul, kUInt32Type, 0x10000, 0x10001, 0x10000},
    {"-7 \\ 2", TacOpcode::Div, kSInt32Type, -7, 2, -3},
    {"5 \\ 0", TacOpcode::Div, kSInt32Type, 5, 0, 0},
    {"min \\ -1", TacOpcode::Div, kSInt32Type, INT32_MIN, -1, INT32_MIN},
    {"17 Mod 0", TacOpcode::Mod, kSInt32Type, 17, 0, 0},
    {"UInt32 0xFFFFFFF9 Mod 0", TacOpcode::Mod, kUInt32Type, -7, 0, 0},
    {"-7 Mod 2", TacOpcode::Mod, kSInt32Type, -7, 2, -1},
    {"min Mod -1", TacOpcode::Mod, kSInt32Type, INT32_MIN, -1, 0},
    {"UInt32 0xFFFFFFF9 Mod 2", TacOpcode::Mod, kUInt32Type, -7, 2, 1},
    {"UInt32 0xFFFFFFF9 \\ 0", TacOpcode::Div, kUInt32Type, -7, 0, 0},
    {"0x80000000 >> 1", TacOpcode::BitShiftRight, kUInt32Type, INT32_MIN, 1, int32_t(0xC0000000)},
    {"3 << 4", TacOpcode::BitShiftLeft, kSInt32Type, 3, 4, 48},
    {"-1 < 1", TacOpcode::LT, kSInt32Type, -1, 1, 1},
    {"UInt32 -1 < 1", TacOpcode::LT, kUInt32Type, -1, 1, 0},
    {"4 <= 4", TacOpcode::LE, kSInt32Type, 4, 4, 1},
    {"12 And 10", TacOpcode::BitAnd, kSInt32Type, 12, 10, 8},
    {"Twice(20 + 1)", TacOpcode::Call, kSInt32Type, 20, 1, 42},
};

// The type is that of the arithmetic; operands and result travel as doubles in either case.
struct RealCase {
  const char* what;
  TacOpcode opcode;
  MainType type;
  double a, b, expected;
};

// All operands and results are exact in binary, in Single too, so x87 and SSE2 must agree to the
// last bit and Run can compare without a tolerance.
const RealCase kRealCases[] = {
    {"1.5 + 2.25", TacOpcode::Add, kReal64Type, 1.5, 2.25, 3.75},
    {"1.5 - 2.25", TacOpcode::Sub, kReal64Type, 1.5, 2.25, -0.75},
    {"1.5 * -4", TacOpcode::Mul, kReal64Type, 1.5, -4, -6},
    {"1 / 8", TacOpcode::Div, kReal64Type, 1, 8, 0.125},
    {"Single 0.5 + 0.25", TacOpcode::Add, kReal32Type, 0.5, 0.25, 0.75},
    {"Single 3 / 4", TacOpcode::Div, kReal32Type, 3, 4, 0.75},
};

// One 64-bit case. A comparison expects 1 or 0, and for Negate and Cvt the second operand has no
// part in the expected value.
struct WideCase {
  const char* what;
  TacOpcode opcode;
  MainType type;
  int64_t a, b, expected;
};

// The values make the two 32-bit halves depend on each other. 0xFFFFFFFF + 1 must carry into the
// high word. For 0x100000001 < 0x1FFFFFFFF the high words are equal and the low ones must compare
// unsigned: as signed words, 1 < -1 would be false. The equality cases differ in just one half, so
// a test of the other half alone would fail.
const WideCase kWideCases[] = {
    {"carry", TacOpcode::Add, kSInt64Type, 0xFFFFFFFF, 1, 0x100000000},
    {"borrow", TacOpcode::Sub, kSInt64Type, 0x100000000, 1, 0xFFFFFFFF},
    {"-x", TacOpcode::Negate, kSInt64Type, 0x100000000, 0, -0x100000000},
    {"and", TacOpcode::BitAnd, kUInt64Type, 0x1234567800FF00FF, 0x0F0F0F0FFFFF0000,
     0x0204060800FF0000},
    {"high words decide <", TacOpcode::LT, kSInt64Type, -0x100000000, 0x1FFFFFFFF, 1},
    {"low words decide <", TacOpcode::LT, kSInt64Type, 0x1FFFFFFFE, 0x1FFFFFFFF, 1},
    {"unsigned low words <", TacOpcode::LT, kSInt64Type, 0x100000001, 0x1FFFFFFFF, 1},
    {"UInt64 <", TacOpcode::LT, kUInt64Type, -1, 1, 0},
    {"<= equal", TacOpcode::LE, kSInt64Type, 0x700000007, 0x700000007, 1},
    {"= differs high", TacOpcode::EQ, kSInt64Type, 0x100000005, 0x200000005, 0},
    {"= differs low", TacOpcode::EQ, kSInt64Type, 0x100000005, 0x100000006, 0},
    {"= equal", TacOpcode::EQ, kSInt64Type, 0x100000005, 0x100000005, 1},
    {"<> equal", TacOpcode::NE, kSInt64Type, 0x100000005, 0x100000005, 0},
    {"<> differs high", TacOpcode::NE, kSInt64Type, 0x100000005, 0x200000005, 1},
    {"Int16 to UInt64", TacOpcode::Cvt, kSInt16Type, -1, 0, -1},
};

// function F(a, b): return a op b
SmartRef<CodeStorage> Generate(const Case& c, const SmartRef<LocalTableRegistry>& scopes,
                               TacBlock& block, std::vector<std::unique_ptr<TacAddr>>& constants) {
  auto scope = std::make_unique<MethodSymbolTable>(KORVstring("F"));
  const IRDataType type(c.type);
  // LT and LE are the comparisons that occur in kCases. Their r is a Boolean, while otherwise r
  // has the operands' type; a new comparison opcode in the table has to be added here.
  const bool comparison = c.opcode == TacOpcode::LT || c.opcode == TacOpcode::LE;
  TacAddr* a = scope->NewVariable("a", type)->SymbolTacAddr();
  TacAddr* b = scope->NewVariable("b", type)->SymbolTacAddr();
  TacAddr* r =
      scope->NewVariable("r", comparison ? IRDataType(kBooleanType) : type)->SymbolTacAddr();
  TacAddr* result = scope->NewVariable("result", IRDataType(kSInt32Type))->SymbolTacAddr();
  // The registry takes the scope over, so every variable must have been created by now. The index
  // ties the Enter line to this scope.
  const int32_t index = int32_t(scopes->Add(std::move(scope)));
  // Stores an operand in the caller's list and hands back its raw pointer. The pointer survives
  // growth of the vector, which moves the owning pointers and not the operands.
  const auto keep = [&](std::unique_ptr<TacAddr> operand) {
    constants.push_back(std::move(operand));
    return constants.back().get();
  };
  block.AddLine(TacOpcode::Enter, keep(std::make_unique<TacConstantAddr>(KORVstring("F"))),
                keep(std::make_unique<TacConstantAddr>(index)), nilTacAddr, 0);
  // Parameters are fetched last first: b, then a. Swapping the two lines would exchange the
  // operands, and 7 - 9 would no longer give -2.
  block.AddLine(TacOpcode::GetParam, nilTacAddr, nilTacAddr, b, 1);
  block.AddLine(TacOpcode::GetParam, nilTacAddr, nilTacAddr, a, 1);
  // The sum is computed first, so the argument is a computed value: 20 + 1 = 21 is pushed and
  // Twice returns 42. This is the case that gives MappedCode an import to resolve.
  if (c.opcode == TacOpcode::Call) {
    block.AddLine(TacOpcode::Add, a, b, r, 2);
    block.AddLine(TacOpcode::PushParam, r, nilTacAddr, nilTacAddr, 2);
    block.AddLine(TacOpcode::Call, keep(std::make_unique<TacConstantAddr>(KORVstring("Twice"))),
                  nilTacAddr, result, 2);
  } else {
    block.AddLine(c.opcode, a, b, r, 2);
    // F returns a 32-bit integer in every case: a Boolean is stored into it as 0 or 1, other types
    // are converted.
    block.AddLine(comparison ? TacOpcode::Store : TacOpcode::Cvt, r, nilTacAddr, result, 2);
  }
  block.AddLine(TacOpcode::Leave, result, nilTacAddr, nilTacAddr, 3);

  CGIA32 generator(BuildTarget(kI386, 2));
  MachineCodeOptions options;
  // The setting that ChooseTranslation also makes for calls into host-compiled routines, of which
  // Twice is one.
  options.mStackAlignment = 1;
  options.mUseSSE2FloatingPointMath = c.sse2;
  generator.SetOptions(options, {});
  return generator.Generate("unit", &block, scopes);
}

int Run() {
  int failures = 0;
  for (const bool sse2 : {false, true}) {
    for (const Case& c : kCases) {
      // Fresh for each case, and declared outside Generate because the block keeps pointers into
      // the constants and scopes.
      TacBlock block;
      std::vector<std::unique_ptr<TacAddr>> constants;
      SmartRef<LocalTableRegistry> scopes(std::make_unique<LocalTableRegistry>());
      Case run = c;
      run.sse2 = sse2;
      SmartRef<CodeStorage> storage = Generate(run, scopes, block, constants);
      const auto* machine = static_cast<const MachineCodeStorage*>(storage.Get());
      // A block with one Enter must yield exactly one function; otherwise there is nothing to
      // call, and the case counts as one failure.
      if (!machine || machine->mFunctions.size() != 1) {
        std::printf("FAIL %s: no function\n", c.what);
        ++failures;
        continue;
      }
      MappedCode code(*machine->mFunctions[0]);
      // Checked before the call, since an unbound CALL would jump to an arbitrary place.
      if (!code.ok) {
        std::printf("FAIL %s: unresolved import\n", c.what);
        ++failures;
        continue;
      }
      const int32_t got = code.Function<Binary>()(c.a, c.b);
      if (got != c.expected) {
        std::printf("FAIL %s: %d, not %d\n", c.what, got, c.expected);
        ++failures;
      }
    }
  }
  for (const bool sse2 : {false, true}) {
    for (const RealCase& c : kRealCases) {
      TacBlock block;
      std::vector<std::unique_ptr<TacAddr>> constants;
      SmartRef<LocalTableRegistry> scopes(std::make_unique<LocalTableRegistry>());
      auto scope = std::make_unique<MethodSymbolTable>(KORVstring("F"));
      // Parameters arrive as Doubles; the arithmetic runs in the case's type.
      TacAddr* a = scope->NewVariable("a", IRDataType(kReal64Type))->SymbolTacAddr();
      TacAddr* b = scope->NewVariable("b", IRDataType(kReal64Type))->SymbolTacAddr();
      TacAddr* x = scope->NewVariable("x", IRDataType(c.type))->SymbolTacAddr();
      TacAddr* y = scope->NewVariable("y", IRDataType(c.type))->SymbolTacAddr();
      TacAddr* r = scope->NewVariable("r", IRDataType(c.type))->SymbolTacAddr();
      TacAddr* result = scope->NewVariable("result", IRDataType(kReal64Type))->SymbolTacAddr();
      const int32_t index = int32_t(scopes->Add(std::move(scope)));
      constants.push_back(std::make_unique<TacConstantAddr>(KORVstring("F")));
      TacAddr* name = constants.back().get();
      constants.push_back(std::make_unique<TacConstantAddr>(index));
      block.AddLine(TacOpcode::Enter, name, constants.back().get(), nilTacAddr, 0);
      block.AddLine(TacOpcode::GetParam, nilTacAddr, nilTacAddr, b, 1);
      block.AddLine(TacOpcode::GetParam, nilTacAddr, nilTacAddr, a, 1);
      // For a Single case this narrows the operands, so that the operation itself runs in Single;
      // for a Double case the type stays the same.
      block.AddLine(TacOpcode::Cvt, a, nilTacAddr, x, 2);
      block.AddLine(TacOpcode::Cvt, b, nilTacAddr, y, 2);
      block.AddLine(c.opcode, x, y, r, 2);
      // Widened again because RealBinary returns a double, which the IA-32 C convention passes
      // back in ST(0) even when the arithmetic used SSE2.
      block.AddLine(TacOpcode::Cvt, r, nilTacAddr, result, 2);
      block.AddLine(TacOpcode::Leave, result, nilTacAddr, nilTacAddr, 3);
      CGIA32 generator(BuildTarget(kI386, 2));
      MachineCodeOptions options;
      options.mStackAlignment = 1;
      options.mUseSSE2FloatingPointMath = sse2;
      generator.SetOptions(options, {});
      SmartRef<CodeStorage> storage = generator.Generate("unit", &block, scopes);
      const auto* machine = static_cast<const MachineCodeStorage*>(storage.Get());
      if (!machine || machine->mFunctions.size() != 1) {
        std::printf("FAIL %s: no function\n", c.what);
        ++failures;
        continue;
      }
      MappedCode code(*machine->mFunctions[0]);
      const double got = code.Function<RealBinary>()(c.a, c.b);
      if (got != c.expected) {
        std::printf("FAIL %s (%s): %g, not %g\n", c.what, sse2 ? "SSE2" : "x87", got, c.expected);
        ++failures;
      }
    }
  }
  for (const WideCase& c : kWideCases) {
    TacBlock block;
    std::vector<std::unique_ptr<TacAddr>> constants;
    SmartRef<LocalTableRegistry> scopes(std::make_unique<LocalTableRegistry>());
    auto scope = std::make_unique<MethodSymbolTable>(KORVstring("F"));
    const bool comparison = c.opcode == TacOpcode::LT || c.opcode == TacOpcode::LE ||
                            c.opcode == TacOpcode::EQ || c.opcode == TacOpcode::NE;
    // For the Int16 case the type names the conversion's source, not the parameters; those stay 64
    // bits wide to match WideBinary.
    const IRDataType wide(c.type == kSInt16Type ? kSInt64Type : c.type);
    TacAddr* a = scope->NewVariable("a", wide)->SymbolTacAddr();
    TacAddr* b = scope->NewVariable("b", wide)->SymbolTacAddr();
    TacAddr* narrow = scope->NewVariable("n", IRDataType(kSInt16Type))->SymbolTacAddr();
    TacAddr* flag = scope->NewVariable("f", IRDataType(kBooleanType))->SymbolTacAddr();
    TacAddr* word = scope->NewVariable("w", IRDataType(kSInt32Type))->SymbolTacAddr();
    TacAddr* result = scope->NewVariable("result", IRDataType(kUInt64Type))->SymbolTacAddr();
    const int32_t index = int32_t(scopes->Add(std::move(scope)));
    constants.push_back(std::make_unique<TacConstantAddr>(KORVstring("F")));
    TacAddr* name = constants.back().get();
    constants.push_back(std::make_unique<TacConstantAddr>(index));
    block.AddLine(TacOpcode::Enter, name, constants.back().get(), nilTacAddr, 0);
    block.AddLine(TacOpcode::GetParam, nilTacAddr, nilTacAddr, b, 1);
    block.AddLine(TacOpcode::GetParam, nilTacAddr, nilTacAddr, a, 1);
    // Goes down to 16 bits and up to 64. From -1 the narrow value is 0xFFFF, and the sign must
    // fill all the upper 48 bits: zero extension would give 0xFFFF, and a sign extended only
    // through the low word 0xFFFFFFFF.
    if (c.opcode == TacOpcode::Cvt) {
      block.AddLine(TacOpcode::Cvt, a, nilTacAddr, narrow, 2);
      block.AddLine(TacOpcode::Cvt, narrow, nilTacAddr, result, 2);
    } else if (comparison) {
      block.AddLine(c.opcode, a, b, flag, 2);
      // The flag widens in two steps, Boolean to SInt32 to UInt64. The caller reads a 64-bit
      // result, so the high word has to be 0 for the expected 1 to match.
      block.AddLine(TacOpcode::Store, flag, nilTacAddr, word, 2);
      block.AddLine(TacOpcode::Cvt, word, nilTacAddr, result, 2);
    } else {
      block.AddLine(c.opcode, a, b, result, 2);
    }
    block.AddLine(TacOpcode::Leave, result, nilTacAddr, nilTacAddr, 3);
    CGIA32 generator(BuildTarget(kI386, 2));
    MachineCodeOptions options;
    options.mStackAlignment = 1;
    generator.SetOptions(options, {});
    SmartRef<CodeStorage> storage = generator.Generate("unit", &block, scopes);
    const auto* machine = static_cast<const MachineCodeStorage*>(storage.Get());
    if (!machine || machine->mFunctions.size() != 1) {
      std::printf("FAIL %s: no function\n", c.what);
      ++failures;
      continue;
    }
    MappedCode code(*machine->mFunctions[0]);
    const int64_t got = code.Function<WideBinary>()(c.a, c.b);
    if (got != c.expected) {
      // Printed in hexadecimal so that a wrong high or low word shows at once.
      std::printf("FAIL %s: %llx, not %llx\n", c.what, static_cast<unsigned long long>(got),
                  static_cast<unsigned long long>(c.expected));
      ++failures;
    }
  }
  // The doubled tables are those run with both SSE2 settings: 2 * (20 + 6) + 15 = 67 cases.
  std::printf("%zu cases, %d failures\n",
              2 * (std::size(kCases) + std::size(kRealCases)) + std::size(kWideCases), failures);
  return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace korvel

int main() { return korvel::Run(); }
