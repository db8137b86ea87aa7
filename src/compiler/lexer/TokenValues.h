// The semantic values that the lexer makes for names and literals, in the literal pool of
// GetLiteralTable. The range is the token's.
#pragma once

#include <cstdint>
#include <string_view>

#include "compiler/core/diagnostics/SourceRange.h"

namespace korvel {

class LiteralTable;
class SemBase;

SemBase* MakePlaceholder();
SemBase* MakeIdentifier(std::string_view text, const SourceRange& range);
SemBase* MakeBooleanLiteral(bool value, const SourceRange& range);
// A decimal literal is signed: Int32 when it fits, else Int64. A based one is UInt32 or UInt64.
SemBase* MakeIntegerLiteral(uint64_t value, bool isSigned, const SourceRange& range);
SemBase* MakeFloatLiteral(double value, const SourceRange& range);
// The bytes are UTF-8.
SemBase* MakeStringLiteral(std::string_view bytes, const SourceRange& range);
SemBase* MakeColorLiteral(uint32_t value, const SourceRange& range);

// Frees the values made so far and the standalone literals; only outside a compilation.
void DropStandaloneValues();

}  // namespace korvel
