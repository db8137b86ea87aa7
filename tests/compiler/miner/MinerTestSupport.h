// What the declaration-pass tests share: a listener that keeps the errors it is told of, and the
// way from a source text to a unit and to a resolved table.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/miner/DeclarationParser.h"
#include "compiler/miner/Miner.h"

namespace korvel {

class ErrorLog final : public ErrorListener {
 public:
  bool CompilerError(const DiagnosticRecord& record) override {
    errors.emplace_back(record.GetCode(), record.GetSourceRange().line);
    return stop;
  }

  // The answer to every error: true asks to hear no more.
  bool stop = false;
  // Each error as (code, line from 0).
  std::vector<std::pair<int32_t, int32_t>> errors;
};

inline std::unique_ptr<UnitSymbol> ParseUnit(const char* text, ErrorLog* log = nullptr) {
  return ParseDeclarationString(KORVstring("Script"), text, log);
}

// The unit of the text, merged alone and resolved; null when the text has errors.
inline std::unique_ptr<GlobalSymbolTable> Resolve(const char* text) {
  std::unique_ptr<UnitSymbol> unit = ParseUnit(text);
  if (!unit) return nullptr;
  Miner miner;
  miner.Add(*unit, KORVstring());
  return miner.Resolve();
}

template <typename T>
T* Find(const MemberSymbol& container, const char* name, Symbol::KindId kind) {
  for (SameNameIterator same = container.GetMemberTable().Lookup(KORVstring(name)); same.Next();) {
    if (same.Value()->IsA(kind)) return static_cast<T*>(same.Value());
  }
  return nullptr;
}

inline ClassSymbol* FindClass(const MemberSymbol& container, const char* name) {
  return Find<ClassSymbol>(container, name, Symbol::kClass);
}

// The only method of that name, or null.
inline MethodSymbol* FindMethod(const MemberSymbol& container, const char* name) {
  return Find<MethodSymbol>(container, name, Symbol::kMethod);
}

inline PropertySymbol* FindProperty(const MemberSymbol& container, const char* name) {
  return Find<PropertySymbol>(container, name, Symbol::kProperty);
}

inline ConstantSymbol* FindConstant(const MemberSymbol& container, const char* name) {
  return Find<ConstantSymbol>(container, name, Symbol::kConstant);
}

}  // namespace korvel
