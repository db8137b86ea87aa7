// The encoder's bytes, read back by a disassembler as the instructions meant, and its refusals.
#include "compiler/backends/ia32/IA32OpWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/compiler/backends/ia32/Disassembler.h"
#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

class ByteWriter final : public IA32OpWriter {
 public:
  void ia32_Write8(uint8_t value) override { bytes.push_back(value); }
  void ia32_Write16(uint16_t value) override {
    for (int shift = 0; shift < 16; shift += 8) bytes.push_back(uint8_t(value >> shift));
  }
  void ia32_Write32(uint32_t value) override {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(value >> shift));
  }
  std::vector<uint8_t> bytes;
};

struct Form {
  std::function<void(IA32OpWriter&)> emit;
  const char* text;  // as the disassembler writes it in Intel syntax, spaces collapsed
};

using W = IA32OpWriter&;

// Every emitter, with its fields in the ranges that change the encoding: each mod, the ESP base
// that needs a SIB byte, the absolute address, negative displacements and immediates.
const Form kForms[] = {
    {[](W w) { w.ia32_adc_r32_rm32(3, kEDX, kEBX); }, "adc edx,ebx"},
    {[](W w) { w.ia32_add_r32_rm32(1, kEAX, kEBP, -8); }, "add eax,DWORD PTR [ebp-0x8]"},
    {[](W w) { w.ia32_add_r32_rm32(0, kECX, kESP); }, "add ecx,DWORD PTR [esp]"},
    {[](W w) { w.ia32_add_rm32_imm32(3, kESP, 0x1000); }, "add esp,0x1000"},
    {[](W w) { w.ia32_add_rm32_imm8(1, kESP, -4, 8); }, "add DWORD PTR [esp+0x8],0xfffffffc"},
    {[](W w) { w.ia32_and_r32_rm32(2, kESI, kEDI, 0x200); }, "and esi,DWORD PTR [edi+0x200]"},
    {[](W w) { w.ia32_and_rm32_imm32(3, kEAX, 0xFFFF); }, "and eax,0xffff"},
    {[](W w) { w.ia32_and_rm32_imm8(3, kECX, 1); }, "and ecx,0x1"},
    {[](W w) { w.ia32_cmp_r32_rm32(0, kEAX, 5, 0x1234); }, "cmp eax,DWORD PTR ds:0x1234"},
    {[](W w) { w.ia32_cmp_rm32_imm32(3, kEBX, -100000); }, "cmp ebx,0xfffe7960"},
    {[](W w) { w.ia32_cmp_rm32_imm8(1, kEBP, 0, -12); }, "cmp DWORD PTR [ebp-0xc],0x0"},
    {[](W w) { w.ia32_or_r32_rm32(3, kEAX, kEDX); }, "or eax,edx"},
    {[](W w) { w.ia32_sbb_r32_rm32(3, kEDX, kECX); }, "sbb edx,ecx"},
    {[](W w) { w.ia32_sbb_rm32_imm32(3, kEDX, 0); }, "sbb edx,0x0"},
    {[](W w) { w.ia32_sub_r32_rm32(1, kEDI, kEBP, 0x7F); }, "sub edi,DWORD PTR [ebp+0x7f]"},
    {[](W w) { w.ia32_sub_rm32_imm32(3, kESP, 24); }, "sub esp,0x18"},
    {[](W w) { w.ia32_xor_r32_rm32(3, kEAX, kEAX); }, "xor eax,eax"},
    {[](W w) { w.ia32_imul_r32_rm32(1, kEAX, kEBP, -128); }, "imul eax,DWORD PTR [ebp-0x80]"},
    {[](W w) { w.ia32_div(3, kECX); }, "div ecx"},
    {[](W w) { w.ia32_idiv(1, kEBP, -4); }, "idiv DWORD PTR [ebp-0x4]"},
    {[](W w) { w.ia32_mul(3, kEBX); }, "mul ebx"},
    {[](W w) { w.ia32_neg(3, kEDX); }, "neg edx"},
    {[](W w) { w.ia32_not(0, kESI); }, "not DWORD PTR [esi]"},
    {[](W w) { w.ia32_sar_rm32_cl(3, kEAX); }, "sar eax,cl"},
    {[](W w) { w.ia32_shl_rm32_cl(3, kEDX); }, "shl edx,cl"},
    {[](W w) { w.ia32_sar_rm32_imm8(3, kEDX, 31); }, "sar edx,0x1f"},
    {[](W w) { w.ia32_shl_rm32_imm8(3, kEAX, 4); }, "shl eax,0x4"},
    {[](W w) { w.ia32_setb(3, kEAX); }, "setb al"},
    {[](W w) { w.ia32_setbe(3, kECX); }, "setbe cl"},
    {[](W w) { w.ia32_sete(3, kEDX); }, "sete dl"},
    {[](W w) { w.ia32_setl(3, kEBX); }, "setl bl"},
    {[](W w) { w.ia32_setle(1, kEBP, -1); }, "setle BYTE PTR [ebp-0x1]"},
    {[](W w) { w.ia32_setne(3, kEAX); }, "setne al"},
    {[](W w) { w.ia32_bswap(kEDI); }, "bswap edi"},
    {[](W w) { w.ia32_dec_r32(kECX); }, "dec ecx"},
    {[](W w) { w.ia32_pop_r32(kEBP); }, "pop ebp"},
    {[](W w) { w.ia32_push_r32(kEBX); }, "push ebx"},
    {[](W w) { w.ia32_xchg_eax_r32(kEDX); }, "xchg edx,eax"},
    {[](W w) { w.ia32_xchg_swap8(kEAX); }, "xchg al,ah"},
    {[](W w) { w.ia32_xchg_swap8(kEBX); }, "xchg bl,bh"},
    {[](W w) { w.ia32_cbw(); }, "cbw"},
    {[](W w) { w.ia32_cwde(); }, "cwde"},
    {[](W w) { w.ia32_cdq(); }, "cdq"},
    {[](W w) { w.ia32_nop(); }, "nop"},
    {[](W w) { w.ia32_mov_r32_rm32(1, kEAX, kEBP, -8); }, "mov eax,DWORD PTR [ebp-0x8]"},
    {[](W w) { w.ia32_mov_r32_rm32(0, kECX, 5, 0); }, "mov ecx,DWORD PTR ds:0x0"},
    {[](W w) { w.ia32_mov_r32_rm32(2, kEDX, kESP, 0x100); }, "mov edx,DWORD PTR [esp+0x100]"},
    {[](W w) { w.ia32_mov_r32_rm32(3, kESI, kESP); }, "mov esi,esp"},
    {[](W w) { w.ia32_mov_r8_rm8(0, kEAX, kEBX); }, "mov al,BYTE PTR [ebx]"},
    {[](W w) { w.ia32_mov_r16_rm16(1, kEDX, kEBP, -2); }, "mov dx,WORD PTR [ebp-0x2]"},
    {[](W w) { w.ia32_mov_rm32_r32(1, kEAX, kESP, 4); }, "mov DWORD PTR [esp+0x4],eax"},
    {[](W w) { w.ia32_mov_rm8_r8(2, kECX, kEBP, -300); }, "mov BYTE PTR [ebp-0x12c],cl"},
    {[](W w) { w.ia32_mov_rm16_r16(0, kEBX, 5, 0x10); }, "mov WORD PTR ds:0x10,bx"},
    {[](W w) { w.ia32_mov_r32_sib(kEAX, 2, kECX, kEDX); }, "mov eax,DWORD PTR [edx+ecx*4]"},
    {[](W w) { w.ia32_mov_r8_sib(kEBX, 0, kESI, kEAX); }, "mov bl,BYTE PTR [eax+esi*1]"},
    {[](W w) { w.ia32_mov_r16_sib(kECX, 1, kEDI, kESP); }, "mov cx,WORD PTR [esp+edi*2]"},
    {[](W w) { w.ia32_mov_sib_r32(kEDX, 3, kEBX, kECX); }, "mov DWORD PTR [ecx+ebx*8],edx"},
    {[](W w) { w.ia32_mov_sib_r8(kEAX, 0, kEDX, kEBX); }, "mov BYTE PTR [ebx+edx*1],al"},
    {[](W w) { w.ia32_mov_sib_r16(kESI, 1, kEAX, kEDI); }, "mov WORD PTR [edi+eax*2],si"},
    {[](W w) { w.ia32_mov_r32_imm32(kEDI, 0x12345678); }, "mov edi,0x12345678"},
    {[](W w) { w.ia32_lea(1, kEAX, kEBP, -16); }, "lea eax,[ebp-0x10]"},
    {[](W w) { w.ia32_lea(2, kECX, kESP, 0x1000); }, "lea ecx,[esp+0x1000]"},
    {[](W w) { w.ia32_push_rm32(1, kESI, 12); }, "push DWORD PTR [esi+0xc]"},
    {[](W w) { w.ia32_pop_rm32(1, kEDI, 12); }, "pop DWORD PTR [edi+0xc]"},
    {[](W w) { w.ia32_push_imm32(-1); }, "push 0xffffffff"},
    {[](W w) { w.ia32_call_rm32(3, kEAX); }, "call eax"},
    {[](W w) { w.ia32_call_rm32(1, kEAX, 0x20); }, "call DWORD PTR [eax+0x20]"},
    {[](W w) { w.ia32_ret(); }, "ret"},
    {[](W w) { w.ia32_ret_imm16(4); }, "ret 0x4"},
    {[](W w) { w.ia32_addpd(3, 1, 2); }, "addpd xmm1,xmm2"},
    {[](W w) { w.ia32_subpd(3, 0, 7); }, "subpd xmm0,xmm7"},
    {[](W w) { w.ia32_mulpd(3, 3, 4); }, "mulpd xmm3,xmm4"},
    {[](W w) { w.ia32_divpd(3, 6, 5); }, "divpd xmm6,xmm5"},
    {[](W w) { w.ia32_movsd_xmm_m64(1, 2, kEBP, -8); }, "movsd xmm2,QWORD PTR [ebp-0x8]"},
    {[](W w) { w.ia32_movsd_xmm_m64(3, 0, 1); }, "movsd xmm0,xmm1"},
    {[](W w) { w.ia32_movsd_m64_xmm(0, 3, kESP); }, "movsd QWORD PTR [esp],xmm3"},
    {[](W w) { w.ia32_movss_xmm_m32(1, 5, kEAX, -4); }, "movss xmm5,DWORD PTR [eax-0x4]"},
    {[](W w) { w.ia32_movss_xmm_m32(0, 7, 5, 0x40); }, "movss xmm7,DWORD PTR ds:0x40"},
    {[](W w) { w.ia32_movss_m32_xmm(2, 4, kEBX, 0x1000); }, "movss DWORD PTR [ebx+0x1000],xmm4"},
    {[](W w) { w.ia32_fld_m32(0, kECX); }, "fld DWORD PTR [ecx]"},
    {[](W w) { w.ia32_fld_m64(0, kESP); }, "fld QWORD PTR [esp]"},
    {[](W w) { w.ia32_fld_m64(1, kEBP, -24); }, "fld QWORD PTR [ebp-0x18]"},
    {[](W w) { w.ia32_fstp_m32(1, kEBP, -4); }, "fstp DWORD PTR [ebp-0x4]"},
    {[](W w) { w.ia32_fstp_m64(0, kESP); }, "fstp QWORD PTR [esp]"},
    {[](W w) { w.ia32_faddp(); }, "faddp st(1),st"},
    {[](W w) { w.ia32_fsubp(); }, "fsubp st(1),st"},
    {[](W w) { w.ia32_fmulp(); }, "fmulp st(1),st"},
    {[](W w) { w.ia32_fdivp(); }, "fdivp st(1),st"},
    {[](W w) { w.ia32_fchs(); }, "fchs"},
    {[](W w) { w.ia32_fcompp(); }, "fcompp"},
    {[](W w) { w.ia32_fnstsw_ax(); }, "fnstsw ax"},
};

// Branches read back as absolute targets; each case's displacement leads to offset 0x1000 past
// the start of its own instruction.
struct Branch {
  std::function<void(IA32OpWriter&, int32_t)> emit;
  int32_t length;
  const char* mnemonic;
};

const Branch kBranches[] = {
    {[](W w, int32_t rel) { w.ia32_call_rel32(rel); }, 5, "call"},
    {[](W w, int32_t rel) { w.ia32_jmp_rel32(rel); }, 5, "jmp"},
    {[](W w, int32_t rel) { w.ia32_jb_rel32(rel); }, 6, "jb"},
    {[](W w, int32_t rel) { w.ia32_je_rel32(rel); }, 6, "je"},
    {[](W w, int32_t rel) { w.ia32_jl_rel32(rel); }, 6, "jl"},
    {[](W w, int32_t rel) { w.ia32_jne_rel32(rel); }, 6, "jne"},
};

TEST(IA32OpWriter, DisassemblerReadsEveryFormAsMeant) {
  ByteWriter writer;
  std::vector<uint32_t> starts;
  for (const Form& form : kForms) {
    starts.push_back(uint32_t(writer.bytes.size()));
    form.emit(writer);
  }
  std::vector<uint32_t> branchStarts;
  for (const Branch& branch : kBranches) {
    branchStarts.push_back(uint32_t(writer.bytes.size()));
    branch.emit(writer, 0x1000 - branch.length);
  }
  starts.push_back(uint32_t(writer.bytes.size()));
  writer.ia32_nop();  // so that the last form's length shows too

  const auto lines = Disassemble(writer.bytes);
  for (size_t i = 0; i < std::size(kForms); ++i) {
    const auto found = lines.find(starts[i]);
    ASSERT_NE(found, lines.end()) << kForms[i].text;
    EXPECT_EQ(found->second, kForms[i].text);
    const uint32_t next = i + 1 < std::size(kForms) ? starts[i + 1] : branchStarts[0];
    EXPECT_TRUE(lines.count(next)) << "length of " << kForms[i].text;
  }
  for (size_t i = 0; i < std::size(kBranches); ++i) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%s 0x%x", kBranches[i].mnemonic,
                  branchStarts[i] + 0x1000);
    const auto found = lines.find(branchStarts[i]);
    ASSERT_NE(found, lines.end()) << expected;
    EXPECT_EQ(found->second, expected);
  }
}

TEST(IA32OpWriter, WritesTheBytesOfEachForm) {
  struct Case {
    std::function<void(IA32OpWriter&)> emit;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {[](W w) { w.ia32_mov_r32_rm32(1, kEAX, kEBP, -8); }, {0x8B, 0x45, 0xF8}},
      {[](W w) { w.ia32_mov_r32_rm32(0, kECX, 5, 0x04030201); }, {0x8B, 0x0D, 1, 2, 3, 4}},
      {[](W w) { w.ia32_fld_m64(0, kESP); }, {0xDD, 0x04, 0x24}},
      {[](W w) { w.ia32_movss_xmm_m32(1, 5, kEAX, -4); }, {0xF3, 0x0F, 0x10, 0x68, 0xFC}},
      // With mod 0 and r/m 5 the displacement follows whatever the reg field.
      {[](W w) { w.ia32_movss_xmm_m32(0, 7, 5, 0); }, {0xF3, 0x0F, 0x10, 0x3D, 0, 0, 0, 0}},
      {[](W w) { w.ia32_xchg_swap8(0); }, {0x86, 0xE0}},
      {[](W w) { w.ia32_mov_r32_imm32(kEDI, 0x12345678); }, {0xBF, 0x78, 0x56, 0x34, 0x12}},
      {[](W w) { w.ia32_loop(-128); }, {0xE2, 0x80}},
      {[](W w) { w.ia32_ret_imm16(0x1234); }, {0xC2, 0x34, 0x12}},
  };
  for (const Case& c : cases) {
    ByteWriter writer;
    c.emit(writer);
    EXPECT_EQ(writer.bytes, c.bytes);
  }
}

TEST(IA32OpWriter, RefusesFieldsOutOfRange) {
  struct Case {
    std::function<void(IA32OpWriter&)> emit;
    const char* condition;
    std::vector<uint8_t> bytes;  // what is written after the failure
  } cases[] = {
      {[](W w) { w.ia32_loop(-129); }, "disp8 >= -128 && disp8 <= 127", {0xE2, 0x7F}},
      // There are no byte halves to exchange, so nothing is written.
      {[](W w) { w.ia32_xchg_swap8(4); }, "r >= 0 && r < 4", {}},
      {[](W w) { w.ia32_WriteOpcode(256); }, "val >= 0 && val < 256", {0x00}},
      {[](W w) { w.ia32_WriteModRM(4, 0, 0); }, "mod >= 0 && mod < 4", {0x00}},
      {[](W w) { w.ia32_WriteSIB(0, 8, 0); }, "index >= 0 && index < 8", {0x40}},
      {[](W w) { w.ia32_WriteRegisterOpcode(0x51, 0); }, "(opcode & 0x00F8) == opcode", {0x51}},
      // The two refusals of the displacement write nothing.
      {[](W w) { w.ia32_WriteDisplacement(0, kEAX, 4); }, "disp == 0", {}},
      {[](W w) { w.ia32_WriteDisplacement(3, kEAX, 0); }, "0", {}},
      {[](W w) { w.ia32_WriteDisplacement(1, kEAX, 200); }, "disp >= -128 && disp <= 127", {}},
  };
  for (const Case& c : cases) {
    RecordingHandler failures;
    ByteWriter writer;
    c.emit(writer);
    EXPECT_EQ(failures.TakeConditions(), std::vector<std::string>{c.condition}) << c.condition;
    EXPECT_EQ(writer.bytes, c.bytes) << c.condition;
  }
}

}  // namespace
}  // namespace korvel
