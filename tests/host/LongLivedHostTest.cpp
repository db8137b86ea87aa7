// An application that keeps one script object for its whole life: round after round it sets a
// new source, compiles and runs it, with compile errors and uncaught exceptions among the rounds,
// and its resident memory and address space stop growing once the first rounds have warmed up.
//
// The test runs a few hundred rounds; KORVEL_HOST_ROUNDS asks for more, as in
// `KORVEL_HOST_ROUNDS=10000 build/release/tests/host/host_tests --gtest_filter='LongLived*'`.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/ScriptHost.h"

namespace korvel {
namespace {

// What /proc/self/statm tells of the process, in bytes.
struct MemoryUse {
  int64_t mAddressSpace = 0;
  int64_t mResident = 0;
};

MemoryUse CurrentMemoryUse() {
  MemoryUse use;
  long pages = 0;
  long resident = 0;
  if (FILE* file = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2) pages = resident = 0;
    std::fclose(file);
  }
  const int64_t pageSize = sysconf(_SC_PAGESIZE);
  use.mAddressSpace = pages * pageSize;
  use.mResident = resident * pageSize;
  return use;
}

// The kinds of round, in turn. Each one's source differs from the last one's, so that each round
// compiles afresh; the number also reaches the program.
std::string SourceOfRound(int round) {
  const std::string n = std::to_string(round);
  switch (round % 4) {
    case 0:
      return "Dim total As Int64 = " + n +
             "\n"
             "Function Label(k As Integer) As String\n"
             "  Static calls As Integer\n"
             "  calls = calls + 1\n"
             "  Return \"k\" + Str(k) + \"/\" + Str(calls)\n"
             "End Function\n"
             "Dim text As String\n"
             "For i As Integer = 1 To 20\n"
             "  total = total + i\n"
             "  text = Left(text + Label(i), 200)\n"
             "Next\n"
             "Print Str(total) + \" \" + Str(Len(text))\n";
    case 1: return "Dim x As Integer = " + n + "\nx = x + \"words\"\nUndefined " + n + "\n";
    case 2:
      return "Function Endless(n As Integer) As Integer\n"
             "  Dim word As String = Str(n)\n"
             "  Return Endless(n + " +
             n +
             ") + Len(word)\n"
             "End Function\n"
             "Print Str(Endless(0))\n";
    default:
      return "Sub Main(word As String)\n"
             "  Select Case Len(word)\n"
             "  Case 0\n"
             "    Print \"empty\"\n"
             "  Case Else\n"
             "    Print Uppercase(word) + Str(" +
             n +
             ")\n"
             "  End Select\n"
             "End Sub\n"
             "Main \"round\"\n";
  }
}

class LongLivedHostTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    static std::unique_ptr<PluginLibrary> plugin = PluginLibrary::Load(KORVEL_PLUGIN_PATH, &error);
    ASSERT_TRUE(plugin) << error;
  }
};

TEST_F(LongLivedHostTest, MemoryIsFlatOverManyRounds) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers find a leak in a few rounds, and make each round several times slower.
  constexpr int kRounds = 40;
#else
  constexpr int kRounds = 300;
#endif
  const char* requested = std::getenv("KORVEL_HOST_ROUNDS");
  const int rounds = requested ? std::atoi(requested) : kRounds;
  constexpr int kWarmUp = 100;

  Script script("ZumiScript");
  int printed = 0;
  int errors = 0;
  int uncaught = 0;
  script.OnPrint([&](std::string_view) { ++printed; });
  script.OnCompilerError([&](const ScriptLocation&, int32_t, const ScriptDetails&) {
    ++errors;
    return false;
  });
  script.OnRuntimeError([&](HostObject) { ++uncaught; });

  MemoryUse warm;
  for (int round = 0; round < rounds; ++round) {
    if (round == kWarmUp) warm = CurrentMemoryUse();
    script.SetSource(SourceOfRound(round));
    script.Run();
  }
  const MemoryUse end = CurrentMemoryUse();

  // Every kind of round did what it should, every time.
  EXPECT_EQ(printed, (rounds + 3) / 4 + rounds / 4);
  EXPECT_EQ(uncaught, (rounds + 1) / 4);
  EXPECT_GE(errors, 2 * ((rounds + 2) / 4));

#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer keeps freed memory aside for a while, and finds leaks by itself.
  (void)warm;
  (void)end;
#else
  if (rounds > kWarmUp) {
    const double kMiB = 1024.0 * 1024.0;
    std::printf("after %d rounds: resident %+.1f MiB, address space %+.1f MiB since round %d\n",
                rounds, (end.mResident - warm.mResident) / kMiB,
                (end.mAddressSpace - warm.mAddressSpace) / kMiB, kWarmUp);
    // A leak of a kilobyte a round would pass these in the short run, but a round leaks more
    // than that when it keeps a compilation, a module or a run's globals.
    EXPECT_LT(end.mResident - warm.mResident, 4 * 1024 * 1024);
    EXPECT_LT(end.mAddressSpace - warm.mAddressSpace, 16 * 1024 * 1024);
  }
#endif
}

}  // namespace
}  // namespace korvel
