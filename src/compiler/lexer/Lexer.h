// Korvel source text into tokens. One scanner serves the declaration pass and then the grammar; its
// state is process-wide, since one compilation runs at a time, and it makes the semantic value of
// every name and literal itself. It also decides, while scanning, which `=` assigns.
#pragma once

#include <cstdint>

#include "compiler/core/diagnostics/SourceRange.h"

namespace korvel {

class SemBase;
class LiteralTable;

namespace token {

// What yylex answers. A character that no token claims comes as its own code (1 to 255).
enum Code : int32_t {
  EndOfInput = -1,
  BeforeKeywords = 257,
#define KEYWORD(name, text) name,
#include "compiler/lexer/Keywords.def"
  IDENTIFIER = 359,
  INTEGER_LITERAL = 360,
  STRING_LITERAL = 361,
  ASSIGN = 362,  // an `=` that begins the value of an assignment
  GE = 363,
  LE = 364,
  NE = 365,
  FLOAT_LITERAL = 368,
  EOL = 369,
  UNTERMINATED_STRING = 370,  // a `"` text cut by the end of its line; carries what was read
  COLOR_LITERAL = 371,
  LINE_CONTINUATION = 372,  // an `_` that stands alone and is not followed by the line's end
};

static_assert(WeakAddressOf == 356, "the keyword table has lost or gained an entry");

}  // namespace token

// The value of the last token: a name, a literal, or else a placeholder that only shows that the
// token was there. It belongs to the compile context, or to the standalone literals.
extern SemBase* yylval;

// Points the lexer at a NUL-terminated UTF-8 text, which must outlive the scanning, and starts
// over on its first line. A null text is empty. A byte-order mark at its start is no part of it.
void LexerSetSource(const char* text);

// The next token's code; a run of line ends, blank lines and comments is one EOL, and none comes
// before the first statement. At the end of the text it answers EndOfInput, again and again.
int32_t yylex();

// The range of the last token: its line, the column of its first byte, and the column after its
// last byte for names, keywords and literals other than colours (the first column otherwise).
SourceRange CurrentTokenRange();

// These look ahead without consuming: the next yylex reads what they read.
bool PeekEndOfLine();
// Answers the EOL or EndOfInput that ends the statement; yylex answers it next.
int32_t SkipToEndOfStatement();

// Passes over the rest of a false branch of a conditional block. Without skipAll it stops where
// the parser should go on: before the branch's #ElseIf or #EndIf, or after the line of its #Else.
// With skipAll it runs to the #EndIf. A block opened inside a method body also stops before an
// End Sub or End Function, which closes the method around it; one opened outside any body passes
// over whole methods.
void SkipConditionalBlock(bool skipAll, bool insideMethod);

// Moves to the next line end (or the end of the text) without reading it, so that the line end
// is the next token: for comments, and for the declaration pass, which skips the rest of a line.
void SkipToLineEnd();

// The number of line feeds in the text.
int32_t SourceLineCount();

// Where literals go: the compile context, or while none exists the standalone literals.
LiteralTable& GetLiteralTable();

// Frees the standalone literals, and every value scanned while no compile context existed. A pass
// that scans outside a compilation calls it once it no longer needs those values; the lexer is
// then set to a text again before it scans. Inside a compilation it does nothing, since the
// context frees its own.
void ReleaseStandaloneLiterals();

}  // namespace korvel
