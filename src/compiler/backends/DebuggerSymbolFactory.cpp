#include "compiler/backends/DebuggerSymbolFactory.h"

#include "compiler/core/symbols/LocalSymbolTable.h"
#include "support/Failure.h"

namespace korvel {

void CopyLocalSymbolsToDebugData(const KORVstring& unitName, const LocalTableRegistry& scopes,
                                 DebugData& debug) {
  for (uint32_t index = 0; index < scopes.Count(); ++index) {
    const LocalSymbolTable* table = scopes.Get(index);
    KV_ASSERT(table);
    if (!table->IsMethodTable()) continue;
    std::unique_ptr<DebugSymbolTable> converted = ConvertSymbolTable(unitName, *table);
    KV_ASSERT(converted);
    if (converted->Count() > 0) debug.mLocalTables.push_back(SmartRef(std::move(converted)));
  }
}

std::unique_ptr<DebugSymbolTable> ConvertSymbolTable(const KORVstring& unitName,
                                                     const LocalSymbolTable& scope) {
  auto table = std::make_unique<DebugSymbolTable>(scope.GetName());
  table->mUnitName = unitName;
  table->mFirstLine = scope.GetStartLine();
  table->mLastLine = scope.GetEndLine();
  LocalVariableIterator variables(scope);
  while (variables.Next()) {
    const VariableSymbol* variable = variables.Value();
    if (!variable->IsSourceVariable()) continue;
    const IRDataType type = variable->GetType();
    auto entry = std::make_unique<DebugSymbolEntry>();
    entry->mTypeName = type.ToString();
    entry->mReference = type.GetMainType() == kReferenceType;
    entry->mLinkName = variable->Storage().LinkID();
    entry->mDisplayName = variable->Name();
    entry->mLocationKind = variable->Storage().GetStorageClass();
    entry->mLocationOffset = variable->Storage().StorageOffset();
    entry->mStorageSize = type.StorageSize();
    table->AddEntry(std::move(entry));
  }
  return table;
}

}  // namespace korvel
