/*
 * Runs one compilation from source text to stored code. Compile makes the context, enters the
 * global symbols, sets the lexer's source and parses, which fills the context with three-address
 * code. GenerateProgram then picks a back end, has it generate from that code, and copies
 * dependencies, initializer and finalizer names and debug symbols into the result. An empty result
 * stands for failure at each stage.
 */
#include "compiler/driver/Compiler.h"

#include "compiler/backends/CodeGenerator.h"
#include "compiler/backends/CodeStorage.h"
#include "compiler/backends/DebuggerSymbolFactory.h"
#include "compiler/backends/ia32/CGIA32.h"
#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/tac/TacLine.h"
#include "compiler/frontend/Parser.h"
#include "compiler/lexer/Lexer.h"
#include "support/Failure.h"
#include "text/StringMap.h"
#if KORVEL_LLVM
#include "compiler/backends/llvm/LLVMBackend.h"
#endif

namespace korvel {

namespace {

// Each back end gets its intrinsic names here, so the caller can go on to Generate without knowing
// which one it holds.
std::unique_ptr<CodeGenerator> NewBackEnd(const CompileOptions& options) {
  if (options.mUseLLVM) {
#if KORVEL_LLVM
    std::unique_ptr<CodeGenerator> generator =
        NewLLVMCodeGenerator(options.mBuildTarget, options.mDataLayout, options.mUnoptimized);
    generator->SetIntrinsicNames(options.mIntrinsicNames);
    return generator;
#else
    KV_ASSERT(!"This build has no LLVM back end.");
#endif
  }
  if (options.mBuildTarget.Arch() != kI386) {
    KV_ASSERT(!"Unsupported target/codegenerator combination.");
  }
  auto generator = std::make_unique<CGIA32>(options.mBuildTarget);
  generator->SetOptions(options.mMachineCodeOptions, options.mIntrinsicNames);
  return generator;
}

// NextValue fills in the value and moves the iterator, so Key must be read after it to belong to
// the same entry.
void CopyNames(const StringMap<KORVstring>& names, StringMap<KORVstring>& into) {
  std::unique_ptr<StringMap<KORVstring>::Iterator> iter = names.NewIterator();
  KV_ASSERT(iter);
  KORVstring function;
  while (iter->NextValue(function)) into.SetEntry(iter->Key(), function);
}

}  // namespace

std::unique_ptr<SrcContext> CreateCompileContext(const CompileOptions& options,
                                                 const KORVstring& unitName) {
  auto context = std::make_unique<SrcContext>(options.mBuildTarget);
  context->mErrorListener = options.mErrorListener;
  context->SetInitialPragmas(options.mInitialPragmas);
  context->mNoMainProgram = options.mNoMainProgram;
  context->mSandbox = options.mSandbox;
  context->mAllowRuntimeDeclares = options.mAllowRuntimeDeclares;
  context->mForceDebug = options.mForceDebug;
  context->mUnitName = unitName;
  return context;
}

SmartRef<CodeStorage> GenerateProgram(const CompileOptions& options, SrcContext& context,
                                      GlobalSymbolTable& symbols) {
  // An accepted parse is not enough: yyerror sets this flag, and a grammar that recovers from an
  // error can still be accepted.
  if (context.mErrorReported) return {};
  std::unique_ptr<CodeGenerator> generator = NewBackEnd(options);
  if (!generator) return {};
  generator->SetDelegate(context.mErrorListener);
  // Null when the context has no global code. The listing is then skipped, while the generator is
  // still called with the null.
  const TacBlock* code = context.mCode ? context.mCode->Code() : nullptr;
  if (options.mListing and code) options.mListing("three-address code", PrintTac(*code));
  SmartRef<CodeStorage> storage =
      generator->Generate(context.mUnitName, code, context.ScopeRegistryHandle());
  // The steps below need just the storage, the context and the symbols, so the generator can go
  // first.
  generator.reset();
  if (!storage.IsValid()) return storage;

  symbols.CopyDependencyList(&storage->mDependencies);
  CopyNames(context.mInitializerNames, storage->mInitializerNames);
  CopyNames(context.mFinalizerNames, storage->mFinalizerNames);
  // The cast is valid only for machine code, so other storage gets no debug data here. Local
  // symbols need mDebugSymbols; global ones need a main program as well.
  if (storage->IsMachineCode()) {
    DebugData& debug = static_cast<MachineCodeStorage&>(*storage).mDebugData;
    if (options.mDebugSymbols) {
      CopyLocalSymbolsToDebugData(context.mUnitName, *context.ScopeRegistryHandle(), debug);
      if (!options.mNoMainProgram) CopyGlobalSymbolsToDebugData(symbols, debug);
    }
  }
  return storage;
}

SmartRef<CodeStorage> Compile(const CompileOptions& options, const KORVstring& source,
                              const KORVstring& unitName, GlobalSymbolTable* symbols) {
  KV_ASSERT(symbols);
  std::unique_ptr<SrcContext> context = CreateCompileContext(options, unitName);
  // The global table has to be entered before the parse, since the grammar's actions analyse the
  // text while it is being read. The context must exist before that, because yyerror and
  // CheckDelegate work through gContext.
  context->blocks.Enter(symbols);
  LexerSetSource(source.CString());
  // The grammar's actions analyse the text into the context's global code.
  if (yyparse() != kParseAccepted) return {};
  return GenerateProgram(options, *context, *symbols);
}

}  // namespace korvel
