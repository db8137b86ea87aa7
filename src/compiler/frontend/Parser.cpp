/*
 * Support functions for the generated parser and its grammar actions: error reporting, the check
 * for stopping early, and the making and placing of semantic values. The error and stop functions
 * depend on gContext, so a context must be alive during the parse. Values get their source ranges
 * from the lexer's current token, so AtCurrentToken and CurrentTokenMark must be called while that
 * token is still current.
 */
#include "compiler/frontend/Parser.h"

#include <algorithm>
#include <string_view>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/tac/TacAddr.h"
#include "compiler/lexer/Lexer.h"
#include "support/Failure.h"

namespace korvel {

void yyerror(const char* message) {
  if (!KV_CHECK(gContext, "a parse runs inside a compilation")) return;
  // Set before the listener is looked at, so that the compilation yields no code even when nobody
  // is listening or reports are silenced.
  gContext->mErrorReported = true;
  ErrorListener* listener = gContext->mErrorListener;
  if (!listener || gContext->mStopReporting) return;
  // The generated parser says this and nothing else when its stack is full.
  const bool exhausted = std::string_view(message) == "memory exhausted";
  const ErrorCode code = exhausted ? ErrorCode::ParserStackOverflow : ErrorCode::Syntax;
  const bool stop =
      listener->CompilerError(DiagnosticRecord(static_cast<int32_t>(code), CurrentLineRange()));
  // Only a parse that cannot go on lets the listener silence the rest.
  if (exhausted) gContext->mStopReporting = stop;
}

bool CheckDelegate() {
  // Without a context the answer is true, the same as when the parse should stop.
  if (!KV_CHECK(gContext, "a parse runs inside a compilation")) return true;
  return ParseShouldStop(CurrentTokenLine(), SourceLineCount());
}

SemBase* Identifier(const char* text) { return NewSemIdentifier(KORVstring(text)); }

SemBase* Int32Value(int32_t value) {
  return NewSemValue(GetLiteralTable().GetLiteral(value, kSInt32Type), nullptr);
}

SemBase* BooleanValue(bool value) {
  return NewSemValue(value ? gTrueOperand : gFalseOperand, nullptr);
}

SemBase* NilValue() {
  return NewSemValue(GetLiteralTable().GetTypedLiteral(ConstantValue::Nil(), IRDataType(kNilType)),
                     nullptr);
}

SemBase* AtCurrentToken(SemBase* value) {
  SourceRange range = CurrentTokenRange();
  // Gives an empty token a width of one character: 5 to 5 becomes 5 to 6, while 5 to 8 stays.
  range.endCharacter = std::max(range.endCharacter, range.character + 1);
  value->SetSourceRange(range);
  return value;
}

// A value made for its position alone, which StartingAt can later merge into the value of a whole
// construct.
SemBase* CurrentTokenMark() { return AtCurrentToken(NewSemBase()); }

SemBase* StartingAt(SemBase* mark, SemBase* value) {
  // Either may be null; a null value is passed through as the result.
  if (mark and value) value->ExtendSourceRange(mark->GetSourceRange());
  return value;
}

void CopyType(SemBase* value, SemBase* typed) { value->SetType(typed->GetType()); }

SemBase* ReportUnterminatedString(SemBase* literal) {
  Error(ErrorCode::MissingEndQuote, literal->GetSourceRange());
  // The literal is handed back despite the error, so the action still has a value to go on with.
  return literal;
}

void ReportMissingEnd(SemBase* closingLine, SemBase* head, ErrorCode code) {
  // A null closingLine means the construct was never closed. The error is placed at its head,
  // where it was opened, and without a head nothing is reported.
  if (!closingLine && head) Error(code, head->GetSourceRange());
}

}  // namespace korvel
