#include "support/Failure.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

class FailureTest : public testing::Test {
 protected:
  RecordingHandler handler;
};

TEST_F(FailureTest, CheckAsksTheHandlerOnlyWhenItsConditionFails) {
  const int value = 3;
  EXPECT_TRUE(KV_CHECK(value == 3));
  EXPECT_TRUE(handler.calls.empty());

  const int line = __LINE__ + 1;
  EXPECT_FALSE(KV_CHECK(value > 5, "too small"));
  ASSERT_EQ(handler.calls.size(), 1U);
  const RecordingHandler::Call& call = handler.calls[0];
  EXPECT_EQ(call.condition, "value > 5");
  EXPECT_EQ(call.message, "too small");
  EXPECT_EQ(call.line, line);
  // Named from the top of the source tree, wherever that was checked out.
  EXPECT_EQ(call.file, "tests/support/FailureTest.cpp");
  EXPECT_EQ(call.function, "TestBody");

  EXPECT_FALSE(KV_CHECK(value < 0));
  EXPECT_EQ(handler.calls.at(1).message, "");
}

TEST_F(FailureTest, ReportFailureAnswersAsTheHandlerDoes) {
  handler.answer = 0;
  EXPECT_EQ(ReportFailure("a.cpp", 1, "0", "", "F"), 0);
  handler.answer = 7;
  EXPECT_EQ(ReportFailure("a.cpp", 1, "0", "", "F"), 7);
}

// The log is mirrored to the standard error here, so that the record can be read back.
TEST_F(FailureTest, EveryFailureLeavesARecordInTheSystemLog) {
  openlog("failure-test", LOG_PERROR, LOG_USER);
  const std::string longMessage(2000, 'm');
  testing::internal::CaptureStderr();
  ReportFailure("src/text/KORVstring.cpp", 42, "0", "no record", "Compare");
  ReportFailure(nullptr, 7, nullptr, longMessage.c_str(), nullptr);
  const std::string logged = testing::internal::GetCapturedStderr();
  openlog(nullptr, 0, LOG_USER);
  closelog();

  EXPECT_NE(logged.find("Runtime Error\nPlease report what caused this error along with the "
                        "information below.\nsrc/text/KORVstring.cpp: 42\nFailure Condition: "
                        "0\nno record"),
            std::string::npos)
      << logged;
  // A record is cut to fit, and missing texts are written empty.
  const size_t second = logged.find(": 7\nFailure Condition: \nmmm");
  ASSERT_NE(second, std::string::npos) << logged;
  const size_t record = logged.rfind("Runtime Error", second);
  EXPECT_EQ(logged.find_first_not_of('m', logged.find("\nmmm", second) + 1) - record, 1023U);
  ASSERT_EQ(handler.calls.size(), 2U);
  EXPECT_EQ(handler.calls[1].file, "(null)");
}

// What a child process wrote on its own terminal, and how it ended.
struct TerminalRun {
  std::string shown;
  int status = 0;
};

// How a child ends whose new terminal could not become its standard error.
constexpr int kNoTerminal = 125;

// Runs body in a child process whose controlling terminal, and standard error, is a new pseudo
// terminal. Each line of answers is typed once the alert has asked for it; the child exits with
// the body's result.
TerminalRun RunOnTerminal(const std::function<int()>& body, std::vector<std::string> answers) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0);
  grantpt(master);
  unlockpt(master);
  const std::string slavePath = ptsname(master);
  const pid_t child = fork();
  if (child == 0) {
    alarm(30);  // an alert that never gets its answer must not hold up the tests
    setsid();
    const int slave = open(slavePath.c_str(), O_RDWR);
    if (slave < 0 or dup2(slave, STDERR_FILENO) < 0) _exit(kNoTerminal);
    _exit(body());
  }
  TerminalRun run;
  size_t answered = 0;
  for (char buffer[256];;) {
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;
    run.shown.append(buffer, static_cast<size_t>(got));
    if (answered < answers.size() and run.shown.ends_with("Quit or Continue? [Quit] ")) {
      const std::string typed = answers[answered++] + "\n";
      EXPECT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    }
  }
  waitpid(child, &run.status, 0);
  close(master);
  return run;
}

class AlertTest : public testing::Test {
 protected:
  AlertTest() : mReplaced(SetFailureHandler(nullptr)) {}
  ~AlertTest() override { SetFailureHandler(mReplaced); }

 private:
  FailureHandler* mReplaced;
};

TEST_F(AlertTest, TheUserChoosesBetweenQuitAndContinue) {
  struct Case {
    std::vector<std::string> answers;
    bool continues;
  };
  const Case cases[] = {
      {{"c"}, true}, {{"Continue"}, true}, {{"maybe", "C"}, true},
      {{""}, false}, {{"q"}, false},       {{"QUIT"}, false},
  };
  for (const Case& c : cases) {
    const TerminalRun run = RunOnTerminal(
        [] { return ReportFailure("src/a.cpp", 12, "0", "Lost", "Go") == 1 ? 0 : 3; }, c.answers);
    const std::string said = c.answers.back();
    EXPECT_NE(run.shown.find("Runtime Error\r\nLocation: src/a.cpp:12\r\nMessage: Lost\r\n"),
              std::string::npos)
        << run.shown;
    if (c.continues) {
      EXPECT_TRUE(WIFEXITED(run.status) and WEXITSTATUS(run.status) == 0) << said;
    } else {
      EXPECT_TRUE(WIFSIGNALED(run.status) and WTERMSIG(run.status) == SIGABRT) << said;
      EXPECT_NE(run.shown.find("src/a.cpp:12: Go: Assertion `0, \"Lost\"' failed."),
                std::string::npos)
          << run.shown;
    }
  }
}

TEST_F(AlertTest, TheAlertShowsTheConditionAndMessageOnlyWhenTheySaySomething) {
  const TerminalRun run =
      RunOnTerminal([] { return ReportFailure("b.cpp", 3, "false", "", "Go"); }, {"q"});
  EXPECT_NE(run.shown.find("Location: b.cpp:3\r\nCondition: false\r\nQuit or Continue?"),
            std::string::npos)
      << run.shown;
  // A given message, though empty, stays in the assertion report.
  EXPECT_NE(run.shown.find("Assertion `false, \"\"' failed."), std::string::npos) << run.shown;
}

TEST_F(AlertTest, WithoutATerminalAFailureQuits) {
  EXPECT_DEATH(
      {
        setsid();
        ReportFailure("c.cpp", 9, "x > 1", nullptr, "Go");
      },
      "c.cpp:9: Go: Assertion `x > 1' failed.");
}

TEST(AbortFailureHandlerTest, EndsTheProcessAtOnce) {
  AbortFailureHandler abort;
  FailureHandler* replaced = SetFailureHandler(&abort);
  EXPECT_EXIT(ReportFailure("d.cpp", 1, "0", "", "Go"), testing::KilledBySignal(SIGABRT), "");
  SetFailureHandler(replaced);
}

}  // namespace
}  // namespace korvel
