// What a back end hands back: the code of one compilation, with the names that the compiler
// driver adds to it. The script engine takes LLVM code; the IA-32 loader takes machine code.
#pragma once

#include <array>
#include <cstdint>

#include "compiler/backends/CodeBuffer.h"
#include "compiler/backends/DebuggerSymbols.h"
#include "compiler/core/types/BuildTarget.h"
#include "support/SimpleVector.h"
#include "support/SmartRef.h"
#include "text/KORVstring.h"
#include "text/StringMap.h"

namespace korvel {

class CodeStorage {
 public:
  explicit CodeStorage(const BuildTarget& target) : mTarget(target) {}
  CodeStorage(const CodeStorage&) = delete;
  CodeStorage& operator=(const CodeStorage&) = delete;
  virtual ~CodeStorage() = default;

  virtual bool IsMachineCode() const = 0;
  virtual bool IsLLVM() const = 0;

  const BuildTarget& Target() const { return mTarget; }

  KORVstring mUnitName;  // Set for machine code only.
  // The source units that the compilation used.
  StringMap<KORVstring> mDependencies;
  // From a declaration's link name to the link name of the function that initializes or
  // finalizes it. The module's initializer and finalizer call them in the order of the maps.
  StringMap<KORVstring> mInitializerNames;
  StringMap<KORVstring> mFinalizerNames;

 private:
  BuildTarget mTarget;
};

// The built-in classes that register themselves when a module uses them, in the order in which
// the module's initializer makes them do it, before the initializers that the compilation recorded.
const std::array<KORVstring, 30>& BuiltInClassNames();

class MachineCodeStorage final : public CodeStorage {
 public:
  using CodeStorage::CodeStorage;

  bool IsMachineCode() const override { return true; }
  bool IsLLVM() const override { return false; }

  // A new, empty buffer of the storage's byte order. The generator adds it to mFunctions once the
  // function is complete.
  SmartRef<RelocatableCodeBuffer> AddCodeBuffer() const;

  SimpleVector<SmartRef<RelocatableCodeBuffer>> mFunctions;
  // The link name of every global variable that the code loads, with its storage size.
  StringMap<int32_t> mGlobalVariables;
  // Filled by the compiler driver when debug symbols are asked for.
  DebugData mDebugData;
};

}  // namespace korvel
