// What the host side hands the compiler for one compilation: the pragmas that the source starts
// with, the target, the back end, the policies of the compile context and the listener.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "compiler/backends/ia32/MachineCodeOptions.h"
#include "compiler/core/context/PragmaState.h"
#include "compiler/core/types/BuildTarget.h"
#include "support/SimpleVector.h"
#include "text/KORVstring.h"

namespace korvel {

class ErrorListener;

// Receives what a compilation makes, stage by stage, for an engineer to read: the stage's name and
// its text, both borrowed for the call.
using CodeListing = std::function<void(std::string_view stage, std::string_view text)>;

class CompileOptions {
  static constexpr uint32_t kQtyIntrinsicNames = 166;

 public:
  CompileOptions() = default;
  virtual ~CompileOptions() = default;

  // Borrowed; may be null.
  void SetErrorListener(ErrorListener* listener) { mErrorListener = listener; }

  // The pragma settings in force at the start of the source.
  PragmaState mInitialPragmas;
  // The link name of each run-time routine, by its number.
  SimpleVector<KORVstring> mIntrinsicNames{kQtyIntrinsicNames};
  // Invalid until set.
  BuildTarget mBuildTarget;
  // The LLVM back end, rather than the IA-32 one.
  bool mUseLLVM = false;
  // The data layout of the LLVM modules, which the engine takes from its JIT; empty leaves LLVM's
  // default.
  std::string mDataLayout;
  // The code will be translated without optimisation: the LLVM back end counts references by
  // calls, which keeps the code, and the time that translating it takes, small.
  bool mUnoptimized = false;
  MachineCodeOptions mMachineCodeOptions;
  // The top-level statements make no "% main", and no global symbols go into the debug data.
  bool mNoMainProgram = false;
  // Local symbols go into the machine code's debug data.
  bool mDebugSymbols = false;
  // Declares, Ptr memory access and delegates made from a Ptr are refused.
  bool mSandbox = false;
  bool mAllowRuntimeDeclares = false;
  // The Debug pragma reads true whatever the source sets.
  bool mForceDebug = false;
  ErrorListener* mErrorListener = nullptr;
  // Given the three-address code that goes to the back end; may be empty.
  CodeListing mListing;
};

}  // namespace korvel
