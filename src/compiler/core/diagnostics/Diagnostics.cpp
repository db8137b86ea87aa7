/*
 * Delivers numbered errors and warnings to the listener of gContext and answers whether the parse
 * goes on. Two flags in the context link the functions: Error sets mErrorReported and takes
 * mStopReporting from the listener's answer, Warning obeys the latter, and ParseShouldStop reads
 * both. The code names come from tables built at compile time from the same lists as the enums.
 */
#include "compiler/core/diagnostics/Diagnostics.h"

#include <algorithm>
#include <array>

#include "compiler/core/context/SrcContext.h"
#include "compiler/core/symbols/Attributes.h"
#include "compiler/core/symbols/KnownNames.h"
#include "compiler/core/symbols/MemberSymbol.h"
#include "compiler/core/types/IRDataType.h"
#include "support/Failure.h"

namespace korvel {
namespace {

// One slot for each number up to the highest.
constexpr size_t kErrorSlots = [] {
  // Each list entry expands to a statement that raises top, so the numbers may come in any order.
  // A highest number of 168 gives 169 slots, as slot 0 counts too.
  size_t top = 0;
#define COMPILER_ERROR(name, number) top = std::max<size_t>(top, number);
#include "compiler/core/diagnostics/Errors.def"
  return top + 1;
}();

constexpr size_t kWarningSlots = [] {
  size_t top = 0;
#define COMPILER_WARNING(name, number) top = std::max<size_t>(top, number);
#include "compiler/core/diagnostics/Warnings.def"
  return top + 1;
}();

constexpr auto kErrorNames = [] {
  // All slots start as null, so a number that the list skips has no name.
  std::array<const char*, kErrorSlots> names{};
#define COMPILER_ERROR(name, number) names[number] = #name;
#include "compiler/core/diagnostics/Errors.def"
  return names;
}();

constexpr auto kWarningNames = [] {
  std::array<const char*, kWarningSlots> names{};
#define COMPILER_WARNING(name, number) names[number] = #name;
#include "compiler/core/diagnostics/Warnings.def"
  return names;
}();

// Null has two sources: a number outside the table, and an unused slot within it.
template <size_t size>
const char* NameOf(const std::array<const char*, size>& names, int32_t number) {
  return number >= 0 && static_cast<size_t>(number) < size ? names[number] : nullptr;
}

KORVstring Ascii(const char* text) { return KORVstring(text, kEncodingASCII); }

}  // namespace

const char* ErrorName(ErrorCode code) { return NameOf(kErrorNames, static_cast<int32_t>(code)); }

const char* WarningName(WarningCode code) {
  return NameOf(kWarningNames, static_cast<int32_t>(code));
}

// A listener overrides only what it cares about; the false given here lets parsing, code
// generation and reporting continue.
bool ErrorListener::ParseProgress(int32_t, int32_t) { return false; }
bool ErrorListener::CodeGenProgress(int32_t, int32_t) { return false; }
bool ErrorListener::CompilerError(const DiagnosticRecord&) { return false; }
void ErrorListener::CompilerWarning(const DiagnosticRecord&) {}

void Error(ErrorCode code, const SourceRange& range, DiagnosticInfo info) {
  if (!KV_CHECK(gContext)) return;
  // Set before the early return, so the compilation counts as failed even without a listener or
  // after reporting has stopped.
  gContext->mErrorReported = true;
  if (!gContext->mErrorListener || gContext->mStopReporting) return;
  const DiagnosticRecord record(static_cast<int32_t>(code), range, std::move(info));
  // The flag is false whenever this line is reached, so the plain assignment can turn it on but
  // never undo an earlier request to stop.
  gContext->mStopReporting = gContext->mErrorListener->CompilerError(record);
}

void ErrorAtCurrentLine(ErrorCode code) { Error(code, CurrentLineRange()); }

void ErrorWithTypes(ErrorCode code, const SourceRange& range, const IRDataType& first,
                    const IRDataType& second) {
  Error(code, range,
        {{Ascii("FirstType"), first.ToString()}, {Ascii("SecondType"), second.ToString()}});
}

void TypeMismatchError(const SourceRange& range, const IRDataType& first,
                       const IRDataType& second) {
  ErrorWithTypes(ErrorCode::TypeMismatch, range, first, second);
}

// Leaves mErrorReported alone, and the listener's callback returns nothing, so a warning neither
// fails the compilation nor stops the reports.
void Warning(WarningCode code, const SourceRange& range, DiagnosticInfo info) {
  if (!KV_CHECK(gContext)) return;
  if (!gContext->mErrorListener || gContext->mStopReporting) return;
  gContext->mErrorListener->CompilerWarning(
      DiagnosticRecord(static_cast<int32_t>(code), range, std::move(info)));
}

void WarningWithoutInfo(WarningCode code, const SourceRange& range) { Warning(code, range); }

void CheckDeprecation(const DeclarationSymbol* symbol, const SourceRange& range) {
  if (!KV_CHECK_AS(symbol, "sym")) return;
  const Attribute* deprecated = symbol->LookupAttribute(WellKnownName(KnownName::Deprecated));
  if (!deprecated) return;
  DiagnosticInfo info = {{Ascii("Name"), symbol->Name()}};
  // The attribute's value, if it has one, is passed on as the replacement: a value of "NewName"
  // yields the text Replacement with NewName, under a warning code of its own.
  if (deprecated->HasValue()) {
    info.emplace_back(Ascii("Replacement"), deprecated->GetValueText());
    Warning(WarningCode::DeprecatedWithReplacement, range, std::move(info));
  } else {
    Warning(WarningCode::Deprecated, range, std::move(info));
  }
}

// The order of the tests matters. A request to stop outranks the progress call, so the listener is
// not asked again after it. With a listener present, an error alone does not end the parse; its
// answer decides.
bool ParseShouldStop(int32_t currentLine, int32_t lineCount) {
  if (!KV_CHECK(gContext)) return true;
  if (gContext->mStopReporting) return true;
  if (!gContext->mErrorListener) return gContext->mErrorReported;
  return gContext->mErrorListener->ParseProgress(currentLine, lineCount);
}

}  // namespace korvel
