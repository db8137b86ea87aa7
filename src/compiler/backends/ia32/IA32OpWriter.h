// The IA-32 instruction encoder: one emitter per instruction form, writing opcode, ModRM, SIB,
// displacement and immediate bytes, in that order, through a byte sink. It knows nothing of TAC or
// of what the registers hold; the caller passes the fields of the form and computes branch
// displacements itself (from the end of the instruction).
#pragma once

#include <cstdint>

namespace korvel {

// Register numbers as the encoding has them; XMM registers use the same numbers 0 to 7.
enum IA32Register : int32_t {
  kNoRegister = -1,
  kEAX = 0,
  kECX = 1,
  kEDX = 2,
  kEBX = 3,
  kESP = 4,
  kEBP = 5,
  kESI = 6,
  kEDI = 7,
  kRegisterCount = 8,
};

// Memory operands are given by their ModRM mod and r/m fields and a displacement:
//   mod 0, r/m 5  [disp32]      (an absolute address, which the loader usually supplies)
//   mod 0         [r]           (disp must be 0)
//   mod 1         [r + disp8]
//   mod 2         [r + disp32]
//   mod 3         the register r itself (disp unused)
// The r/m value 4 names ESP as a base; the encoder adds the SIB byte that this needs. Out-of-range
// fields are internal failures; after one the byte is written as computed.
class IA32OpWriter {
 public:
  virtual void ia32_Write8(uint8_t value) = 0;
  virtual void ia32_Write16(uint16_t value) = 0;
  virtual void ia32_Write32(uint32_t value) = 0;

  // The mod field for [r + disp]; [EBP] needs mod 1 with a zero displacement.
  static int32_t DispMod(int32_t disp) {
    return disp == 0 ? 0 : (disp >= -128 && disp <= 127) ? 1 : 2;
  }

  // Primitive writers.
  void ia32_WriteOpcode(int32_t val);
  void ia32_WriteOpcode(int32_t val1, int32_t val2);
  void ia32_WriteOpcode(int32_t val1, int32_t val2, int32_t val3);
  void ia32_WriteModRM(int32_t mod, int32_t reg, int32_t rm);
  void ia32_WriteSIB(int32_t scale, int32_t index, int32_t base);
  void ia32_WriteRegisterOpcode(int32_t opcode, int32_t reg);
  void ia32_WriteDisplacement(int32_t mod, int32_t rm, int32_t disp);

  // Integer arithmetic and logic: reg op= r/m.
  void ia32_adc_r32_rm32(int32_t mod, int32_t reg, int32_t rm, int32_t disp = 0);
  void ia32_add_r32_rm32(int32_t mod, int32_t reg, int32_t rm, int32_t disp = 0);
  void ia32_and_r32_rm32(int32_t mod, int32_t reg, int32_t rm, int32_t disp = 0);
  void ia32_cmp_r32_rm32(int32_t mod, int32_t reg, int32_t rm, int32_t disp = 0);
  void ia32_or_r32_rm32(int32_t mod, int32_t reg, int32_t rm, int32_t disp = 0);
  void ia32_sbb_r32_rm32(int32_t mod, int32_t reg, int32_t rm, int32_t disp = 0);
  void ia32_sub_r32_rm32(int32_t mod, int32_t reg, int32_t rm, int32_t disp = 0);
  void ia32_xor_r32_rm32(int32_t mod, int32_t reg, int32_t rm, int32_t disp = 0);
  void ia32_imul_r32_rm32(int32_t mod, int32_t reg, int32_t rm, int32_t disp = 0);

  // r/m op= immediate.
  void ia32_add_rm32_imm32(int32_t mod, int32_t rm, int32_t imm, int32_t disp = 0);
  void ia32_add_rm32_imm8(int32_t mod, int32_t rm, int32_t imm, int32_t disp = 0);
  void ia32_and_rm32_imm32(int32_t mod, int32_t rm, int32_t imm, int32_t disp = 0);
  void ia32_and_rm32_imm8(int32_t mod, int32_t rm, int32_t imm, int32_t disp = 0);
  void ia32_cmp_rm32_imm32(int32_t mod, int32_t rm, int32_t imm, int32_t disp = 0);
  void ia32_cmp_rm32_imm8(int32_t mod, int32_t rm, int32_t imm, int32_t disp = 0);
  void ia32_sbb_rm32_imm32(int32_t mod, int32_t rm, int32_t imm, int32_t disp = 0);
  void ia32_sub_rm32_imm32(int32_t mod, int32_t rm, int32_t imm, int32_t disp = 0);

  // One-operand forms on r/m.
  void ia32_div(int32_t mod, int32_t rm, int32_t disp = 0);
  void ia32_idiv(int32_t mod, int32_t rm, int32_t disp = 0);
  void ia32_mul(int32_t mod, int32_t rm, int32_t disp = 0);
  void ia32_neg(int32_t mod, int32_t rm, int32_t disp = 0);
  void ia32_not(int32_t mod, int32_t rm, int32_t disp = 0);
  void ia32_sar_rm32_cl(int32_t mod, int32_t rm, int32_t disp = 0);
  void ia32_shl_rm32_cl(int32_t mod, int32_t rm, int32_t disp = 0);
  void ia32_sar_rm32_imm8(int32_t mod, int32_t rm, int32_t imm, int32_t disp = 0);
  void ia32_shl_rm32_imm8(int32_t mod, int32_t rm, int32_t imm, int32_t disp = 0);
  void ia32_setb(int32_t mod, int32_t rm, int32_t disp = 0);
  void ia32_setbe(int32_t mod, int32_t rm, int32_t disp = 0);
  void ia32_sete(int32_t mod, int32_t rm, int32_t disp = 0);
  void ia32_setl(int32_t mod, int32_t rm, int32_t disp = 0);
  void ia32_setle(int32_t mod, int32_t rm, int32_t disp = 0);
  void ia32_setne(int32_t mod, int32_t rm, int32_t disp = 0);

  // Register forms.
  void ia32_bswap(int32_t r);
  void ia32_dec_r32(int32_t r);
  void ia32_pop_r32(int32_t r);
  void ia32_push_r32(int32_t r);
  void ia32_xchg_eax_r32(int32_t r);
  // Exchanges the high and low byte registers of EAX, ECX, EDX or EBX.
  void ia32_xchg_swap8(int32_t r);
  void ia32_cbw();
  void ia32_cwde();
  void ia32_cdq();
  void ia32_nop();

  // Moves.
  void ia32_mov_r32_rm32(int32_t mod, int32_t reg, int32_t rm, int32_t disp = 0);
  void ia32_mov_r8_rm8(int32_t mod, int32_t reg, int32_t rm, int32_t disp = 0);
  void ia32_mov_r16_rm16(int32_t mod, int32_t reg, int32_t rm, int32_t disp = 0);
  void ia32_mov_rm32_r32(int32_t mod, int32_t reg, int32_t rm, int32_t disp = 0);
  void ia32_mov_rm8_r8(int32_t mod, int32_t reg, int32_t rm, int32_t disp = 0);
  void ia32_mov_rm16_r16(int32_t mod, int32_t reg, int32_t rm, int32_t disp = 0);
  // [base + index * 2^scale], without displacement: base must not be EBP.
  void ia32_mov_r32_sib(int32_t reg, int32_t scale, int32_t index, int32_t base);
  void ia32_mov_r8_sib(int32_t reg, int32_t scale, int32_t index, int32_t base);
  void ia32_mov_r16_sib(int32_t reg, int32_t scale, int32_t index, int32_t base);
  void ia32_mov_sib_r32(int32_t reg, int32_t scale, int32_t index, int32_t base);
  void ia32_mov_sib_r8(int32_t reg, int32_t scale, int32_t index, int32_t base);
  void ia32_mov_sib_r16(int32_t reg, int32_t scale, int32_t index, int32_t base);
  void ia32_mov_r32_imm32(int32_t r, int32_t imm);
  void ia32_lea(int32_t mod, int32_t reg, int32_t rm, int32_t disp = 0);

  // Stack, calls and branches. rel is counted from the end of the instruction.
  void ia32_push_rm32(int32_t mod, int32_t rm, int32_t disp = 0);
  void ia32_pop_rm32(int32_t mod, int32_t rm, int32_t disp = 0);
  void ia32_push_imm32(int32_t imm);
  void ia32_call_rm32(int32_t mod, int32_t rm, int32_t disp = 0);
  void ia32_call_rel32(int32_t rel);
  void ia32_jmp_rel32(int32_t rel);
  void ia32_jb_rel32(int32_t rel);
  void ia32_je_rel32(int32_t rel);
  void ia32_jl_rel32(int32_t rel);
  void ia32_jne_rel32(int32_t rel);
  void ia32_loop(int32_t disp8);
  void ia32_ret();
  void ia32_ret_imm16(int32_t imm);

  // SSE2: xmm registers in reg; r/m an xmm register (mod 3) or memory.
  void ia32_addpd(int32_t mod, int32_t reg, int32_t rm, int32_t disp = 0);
  void ia32_subpd(int32_t mod, int32_t reg, int32_t rm, int32_t disp = 0);
  void ia32_mulpd(int32_t mod, int32_t reg, int32_t rm, int32_t disp = 0);
  void ia32_divpd(int32_t mod, int32_t reg, int32_t rm, int32_t disp = 0);
  void ia32_movsd_xmm_m64(int32_t mod, int32_t reg, int32_t rm, int32_t disp = 0);
  void ia32_movsd_m64_xmm(int32_t mod, int32_t reg, int32_t rm, int32_t disp = 0);
  void ia32_movss_xmm_m32(int32_t mod, int32_t reg, int32_t rm, int32_t disp = 0);
  void ia32_movss_m32_xmm(int32_t mod, int32_t reg, int32_t rm, int32_t disp = 0);

  // x87.
  void ia32_fld_m32(int32_t mod, int32_t rm, int32_t disp = 0);
  void ia32_fld_m64(int32_t mod, int32_t rm, int32_t disp = 0);
  void ia32_fstp_m32(int32_t mod, int32_t rm, int32_t disp = 0);
  void ia32_fstp_m64(int32_t mod, int32_t rm, int32_t disp = 0);
  void ia32_faddp();
  void ia32_fsubp();  // ST(1) - ST(0), then pop
  void ia32_fmulp();
  void ia32_fdivp();  // ST(1) / ST(0), then pop
  void ia32_fchs();
  void ia32_fcompp();
  void ia32_fnstsw_ax();

 protected:
  ~IA32OpWriter() = default;

 private:
  // ModRM, the SIB byte that an ESP base needs, and the displacement.
  void WriteOperand(int32_t mod, int32_t reg, int32_t rm, int32_t disp);
  void WriteSIBOperand(int32_t reg, int32_t scale, int32_t index, int32_t base);
  void WriteImm8(int32_t imm);
};

}  // namespace korvel
