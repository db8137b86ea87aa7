#include "platform/Alert.h"

#include "platform/ASCIICase.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <mutex>
#include <string>

namespace korvel {
namespace {

// A terminal opened for one alert, closed with it.
class Terminal {
 public:
  Terminal() : mFile(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  ~Terminal() {
    if (mFile >= 0) close(mFile);
  }

  bool IsOpen() const { return mFile >= 0; }

  bool Write(const std::string& text) const {
    for (size_t done = 0; done < text.size();) {
      const ssize_t written = write(mFile, text.data() + done, text.size() - done);
      if (written <= 0) return false;
      done += static_cast<size_t>(written);
    }
    return true;
  }

  // One line without its end; false at the end of input or on an error.
  bool ReadLine(std::string& line) const {
    line.clear();
    for (char byte = 0;;) {
      // The alert waits for the answer under its lock, so that one question is asked at a time.
      // NOLINTNEXTLINE(clang-analyzer-unix.BlockInCriticalSection)
      const ssize_t got = read(mFile, &byte, 1);
      if (got <= 0) return false;
      if (byte == '\n') return true;
      line += byte;
    }
  }

 private:
  int mFile;
};

bool IsAnswer(const std::string& line, const char* word) {
  return line.size() == 1 ? LowerASCII(line[0]) == LowerASCII(word[0])
                          : CompareIgnoringASCIICase(line, word) == 0;
}

}  // namespace

AlertAnswer RunErrorAlert(const char* text) {
  static std::mutex alerting;
  const std::lock_guard one_at_a_time(alerting);

  const Terminal terminal;
  if (!terminal.IsOpen()) return AlertAnswer::kFailed;
  if (!terminal.Write(std::string("\nRuntime Error\n") + (text ? text : "") + "\n")) {
    return AlertAnswer::kFailed;
  }
  for (std::string line;;) {
    if (!terminal.Write("Quit or Continue? [Quit] ") or !terminal.ReadLine(line)) {
      return AlertAnswer::kFailed;
    }
    if (line.empty() or IsAnswer(line, "quit")) return AlertAnswer::kQuit;
    if (IsAnswer(line, "continue")) return AlertAnswer::kContinue;
  }
}

}  // namespace korvel
