// Hand-built TAC through the IA-32 generator: its code read back by the disassembler, and its
// import records.
#include "compiler/backends/ia32/CGIA32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/StructureSymbol.h"
#include "tests/compiler/backends/ia32/Disassembler.h"
#include "tests/compiler/backends/llvm/TacProgram.h"
#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

using Code = std::vector<std::string>;

class Listener final : public ErrorListener {
 public:
  bool CompilerError(const DiagnosticRecord& record) override {
    errors.push_back(record.GetCode());
    return false;
  }
  std::vector<int32_t> errors;
};

class CGIA32Test : public ::testing::Test {
 protected:
  // The pointer size is global state and has to be set before the types of a test are measured;
  // the destructor puts the host's size back for other tests. The names are collected in the order
  // of the Intrinsic numbers, so an intrinsic's number is the index of its link name.
  CGIA32Test() {
    SetTargetPointerSize(kTarget);
    SimpleVector<KORVstring> names;
    for (int32_t number = 0; number < kQtyIntrinsics; ++number) {
      names.push_back(KORVstring(IntrinsicLinkName(static_cast<Intrinsic>(number))));
    }
    mNames = names;
  }
  ~CGIA32Test() override { SetTargetPointerSize(HostBuildTarget()); }

  // Generates the program; the functions are then in storage.
  void Generate(MachineCodeOptions options = {}) {
    // The generator lives only for this call, while the functions live on in storage. A second
    // call replaces storage, so take a new reference from Function after it. The ASSERT leaves
    // just this helper when generation fails, and storage then keeps its former value.
    CGIA32 generator(kTarget);
    generator.SetOptions(options, mNames);
    generator.SetDelegate(&listener);
    SmartRef<CodeStorage> result = generator.Generate("unit", &program.Block(), symbols);
    ASSERT_TRUE(result.IsValid());
    storage = result.As<MachineCodeStorage>();
  }

  const RelocatableCodeBuffer& Function(uint32_t index = 0) { return *storage->mFunctions[index]; }
  Code Listing(uint32_t index = 0) {
    const RelocatableCodeBuffer& f = Function(index);
    // The qualified name is needed because the member function of the same name hides the one from
    // the disassembler.
    return korvel::Listing(f.Data(), f.Length());
  }
  // The listing without the frame: from behind MOV [EBP-F], ESP up to the epilogue's pops.
  Code Body(uint32_t index = 0) {
    // Saved registers are pushed before MOV [EBP-F], ESP, so starting behind that line leaves them
    // out as well. If either end of the frame is not found, the whole listing comes back, which
    // makes a failed comparison show everything.
    Code code = Listing(index);
    auto start = std::ranges::find_if(code, [](const std::string& text) {
      return text.starts_with("mov DWORD PTR [ebp-") && text.ends_with(",esp");
    });
    auto end = std::ranges::find(code, "pop ebp");
    if (start == code.end() || end == code.end()) return code;
    // Walks back over the epilogue's register pops and its ADD ESP. A body that itself ended with
    // such a line would lose it too, so tests have to compare bodies that end otherwise. The first
    // condition stops the walk in front of the first body line.
    while (end != start + 1 &&
           ((end - 1)->starts_with("pop e") || (end - 1)->starts_with("add esp")))
      --end;
    return Code(start + 1, end);
  }

  // A structure type of that many bytes.
  IRDataType Structure(uint32_t bytes) {
    // The returned type refers to the symbol by pointer, so mStructures keeps the symbol alive
    // until the fixture goes. The unique_ptr keeps its address fixed when further structures are
    // added.
    auto& structure = mStructures.emplace_back(std::make_unique<StructureSymbol>(KORVstring("S")));
    structure->SetStorageSize(bytes);
    return IRDataType(kStructureType, structure.get());
  }

  static inline const BuildTarget kTarget{kI386, 2};
  TacProgram program;
  SmartRef<LocalTableRegistry> symbols{std::make_unique<LocalTableRegistry>()};
  SmartRef<MachineCodeStorage> storage;
  Listener listener;

 private:
  SimpleVector<KORVstring> mNames;
  std::vector<std::unique_ptr<StructureSymbol>> mStructures;
};

// The four bytes of the frame are the word at [ebp-0x4] that keeps ESP. With stack alignment the
// frame grows to 8, so that the return address, the saved EBP and the frame make 16 bytes.
TEST_F(CGIA32Test, AFunctionWithoutLocalsHasTheSmallestFrame) {
  program.Emit(TacOpcode::Enter, program.Text("F"));
  program.Emit(TacOpcode::Leave);
  Generate();
  EXPECT_EQ(Listing(), (Code{"push ebp", "mov ebp,esp", "sub esp,0x4",
                             "mov DWORD PTR [ebp-0x4],esp", "add esp,0x4", "pop ebp", "ret"}));
  Generate({.mStackAlignment = 1});
  EXPECT_EQ(Listing()[2], "sub esp,0x8");
}

// In these listings the n-th local lies at EBP minus (16 * n + its size): the first Int32 is at 16
// + 4 = 0x14, the second at 0x24 and the third at 0x34. The last operand of a TAC line is its
// destination. After the Add, EAX holds sum and no longer a, so the Sub loads a again into EDX.
// The Sub then leaves b in EAX, and Leave has to read sum back from memory for the return value.
TEST_F(CGIA32Test, ArithmeticReusesTheRegistersThatHoldItsOperands) {
  TacAddr* a = program.Local(kSInt32Type);  // [ebp-0x14]
  TacAddr* b = program.Local(kSInt32Type);  // [ebp-0x24]
  TacAddr* sum = program.Local(kSInt32Type);
  program.Emit(TacOpcode::Enter, program.Text("F"));
  program.Emit(TacOpcode::Add, a, b, sum);
  program.Emit(TacOpcode::Sub, sum, a, b);  // sum is still in EAX; a is not
  program.Emit(TacOpcode::Leave, sum);
  Generate();
  EXPECT_EQ(Body(), (Code{
                        "mov eax,DWORD PTR [ebp-0x14]",
                        "mov ecx,DWORD PTR [ebp-0x24]",
                        "add eax,ecx",
                        "mov DWORD PTR [ebp-0x34],eax",
                        "mov edx,DWORD PTR [ebp-0x14]",
                        "sub eax,edx",
                        "mov DWORD PTR [ebp-0x24],eax",
                        "mov eax,DWORD PTR [ebp-0x34]",
                    }));
}

// Each small type is widened to 32 bits in its own way. Int8 is sign-extended by CBW and CWDE. For
// UInt16 the register is cleared before the 16-bit load, so its upper half is 0. A Boolean is
// masked to its lowest bit, so the stored byte is 0 or 1 whatever the source byte held.
TEST_F(CGIA32Test, SmallIntegersLoadIntoByteRegistersAndStayNormalised) {
  TacAddr* byte = program.Local(kSInt8Type);
  TacAddr* word = program.Local(kUInt16Type);
  TacAddr* flag = program.Local(kBooleanType);
  TacAddr* out = program.Local(kSInt32Type);
  program.Emit(TacOpcode::Enter, program.Text("F"));
  program.Emit(TacOpcode::Add, byte, word, out);
  program.Emit(TacOpcode::Store, flag, nilTacAddr, program.Local(kBooleanType));
  program.Emit(TacOpcode::Leave);
  Generate();
  EXPECT_EQ(Body(), (Code{
                        "mov al,BYTE PTR [ebp-0x11]",
                        "cbw",
                        "cwde",
                        "xor ecx,ecx",
                        "mov cx,WORD PTR [ebp-0x22]",
                        "add eax,ecx",
                        "mov DWORD PTR [ebp-0x44],eax",
                        "mov dl,BYTE PTR [ebp-0x31]",
                        "and edx,0x1",
                        "mov BYTE PTR [ebp-0x51],dl",
                    }));
}

// Runs Div or Mod of Int32 or UInt32 locals by the register sequence, read back as the
// disassembler sees it: the guards come before the division.
TEST_F(CGIA32Test, DivisionSkipsTheInstructionForZeroAndMinusOne) {
  TacAddr* a = program.Local(kSInt32Type);
  TacAddr* b = program.Local(kSInt32Type);
  TacAddr* q = program.Local(kSInt32Type);
  program.Emit(TacOpcode::Enter, program.Text("F"));
  program.Emit(TacOpcode::Div, a, b, q);
  program.Emit(TacOpcode::Leave);
  Generate();
  const Code body = Body();
  ASSERT_GE(body.size(), 13U);
  EXPECT_EQ(body[0], "mov eax,DWORD PTR [ebp-0x14]");
  EXPECT_EQ(body[1], "mov ecx,DWORD PTR [ebp-0x24]");
  EXPECT_EQ(body[2], "cmp ecx,0x0");
  EXPECT_TRUE(body[3].starts_with("je "));
  EXPECT_EQ(body[4], "cmp ecx,0xffffffff");
  EXPECT_TRUE(body[5].starts_with("je "));
  EXPECT_EQ(body[6], "cdq");
  EXPECT_EQ(body[7], "idiv ecx");
  // A divisor of 0 gives the result 0 in place of a processor exception. A divisor of -1 is
  // handled by NEG, because IDIV also traps on -2147483648 / -1, whose quotient does not fit in 32
  // bits; NEG leaves that value unchanged.
  EXPECT_EQ(body[9], "xor eax,eax");
  EXPECT_EQ(body[11], "neg eax");
  EXPECT_EQ(body[12], "mov DWORD PTR [ebp-0x34],eax");

  // Each jump lands where its case is handled.
  const RelocatableCodeBuffer& f = Function();
  const auto lines = Disassemble(std::vector<uint8_t>(f.Data(), f.Data() + f.Length()));
  // Reads the address behind the mnemonic as hexadecimal and looks up the instruction that starts
  // there. A jump into the middle of an instruction finds no entry and gives "nowhere".
  const auto target = [&](const std::string& jump) {
    const auto found =
        lines.find(uint32_t(std::stoul(jump.substr(jump.find(' ') + 1), nullptr, 16)));
    return found == lines.end() ? std::string("nowhere") : found->second;
  };
  EXPECT_EQ(target(body[3]), "xor eax,eax");
  EXPECT_EQ(target(body[5]), "neg eax");
  EXPECT_EQ(target(body[8]), "mov DWORD PTR [ebp-0x34],eax");
  EXPECT_EQ(target(body[10]), "mov DWORD PTR [ebp-0x34],eax");
}

TEST_F(CGIA32Test, UnsignedMultiplicationForgetsWhatEDXHeld) {
  TacAddr* a = program.Local(kUInt32Type);
  TacAddr* b = program.Local(kUInt32Type);
  TacAddr* c = program.Local(kUInt32Type);
  TacAddr* p = program.Local(kUInt32Type);
  program.Emit(TacOpcode::Enter, program.Text("F"));
  program.Emit(TacOpcode::Add, a, b, c);                                      // c in EAX, b in ECX
  program.Emit(TacOpcode::Store, a, nilTacAddr, program.Local(kUInt32Type));  // a in EDX
  program.Emit(TacOpcode::Mul, c, b, p);                                      // overwrites EDX
  program.Emit(TacOpcode::Add, a, a, p);  // a must come from memory again
  program.Emit(TacOpcode::Leave);
  Generate();
  const Code body = Body();
  // MUL writes its 64-bit product to EDX:EAX, so the copy of a in EDX is gone afterwards. The
  // search for the reload starts at the MUL because the Store before it has already loaded a into
  // EDX with the same text.
  const auto mul = std::ranges::find(body, "mul ecx");
  ASSERT_NE(mul, body.end());
  EXPECT_NE(std::find(mul, body.end(), "mov edx,DWORD PTR [ebp-0x14]"), body.end())
      << ::testing::PrintToString(body);
}

// The check comes before PUSH EBP: a small frame compares ESP itself with the limit, a larger one,
// here made large by the structure that a call pushes, its lowest address; both jump to the way to
// the raising routine behind the epilogue.
TEST_F(CGIA32Test, TheStackCheckComesBeforeTheFrameAndCountsWhatItsCallsPush) {
  // The intrinsic stands behind Enter in the TAC, but its code comes out ahead of the whole frame.
  program.Emit(TacOpcode::Enter, program.Text("F"));
  program.Emit(TacOpcode::Intrinsic, program.Int(int32_t(Intrinsic::RuntimeCheckStack)));
  program.Emit(TacOpcode::Leave);
  program.Emit(TacOpcode::Enter, program.Text("G"));
  program.Emit(TacOpcode::Intrinsic, program.Int(int32_t(Intrinsic::RuntimeCheckStack)));
  program.Call("H", {program.Local(Structure(4096))});
  program.Emit(TacOpcode::Leave);
  Generate();
  const KORVstring raising(IntrinsicLinkName(Intrinsic::RuntimeCheckStack));
  // The jump to the raising routine is the last code of the function, so its import is the last
  // one recorded. An empty list gives an empty name, as size() - 1 would not be a valid index.
  const auto lastImport = [&](uint32_t index) {
    const SimpleVector<ImportEntry>& imports = Function(index).mImports;
    return imports.size() > 0 ? imports[imports.size() - 1].mName : KORVstring();
  };
  const Code small = Listing(0);
  ASSERT_GE(small.size(), 4U);
  EXPECT_EQ(small[0], "cmp esp,DWORD PTR gs:0x30");
  EXPECT_TRUE(small[1].starts_with("jb ")) << small[1];
  EXPECT_EQ(small[2], "push ebp");
  EXPECT_TRUE(small.back().starts_with("jmp ")) << small.back();
  EXPECT_EQ(lastImport(0), raising);
  // The frame's word, EBP and the structure.
  const Code large = Listing(1);
  ASSERT_GE(large.size(), 6U);
  // 0x1008 is 4096 bytes of structure plus 4 for the frame's word and 4 for EBP. The JB right
  // after the SUB catches an ESP smaller than that: the subtraction would wrap round to a high
  // address, and the comparison with the limit would pass.
  EXPECT_EQ(Code(large.begin(), large.begin() + 2), (Code{"mov eax,esp", "sub eax,0x1008"}));
  EXPECT_TRUE(large[2].starts_with("jb ")) << large[2];
  EXPECT_EQ(large[3], "cmp eax,DWORD PTR gs:0x30");
  EXPECT_TRUE(large[4].starts_with("jb ")) << large[4];
  EXPECT_EQ(large[5], "push ebp");
  EXPECT_EQ(lastImport(1), raising);
}

TEST_F(CGIA32Test, CallsRecordTheirImportsBehindThePrologue) {
  TacAddr* x = program.Local(kSInt32Type);
  TacAddr* r = program.Local(kSInt32Type);
  program.Emit(TacOpcode::Enter, program.Text("F"));
  program.Call("G", {x, program.Int(7), program.Text("hi")}, r);
  program.Emit(TacOpcode::Intrinsic, program.Int(int32_t(Intrinsic::RuntimeInit)));
  program.Emit(TacOpcode::Leave);
  Generate({.mStackAlignment = 1});
  const RelocatableCodeBuffer& f = Function();
  // Imports are recorded in the order of the code. Arguments are pushed from right to left, so the
  // string, which is the last argument, comes before the call of G.
  ASSERT_EQ(f.mImports.size(), 3U);
  EXPECT_EQ(f.mImports[0].mKind, uint32_t{kImportString});
  EXPECT_EQ(f.mImports[0].mName, KORVstring("hi"));
  EXPECT_EQ(f.mImports[1].mKind, uint32_t{kImportCall});
  EXPECT_EQ(f.mImports[1].mName, KORVstring("G"));
  EXPECT_EQ(f.mImports[2].mName, KORVstring(IntrinsicLinkName(Intrinsic::RuntimeInit)));
  // Each field follows its opcode byte: PUSH imm32 and CALL rel32 both have one.
  for (const ImportEntry& entry : f.mImports) {
    // The offsets count from the start of the finished function. They find an opcode here only if
    // they were moved by the length of the prologue, which is written after the body is known.
    const uint8_t opcode = f.Data()[entry.mOffset - 1];
    EXPECT_TRUE(opcode == 0x68 || opcode == 0xE8) << int(opcode);
  }
  const Code body = Body();
  EXPECT_EQ(body[0], "push eax") << "three arguments and one pad make 16 bytes";
  // This 0 is the field that the string import fills in later. The arguments are dropped in one
  // step by reloading ESP from the frame's word, whatever number of bytes was pushed, and the
  // result is then stored from EAX.
  EXPECT_EQ(body[1], "push 0x0");
  EXPECT_EQ(body[2], "push 0x7");
  EXPECT_EQ(body[3], "push DWORD PTR [ebp-0x14]");
  EXPECT_TRUE(body[4].starts_with("call "));
  EXPECT_EQ(body[5], "mov esp,DWORD PTR [ebp-0x4]");
  EXPECT_EQ(body[6], "mov DWORD PTR [ebp-0x24],eax");
}

TEST_F(CGIA32Test, BranchesReachTheirLabelsEitherWay) {
  TacAddr* before = program.NewLabel();
  TacAddr* after = program.NewLabel();
  program.Emit(TacOpcode::Enter, program.Text("F"));
  program.Emit(TacOpcode::Label, before);
  program.Emit(TacOpcode::Jump, nilTacAddr, nilTacAddr, after);
  program.Emit(TacOpcode::Nop);
  program.Emit(TacOpcode::Jump, nilTacAddr, nilTacAddr, before);
  program.Emit(TacOpcode::Label, after);
  program.Emit(TacOpcode::Leave);
  Generate();
  const RelocatableCodeBuffer& f = Function();
  // Prologue of 12 bytes: PUSH EBP, MOV EBP, ESP, SUB ESP, 4 (6 bytes), MOV [EBP-4], ESP (6).
  const uint32_t body = 1 + 2 + 6 + 6;
  // Puts the little-endian field together from its highest byte down. The bytes F5 FF FF FF give
  // 0xFFFFFFF5, which is -11 as a signed value.
  const auto rel = [&](uint32_t at) {
    int32_t value = 0;
    for (int32_t k = 3; k >= 0; --k) value = value << 8 | f.Data()[at + k];
    return value;
  };
  ASSERT_EQ(f.Data()[body], 0xE9);
  // A relative jump counts from the end of its own instruction. The first one ends at body + 5 and
  // after lies at body + 11, so the distance is 6. The second ends at body + 11 and goes back to
  // body, which is -11. Labels themselves take no bytes.
  EXPECT_EQ(rel(body + 1), 1 + 5) << "over the NOP and the backward jump";
  EXPECT_EQ(f.Data()[body + 5], 0x90);
  EXPECT_EQ(rel(body + 7), -int32_t(5 + 1 + 5)) << "back to the first jump";
  EXPECT_TRUE(listener.errors.empty());
}

TEST_F(CGIA32Test, AJumpToAMissingLabelEndsGenerationWithItsError) {
  program.Emit(TacOpcode::Enter, program.Text("F"));
  program.Emit(TacOpcode::Jump, nilTacAddr, nilTacAddr, program.NewLabel());
  program.Emit(TacOpcode::Leave);
  // Calls the generator directly, because the fixture's Generate asserts a valid result. The label
  // is created but no Label line places it, so the jump cannot be resolved and no storage comes
  // back.
  CGIA32 generator(kTarget);
  generator.SetDelegate(&listener);
  EXPECT_FALSE(generator.Generate("unit", &program.Block(), symbols).IsValid());
  EXPECT_EQ(listener.errors, std::vector<int32_t>{int32_t(ErrorCode::JumpToMissingLabel)});
}

TEST_F(CGIA32Test, TryMarkersAndLandingBlocksHaveTheirFixedLayout) {
  TacAddr* caught = program.Local(kObjectType);
  program.Emit(TacOpcode::Enter, program.Text("F"));
  program.Emit(TacOpcode::BeginTry);
  program.Emit(TacOpcode::EndTry);
  program.Emit(TacOpcode::HandleException, caught);
  program.Emit(TacOpcode::Leave);
  Generate();
  const RelocatableCodeBuffer& f = Function();
  // Unwinding skips the epilogue, so the prologue saves every callee-saved register.
  const uint32_t body = 15 + 3;
  // Nine bytes come first: PUSH EBP (1), MOV EBP, ESP (2) and SUB ESP (6). Then follow the pushes
  // of EBX, ESI and EDI, and MOV [EBP-4], ESP with 6 bytes ends the prologue at 18.
  EXPECT_EQ(std::vector<uint8_t>(f.Data() + 9, f.Data() + 12),
            (std::vector<uint8_t>{0x53, 0x56, 0x57}));
  // Markers are data inside the code, so a jump in front leads ordinary flow past each of them: 4
  // bytes for a try marker and 14 for the landing block, which is 8 bytes of marker and 6 of MOV
  // ESP. The displacement -0x14 is stored in 16 bits as EC FF. ESP is reloaded at the end of the
  // block because the stack may be deeper where the exception was raised.
  const std::vector<uint8_t> expected = {
      0xE9, 4,    0,    0,    0,    0x12, 4,    0,    0,  // begin try
      0xE9, 4,    0,    0,    0,    0x13, 4,    0,    0,  // end try
      0x33, 0xC0, 0x89, 0x45, 0xEC,                       // ordinary flow clears the variable
      0xE9, 14,   0,    0,    0,                          // over the landing block
      0x11, 4,    0,    0,    0,    0,    0xEC, 0xFF,     // marker, 0, displacement -0x14
      0x8B, 0xA5, 0xFC, 0xFF, 0xFF, 0xFF,                 // mov esp,[ebp-4]
  };
  ASSERT_GE(f.Length(), body + expected.size());
  EXPECT_EQ(std::vector<uint8_t>(f.Data() + body, f.Data() + body + expected.size()), expected);
  // The markers are recorded where they lie in the finished function.
  EXPECT_EQ(std::vector<uint32_t>(f.mMarkerOffsets.begin(), f.mMarkerOffsets.end()),
            (std::vector<uint32_t>{body + 5, body + 14, body + 28}));
}

// Peek takes pointer, offset and destination; Poke takes value, offset and pointer. CWDE works on
// EAX alone, so a value in CX is widened by way of EAX while the pointer there waits on the stack.
// After the Poke, ptr and i are loaded again, since a write through a pointer can change a
// variable in memory. The Int64 is read as two words, with 4 added to the offset register for the
// high one.
TEST_F(CGIA32Test, PointersAreReadAndWrittenAtConstantAndRegisterOffsets) {
  TacAddr* ptr = program.Local(kPtrType);       // [ebp-0x14]
  TacAddr* i = program.Local(kSInt32Type);      // [ebp-0x24]
  TacAddr* small = program.Local(kSInt16Type);  // [ebp-0x32]
  TacAddr* wide = program.Local(kSInt64Type);   // [ebp-0x48]
  program.Emit(TacOpcode::Enter, program.Text("F"));
  program.Emit(TacOpcode::Peek, ptr, program.Int(6), small);
  program.Emit(TacOpcode::Poke, small, i, ptr);
  program.Emit(TacOpcode::Peek, ptr, i, wide);
  program.Emit(TacOpcode::Leave);
  Generate();
  EXPECT_EQ(Body(), (Code{
                        "mov eax,DWORD PTR [ebp-0x14]",
                        "mov cx,WORD PTR [eax+0x6]",
                        "push eax",  // Int16 prefers EAX, which the pointer holds
                        "mov eax,ecx",
                        "cwde",
                        "mov ecx,eax",
                        "pop eax",
                        "mov WORD PTR [ebp-0x32],cx",
                        "mov cx,WORD PTR [ebp-0x32]",  // a stored Int16 is read back
                        "push eax",
                        "mov eax,ecx",
                        "cwde",
                        "mov ecx,eax",
                        "pop eax",
                        "mov edx,DWORD PTR [ebp-0x24]",
                        "mov WORD PTR [eax+edx*1],cx",
                        "mov eax,DWORD PTR [ebp-0x14]",
                        "mov ecx,DWORD PTR [ebp-0x24]",
                        "mov edx,DWORD PTR [eax+ecx*1]",
                        "add ecx,0x4",
                        "mov ebx,DWORD PTR [eax+ecx*1]",
                        "mov DWORD PTR [ebp-0x48],edx",
                        "mov DWORD PTR [ebp-0x44],ebx",
                    }));
}

// The argument cut is loaded anew into ECX and masked there. Masking EAX instead would also cut x,
// which is pushed from EAX right after. With x = 0x1234 the pushes are 0x34 and 0x1234.
TEST_F(CGIA32Test, ANarrowedArgumentIsPushedWithoutCuttingTheWideValue) {
  TacAddr* x = program.Local(kSInt32Type);
  TacAddr* cut = program.Local(kUInt8Type);
  program.Emit(TacOpcode::Enter, program.Text("F"));
  program.Emit(TacOpcode::Cvt, x, nilTacAddr, cut);  // x stays in EAX, which holds more than cut
  program.Call("G", {x, cut});
  program.Emit(TacOpcode::Leave);
  Generate();
  const Code body = Body();
  EXPECT_EQ(body, (Code{
                      "mov eax,DWORD PTR [ebp-0x14]",
                      "mov BYTE PTR [ebp-0x21],al",
                      "mov cl,BYTE PTR [ebp-0x21]",
                      "and ecx,0xff",
                      "push ecx",
                      "push eax",
                      body[6],  // the call
                      "mov esp,DWORD PTR [ebp-0x4]",
                  }));
}

// There is no routine for each pair of types. UInt16 is widened and uses the UInt32 routine, and a
// Real32 destination goes through the one that gives Real64. The import count shows that each
// conversion makes a single call, in the order of the table.
TEST_F(CGIA32Test, ConversionsCallTheRoutineOfTheirPair) {
  struct Case {
    MainType from, to;
    Intrinsic routine;
  } cases[] = {
      {kSInt32Type, kReal64Type, Intrinsic::RuntimeCvtSInt32ToReal64},
      {kUInt16Type, kReal32Type, Intrinsic::RuntimeCvtUInt32ToReal64},
      {kReal32Type, kUInt64Type, Intrinsic::RuntimeCvtReal32ToUInt64},
      {kCurrencyType, kReal64Type, Intrinsic::RuntimeCvtCurrencyToReal64},
      {kSInt64Type, kCurrencyType, Intrinsic::RuntimeCvtSInt64ToCurrency},
  };
  program.Emit(TacOpcode::Enter, program.Text("F"));
  for (const Case& c : cases) {
    program.Emit(TacOpcode::Cvt, program.Local(c.from), nilTacAddr, program.Local(c.to));
  }
  program.Emit(TacOpcode::Leave);
  Generate();
  const RelocatableCodeBuffer& f = Function();
  ASSERT_EQ(f.mImports.size(), std::size(cases));
  for (size_t index = 0; index < std::size(cases); ++index) {
    EXPECT_EQ(f.mImports[index].mName, KORVstring(IntrinsicLinkName(cases[index].routine)));
  }
}

TEST_F(CGIA32Test, AnExceptionForAGlobalArrivesInEAXBehindTheBlock) {
  TacAddr* caught = program.Global(kObjectType, "g");
  program.Emit(TacOpcode::Enter, program.Text("% main"));
  program.Emit(TacOpcode::HandleException, caught);
  program.Emit(TacOpcode::Leave);
  Generate();
  const RelocatableCodeBuffer& f = Function();
  ASSERT_EQ(f.mMarkerOffsets.size(), 1U);
  const uint32_t block = f.mMarkerOffsets[0];
  // Behind the 14 bytes of the block come 7 more: MOV ECX, imm32 with 5 bytes and MOV [ECX], EAX
  // with 2.
  ASSERT_GE(f.Length(), block + 14 + 7);
  // kLandingInEAX stands where a near frame slot would have its displacement.
  EXPECT_EQ(std::vector<uint8_t>(f.Data() + block, f.Data() + block + 8),
            (std::vector<uint8_t>{0x11, 4, 0, 0, kLandingInEAX, 0, 0, 0}));
  // The global is cleared on the ordinary way past the block, and written behind it.
  std::vector<ImportEntry> globals;
  std::ranges::copy_if(f.mImports, std::back_inserter(globals),
                       [](const ImportEntry& entry) { return entry.mKind == kImportGlobal; });
  ASSERT_EQ(globals.size(), 2U);
  EXPECT_LT(globals[0].mOffset, block);
  EXPECT_EQ(globals[1].mOffset, block + 14 + 1) << "MOV r32, imm32 of the global's address";
  const Code code = Listing();
  EXPECT_NE(std::ranges::find(code, "mov DWORD PTR [ecx],eax"), code.end())
      << ::testing::PrintToString(code);
  // The ordinary way lands behind that store too: it has no exception to write.
  ASSERT_EQ(f.Data()[block - 5], 0xE9) << "JMP rel32 right before the block";
  int32_t over = 0;
  std::memcpy(&over, f.Data() + block - 4, 4);
  // The jump ends at block, so its distance is 14 + 7 = 21. Landing at block + 14 would store
  // whatever EAX holds over the global that was just cleared.
  EXPECT_EQ(block + over, block + 14 + 7);
}

TEST_F(CGIA32Test, ZeroClearsAVariableThroughAClearedRegister) {
  program.Emit(TacOpcode::Enter, program.Text("F"));
  TacAddr* target = program.Local(kSInt32Type);
  program.Emit(TacOpcode::Zero, nilTacAddr, nilTacAddr, target);
  program.Emit(TacOpcode::Leave);
  Generate();
  EXPECT_EQ(Body(), (Code{"xor eax,eax", "mov DWORD PTR [ebp-0x14],eax"}));
}

// The copy moves 16 bytes per round: 24 bytes are one round and a rest of two words. PUSH and POP
// move memory to memory without a further register. Zeroing takes 32 bytes per round: 70 = 2 * 32
// + 6, so ECX starts at 2 and the rest is a 4-byte and a 2-byte store. The count is in ECX because
// LOOP decrements that register.
TEST_F(CGIA32Test, StructuresAreCopiedAndZeroedInBlocksAndTheirRest) {
  TacAddr* from = program.Local(Structure(24));  // [ebp-0x28]
  TacAddr* to = program.Local(Structure(24));    // [ebp-0x38]
  TacAddr* big = program.Local(Structure(70));   // [ebp-0x76]
  program.Emit(TacOpcode::Enter, program.Text("F"));
  program.Emit(TacOpcode::Store, from, nilTacAddr, to);
  program.Emit(TacOpcode::Zero, nilTacAddr, nilTacAddr, big);
  program.Emit(TacOpcode::Leave);
  Generate();
  const Code body = Body();
  const Code copy(body.begin(), body.begin() + 18);
  EXPECT_EQ(copy, (Code{
                      "lea eax,[ebp-0x38]",
                      "lea ecx,[ebp-0x28]",
                      "mov edx,0x1",
                      "push DWORD PTR [ecx]",
                      "pop DWORD PTR [eax]",
                      "push DWORD PTR [ecx+0x4]",
                      "pop DWORD PTR [eax+0x4]",
                      "push DWORD PTR [ecx+0x8]",
                      "pop DWORD PTR [eax+0x8]",
                      "push DWORD PTR [ecx+0xc]",
                      "pop DWORD PTR [eax+0xc]",
                      "add ecx,0x10",
                      "add eax,0x10",
                      "dec edx",
                      copy[14],  // jne back to the first push
                      "mov edx,DWORD PTR [ecx]",
                      "mov DWORD PTR [eax],edx",
                      "mov edx,DWORD PTR [ecx+0x4]",
                  }));
  const Code zero(body.begin() + 19, body.end());
  EXPECT_EQ(zero, (Code{
                      "lea eax,[ebp-0x76]",
                      "xor edx,edx",
                      "mov ecx,0x2",
                      "mov DWORD PTR [eax],edx",
                      "mov DWORD PTR [eax+0x4],edx",
                      "mov DWORD PTR [eax+0x8],edx",
                      "mov DWORD PTR [eax+0xc],edx",
                      "mov DWORD PTR [eax+0x10],edx",
                      "mov DWORD PTR [eax+0x14],edx",
                      "mov DWORD PTR [eax+0x18],edx",
                      "mov DWORD PTR [eax+0x1c],edx",
                      "add eax,0x20",
                      zero[12],  // loop
                      "mov DWORD PTR [eax],edx",
                      "mov WORD PTR [eax+0x4],dx",
                  }));
  EXPECT_TRUE(zero[12].starts_with("loop "));
}

// The result arrives in EAX, and in EDX from the fifth byte on. Three bytes are written as AX and,
// after a shift by 16, AL; a 4-byte store would overwrite the byte behind the structure. Six bytes
// are EAX and DX. The entries body[0] and body[6] are the calls, compared with themselves because
// only their place matters here.
TEST_F(CGIA32Test, ASmallStructureResultIsStoredWithItsOwnBytes) {
  TacAddr* three = program.Local(Structure(3));  // [ebp-0x13]
  TacAddr* six = program.Local(Structure(6));    // [ebp-0x26]
  program.Emit(TacOpcode::Enter, program.Text("F"));
  program.Call("G", {}, three);
  program.Call("H", {}, six);
  program.Emit(TacOpcode::Leave);
  Generate();
  const Code body = Body();
  EXPECT_EQ(body, (Code{
                      body[0],
                      "mov esp,DWORD PTR [ebp-0x4]",
                      "lea ecx,[ebp-0x13]",
                      "mov WORD PTR [ecx],ax",
                      "sar eax,0x10",
                      "mov BYTE PTR [ecx+0x2],al",
                      body[6],
                      "mov esp,DWORD PTR [ebp-0x4]",
                      "lea ecx,[ebp-0x26]",
                      "mov DWORD PTR [ecx],eax",
                      "mov WORD PTR [ecx+0x4],dx",
                  }));
}

TEST_F(CGIA32Test, GlobalLoadsNameTheirDisplacementFields) {
  const MainType types[] = {kSInt16Type, kUInt16Type, kReal64Type, kSInt32Type, kBooleanType};
  program.Emit(TacOpcode::Enter, program.Text("F"));
  for (MainType type : types) {
    program.Emit(TacOpcode::Store, program.Global(type, "g"), nilTacAddr, program.Local(type));
  }
  program.Emit(TacOpcode::Store, program.Global(kSInt64Type, "wide"), nilTacAddr,
               program.Local(kSInt64Type));
  program.Emit(TacOpcode::Leave);
  Generate({.mUseSSE2FloatingPointMath = 1});
  const RelocatableCodeBuffer& f = Function();
  // Each of the five types needs one load, and the Int64 needs two, one for each half.
  ASSERT_EQ(f.mImports.size(), std::size(types) + 2);
  for (const ImportEntry& entry : f.mImports) {
    EXPECT_EQ(entry.mKind, uint32_t{kImportGlobal});
    // The field follows a ModRM byte of the [disp32] form.
    EXPECT_EQ(f.Data()[entry.mOffset - 1] & 0xC7, 0x05) << entry.mOffset;
  }
  // The field already holds the distance from the start of the variable, 0 or 4, which the
  // variable's address is added to. Two bytes are enough to read such small values.
  const auto addend = [&](const ImportEntry& entry) {
    return f.Data()[entry.mOffset] | f.Data()[entry.mOffset + 1] << 8;
  };
  EXPECT_EQ(addend(f.mImports[std::size(types)]), 0);
  EXPECT_EQ(addend(f.mImports[std::size(types) + 1]), 4) << "the high word";
  int32_t size = 0;
  EXPECT_TRUE(storage->mGlobalVariables.GetEntry("wide", size));
  EXPECT_EQ(size, 8);
}

// The value is pushed as the argument first and the variable set to null next, so while the
// routine runs the variable no longer refers to the value being released. The sixth line of the
// body reloads ESP after the call.
TEST_F(CGIA32Test, UnlockClearsTheVariableBeforeReleasingItsValue) {
  TacAddr* text = program.Local(kStringType);
  program.Emit(TacOpcode::Enter, program.Text("F"));
  program.Emit(TacOpcode::Unlock, text);
  program.Emit(TacOpcode::Leave);
  Generate();
  const Code body = Body();
  ASSERT_EQ(body.size(), 6U) << ::testing::PrintToString(body);
  EXPECT_EQ(Code(body.begin(), body.begin() + 4), (Code{
                                                      "mov eax,DWORD PTR [ebp-0x14]",
                                                      "push eax",
                                                      "xor ecx,ecx",
                                                      "mov DWORD PTR [ebp-0x14],ecx",
                                                  }));
  EXPECT_TRUE(body[4].starts_with("call "));
  ASSERT_EQ(Function().mImports.size(), 1U);
  EXPECT_EQ(Function().mImports[0].mName,
            KORVstring(IntrinsicLinkName(Intrinsic::RuntimeUnlockString)));
}

// For 0x0102030405060708 the low word 0x05060708 becomes 0x08070605 and is stored as the high
// word, which gives 0x0807060504030201. BSWAP has no defined result for a 16-bit register, so a
// UInt16 exchanges its two bytes with XCHG.
TEST_F(CGIA32Test, ByteOrderSwapsReverseEachWordAndExchangeTheHalves) {
  TacAddr* wide = program.Local(kSInt64Type);
  TacAddr* wideSwapped = program.Local(kSInt64Type);
  TacAddr* half = program.Local(kUInt16Type);
  TacAddr* halfSwapped = program.Local(kUInt16Type);
  program.Emit(TacOpcode::Enter, program.Text("F"));
  program.Emit(TacOpcode::EndianSwap, wide, nilTacAddr, wideSwapped);
  program.Emit(TacOpcode::EndianSwap, half, nilTacAddr, halfSwapped);
  program.Emit(TacOpcode::Leave);
  Generate();
  EXPECT_EQ(Body(), (Code{
                        "lea eax,[ebp-0x18]",
                        "lea ecx,[ebp-0x28]",
                        "mov edx,DWORD PTR [eax]",
                        "mov ebx,DWORD PTR [eax+0x4]",
                        "bswap edx",
                        "bswap ebx",
                        "mov DWORD PTR [ecx+0x4],edx",
                        "mov DWORD PTR [ecx],ebx",
                        "lea eax,[ebp-0x32]",
                        "lea ecx,[ebp-0x42]",
                        "mov dx,WORD PTR [eax]",
                        "xchg dl,dh",
                        "mov WORD PTR [ecx],dx",
                    }));
}

// A field of the current object whose scheme leaves no other register for the base: the base is
// loaded into the value's own register, and the field is read through it before it is masked.
TEST_F(CGIA32Test, AFieldLoadedThroughItsOwnRegisterIsMaskedAfterTheLoad) {
  TacAddr* self = program.Local(kObjectType);
  TacAddr* divisor = program.Local(kUInt16Type);
  TacAddr* quotient = program.Local(kUInt16Type);
  program.Emit(TacOpcode::Enter, program.Text("F"));
  program.Emit(TacOpcode::SetSelf, self);
  program.Emit(TacOpcode::Div, program.Member(kUInt16Type, 8), divisor, quotient);
  program.Emit(TacOpcode::Leave);
  Generate();
  const Code body = Body();
  ASSERT_GE(body.size(), 3U);
  // The 16-bit load replaces just the lower half of EAX, and the upper half still belongs to the
  // pointer. With the object at 0x00451230 and 7 in the field, EAX is 0x00450007 until the mask
  // makes it 7. A mask before the load would destroy the base address.
  EXPECT_EQ(Code(body.begin(), body.begin() + 3),
            (Code{"mov eax,DWORD PTR [ebp-0x14]", "mov ax,WORD PTR [eax+0x8]", "and eax,0xffff"}));
}

// With SSE2 a floating-point field's base is a general register, never the one numbered as the
// XMM register that receives the value.
TEST_F(CGIA32Test, AFloatingFieldIsReadThroughAGeneralBaseRegister) {
  TacAddr* self = program.Local(kObjectType);
  program.Emit(TacOpcode::Enter, program.Text("F"));
  program.Emit(TacOpcode::SetSelf, self);
  // XMM0 to XMM3 are taken, so the field's value goes to XMM4, the number of ESP.
  for (int32_t index = 0; index < 4; ++index) {
    program.Emit(TacOpcode::Store, program.Local(kReal64Type), nilTacAddr,
                 program.Local(kReal64Type));
  }
  TacAddr* copy = program.Local(kReal64Type);
  program.Emit(TacOpcode::Store, program.Member(kReal64Type, 16), nilTacAddr, copy);
  program.Emit(TacOpcode::Leave);
  Generate({.mUseSSE2FloatingPointMath = 1});
  const Code body = Body();
  // Locals are addressed below EBP, so the positive displacement 0x10, the member's offset 16,
  // picks out the field's load.
  const auto load = std::ranges::find_if(body, [](const std::string& line) {
    return line.starts_with("movsd xmm") && line.find("+0x10]") != std::string::npos;
  });
  ASSERT_NE(load, body.end()) << ::testing::PrintToString(body);
  EXPECT_EQ(*load, "movsd xmm4,QWORD PTR [eax+0x10]");
  EXPECT_EQ(*(load - 1), "mov eax,DWORD PTR [ebp-0x14]");
}

// A frame slot beyond the 16-bit displacement receives the exception from EAX, as a global does;
// the block keeps its 14 bytes.
TEST_F(CGIA32Test, AnExceptionForADistantSlotArrivesInEAXBehindTheBlock) {
  // The address is built by hand to lie far from EBP. The frame's own word adds 4 to the offset
  // 40000, and -40004 is below -32768, the lowest value that the marker's 16 bits can hold.
  const TacStorageAddr distant(kStackDataStorage, IRDataType(kObjectType), KORVstring("far"),
                               40000);
  program.Emit(TacOpcode::Enter, program.Text("F"));
  program.Emit(TacOpcode::HandleException, const_cast<TacStorageAddr*>(&distant));
  program.Emit(TacOpcode::Leave);
  Generate();
  const RelocatableCodeBuffer& f = Function();
  ASSERT_EQ(f.mMarkerOffsets.size(), 1U);
  const uint8_t* block = f.Data() + f.mMarkerOffsets[0];
  EXPECT_EQ(std::vector<uint8_t>(block, block + 8),
            (std::vector<uint8_t>{0x11, 4, 0, 0, kLandingInEAX, 0, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(block + 8, block + 10), (std::vector<uint8_t>{0x8B, 0xA5}))
      << "MOV ESP, [EBP - F] closes the block";
  ASSERT_GE(f.Length(), f.mMarkerOffsets[0] + 14 + 6);
  // 89 85 is MOV [EBP + disp32], EAX. The displacement -40004 is 0xFFFF63BC, stored with its
  // lowest byte first as BC 63 FF FF.
  EXPECT_EQ(std::vector<uint8_t>(block + 14, block + 20),
            (std::vector<uint8_t>{0x89, 0x85, 0xBC, 0x63, 0xFF, 0xFF}))
      << "MOV [EBP - 40004], EAX behind the block";
}

}  // namespace
}  // namespace korvel
