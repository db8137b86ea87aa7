// Compiling a script object's source into translated code, and running it: the engine's way
// through the declaration pass, the compiler and the JIT.
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "abi/PluginRecords.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "plugin/CompileSetup.h"
#include "plugin/jit/ScriptJit.h"
#include "text/KORVstring.h"

namespace korvel {

class GlobalSymbolTable;
class ScriptEngine;

// The unit that holds the engine's own declarations: "KvScript" and the engine's address in 16
// upper-case hexadecimal digits.
KORVstring ScriptUnitName(const ScriptEngine& engine);

// What the engine's translated code is bound to: the entries of the map, the personality, the
// host's exception and frame services, and the host's yield while a worker thread runs.
JitBindings EngineJitBindings(const HostEntryMap& entries);

// Tells the engine the errors of a script's declarations, and then those of its compilation: a
// line whose declaration could not be read is not told of a syntax error twice.
class ScriptDiagnostics final : public ErrorListener {
 public:
  explicit ScriptDiagnostics(ErrorListener& engine) : mEngine(engine) {}

  // Whether a declaration could not be read; the source then runs no code.
  bool DeclarationsFailed() const { return mDeclarationsFailed; }
  void SetDeclarationsFailed() { mDeclarationsFailed = true; }
  // What is heard from now on comes from the compilation.
  void StartCompiling() { mCompiling = true; }

  bool ParseProgress(int32_t currentLine, int32_t lineCount) override;
  bool CodeGenProgress(int32_t lineIndex, int32_t lineCount) override;
  bool CompilerError(const DiagnosticRecord& record) override;
  void CompilerWarning(const DiagnosticRecord& record) override;

 private:
  ErrorListener& mEngine;
  std::set<int32_t> mDeclarationSyntaxLines;
  bool mDeclarationsFailed = false;
  bool mCompiling = false;
  // The engine asked to hear no more.
  bool mStopped = false;
};

// The symbols that a compilation of the source as the engine's resolves: the target constants,
// the script framework with the engine's host methods (whose entries go into the map), the
// exception classes and the source's declarations. A declaration that could not be read is left
// out and its error told through the diagnostics, so that the rest of the source can still be
// compiled to find its other errors.
std::unique_ptr<GlobalSymbolTable> ResolveScriptSymbols(ScriptEngine& engine,
                                                        const BuildTarget& target,
                                                        const KORVstring& source,
                                                        HostEntryMap* entries,
                                                        ScriptDiagnostics& diagnostics);

// The engine's source compiled at the level, with its errors reported to the engine; null when
// the source has errors. The compiler's state is the process's: while one compilation is under
// way, from an event or a yield, another is refused with the AlreadyRunning exception of the
// engine's script object.
std::unique_ptr<CompiledProgram> CompileScript(ScriptEngine& engine, int32_t level);

// Every later compilation hands the writer what it makes; a null writer stops that.
void SetCodeListing(CodeListingWriter writer);

// Runs "% main" on this thread with the engine current and the stack checked, and hands an
// exception that the script did not catch to the engine's RuntimeError, then lets go of it.
void RunScript(ScriptEngine& engine, CompiledProgram& program);

}  // namespace korvel
