// What the tests of the grammar's actions share: a source text compiled as the driver does it,
// up to the three-address code of the whole compilation, which they read as printed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/tac/TacLine.h"
#include "compiler/core/types/BuildTarget.h"
#include "compiler/core/types/IRDataType.h"
#include "compiler/frontend/Parser.h"
#include "compiler/lexer/Lexer.h"
#include "compiler/miner/DeclarationParser.h"
#include "compiler/miner/Miner.h"
#include "support/Failure.h"

namespace korvel::testing {

class DiagnosticLog final : public ErrorListener {
 public:
  bool CompilerError(const DiagnosticRecord& record) override {
    errors.push_back(record);
    return false;
  }
  void CompilerWarning(const DiagnosticRecord& record) override { warnings.push_back(record); }

  std::vector<DiagnosticRecord> errors;
  std::vector<DiagnosticRecord> warnings;
};

// Keeps the internal failures, leaving out the reports of work still to come.
class FailureLog final : public FailureHandler {
 public:
  FailureLog() : mPrevious(SetFailureHandler(this)) {}
  ~FailureLog() { SetFailureHandler(mPrevious); }
  FailureLog(const FailureLog&) = delete;
  FailureLog& operator=(const FailureLog&) = delete;

  int32_t Handle(const char*, const char*, int32_t, const char* condition,
                 const char* message) override {
    const std::string text = message ? message : "";
    if (text.find("is not built yet") == std::string::npos) {
      failures.push_back(std::string(condition ? condition : "") + ": " + text);
    }
    return 1;
  }

  std::vector<std::string> failures;

 private:
  FailureHandler* mPrevious;
};

struct Options {
  BuildTarget target = HostBuildTarget();
  bool sandbox = false;
  bool noMainProgram = false;
  PragmaState pragmas;
  // Called once the text is parsed, while the compilation still exists.
  std::function<void(SrcContext&)> inspect;
};

struct Compilation {
  int parseResult = -1;
  std::string tac;
  std::vector<std::pair<int32_t, int32_t>> errors;  // code and line, from 0
  std::vector<std::pair<int32_t, int32_t>> warnings;
  std::vector<DiagnosticRecord> errorRecords;
  std::vector<DiagnosticRecord> warningRecords;
  std::vector<std::string> failures;
};

// The text ends in a line feed, as every script's source does. The declarations are read and
// resolved first; a text whose declarations cannot be read is not compiled.
inline Compilation Compile(const std::string& text, const Options& options = {}) {
  Compilation compilation;
  FailureLog failures;
  DiagnosticLog log;
  const std::string source = text + "\n";
  // Declarations are laid out for the target; the next compilation finds the host's again.
  SetTargetPointerSize(options.target);
  struct HostPointers {
    ~HostPointers() { SetTargetPointerSize(HostBuildTarget()); }
  } restore;
  std::unique_ptr<UnitSymbol> unit =
      ParseDeclarationString(KORVstring("Script"), source.c_str(), &log);
  if (unit) {
    Miner miner;
    miner.Add(*unit, KORVstring("Script"));
    std::unique_ptr<GlobalSymbolTable> global = miner.Resolve();
    SrcContext context(options.target);
    context.mErrorListener = &log;
    context.mUnitName = KORVstring("Script");
    context.mSandbox = options.sandbox;
    context.mNoMainProgram = options.noMainProgram;
    context.SetInitialPragmas(options.pragmas);
    context.mPragmas = options.pragmas;
    context.blocks.Enter(global.get());
    LexerSetSource(source.c_str());
    compilation.parseResult = yyparse();
    compilation.tac = PrintTac(*context.mCode->Code());
    if (options.inspect) options.inspect(context);
  }
  for (const DiagnosticRecord& record : log.errors) {
    compilation.errors.emplace_back(record.GetCode(), record.GetSourceRange().line);
  }
  for (const DiagnosticRecord& record : log.warnings) {
    compilation.warnings.emplace_back(record.GetCode(), record.GetSourceRange().line);
  }
  compilation.errorRecords = log.errors;
  compilation.warningRecords = log.warnings;
  compilation.failures = failures.failures;
  return compilation;
}

// The printed lines of the function that begins with the line holding the text, up to its Leave.
inline std::vector<std::string> FunctionLines(const std::string& tac, const std::string& enter) {
  std::vector<std::string> lines;
  size_t start = tac.find(enter);
  if (start == std::string::npos) return lines;
  start = tac.rfind('\n', start) + 1;
  while (start < tac.size()) {
    size_t end = tac.find('\n', start);
    if (end == std::string::npos) end = tac.size();
    std::string line = tac.substr(start, end - start);
    line.erase(0, line.find_first_not_of(' '));
    lines.push_back(line);
    if (line.rfind("Leave", 0) == 0) break;
    start = end + 1;
  }
  return lines;
}

// Whether each text is part of a line, in this order, the lines of one after those of the one
// before.
inline bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& texts) {
  size_t next = 0;
  for (const std::string& text : texts) {
    while (next < lines.size() and lines[next].find(text) == std::string::npos) ++next;
    if (next == lines.size()) return false;
    ++next;
  }
  return true;
}

inline bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  return InOrder(lines, {text});
}

}  // namespace korvel::testing
