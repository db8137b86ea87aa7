#include "compiler/backends/ia32/IA32OpWriter.h"

#include "support/Failure.h"

namespace korvel {

void IA32OpWriter::ia32_WriteOpcode(int32_t val) {
  KV_CHECK(val >= 0 && val < 256);
  ia32_Write8(static_cast<uint8_t>(val));
}

void IA32OpWriter::ia32_WriteOpcode(int32_t val1, int32_t val2) {
  KV_CHECK(val1 >= 0 && val1 < 256);
  KV_CHECK(val2 >= 0 && val2 < 256);
  ia32_Write8(static_cast<uint8_t>(val1));
  ia32_Write8(static_cast<uint8_t>(val2));
}

void IA32OpWriter::ia32_WriteOpcode(int32_t val1, int32_t val2, int32_t val3) {
  KV_CHECK(val1 >= 0 && val1 < 256);
  KV_CHECK(val2 >= 0 && val2 < 256);
  KV_CHECK(val3 >= 0 && val3 < 256);
  ia32_Write8(static_cast<uint8_t>(val1));
  ia32_Write8(static_cast<uint8_t>(val2));
  ia32_Write8(static_cast<uint8_t>(val3));
}

void IA32OpWriter::ia32_WriteModRM(int32_t mod, int32_t reg, int32_t rm) {
  KV_CHECK(mod >= 0 && mod < 4);
  KV_CHECK(reg >= 0 && reg < 8);
  KV_CHECK(rm >= 0 && rm < 8);
  ia32_Write8(static_cast<uint8_t>(mod * 64 + reg * 8 + rm));
}

void IA32OpWriter::ia32_WriteSIB(int32_t scale, int32_t index, int32_t base) {
  KV_CHECK(scale >= 0 && scale < 4);
  KV_CHECK(index >= 0 && index < 8);
  KV_CHECK(base >= 0 && base < 8);
  ia32_Write8(static_cast<uint8_t>(scale * 64 + index * 8 + base));
}

void IA32OpWriter::ia32_WriteRegisterOpcode(int32_t opcode, int32_t reg) {
  KV_CHECK(opcode >= 0 && opcode <= 0x00FF);
  KV_CHECK((opcode & 0x00F8) == opcode);
  KV_CHECK(reg >= 0 && reg < 8);
  ia32_Write8(static_cast<uint8_t>(opcode + reg));
}

void IA32OpWriter::ia32_WriteDisplacement(int32_t mod, int32_t rm, int32_t disp) {
  switch (mod) {
    case 0:
      if (rm == 5) {
        ia32_Write32(static_cast<uint32_t>(disp));
      } else {
        KV_CHECK(disp == 0);
      }
      return;
    case 1:
      // A wider displacement would silently address another place.
      if (KV_CHECK(disp >= -128 && disp <= 127)) ia32_Write8(static_cast<uint8_t>(disp));
      return;
    case 2: ia32_Write32(static_cast<uint32_t>(disp)); return;
    default: KV_CHECK(0); return;
  }
}

void IA32OpWriter::WriteOperand(int32_t mod, int32_t reg, int32_t rm, int32_t disp) {
  ia32_WriteModRM(mod, reg, rm);
  if (mod == 3) return;
  // r/m 4 announces a SIB byte; [ESP] is the one that means no index.
  if (rm == kESP) ia32_WriteSIB(0, kESP, kESP);
  ia32_WriteDisplacement(mod, rm, disp);
}

void IA32OpWriter::WriteSIBOperand(int32_t reg, int32_t scale, int32_t index, int32_t base) {
  // Index 4 means no index, and base 5 without a displacement means an absolute address.
  KV_CHECK(index != kESP);
  KV_CHECK(base != kEBP);
  ia32_WriteModRM(0, reg, kESP);
  ia32_WriteSIB(scale, index, base);
}

void IA32OpWriter::WriteImm8(int32_t imm) {
  KV_CHECK(imm >= -128 && imm <= 255);
  ia32_Write8(static_cast<uint8_t>(imm));
}

// Forms that differ only in their opcode bytes and ModRM digit.
#define IA32_REG_RM(name, ...)                                                  \
  void IA32OpWriter::name(int32_t mod, int32_t reg, int32_t rm, int32_t disp) { \
    ia32_WriteOpcode(__VA_ARGS__);                                              \
    WriteOperand(mod, reg, rm, disp);                                           \
  }
#define IA32_DIGIT_RM(name, digit, ...)                            \
  void IA32OpWriter::name(int32_t mod, int32_t rm, int32_t disp) { \
    ia32_WriteOpcode(__VA_ARGS__);                                 \
    WriteOperand(mod, digit, rm, disp);                            \
  }
#define IA32_DIGIT_RM_IMM(name, digit, writeImm, ...)                           \
  void IA32OpWriter::name(int32_t mod, int32_t rm, int32_t imm, int32_t disp) { \
    ia32_WriteOpcode(__VA_ARGS__);                                              \
    WriteOperand(mod, digit, rm, disp);                                         \
    writeImm;                                                                   \
  }
#define IA32_REGISTER(name, opcode) \
  void IA32OpWriter::name(int32_t r) { ia32_WriteRegisterOpcode(opcode, r); }
#define IA32_FIXED(name, ...) \
  void IA32OpWriter::name() { ia32_WriteOpcode(__VA_ARGS__); }
#define IA32_REL32(name, ...)                 \
  void IA32OpWriter::name(int32_t rel) {      \
    ia32_WriteOpcode(__VA_ARGS__);            \
    ia32_Write32(static_cast<uint32_t>(rel)); \
  }
#define IA32_SIB(name, ...)                                                          \
  void IA32OpWriter::name(int32_t reg, int32_t scale, int32_t index, int32_t base) { \
    ia32_WriteOpcode(__VA_ARGS__);                                                   \
    WriteSIBOperand(reg, scale, index, base);                                        \
  }

#define IMM32 ia32_Write32(static_cast<uint32_t>(imm))
#define IMM8 WriteImm8(imm)

IA32_REG_RM(ia32_adc_r32_rm32, 0x13)
IA32_REG_RM(ia32_add_r32_rm32, 0x03)
IA32_REG_RM(ia32_and_r32_rm32, 0x23)
IA32_REG_RM(ia32_cmp_r32_rm32, 0x3B)
IA32_REG_RM(ia32_or_r32_rm32, 0x0B)
IA32_REG_RM(ia32_sbb_r32_rm32, 0x1B)
IA32_REG_RM(ia32_sub_r32_rm32, 0x2B)
IA32_REG_RM(ia32_xor_r32_rm32, 0x33)
IA32_REG_RM(ia32_imul_r32_rm32, 0x0F, 0xAF)
IA32_REG_RM(ia32_mov_r32_rm32, 0x8B)
IA32_REG_RM(ia32_mov_r8_rm8, 0x8A)
IA32_REG_RM(ia32_mov_r16_rm16, 0x66, 0x8B)
IA32_REG_RM(ia32_mov_rm32_r32, 0x89)
IA32_REG_RM(ia32_mov_rm8_r8, 0x88)
IA32_REG_RM(ia32_mov_rm16_r16, 0x66, 0x89)
IA32_REG_RM(ia32_lea, 0x8D)
IA32_REG_RM(ia32_addpd, 0x66, 0x0F, 0x58)
IA32_REG_RM(ia32_subpd, 0x66, 0x0F, 0x5C)
IA32_REG_RM(ia32_mulpd, 0x66, 0x0F, 0x59)
IA32_REG_RM(ia32_divpd, 0x66, 0x0F, 0x5E)
IA32_REG_RM(ia32_movsd_xmm_m64, 0xF2, 0x0F, 0x10)
IA32_REG_RM(ia32_movsd_m64_xmm, 0xF2, 0x0F, 0x11)
IA32_REG_RM(ia32_movss_xmm_m32, 0xF3, 0x0F, 0x10)
IA32_REG_RM(ia32_movss_m32_xmm, 0xF3, 0x0F, 0x11)

IA32_DIGIT_RM_IMM(ia32_add_rm32_imm32, 0, IMM32, 0x81)
IA32_DIGIT_RM_IMM(ia32_add_rm32_imm8, 0, IMM8, 0x83)
IA32_DIGIT_RM_IMM(ia32_and_rm32_imm32, 4, IMM32, 0x81)
IA32_DIGIT_RM_IMM(ia32_and_rm32_imm8, 4, IMM8, 0x83)
IA32_DIGIT_RM_IMM(ia32_cmp_rm32_imm32, 7, IMM32, 0x81)
IA32_DIGIT_RM_IMM(ia32_cmp_rm32_imm8, 7, IMM8, 0x83)
IA32_DIGIT_RM_IMM(ia32_sbb_rm32_imm32, 3, IMM32, 0x81)
IA32_DIGIT_RM_IMM(ia32_sub_rm32_imm32, 5, IMM32, 0x81)
IA32_DIGIT_RM_IMM(ia32_sar_rm32_imm8, 7, IMM8, 0xC1)
IA32_DIGIT_RM_IMM(ia32_shl_rm32_imm8, 4, IMM8, 0xC1)

IA32_DIGIT_RM(ia32_div, 6, 0xF7)
IA32_DIGIT_RM(ia32_idiv, 7, 0xF7)
IA32_DIGIT_RM(ia32_mul, 4, 0xF7)
IA32_DIGIT_RM(ia32_neg, 3, 0xF7)
IA32_DIGIT_RM(ia32_not, 2, 0xF7)
IA32_DIGIT_RM(ia32_sar_rm32_cl, 7, 0xD3)
IA32_DIGIT_RM(ia32_shl_rm32_cl, 4, 0xD3)
IA32_DIGIT_RM(ia32_setb, 0, 0x0F, 0x92)
IA32_DIGIT_RM(ia32_setbe, 0, 0x0F, 0x96)
IA32_DIGIT_RM(ia32_sete, 0, 0x0F, 0x94)
IA32_DIGIT_RM(ia32_setl, 0, 0x0F, 0x9C)
IA32_DIGIT_RM(ia32_setle, 0, 0x0F, 0x9E)
IA32_DIGIT_RM(ia32_setne, 0, 0x0F, 0x95)
IA32_DIGIT_RM(ia32_push_rm32, 6, 0xFF)
IA32_DIGIT_RM(ia32_pop_rm32, 0, 0x8F)
IA32_DIGIT_RM(ia32_call_rm32, 2, 0xFF)
IA32_DIGIT_RM(ia32_fld_m32, 0, 0xD9)
IA32_DIGIT_RM(ia32_fld_m64, 0, 0xDD)
IA32_DIGIT_RM(ia32_fstp_m32, 3, 0xD9)
IA32_DIGIT_RM(ia32_fstp_m64, 3, 0xDD)

IA32_REGISTER(ia32_dec_r32, 0x48)
IA32_REGISTER(ia32_pop_r32, 0x58)
IA32_REGISTER(ia32_push_r32, 0x50)
IA32_REGISTER(ia32_xchg_eax_r32, 0x90)

IA32_FIXED(ia32_cbw, 0x66, 0x98)
IA32_FIXED(ia32_cwde, 0x98)
IA32_FIXED(ia32_cdq, 0x99)
IA32_FIXED(ia32_nop, 0x90)
IA32_FIXED(ia32_ret, 0xC3)
IA32_FIXED(ia32_faddp, 0xDE, 0xC1)
IA32_FIXED(ia32_fsubp, 0xDE, 0xE9)
IA32_FIXED(ia32_fmulp, 0xDE, 0xC9)
IA32_FIXED(ia32_fdivp, 0xDE, 0xF9)
IA32_FIXED(ia32_fchs, 0xD9, 0xE0)
IA32_FIXED(ia32_fcompp, 0xDE, 0xD9)
IA32_FIXED(ia32_fnstsw_ax, 0xDF, 0xE0)

IA32_REL32(ia32_call_rel32, 0xE8)
IA32_REL32(ia32_jmp_rel32, 0xE9)
IA32_REL32(ia32_jb_rel32, 0x0F, 0x82)
IA32_REL32(ia32_je_rel32, 0x0F, 0x84)
IA32_REL32(ia32_jl_rel32, 0x0F, 0x8C)
IA32_REL32(ia32_jne_rel32, 0x0F, 0x85)

IA32_SIB(ia32_mov_r32_sib, 0x8B)
IA32_SIB(ia32_mov_r8_sib, 0x8A)
IA32_SIB(ia32_mov_r16_sib, 0x66, 0x8B)
IA32_SIB(ia32_mov_sib_r32, 0x89)
IA32_SIB(ia32_mov_sib_r8, 0x88)
IA32_SIB(ia32_mov_sib_r16, 0x66, 0x89)

void IA32OpWriter::ia32_bswap(int32_t r) {
  ia32_WriteOpcode(0x0F);
  ia32_WriteModRM(3, 1, r);
}

void IA32OpWriter::ia32_xchg_swap8(int32_t r) {
  // Only the first four registers have byte halves; AH to BH are numbered 4 to 7.
  if (!KV_CHECK(r >= 0 && r < 4)) return;
  ia32_WriteOpcode(0x86);
  ia32_WriteModRM(3, r + 4, r);
}

void IA32OpWriter::ia32_mov_r32_imm32(int32_t r, int32_t imm) {
  ia32_WriteRegisterOpcode(0xB8, r);
  ia32_Write32(static_cast<uint32_t>(imm));
}

void IA32OpWriter::ia32_push_imm32(int32_t imm) {
  ia32_WriteOpcode(0x68);
  ia32_Write32(static_cast<uint32_t>(imm));
}

void IA32OpWriter::ia32_loop(int32_t disp8) {
  KV_CHECK(disp8 >= -128 && disp8 <= 127);
  ia32_WriteOpcode(0xE2);
  ia32_Write8(static_cast<uint8_t>(disp8));
}

void IA32OpWriter::ia32_ret_imm16(int32_t imm) {
  KV_CHECK(imm >= 0 && imm <= 0xFFFF);
  ia32_WriteOpcode(0xC2);
  ia32_Write16(static_cast<uint16_t>(imm));
}

}  // namespace korvel
