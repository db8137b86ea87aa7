/*
 * Turns an engine's source into translated code and runs it. CompileScript first has
 * ResolveScriptSymbols gather the symbols and fill the map of host entries, then compiles the
 * source against those symbols, and last translates the result with bindings made from the map.
 * That order matters, since the bindings are read from the map that the first step fills.
 * RunScript executes the program and passes an uncaught exception to the engine. One flag for the
 * whole process keeps compilations from overlapping.
 */
#include "plugin/ScriptCompile.h"

#include <cstdint>
#include <string>

#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/tac/IntrinsicOperands.h"
#include "compiler/driver/Compiler.h"
#include "compiler/miner/DeclarationParser.h"
#include "compiler/miner/Miner.h"
#include "plugin/FrameworkEntries.h"
#include "plugin/HostCalls.h"
#include "plugin/ScriptClasses.h"
#include "plugin/ScriptEngine.h"
#include "support/Failure.h"
#include "text/Characters.h"

namespace korvel {

namespace {

bool gCompiling = false;
CodeListingWriter gListingWriter = nullptr;

// Clears the flag on the way out, also when a handler's exception leaves the compilation. It is a
// flag and not a count, so two scopes must not overlap.
class CompilingScope {
 public:
  CompilingScope() { gCompiling = true; }
  CompilingScope(const CompilingScope&) = delete;
  CompilingScope& operator=(const CompilingScope&) = delete;
  ~CompilingScope() { gCompiling = false; }
};

}  // namespace

KORVstring ScriptUnitName(const ScriptEngine& engine) {
  // Widened to 64 bits so that the shift by 32 is defined where pointers are narrower. An address
  // of 0x7F12A4C03B80 gives "KvScript00007F12A4C03B80".
  const auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&engine));
  const std::string name = std::string("KvScript") +
                           FormatHex8(static_cast<uint32_t>(address >> 32)).CString() +
                           FormatHex8(static_cast<uint32_t>(address)).CString();
  return KORVstring(std::string_view(name), kEncodingASCII);
}

JitBindings EngineJitBindings(const HostEntryMap& entries) {
  JitBindings bindings;
  std::unique_ptr<HostEntryMap::Iterator> entry = entries.NewIterator();
  CodeAddress address = nullptr;
  while (entry->NextValue(address)) {
    // Key and address go into the bindings by value, so they do not depend on the map afterwards.
    bindings.mEntries.emplace_back(std::string(entry->Key().View()), address);
  }
  bindings.mPersonality = reinterpret_cast<const void*>(&KVPersonalityRoutine);
  bindings.mTakeException = reinterpret_cast<const void*>(&host::TakeCurrentException);
  bindings.mRegisterFrames = &host::RegisterFDE;
  bindings.mDeregisterFrames = &host::UnregisterFDE;
  bindings.mYield = &host::KORVYieldToKV;
  return bindings;
}

std::unique_ptr<GlobalSymbolTable> ResolveScriptSymbols(ScriptEngine& engine,
                                                        const BuildTarget& target,
                                                        const KORVstring& source,
                                                        HostEntryMap* entries) {
  Miner miner;
  const std::unique_ptr<UnitSymbol> constants = CreateTargetConstants(ScriptTargetFlags(), target);
  miner.Add(*constants, KORVstring());
  {
    // The framework unit lives to the end of this block, so Resolve runs without it. The host
    // callbacks are encoded before the miner is given the unit.
    const std::unique_ptr<UnitSymbol> framework = MakeScriptFramework(&engine);
    EncodeHostCallbacks(engine, *framework, entries, source.View());
    miner.Add(*framework, KORVstring());
  }
  miner.Add(*MakeExceptionClasses(), KORVstring());
  const std::unique_ptr<UnitSymbol> declarations =
      ParseDeclarationString(ScriptUnitName(engine), source.CString(), &engine);
  // The engine was the parser's listener, so it is the one told of errors; nothing is resolved.
  if (!declarations) return nullptr;
  miner.Add(*declarations, KORVstring());
  return miner.Resolve();
}

std::unique_ptr<CompiledProgram> CompileScript(ScriptEngine& engine, int32_t level) {
  // Tested before the scope below is made. Otherwise the refused call would clear the flag of the
  // compilation still under way.
  if (gCompiling) {
    RaiseAlreadyRunning(engine.GetHostObject());
    return nullptr;
  }
  CompilingScope compiling;

  CompileOptions options;
  options.mBuildTarget = HostBuildTarget();
  options.mIntrinsicNames = IntrinsicNames();
  ChooseTranslation(options, level);

  const std::unique_ptr<HostEntryMap> entries = MakeHostEntryMap();
  // The bytes are UTF-8; the compiler reads them as they stand.
  const KORVstring source(engine.SourceText(), kEncodingASCII);
  const KORVstring unitName = ScriptUnitName(engine);
  const std::unique_ptr<GlobalSymbolTable> symbols =
      ResolveScriptSymbols(engine, options.mBuildTarget, source, entries.get());
  if (!symbols) return nullptr;

  options.SetErrorListener(&engine);
  options.mSandbox = true;
  // The writer is captured by value, so a SetCodeListing call during this compilation affects
  // later ones alone. The stage is copied into a string to end it with a NUL, while the text goes
  // with its length.
  if (CodeListingWriter writer = gListingWriter) {
    options.mListing = [writer](std::string_view stage, std::string_view text) {
      writer(std::string(stage).c_str(), text.data(), text.size());
    };
  }
  SmartRef<CodeStorage> code = Compile(options, source, unitName, symbols.get());
  if (!code.IsValid()) return nullptr;
  // The map must be complete by now; ResolveScriptSymbols has filled it.
  return CompiledProgram::Translate(code, level, EngineJitBindings(*entries), &engine,
                                    symbols.get(), options.mListing);
}

void SetCodeListing(CodeListingWriter writer) { gListingWriter = writer; }

void RunScript(ScriptEngine& engine, CompiledProgram& program) {
  HostObject raised = nullptr;
  {
    // Both scopes end before RuntimeError is called, so the handler runs outside the script's
    // stack limit and current engine.
    CurrentEngineScope current(&engine);
    StackLimitScope stack;
    raised = static_cast<HostObject>(program.Run());
  }
  // Released even when the handler throws.
  const host::OwnedObject exception(raised);
  if (exception.get()) engine.RuntimeError(exception.get());
}

}  // namespace korvel
