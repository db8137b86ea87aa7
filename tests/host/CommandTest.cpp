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
      {"-O1 /", 66, "cannot read /: Is a directory"},
      {"--help >/dev/full", 74, ""},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunCommand(c.arguments);
    EXPECT_EQ(outcome.status, c.status) << c.arguments;
    EXPECT_NE(outcome.output.find(c.output), std::string::npos) << c.arguments << outcome.output;
  }
}

// A script with no statements at all runs, and ends as any finished script does.
TEST(CommandTest, AnEmptyScriptRunsAndCompletes) {
  const std::string path = testing::TempDir() + "empty.kv";
  std::ofstream(path).close();
  const Outcome outcome = RunCommand("-O0 " + path);
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_EQ(outcome.output, "");
}

// A mistake in the script is reported at its place, with the source line underlined, and the
// command ends with status 1.
TEST(CommandTest, ACompileErrorIsShownAtItsPlace) {
  const std::string path = testing::TempDir() + "twice.kv";
  std::ofstream(path) << "Sub Go(a As Integer, a As String)\nEnd Sub\n";
  const Outcome outcome = RunCommand("-O0 " + path);
  EXPECT_EQ(outcome.status, 1);
  const std::string expected = path +
                               ":1:22: error: DuplicateIdentifier (22)\n"
                               "  Sub Go(a As Integer, a As String)\n"
                               "                       ^\n";
  EXPECT_EQ(outcome.output.substr(0, expected.size()), expected) << outcome.output;
}

// With --code the script is compiled and not run, and each stage of what the compiler makes is
// printed under its heading, in the order in which the compiler makes them.
TEST(CommandTest, TheCodeOptionListsEveryStageWithoutRunning) {
  const std::string path = testing::TempDir() + "listed.kv";
  std::ofstream(path) << "Function Twice(n As Integer) As Integer\n  Return n * 2\nEnd Function\n"
                         "For i As Integer = 1 To 2\n  Print Str(Twice(21))\nNext\n";
  const Outcome outcome = RunCommand("--code -O2 " + path);
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  size_t previous = 0;
  for (const char* stage : {";;;; three-address code\n", ";;;; LLVM IR\n",
                            ";;;; optimised LLVM IR\n", ";;;; machine code\n"}) {
    const size_t found = outcome.output.find(stage, previous);
    ASSERT_NE(found, std::string::npos) << stage << outcome.output;
    previous = found;
  }
  EXPECT_NE(outcome.output.find("Twice"), std::string::npos);
  EXPECT_NE(outcome.output.find("\tret", previous), std::string::npos);
  EXPECT_EQ(outcome.output.find("\n42\n"), std::string::npos);
}

// Columns and marks count characters; a diagnostic about the whole text has no line, and an
// exception without a message is named alone.
TEST(CommandTest, ReportsArePlacedByCharacterAndLeaveOutWhatTheyLack) {
  struct Case {
    const char* name;
    const char* script;
    int status;
    const char* report;  // after the path
  } cases[] = {
      {"accents", "Dim é As Integer\nPrint Str(é) + Str(CAFÉ)\n", 1,
       ":2:20: error: UndefinedIdentifier (11)\n"
       "  Print Str(é) + Str(CAFÉ)\n"
       "                     ^^^^\n"},
      {"nowhere", "Print \"a\"\nGoTo away\n", 1,
       ": error: JumpToMissingLabel (168)\n"
       "  Label: away\n"},
      {"silent", "Dim a() As Integer\nPrint Str(a(3))\n", 2, ": uncaught OutOfBoundsException\n"},
  };
  for (const Case& c : cases) {
    const std::string path = testing::TempDir() + c.name + ".kv";
    std::ofstream(path) << c.script;
    const Outcome outcome = RunCommand("-O0 " + path);
    EXPECT_EQ(outcome.status, c.status) << c.name;
    EXPECT_EQ(outcome.output, path + c.report) << c.name;
  }
}

}  // namespace
