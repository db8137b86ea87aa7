/*
 * Logs a failure first and only then asks the current handler, so the record is written even when
 * the handler never returns. One atomic pointer, shared by all threads, names that handler.
 * AssertionFailed passes by both the log and the handler.
 */
#include "support/Failure.h"

// The assertion report stops the process in every build, whatever NDEBUG says.
#undef NDEBUG
#include <cassert>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Alert.h"
#include "platform/SystemLog.h"

namespace korvel {
namespace {

// Formatting a null text with %s, or building a std::string from one, is undefined behaviour.
const char* OrEmpty(const char* text) { return text ? text : ""; }
bool IsGiven(const char* text) { return text and *text; }

void LogFailure(const char* file, int32_t line, const char* condition, const char* message) {
  char record[1024];
  // A record too long for the buffer is cut at 1023 characters, and the message, being last, is
  // lost first.
  std::snprintf(record, sizeof record,
                "Runtime Error\nPlease report what caused this error along with the information "
                "below.\n%s: %d\nFailure Condition: %s\n%s",
                OrEmpty(file), line, OrEmpty(condition), OrEmpty(message));
  LogCritical(record);
}

// Asks the user; what comes of Quit, or of an alert that cannot be shown, is the assertion report.
class AlertFailureHandler final : public FailureHandler {
 public:
  int32_t Handle(const char* function, const char* file, int32_t line, const char* condition,
                 const char* message) override {
    std::string text = "Location: " + std::string(OrEmpty(file)) + ":" + std::to_string(line);
    // "0" stands for a check that fails wherever it is reached, which says nothing more.
    if (IsGiven(condition) and std::strcmp(condition, "0") != 0) {
      text += "\nCondition: " + std::string(condition);
    }
    if (IsGiven(message)) text += "\nMessage: " + std::string(message);
    if (RunErrorAlert(text.c_str()) == AlertAnswer::kContinue) return 1;

    // Condition "count > 0" with message "empty list" reads: count > 0, "empty list".
    std::string expression = OrEmpty(condition);
    if (message) expression += ", \"" + std::string(message) + "\"";
    __assert_fail(expression.c_str(), OrEmpty(file), static_cast<unsigned>(line),
                  OrEmpty(function));
  }
};

// Constant initialization puts both in place before any static constructor runs, so a failure
// reported that early finds a handler.
constinit AlertFailureHandler gAlertHandler;
constinit std::atomic<FailureHandler*> gHandler = &gAlertHandler;

}  // namespace

int32_t AbortFailureHandler::Handle(const char*, const char*, int32_t, const char*, const char*) {
  std::abort();
}

FailureHandler* SetFailureHandler(FailureHandler* handler) {
  // The pointer is never null, so ReportFailure calls through it unchecked.
  return gHandler.exchange(handler ? handler : &gAlertHandler);
}

int32_t ReportFailure(const char* file, int32_t line, const char* condition, const char* message,
                      const char* function) {
  LogFailure(file, line, condition, message);
  // No lock is held during the call: a handler just replaced may still be running on another
  // thread, so it must outlive such calls.
  return gHandler.load()->Handle(function, file, line, condition, message);
}

void AssertionFailed(const char* file, int32_t line, const char* condition, const char* function) {
  __assert_fail(OrEmpty(condition), OrEmpty(file), static_cast<unsigned>(line), OrEmpty(function));
}

}  // namespace korvel
