/*
 * Keeps what a script is compiled from, namely its text, context and host members, together with
 * the program made from them. A change to one of these drops the program, and the next Compile or
 * Run makes a new one. Two depth counters record whether compiling or running is under way, and
 * callers must ask InUse before changing anything. The two derived engines turn output, input,
 * errors and warnings into events of the script object.
 */
#include "plugin/ScriptEngine.h"

#include <algorithm>
#include <cstring>

#include "plugin/HostCalls.h"
#include "plugin/ScriptCompile.h"
#include "plugin/ScriptEvents.h"
#include "plugin/SourceLines.h"
#include "support/Failure.h"

namespace korvel {

ScriptEngine::ScriptEngine(HostObject hostObject) : mHostObject(hostObject) {}

// Defaulted here because the header merely declares CompiledProgram and SourceLines, and deleting
// them needs the full types.
ScriptEngine::~ScriptEngine() = default;

void ScriptEngine::Print(std::string_view) {}

std::unique_ptr<char[]> ScriptEngine::Input(std::string_view, int32_t* answerLength) {
  if (answerLength) *answerLength = 0;
  return nullptr;
}

// Not const: while it yields, the host may run code that changes this engine.
void ScriptEngine::Yield() {  // NOLINT(readability-make-member-function-const)
  if (mRunDepth > 0) host::KORVYieldToKV();
}

// Frees the translated code, so it must not be reached while that code is on the stack. The script
// object's setters check InUse first.
void ScriptEngine::DropCompiledProgram() { mProgram.reset(); }

void ScriptEngine::SetSource(const char* bytes, int32_t length) {
  KV_ASSERT(bytes);
  DropCompiledProgram();
  // The text stops at a NUL, as a C text would; the compiler wants it to end with a line feed.
  const size_t kept = strnlen(bytes, static_cast<size_t>(std::max(length, 0)));
  mSourceText = std::make_unique<char[]>(kept + 2);
  std::memcpy(mSourceText.get(), bytes, kept);
  mSourceText[kept] = '\n';
  mSourceText[kept + 1] = '\0';
  mSourceLength = static_cast<uint32_t>(kept + 1);
  // The old index describes the text that was just replaced.
  mSourceLines.reset();
}

std::string_view ScriptEngine::SourceText() const {
  return mSourceText ? std::string_view(mSourceText.get(), mSourceLength) : std::string_view();
}

const SourceLines& ScriptEngine::SourceLineIndex() const {
  // Made on first use even through a const engine; the reference holds until the next SetSource.
  if (!mSourceLines) mSourceLines = std::make_unique<SourceLines>(SourceText());
  return *mSourceLines;
}

void ScriptEngine::SetContext(HostObject context) {
  DropCompiledProgram();
  mContext = context;
}

void ScriptEngine::RegisterHostMethod(CodeAddress entry, bool isContextMember,
                                      const char* declaration) {
  KV_ASSERT(entry);
  KV_ASSERT(declaration);
  DropCompiledProgram();
  mHostMethods.push_back({entry, KORVstring(declaration, kEncodingASCII), isContextMember});
}

void ScriptEngine::RegisterHostProperty(CodeAddress getter, CodeAddress setter, intptr_t parameter,
                                        const char* declaration) {
  DropCompiledProgram();
  mHostProperties.push_back({getter, setter, parameter, KORVstring(declaration, kEncodingASCII)});
}

void ScriptEngine::ClearHostMembers() {
  DropCompiledProgram();
  mHostMethods.clear();
  mHostProperties.clear();
}

bool ScriptEngine::Compile(int32_t level) {
  // Existing code is kept whatever level is asked for: Compile(2) after a successful Compile(0)
  // leaves the level 0 code in place. Without a source the answer is false.
  if (!mSourceText || HasCompiledCode()) return HasCompiledCode();
  DepthGuard compiling(mCompileDepth);
  mProgram = CompileScript(*this, level);
  return HasCompiledCode();
}

void ScriptEngine::Run() {
  // Covers the compilation below too, so Yield reaches the host during it as well.
  DepthGuard running(mRunDepth);
  // A script that was not precompiled is compiled at level 0. The call is virtual, so
  // ZumiScriptEngine resets its line records first.
  if (!HasCompiledCode() && !Compile(0)) return;
  RunScript(*this, *mProgram);
}

void KvScriptEngine::Print(std::string_view text) { RaisePrint(GetHostObject(), text); }

std::unique_ptr<char[]> KvScriptEngine::Input(std::string_view prompt, int32_t* answerLength) {
  return RaiseInput(GetHostObject(), prompt, answerLength);
}

void KvScriptEngine::RuntimeError(HostObject exception) {
  RaiseRuntimeError(GetHostObject(), exception);
}

bool KvScriptEngine::CompilerError(const DiagnosticRecord& record) {
  // The event gets the line and the code alone. It returns nothing, so there is no handler's
  // answer to pass on.
  RaiseKvCompilerError(GetHostObject(), record.GetSourceRange().line, record.GetCode());
  return false;
}

void ZumiScriptEngine::Print(std::string_view text) { RaisePrint(GetHostObject(), text); }

std::unique_ptr<char[]> ZumiScriptEngine::Input(std::string_view prompt, int32_t* answerLength) {
  return RaiseInput(GetHostObject(), prompt, answerLength);
}

bool ZumiScriptEngine::Compile(int32_t level) {
  // Forgotten for each compilation, so an error on the same line as last time is reported again.
  mLastErrorLine.reset();
  mLastWarningLine.reset();
  return ScriptEngine::Compile(level);
}

void ZumiScriptEngine::RuntimeError(HostObject exception) {
  RaiseRuntimeError(GetHostObject(), exception);
}

bool ZumiScriptEngine::CompilerError(const DiagnosticRecord& record) {
  const int32_t line = record.GetSourceRange().line;
  if (std::exchange(mLastErrorLine, line) == line) return false;
  return RaiseZumiDiagnostic(*this, ScriptEvent::kCompilerError, record);
}

void ZumiScriptEngine::CompilerWarning(const DiagnosticRecord& record) {
  const int32_t line = record.GetSourceRange().line;
  if (std::exchange(mLastWarningLine, line) == line) return;
  RaiseZumiDiagnostic(*this, ScriptEvent::kCompilerWarning, record);
}

}  // namespace korvel
