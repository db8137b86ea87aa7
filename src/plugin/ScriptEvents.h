// How the engines tell the script object's user what happens: each raiser asks the host for the
// handler attached to one of the object's events, and does nothing when there is none. For
// ZumiScript a diagnostic's range becomes a location object, computed from the source text.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "abi/PluginRecords.h"
#include "compiler/core/diagnostics/SourceRange.h"
#include "plugin/ScriptClasses.h"
#include "plugin/ScriptEngine.h"

namespace korvel {

void RaisePrint(HostObject object, std::string_view text);
// The answer in a new array of exactly its length; null, with a length of 0, for none.
std::unique_ptr<char[]> RaiseInput(HostObject object, std::string_view prompt,
                                   int32_t* answerLength);
// Both flavours; the script ends Aborted, with or without a handler.
void RaiseRuntimeError(HostObject object, HostObject exception);
// KvScript: the line counts from 0. The script ends Aborted, with or without a handler.
void RaiseKvCompilerError(HostObject object, int32_t line, int32_t code);
// ZumiScript, for kCompilerError or kCompilerWarning: the handler's answer, false without one.
bool RaiseZumiDiagnostic(const ScriptEngine& engine, ScriptEvent which,
                         const DiagnosticRecord& record);

// Where a range of the compiler lies in the text it compiled, as SourceLines places it. A range
// that does not fit the text is brought into it: lines past the end to the end of the last line,
// offsets past a line's end to its end, offsets inside a character to its start, and an end before
// the start to the start. A range that is nowhere in the text lies at line 0, without columns.
LocationData LocateSourceRange(std::string_view text, const SourceRange& range);

// New objects with one reference for the caller.
HostObject ConvertSourceLocation(const ScriptEngine& engine, const SourceRange& range);
HostObject MakeErrorInfoDictionary(const DiagnosticInfo& details);

}  // namespace korvel
