// The parser: one pass of the grammar over the text that the lexer was set to, inside a compile
// context. Its actions do the analysis; what it does itself is report syntax errors, recover after
// them at the next statement, and let the host stop a long parse.
#pragma once

#include <cstdint>

namespace korvel {

class SemBase;
enum class ErrorCode : int32_t;

enum ParseResult : int {
  kParseAccepted = 0,
  kParseAborted = 1,         // a syntax error beyond recovery, or the host asked to stop
  kParseStackExhausted = 2,  // nesting deeper than the parser's stack
};

// Answers a ParseResult. The compile context must exist.
int yyparse();

// Error 5 for a stack too small for the nesting, error 1 for every other message, at the line
// of the current token.
void yyerror(const char* message);

// Whether the parse is to stop, asked after the rules that can take long: method ends,
// statements and expressions. The rule's value is set by then.
bool CheckDelegate();

// Values that the grammar makes itself.
SemBase* Identifier(const char* text);
SemBase* Int32Value(int32_t value);
SemBase* BooleanValue(bool value);
SemBase* NilValue();

// Keywords and operators carry no range of their own. Where the grammar reduces right after one,
// before any further token is read, these take the range of that token: the value's, or a mark's
// that holds the range alone. A range is one character at least.
SemBase* AtCurrentToken(SemBase* value);
SemBase* CurrentTokenMark();
// The value, its range reaching back to the mark's start. Either may be null.
SemBase* StartingAt(SemBase* mark, SemBase* value);

// Gives the value the type of the other.
void CopyType(SemBase* value, SemBase* typed);

// Error 68 at the literal, which then stands for the text read.
SemBase* ReportUnterminatedString(SemBase* literal);

// The error of a block whose closing line is another block's, at the range of its head; a null
// head reports nothing.
void ReportMissingEnd(SemBase* closingLine, SemBase* head, ErrorCode code);

}  // namespace korvel
