// A compile context for tests, with a listener that keeps every diagnostic it hears.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/types/BuildTarget.h"

namespace korvel {

// Keeps a copy of each diagnostic that a compile context reports, in order, so that tests can
// check it afterwards. CompileFixture makes one such listener and one context and connects the
// two. A test can also set fields that make the callbacks ask the compiler to stop.
class RecordingListener final : public ErrorListener {
 public:
  struct Heard {
    bool error;
    int32_t code;
    SourceRange range;
    std::vector<std::pair<std::string, std::string>> info;
  };

  bool CompilerError(const DiagnosticRecord& record) override {
    Keep(true, record);
    // With stopAfterErrors at 0 the answer is false and errorCount is not raised. With 2, the
    // first error gives false and the second true.
    return stopAfterErrors > 0 && ++errorCount >= stopAfterErrors;
  }
  void CompilerWarning(const DiagnosticRecord& record) override { Keep(false, record); }
  bool ParseProgress(int32_t, int32_t) override { return stopParse; }

  std::vector<int32_t> Codes() const {
    std::vector<int32_t> codes;
    for (const Heard& each : heard) codes.push_back(each.code);
    return codes;
  }

  std::vector<Heard> heard;
  int32_t stopAfterErrors = 0;
  int32_t errorCount = 0;
  bool stopParse = false;

 private:
  void Keep(bool error, const DiagnosticRecord& record) {
    Heard each{error, record.GetCode(), record.GetSourceRange(), {}};
    for (const auto& [name, value] : record.GetInfo()) {
      // Copied into strings, so that the entry does not depend on the record after the callback.
      each.info.emplace_back(std::string(name.View()), std::string(value.View()));
    }
    heard.push_back(std::move(each));
  }
};

class CompileFixture : public ::testing::Test {
 protected:
  CompileFixture() { context.mErrorListener = &listener; }

  // Declared before the context and so destroyed after it, which keeps the context's pointer to it
  // good to the end.
  RecordingListener listener;
  SrcContext context{HostBuildTarget()};
};

}  // namespace korvel
