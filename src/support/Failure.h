// Internal failures: broken invariants of the system itself. A mistake in a script is never one of
// these; it is a diagnostic or a script exception.
#pragma once

#include <cstdint>

namespace korvel {

// Decides what becomes of the process after a failure. Any of the texts may be null.
class FailureHandler {
 public:
  // Answers non-zero to go on.
  virtual int32_t Handle(const char* function, const char* file, int32_t line,
                         const char* condition, const char* message) = 0;

 protected:
  ~FailureHandler() = default;
};

// Ends the process at once, for applications that have nowhere to show an alert.
class AbortFailureHandler final : public FailureHandler {
 public:
  int32_t Handle(const char* function, const char* file, int32_t line, const char* condition,
                 const char* message) override;
};

// Replaces the alert, and answers the handler replaced; null brings the alert back. Handlers are
// borrowed, never destroyed.
FailureHandler* SetFailureHandler(FailureHandler* handler);

// Writes the failure to the system log, then answers as the handler does. Callable from any
// thread.
[[gnu::cold]] int32_t ReportFailure(const char* file, int32_t line, const char* condition,
                                    const char* message, const char* function);

// Stops the process through the C library's assertion report.
[[noreturn, gnu::cold]] void AssertionFailed(const char* file, int32_t line, const char* condition,
                                             const char* function);

}  // namespace korvel

// Reports a failure unless the condition holds, with a message (a C text) if one is given. It is an
// expression with the condition's truth, so that the caller can go on with a neutral result:
//
//   if (!KV_CHECK(mValue)) return {};
#define KV_CHECK(condition, ...)                                                          \
  ::korvel::detail::Checked(static_cast<bool>(condition) ||                               \
                            ::korvel::detail::CheckFailed(__FILE__, __LINE__, #condition, \
                                                          __func__ __VA_OPT__(, ) __VA_ARGS__))

// The same, reporting the condition by the text given: the words under which the failure is known,
// where the code's own would read otherwise.
//
//   if (!KV_CHECK_AS(cls, "newObjClass")) return;
#define KV_CHECK_AS(condition, text, ...)                                           \
  ::korvel::detail::Checked(static_cast<bool>(condition) ||                         \
                            ::korvel::detail::CheckFailed(__FILE__, __LINE__, text, \
                                                          __func__ __VA_OPT__(, ) __VA_ARGS__))

// For an invariant without which there is no going on.
#define KV_ASSERT(condition)    \
  (static_cast<bool>(condition) \
       ? void()                 \
       : ::korvel::AssertionFailed(__FILE__, __LINE__, #condition, __func__))

namespace korvel::detail {

// Lets a check stand as a statement without a warning about its unused value.
constexpr bool Checked(bool holds) { return holds; }

inline bool CheckFailed(const char* file, int32_t line, const char* condition, const char* function,
                        const char* message = "") {
  ReportFailure(file, line, condition, message, function);
  return false;
}

}  // namespace korvel::detail
