// A failure handler for tests: it records each internal failure and lets execution go on, in place
// of the alert, for as long as it lives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/Failure.h"

namespace korvel {

class RecordingHandler final : public FailureHandler {
 public:
  struct Call {
    std::string function, file, condition, message;
    int32_t line;
  };

  RecordingHandler() : mReplaced(SetFailureHandler(this)) {}
  RecordingHandler(const RecordingHandler&) = delete;
  RecordingHandler& operator=(const RecordingHandler&) = delete;
  ~RecordingHandler() { SetFailureHandler(mReplaced); }

  int32_t Handle(const char* function, const char* file, int32_t line, const char* condition,
                 const char* message) override {
    const auto text = [](const char* given) { return given ? given : "(null)"; };
    calls.push_back({text(function), text(file), text(condition), text(message), line});
    return answer;
  }

  // The conditions reported so far, and forgets them.
  std::vector<std::string> TakeConditions() {
    std::vector<std::string> conditions;
    for (const Call& call : calls) conditions.push_back(call.condition);
    calls.clear();
    return conditions;
  }

  std::vector<Call> calls;
  int32_t answer = 1;

 private:
  FailureHandler* mReplaced;
};

}  // namespace korvel
