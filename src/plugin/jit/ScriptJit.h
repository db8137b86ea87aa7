// The translation of a script's LLVM module into code of this process. The module is optimised on
// a worker thread, linked against exactly the names it is given and no other symbol of the
// process, and translated in full when "% main" is first needed. This header keeps LLVM's out of
// the plug-in's other files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compiler/driver/CompileOptions.h"
#include "support/SmartRef.h"

namespace korvel {

class CodeStorage;
class GlobalSymbolTable;

class ErrorListener;
class LLVMCodeStorage;
class JitEngine;

// What compiled code may reach, by the names under which it calls them. The addresses are borrowed
// and must stay valid as long as the program.
struct JitBindings {
  // The host's entries; a later entry of a name replaces an earlier one, and a null address leaves
  // the name unbound.
  std::vector<std::pair<std::string, const void*>> mEntries;
  const void* mPersonality = nullptr;    // of every landing pad
  const void* mTakeException = nullptr;  // the exception that a landing pad caught
  // Given the start of each exception-frame section that translation makes, and again before it
  // is freed.
  void (*mRegisterFrames)(const void* frames) = nullptr;
  void (*mDeregisterFrames)(const void* frames) = nullptr;
  // Called between polls while a worker thread optimises or translates; may be null.
  void (*mYield)() = nullptr;
};

// The data layout of the machine that code is translated for; the back end builds its modules for
// it, so that optimisation sees the machine the code runs on.
std::string JitDataLayout();

// Sets what the translator needs of a compilation at the level: its back end, and what that back
// end is told of the machine.
void ChooseTranslation(CompileOptions& options, int32_t level);

// A script's translated code, with the string records that it points into.
class CompiledProgram {
 public:
  // "% main": no arguments, and the exception that the script did not catch, or null.
  using MainFunction = void* (*)();

  // Takes the module out of the storage, which must hold LLVM code with "% main". Level 0
  // translates lazily, on the first call of Main; levels 1 and 2 optimise and translate at once,
  // each on a worker thread while the calling thread yields. Code that runs at most once in a run
  // is left unoptimised, and a module of nothing else is only translated. A name that the module
  // uses and that is not bound is error BackendFailed to the listener (which may be null), with the
  // name; the answer is then null, as it is after an internal failure. The classes, which may be
  // null, let the optimiser call directly what no subclass overrides; they are needed only during
  // Create. A listing, when there is one, is given the module before and after optimisation and
  // the machine code that the module becomes.
  static std::unique_ptr<CompiledProgram> Create(const SmartRef<LLVMCodeStorage>& code,
                                                 int32_t level, const JitBindings& bindings,
                                                 ErrorListener* listener,
                                                 const GlobalSymbolTable* classes = nullptr,
                                                 const CodeListing& listing = {});
  // The same for the code of a compilation set up by ChooseTranslation, whichever back end made
  // it.
  static std::unique_ptr<CompiledProgram> Translate(const SmartRef<CodeStorage>& code,
                                                    int32_t level, const JitBindings& bindings,
                                                    ErrorListener* listener,
                                                    const GlobalSymbolTable* classes,
                                                    const CodeListing& listing = {});
  CompiledProgram(const CompiledProgram&) = delete;
  CompiledProgram& operator=(const CompiledProgram&) = delete;
  ~CompiledProgram();

  // Null after an internal failure.
  MainFunction Main();

  // Calls "% main" and answers what it returns; null after an internal failure. A run nested in
  // another of the same program, from an event, starts from fresh globals as every run does, and
  // gives the outer run its own back when it ends.
  void* Run();

 private:
  struct GlobalSpan {
    std::byte* address;
    int64_t size;
  };

  explicit CompiledProgram(std::unique_ptr<JitEngine> engine);

  std::unique_ptr<JitEngine> mEngine;
  MainFunction mMain = nullptr;
  const GlobalSpan* mGlobals = nullptr;
  int32_t mRunDepth = 0;
};

}  // namespace korvel
