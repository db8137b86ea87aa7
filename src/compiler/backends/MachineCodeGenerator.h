// The code generator of the back ends that write machine code. It owns the storage being built,
// holds the buffer of the function being generated, and collects the places where the loader must
// put the address of a named thing: absolute addresses in the code are placeholders, each named by
// an import; branches within a function are relative and need none.
#pragma once

#include <cstdint>
#include <memory>

#include "compiler/backends/CodeBuffer.h"
#include "compiler/backends/CodeGenerator.h"
#include "compiler/backends/CodeStorage.h"

namespace korvel {

// What the 32-bit field named by an import receives. The field holds an addend (0, or 4 for the
// high word of a 64-bit global) to which the loader adds the address.
enum ImportKind : uint32_t {
  kImportCall = 1,         // a call relative to the next instruction: a named function or routine
  kImportGlobal = 3,       // a global variable's address, by link ID
  kImportFunctionPtr = 7,  // a named function's address taken as a value
  kImportString = 11,      // a non-empty string literal, by its text
};

// Told to the delegate when one function's code has more imports than a generator can hold. It
// lies outside the script errors.
inline constexpr ErrorCode kTooManyImports = static_cast<ErrorCode>(200);

class MachineCodeGenerator : public CodeGenerator {
 public:
  static constexpr uint32_t kMaxPendingImports = 32768;

  explicit MachineCodeGenerator(const BuildTarget& target);

  // A null handle when the walk was stopped, never a partial storage.
  SmartRef<CodeStorage> Generate(const KORVstring& unitName, const TacBlock* source,
                                 SmartRef<LocalTableRegistry> symbols) override;

  // The length in bytes of the current function's code so far.
  virtual uint32_t CodeBufferLength() const = 0;

  uint32_t PendingImportCount() const { return mPendingCount; }
  const ImportEntry& PendingImport(uint32_t index) const { return mPending[index]; }

 protected:
  void NewFunction(const KORVstring& name);
  void FinishFunction();

  // Names the 32-bit field that lies adjust bytes into the instruction emitted next.
  void AddImport(uint32_t kind, const KORVstring& name, const KORVstring& secondName,
                 uint32_t adjust);
  void AddImport(uint32_t kind, const KORVstring& name, uint32_t adjust) {
    AddImport(kind, name, KORVstring(), adjust);
  }
  // Moves the pending imports into the function whose code is final; its list must be empty.
  void MakeImportListPermanent(RelocatableCodeBuffer* targetFunc);
  // For code that is placed d bytes further on, behind a prologue.
  void RelocateImports(int32_t d);

  SmartRef<MachineCodeStorage> mCode;
  SmartRef<RelocatableCodeBuffer> mFunc;  // null between functions

 private:
  std::unique_ptr<ImportEntry[]> mPending;
  uint32_t mPendingCount = 0;
};

}  // namespace korvel
