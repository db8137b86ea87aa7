/*
 * Turns the read of a member of a colour value into code. The table pairs a member's name with a
 * bit shift or a host routine, and both the name test and the compile step search it, so a name
 * the first accepts is one the second can handle. The colour is first converted to Color inside
 * the new code value; a channel then becomes a shift and a mask with an Int32 result, a component
 * a call with a Double result.
 */
#include "compiler/frontend/expressions/Colors.h"

#include <cstdint>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/frontend/expressions/Conversions.h"
#include "support/Failure.h"

namespace korvel {
namespace {

// A channel is the byte at its shift; a component is the host routine's Double.
struct ColorMember {
  const char* name;
  int32_t shift;  // of a channel; -1 for a component
  Intrinsic routine;
};

// A row has either a shift of 0 or more and no routine, or -1 and a routine. HandleColorMethodCall
// decides by the shift alone.
constexpr ColorMember kColorMembers[] = {
    {"Red", 16, Intrinsic::None},
    {"Green", 8, Intrinsic::None},
    {"Blue", 0, Intrinsic::None},
    {"Alpha", 24, Intrinsic::None},
    {"Hue", -1, Intrinsic::readColorHue},
    {"Saturation", -1, Intrinsic::readColorSaturation},
    {"Value", -1, Intrinsic::readColorValue},
    {"Cyan", -1, Intrinsic::readColorCyan},
    {"Magenta", -1, Intrinsic::readColorMagenta},
    {"Yellow", -1, Intrinsic::readColorYellow},
};

const ColorMember* FindMember(const KORVstring& name) {
  for (const ColorMember& member : kColorMembers) {
    if (name == member.name) return &member;
  }
  return nullptr;
}

}  // namespace

bool IsColorMember(const KORVstring& name) { return FindMember(name) != nullptr; }

SemCode* HandleColorMethodCall(SemBase* color, SemBase* member) {
  if (!KV_CHECK_AS(member, "ident")) return NewSemCode(IRDataType(kSInt32Type), nullptr);
  const ColorMember* found = FindMember(member->toString());
  if (!KV_CHECK_AS(found, "sColorMethodNames.GetEntry( identString, handler )")) {
    return NewSemCode(IRDataType(kSInt32Type), nullptr);
  }
  const bool channel = found->shift >= 0;
  SemCode* code = NewSemCode(IRDataType(channel ? kSInt32Type : kReal64Type),
                             channel ? &member->GetSourceRange() : nullptr);
  TacAddr* value = CompileRefAs(color, IRDataType(kColorType), code)->GetAddr();
  TacAddr* result = code->GetAddr();
  if (!channel) {
    code->PushParam(value);
    code->CallIntrinsic(found->routine, result);
    return code;
  }
  // The mask makes the channel the same whether the shift is arithmetic or logical.
  if (found->shift == 0) {
    code->AddLine(TacOpcode::BitAnd, value, Int32Literal(255), result);
    return code;
  }
  // For Green of &h00123456 the shift by 8 leaves &h1234, and the mask leaves &h34.
  code->AddLine(TacOpcode::BitShiftRight, value, Int32Literal(found->shift), result);
  code->AddLine(TacOpcode::BitAnd, result, Int32Literal(255), result);
  return code;
}

}  // namespace korvel
