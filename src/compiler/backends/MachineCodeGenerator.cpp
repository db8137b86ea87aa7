/*
 * Runs the generation of one unit and keeps the state that machine code back ends share meanwhile.
 * Generate makes a fresh storage and starts the base class's walk, during which NewFunction opens
 * a buffer in that storage and FinishFunction appends it to the function list. Imports gather in
 * one pending array, at offsets into the current buffer, until MakeImportListPermanent hands them
 * to a finished function.
 */
#include "compiler/backends/MachineCodeGenerator.h"

#include <utility>

#include "compiler/core/symbols/KnownNames.h"
#include "support/Failure.h"

namespace korvel {

MachineCodeGenerator::MachineCodeGenerator(const BuildTarget& target)
    : CodeGenerator(target), mPending(std::make_unique<ImportEntry[]>(kMaxPendingImports)) {}

SmartRef<CodeStorage> MachineCodeGenerator::Generate(const KORVstring& unitName,
                                                     const TacBlock* source,
                                                     SmartRef<LocalTableRegistry> symbols) {
  mCode = std::make_unique<MachineCodeStorage>(Target());
  if (!KV_CHECK_AS(mCode.IsValid(), "mCode")) return {};
  mCode->mUnitName = unitName;
  mFunc.Release();
  mPendingCount = 0;

  CodeGenerator::Generate(unitName, source, std::move(symbols));

  if (Stopped()) {
    mCode.Release();
    mFunc.Release();
    return {};
  }
  // The main program's function is opened for statements that may never come.
  KV_CHECK(!mFunc.IsValid() ||
           (mFunc->mName == WellKnownName(KnownName::Main) && mFunc->Length() == 0));
  mFunc.Release();
  SmartRef<CodeStorage> result = mCode;
  mCode.Release();
  return result;
}

void MachineCodeGenerator::NewFunction(const KORVstring& name) {
  if (!KV_CHECK_AS(mCode.IsValid(), "mCode")) return;
  mFunc = mCode->AddCodeBuffer();
  if (!KV_CHECK_AS(mFunc.IsValid(), "mFunc")) return;
  mFunc->mName = name;
}

void MachineCodeGenerator::FinishFunction() {
  if (!KV_CHECK_AS(mFunc.IsValid(), "mFunc")) return;
  mCode->mFunctions.push_back(mFunc);
  mFunc.Release();
}

void MachineCodeGenerator::AddImport(uint32_t kind, const KORVstring& name,
                                     const KORVstring& secondName, uint32_t adjust) {
  if (mPendingCount == kMaxPendingImports) {
    AbortCodeGen(kTooManyImports);
    return;
  }
  // The offset counts from the code emitted so far, so this must run before the instruction is
  // written: at length 100 with adjust 1 the field lies at 101.
  mPending[mPendingCount++] = {kind, name, secondName, CodeBufferLength() + adjust};
}

void MachineCodeGenerator::MakeImportListPermanent(RelocatableCodeBuffer* targetFunc) {
  if (!KV_CHECK(targetFunc)) return;
  if (!KV_CHECK(targetFunc->mImports.size() == 0)) return;
  if (mPendingCount == 0) return;
  SimpleVector<ImportEntry> imports(mPendingCount);
  for (uint32_t index = 0; index < mPendingCount; ++index) {
    // Leaving an empty entry behind moves the names out while the array itself stays for the next
    // function.
    imports[index] = std::exchange(mPending[index], ImportEntry());
  }
  targetFunc->mImports = std::move(imports);
  mPendingCount = 0;
}

void MachineCodeGenerator::RelocateImports(int32_t d) {
  for (uint32_t index = 0; index < mPendingCount; ++index) mPending[index].mOffset += uint32_t(d);
}

}  // namespace korvel
