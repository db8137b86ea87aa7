// The korvel command as a shell runs it: its arguments, its output and its exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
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

// The glue that only tables and the host reach (a stored property's stubs, the builder of a
// class's table) and what runs once a run (a shared property's initializer) is neither optimised
// nor inlined; the glue that runs with every object (its lookup, its destructor) and the script's
// own methods are.
TEST(CommandTest, OnlyTheGlueThatIsSeldomRunIsLeftUnoptimized) {
  const std::string path = testing::TempDir() + "glue.kv";
  std::ofstream(path) << "Class Node\n  Dim count As Integer\n  Dim label As String\n"
                         "  Shared Dim tag As String = \"n\"\n"
                         "  Sub Bump()\n    count = count + 1\n  End Sub\nEnd Class\n"
                         "For i As Integer = 1 To 3\n  Dim n As New Node\n  n.Bump\nNext\n";
  const Outcome outcome = RunCommand("--code -O2 " + path);
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  const size_t from = outcome.output.find(";;;; LLVM IR\n");
  const size_t to = outcome.output.find(";;;; optimised LLVM IR\n");
  ASSERT_LT(from, to);
  std::istringstream listing(outcome.output.substr(from, to - from));
  std::map<std::string, std::string> groupOf;  // function name -> its attribute group
  std::map<std::string, std::string> groups;   // "#n" -> its attributes
  for (std::string line; std::getline(listing, line);) {
    if (line.starts_with("define ")) {
      const size_t name = line.find('@') + (line[line.find('@') + 1] == '"' ? 1 : 0);
      const size_t group = line.find(" #", line.find(')', name));
      groupOf[line.substr(name + 1, line.find('(', name) - name - 1)] =
          line.substr(group + 1, line.find(' ', group + 1) - group - 1);
    } else if (line.starts_with("attributes #")) {
      groups[line.substr(11, line.find(' ', 11) - 11)] = line;
    }
  }
  const auto seldom = [&](const std::string& prefix) {
    const auto found = std::ranges::find_if(
        groupOf, [&](const auto& entry) { return entry.first.starts_with(prefix); });
    if (found == groupOf.end()) ADD_FAILURE() << "no function " << prefix;
    const std::string& attributes = found == groupOf.end() ? "" : groups[found->second];
    const auto has = [&](const char* word) { return attributes.find(word) != std::string::npos; };
    EXPECT_EQ(has(" optnone"), has(" noinline") and has(" cold")) << attributes;
    return has(" optnone") and has(" noinline") and has(" cold");
  };
  for (const char* glue :
       {"Int32.Set", "String.Introspection.SetValue", "Node.__ctblinit", "Node.tag.__Init"}) {
    EXPECT_TRUE(seldom(glue)) << glue;
  }
  for (const char* hot : {"Node.__Lookup", "Node.__Exit", "Node.Bump"}) {
    EXPECT_FALSE(seldom(hot)) << hot;
  }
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
