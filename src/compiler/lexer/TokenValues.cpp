/*
 * Turns scanned text and numbers into semantic values that carry their source range. Each literal
 * is first looked up in the current literal table, and the entry it returns is wrapped in a new
 * value; names and placeholders skip the table. The table is the compile context while one exists,
 * otherwise a standalone pool that lasts until it is dropped.
 */
#include "compiler/lexer/TokenValues.h"

#include <memory>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/tac/TacAddr.h"
#include "compiler/lexer/Lexer.h"
#include "support/Failure.h"

namespace korvel {

namespace {

SemBase* Literal(const ConstantValue& value, MainType type, const SourceRange& range) {
  return NewSemValue(GetLiteralTable().GetTypedLiteral(value, IRDataType(type)), &range);
}

}  // namespace

SemBase* MakePlaceholder() { return NewSemBase(); }

SemBase* MakeIdentifier(std::string_view text, const SourceRange& range) {
  return NewSemIdentifierAt(KORVstring(text, kEncodingUTF8), range);
}

SemBase* MakeBooleanLiteral(bool value, const SourceRange& range) {
  return Literal(ConstantValue(int32_t{value}), kBooleanType, range);
}

SemBase* MakeIntegerLiteral(uint64_t value, bool isSigned, const SourceRange& range) {
  const auto low = static_cast<uint32_t>(value);
  const auto high = static_cast<uint32_t>(value >> 32);
  if (isSigned) {
    const auto signedValue = static_cast<int64_t>(value);
    // 2147483647 stays Int32, while 2147483648 is one past the range and becomes Int64.
    if (signedValue >= INT32_MIN && signedValue <= INT32_MAX) {
      return Literal(ConstantValue(static_cast<int32_t>(signedValue)), kSInt32Type, range);
    }
    return Literal(ConstantValue(signedValue), kSInt64Type, range);
  }
  // The bits are kept and the type gives their meaning: 4294967295 is stored as -1 but typed
  // UInt32.
  if (high == 0) return Literal(ConstantValue(static_cast<int32_t>(low)), kUInt32Type, range);
  return Literal(ConstantValue(low, high), kUInt64Type, range);
}

SemBase* MakeFloatLiteral(double value, const SourceRange& range) {
  return Literal(ConstantValue(value), kReal64Type, range);
}

SemBase* MakeStringLiteral(std::string_view bytes, const SourceRange& range) {
  return NewSemValue(GetLiteralTable().GetStringLiteral(KORVstring(bytes, kEncodingUTF8)), &range);
}

SemBase* MakeColorLiteral(uint32_t value, const SourceRange& range) {
  return Literal(ConstantValue(static_cast<int32_t>(value)), kColorType, range);
}

namespace {
std::unique_ptr<LiteralTable> gStandaloneLiterals;
}  // namespace

LiteralTable& GetLiteralTable() {
  if (gContext) return *gContext;
  // Created on first use, so a drop can be followed by another scan.
  if (!gStandaloneLiterals) gStandaloneLiterals = std::make_unique<LiteralTable>();
  return *gStandaloneLiterals;
}

void DropStandaloneValues() {
  if (!KV_CHECK(!gContext, "values of a compilation are its own")) return;
  // The values were built from entries of the table, so they go before it.
  DeleteAllSemValues();
  gStandaloneLiterals.reset();
}

}  // namespace korvel
