// How the compiler tells a script's author of mistakes: numbered errors and warnings with a source
// range and a few named texts, delivered to the host's listener. The compiler holds no message
// texts; those are the host's.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "compiler/core/diagnostics/SourceRange.h"
#include "text/KORVstring.h"

namespace korvel {

class DeclarationSymbol;
class IRDataType;

enum class ErrorCode : int32_t {
  None = 0,  // no error: what a check returns when it passes; hosts never hear it
#define COMPILER_ERROR(name, number) name = number,
#include "compiler/core/diagnostics/Errors.def"
};

enum class WarningCode : int32_t {
#define COMPILER_WARNING(name, number) name = number,
#include "compiler/core/diagnostics/Warnings.def"
};

// The names by which hosts know the codes; null for a number that is none.
const char* ErrorName(ErrorCode code);
const char* WarningName(WarningCode code);

// Named texts, in the order the diagnostic gives them: ("FirstType", "Int32"), ...
using DiagnosticInfo = std::vector<std::pair<KORVstring, KORVstring>>;

// Built for one call of the listener, which copies what it keeps.
class DiagnosticRecord {
 public:
  DiagnosticRecord(int32_t code, const SourceRange& range, DiagnosticInfo info = {})
      : mRange(range), mInfo(std::move(info)), mCode(code) {}

  const SourceRange& GetSourceRange() const { return mRange; }
  int32_t GetCode() const { return mCode; }
  const DiagnosticInfo& GetInfo() const { return mInfo; }

 private:
  SourceRange mRange;
  DiagnosticInfo mInfo;
  int32_t mCode;
};

// The host's side of a compilation, called on the compiling thread. Not owned by the compiler.
class ErrorListener {
 public:
  // True asks the parse to stop.
  virtual bool ParseProgress(int32_t currentLine, int32_t lineCount);
  // True asks code generation to stop; the index counts from 0.
  virtual bool CodeGenProgress(int32_t lineIndex, int32_t lineCount);
  // True asks that nothing more be reported in this compilation.
  virtual bool CompilerError(const DiagnosticRecord& record);
  virtual void CompilerWarning(const DiagnosticRecord& record);

 protected:
  ~ErrorListener() = default;
};

// These report to the listener of the current compile context, which must exist. An error marks
// the compilation as failed even when nobody hears of it; once the listener has asked to stop,
// neither errors nor warnings reach it again.
void Error(ErrorCode code, const SourceRange& range, DiagnosticInfo info = {});
void ErrorAtCurrentLine(ErrorCode code);
// With ("FirstType", first) and ("SecondType", second) as the types print.
void ErrorWithTypes(ErrorCode code, const SourceRange& range, const IRDataType& first,
                    const IRDataType& second);
void TypeMismatchError(const SourceRange& range, const IRDataType& first, const IRDataType& second);
void Warning(WarningCode code, const SourceRange& range, DiagnosticInfo info = {});
void WarningWithoutInfo(WarningCode code, const SourceRange& range);

// Warns of the use of a symbol that carries the attribute "Deprecated".
void CheckDeprecation(const DeclarationSymbol* symbol, const SourceRange& range);

// Whether the parse is to stop: once the listener asked to, else as the listener answers. With
// no listener, a parse stops after an error.
bool ParseShouldStop(int32_t currentLine, int32_t lineCount);

}  // namespace korvel
