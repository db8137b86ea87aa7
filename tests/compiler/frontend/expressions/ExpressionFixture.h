// A compilation inside a method scope, with makers of constants and variables for the expression
// actions, and a print of the TAC that they emit in which temporaries read t1, t2, ... in order.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/core/tac/TacAddr.h"
#include "compiler/core/tac/TacLine.h"
#include "tests/compiler/core/context/CompileFixture.h"
#include "tests/support/RecordingHandler.h"

namespace korvel {

// Temporaries are named by eight upper-case hexadecimal digits.
inline bool IsTemporaryName(const std::string& text, size_t at) {
  if (at + 8 > text.size() || (at > 0 && std::isalnum(static_cast<unsigned char>(text[at - 1])))) {
    return false;
  }
  for (size_t i = at; i < at + 8; ++i) {
    const char c = text[i];
    if (!(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'))) return false;
  }
  return at + 8 == text.size() || !std::isalnum(static_cast<unsigned char>(text[at + 8]));
}

class ExpressionFixture : public CompileFixture {
 protected:
  ExpressionFixture() {
    PushSymTable(std::make_unique<MethodSymbolTable>(KORVstring("Test")));
    SetCurrentTokenLine(3);
  }

  static IRDataType Type(MainType type) { return IRDataType(type); }

  SemBase* Int32(int32_t value) { return Literal(value, kSInt32Type); }
  SemBase* Literal(int64_t value, MainType type) {
    return NewSemValue(context.GetLiteral(value, type), nullptr);
  }
  SemBase* Typed(const ConstantValue& value, MainType type) {
    return NewSemValue(context.GetTypedLiteral(value, IRDataType(type)), nullptr);
  }
  SemBase* Double(double value) { return Typed(ConstantValue(value), kReal64Type); }
  SemBase* Single(float value) { return Typed(ConstantValue(value), kReal32Type); }
  SemBase* String(const char* text) {
    return NewSemValue(context.GetStringLiteral(KORVstring(text)), nullptr);
  }
  static SemBase* Boolean(bool value) {
    return NewSemValue(value ? gTrueOperand : gFalseOperand, nullptr);
  }

  // A local variable of the method, used so that it is not warned of.
  SemBase* Var(const char* name, const IRDataType& type) {
    VariableSymbol* variable = context.mSymbols->NewVariable(KORVstring(name), type);
    variable->SetMarkedUsed(true);
    return NewSemValue(variable->SymbolTacAddr(), nullptr);
  }
  SemBase* Var(const char* name, MainType type) { return Var(name, IRDataType(type)); }
  // A parameter of the method, which code that the method calls may reach through the caller.
  SemBase* Parameter(const char* name, const IRDataType& type) {
    VariableSymbol* variable = context.mSymbols->NewVariable(KORVstring(name), type);
    variable->SetMarkedUsed(true);
    variable->SetRole(VariableSymbol::kParameterVariable);
    return NewSemValue(variable->SymbolTacAddr(), nullptr);
  }

  // Code that computes a value of the type with one marked line, as a call would.
  static SemBase* Computed(MainType type, int32_t mark) {
    SemCode* code = NewSemCode(IRDataType(type), nullptr);
    code->AddLine(TacOpcode::Nop, gContext->GetLiteral(mark, kSInt32Type));
    return code;
  }

  static SemCode* NewCode() { return NewSemCode(IRDataType(), nullptr); }

  // The constant as source text and its type, "3:Int32".
  static std::string Constant(SemBase* value) {
    if (!value || !value->IsConstant()) return "<not constant>";
    return OperandText(*value->GetAddr()) + ":" + std::string(value->GetType().ToString().View());
  }

  static std::string Tac(SemBase* value) {
    if (!value || !value->Code()) return "";
    const std::string printed = PrintTac(*value->Code());
    std::map<std::string, std::string> names;
    std::string out;
    for (size_t at = 0; at < printed.size();) {
      // Locals of the method print with its name in front, which says nothing here.
      if (printed.compare(at, 5, "Test.") == 0) {
        at += 5;
        continue;
      }
      if (IsTemporaryName(printed, at)) {
        const std::string name = printed.substr(at, 8);
        auto [entry, added] = names.try_emplace(name, "t" + std::to_string(names.size() + 1));
        out += entry->second;
        at += 8;
        continue;
      }
      out += printed[at++];
    }
    return out;
  }

  std::vector<int32_t> Codes() const { return listener.Codes(); }
  const RecordingListener::Heard& Last() const { return listener.heard.back(); }

  RecordingHandler failures;
};

}  // namespace korvel
