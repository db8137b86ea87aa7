// The korvel command: runs one script file, printing what it prints and telling of its mistakes.
#include <syslog.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/ScriptHost.h"

namespace {

using korvel::ScriptDetails;
using korvel::ScriptLocation;

// The exit statuses that scripts and shells rely on.
enum ExitStatus {
  kCompleted = 0,
  kCompileErrors = 1,
  kUncaughtException = 2,
  kBadArguments = 64,
  kUnreadableFile = 66,
  kNoPlugin = 70,
  kOutputFailed = 74,
};

constexpr const char* kUsage =
    "usage: korvel [-O0|-O1|-O2] FILE\n"
    "       korvel --code [-O0|-O1|-O2] FILE\n"
    "       korvel --help\n"
    "\n"
    "Runs the Korvel script in FILE. -O0, -O1 and -O2 choose how much the script is optimised\n"
    "before it runs; -O2 is the default. With --code it compiles the script without running it\n"
    "and prints what the compiler makes of it: the three-address code, the LLVM IR before and\n"
    "after optimisation, and the machine code.\n";

struct Arguments {
  int32_t mLevel = 2;
  bool mListCode = false;
  std::string mFile;
};

// Reads options and the file name in any order; a later -O overrides an earlier one. A second file
// name or an unknown option makes it fail, and so does having no file at all. arguments may be
// partly filled in by then.
bool Parse(int argc, char** argv, Arguments& arguments) {
  bool haveFile = false;
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    if (argument.size() == 3 && argument.starts_with("-O") && argument[2] >= '0' &&
        argument[2] <= '2') {
      arguments.mLevel = argument[2] - '0';
    } else if (argument == "--code") {
      arguments.mListCode = true;
    } else if (!argument.starts_with("-") && !haveFile) {
      arguments.mFile = argument;
      haveFile = true;
    } else {
      return false;
    }
  }
  return haveFile;
}

// Finds the plug-in relative to the running executable rather than the working directory:
// /opt/k/bin/korvel leads to /opt/k/lib/libkorvel.so.
std::string PluginPath() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return (self.parent_path().parent_path() / "lib" / "libkorvel.so").string();
}

// Splits at \n, \r or \r\n, without keeping the line ends. "a\r\nb\n" gives "a", "b" and an empty
// last line, and empty text gives one empty line. The views point into text, which has to outlive
// them.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    lines.push_back(text.substr(start, end - start));
    if (end == text.size()) break;
    // A \r\n pair is skipped as one line end; otherwise each such file would show an empty line
    // after every real one and the line numbers would drift.
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

// The line's characters, each as its bytes.
std::vector<std::string_view> Characters(std::string_view line) {
  std::vector<std::string_view> characters;
  for (size_t position = 0; position < line.size();) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so they stay with the byte before
    // them: "é", two bytes long, becomes one entry.
    size_t next = position + 1;
    while (next < line.size() && (static_cast<unsigned char>(line[next]) & 0xC0) == 0x80) ++next;
    characters.push_back(line.substr(position, next - position));
    position = next;
  }
  return characters;
}

// Writes compile diagnostics and uncaught exceptions to standard error, quoting the source line
// where there is one. It keeps its own copy of the source because the lines are views into it.
class Reporter {
 public:
  Reporter(std::string file, std::string source)
      : mFile(std::move(file)), mSource(std::move(source)), mLines(Lines(mSource)) {}

  void Diagnostic(const char* kind, const char* enumeration, const ScriptLocation& location,
                  int32_t code, const ScriptDetails& details) const {
    std::string name = korvel::EnumerationEntryName("ZumiScript", enumeration, code);
    if (name.empty()) name = "Unknown";
    // A diagnostic about the whole text has no line.
    std::cerr << mFile;
    if (location.mLine >= 1) std::cerr << ':' << location.mLine;
    if (location.mLine >= 1 && location.mColumn >= 0) std::cerr << ':' << location.mColumn + 1;
    std::cerr << ": " << kind << ": " << name << " (" << code << ")\n";
    for (const auto& [key, value] : details) std::cerr << "  " << key << ": " << value << '\n';
    Underline(location);
  }

  void Uncaught(korvel::HostObject exception) const {
    std::cerr << mFile << ": uncaught " << korvel::ClassNameOf(exception);
    const std::string message = korvel::ExceptionMessage(exception);
    if (!message.empty()) std::cerr << ": " << message;
    std::cerr << '\n';
  }

 private:
  // Quotes the line and marks the range below it. The end column is exclusive: columns 4 to 7 give
  // four blanks and three marks. A range that runs on to another line, or has no end column, is
  // marked to the end of its first line.
  void Underline(const ScriptLocation& location) const {
    if (location.mLine < 1 || static_cast<size_t>(location.mLine) > mLines.size()) return;
    const std::string_view line = mLines[location.mLine - 1];
    std::cerr << "  " << line << '\n';
    // Columns count characters, and so do the marks: one under each character of the range.
    const std::vector<std::string_view> characters = Characters(line);
    const auto length = static_cast<int32_t>(characters.size());
    // Clamping keeps the loop below within characters, even for a column that is negative or past
    // the end of the line.
    const int32_t first = std::clamp(location.mColumn, 0, length);
    int32_t last = location.mEndLine == location.mLine && location.mEndColumn >= 0
                       ? std::min(location.mEndColumn, length)
                       : length;
    if (location.mColumn < 0) last = length;
    std::string marks;
    for (int32_t index = 0; index < first; ++index) {
      // Tabs are repeated as tabs so that the marks line up whatever the terminal's tab width.
      marks += characters[index] == "\t" ? '\t' : ' ';
    }
    // An empty range, such as an error at the very end of the line, still gets one mark.
    marks.append(std::max(last - first, 1), '^');
    std::cerr << "  " << marks << '\n';
  }

  std::string mFile;
  // mSource must stay declared before mLines: members are initialised in this order, and mLines is
  // built from the finished mSource, not from the constructor's moved-from parameter.
  std::string mSource;
  std::vector<std::string_view> mLines;
};

// Receives each stage of the listing from the plug-in. The text comes with a size, so it is
// printed by length, and a newline is added only where the text lacks one.
void PrintStage(const char* stage, const char* text, size_t size) {
  std::cout << ";;;; " << stage << "\n" << std::string_view(text, size);
  if (size > 0 && text[size - 1] != '\n') std::cout << '\n';
}

}  // namespace

// Reads the script before loading the plug-in, so an unreadable file is reported first. All
// handlers are registered before compilation starts, and they only set flags; the exit status is
// chosen at the end.
int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::cout << kUsage;
    return std::cout.flush() ? kCompleted : kOutputFailed;
  }
  Arguments arguments;
  if (!Parse(argc, argv, arguments)) {
    std::cerr << kUsage;
    return kBadArguments;
  }

  std::ifstream input(arguments.mFile, std::ios::binary);
  std::ostringstream text;
  // Inserting a buffer that holds nothing counts as a failure, so an empty file is told by a peek.
  const bool empty = input && input.peek() == std::ifstream::traits_type::eof() && !input.bad();
  if (!empty && (!input || !(text << input.rdbuf()))) {
    std::cerr << "korvel: cannot read " << arguments.mFile << ": " << std::strerror(errno) << '\n';
    return kUnreadableFile;
  }
  const std::string source = text.str();

  // A reader that goes away is output that could not be written, not the end of the process.
  std::signal(SIGPIPE, SIG_IGN);
  // Internal failures are written to the log; the log of a command is the terminal too.
  openlog("korvel", LOG_PERROR, LOG_USER);
  // mConsoleApplication is also the setting that GlobalMethod checks before it offers App to
  // scripts.
  korvel::ConfigureHost({.mBuiltApplication = true, .mConsoleApplication = true});
  std::string error;
  auto plugin = korvel::PluginLibrary::Load(PluginPath(), &error);
  if (!plugin) {
    std::cerr << "korvel: cannot load the scripting plug-in: " << error << '\n';
    return kNoPlugin;
  }
  if (arguments.mListCode && !plugin->ListCode(&PrintStage)) {
    std::cerr << "korvel: the scripting plug-in cannot list its code\n";
    return kNoPlugin;
  }

  const Reporter reporter(arguments.mFile, source);
  // The handlers capture these flags and the reporter by reference, so they are declared before
  // the script and outlive it.
  bool compileErrors = false;
  bool uncaught = false;
  bool outputFailed = false;
  korvel::Script script("ZumiScript");
  script.OnPrint([&](std::string_view line) {
    std::cout << line << '\n';
    if (!std::cout) outputFailed = true;
  });
  script.OnInput([](std::string_view prompt) {
    // The prompt goes to standard error to keep it out of redirected output, and is flushed
    // because the command then waits for input. At end of input the answer is an empty string.
    std::cerr << prompt << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    if (answer.ends_with('\r')) answer.pop_back();
    return answer;
  });
  script.OnCompilerError(
      [&](const ScriptLocation& location, int32_t code, const ScriptDetails& details) {
        compileErrors = true;
        reporter.Diagnostic("error", "Errors", location, code, details);
        return false;
      });
  script.OnCompilerWarning(
      [&](const ScriptLocation& location, int32_t code, const ScriptDetails& details) {
        // Warnings set no flag, so they leave the exit status alone.
        reporter.Diagnostic("warning", "Warnings", location, code, details);
      });
  script.OnRuntimeError([&](korvel::HostObject exception) {
    uncaught = true;
    reporter.Uncaught(exception);
  });

  script.SetSource(source);
  // Precompiling is enough for --code; the script runs only when it compiled and no listing was
  // asked for.
  if (script.Precompile(arguments.mLevel) && !arguments.mListCode) script.Run();
  // Buffered output may fail only when it is flushed, so the stream is tested again afterwards.
  // Compile errors then take precedence over an uncaught exception, and that over failed output.
  std::cout.flush();
  if (!std::cout) outputFailed = true;
  if (compileErrors) return kCompileErrors;
  if (uncaught) return kUncaughtException;
  return outputFailed ? kOutputFailed : kCompleted;
}
