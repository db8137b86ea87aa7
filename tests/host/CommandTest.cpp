// The korvel command as a shell runs it: its arguments, its output and its exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

struct Outcome {
  int status;  // The exit status, or 128 plus the signal that ended the command.
  std::string output;
};

Outcome RunCommand(const std::string& arguments) {
  const std::string command = std::string(KORVEL_COMMAND_PATH) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  Outcome outcome{-1, {}};
  if (!pipe) return outcome;
  char buffer[4096];
  while (size_t read = fread(buffer, 1, sizeof buffer, pipe)) outcome.output.append(buffer, read);
  const int status = pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

TEST(CommandTest, ArgumentsAndFilesThatItCannotUse) {
  struct Case {
    const char* arguments;
    int status;
    const char* output;
  } cases[] = {
      {"--help", 0, "usage: korvel [-O0|-O1|-O2] FILE"},
      {"", 64, "usage:"},
      {"-O3 script.kv", 64, "usage:"},
      {"--verbose script.kv", 64, "usage:"},
      {"one.kv two.kv", 64, "usage:"},
      {"--help extra", 64, "usage:"},
      {"-O1 /nonexistent/script.kv", 66, "cannot read /nonexistent/script.kv"},
      {"--help >/dev/full", 74, ""},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunCommand(c.arguments);
    EXPECT_EQ(outcome.status, c.status) << c.arguments;
    EXPECT_NE(outcome.output.find(c.output), std::string::npos) << c.arguments << outcome.output;
  }
}

// Until scripts compile, the command says so and ends at once, as a built console application
// does at an internal failure.
TEST(CommandTest, AScriptMeetsTheCompilerThatIsNotBuiltYet) {
  const std::string path = testing::TempDir() + "hello.kv";
  std::ofstream(path) << "Print \"hello\"\n";
  const Outcome outcome = RunCommand("-O0 " + path);
  EXPECT_NE(outcome.status, 0);
  EXPECT_NE(outcome.output.find("compiling a script is not built yet"), std::string::npos)
      << outcome.output;
}

}  // namespace
