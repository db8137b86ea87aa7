// The entries that compiled code calls back into the plug-in, as a script object's events see
// them.
#include "plugin/FrameworkEntries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/CompileSetup.h"
#include "tests/plugin/PluginFixture.h"
#include "text/KORVstring.h"
#include "text/TextEncoding.h"

namespace korvel {
namespace {

using ::testing::ElementsAre;
using FrameworkEntriesTest = PluginFixture;

// Covers text going out to the print handler and coming back from the input handler, each time
// through the entry that compiled code calls with a bare string record.
TEST_F(FrameworkEntriesTest, PrintAndInputRaiseTheEventsInUTF8) {
  Script script("ZumiScript");
  std::vector<std::string> printed;
  script.OnPrint([&](std::string_view text) { printed.emplace_back(text); });
  script.OnInput([](std::string_view prompt) { return std::string(prompt) + "!"; });
  ScriptEngine& engine = EngineOf(script);

  // Byte 8E is é in MacRoman, and UTF-8 writes it as C3 A9, so the expected bytes show that the
  // entry converts the text and does not pass it on as it came.
  PrintEntry(&engine, KORVstring("caf\x8E", kEncodingMacRoman).Record());
  // A null record stands for the empty string and still raises the event, hence the second, empty
  // element.
  PrintEntry(&engine, nullptr);
  EXPECT_THAT(printed, ElementsAre("caf\xC3\xA9", ""));

  const KORVstring answer(InputEntry(&engine, KORVstring("why").Record()));
  // The entry handed over one reference, which the handle took as well.
  RemoveReference(answer.Record());
  EXPECT_EQ(answer.View(), "why!");
  EXPECT_EQ(answer.Encoding(), kEncodingUTF8);
}

TEST_F(FrameworkEntriesTest, InputWithoutAHandlerAnswersTheEmptyString) {
  Script script("KvScript");
  // With no handler the answer is a null record, the same form of the empty string that PrintEntry
  // accepts above.
  EXPECT_EQ(InputEntry(&EngineOf(script), KORVstring("name?").Record()), nullptr);
}

TEST_F(FrameworkEntriesTest, TheCurrentEngineIsTheInnermostRunsAndComesBackAfterIt) {
  Script outer("KvScript");
  Script inner("ZumiScript");
  EXPECT_EQ(CurrentEngine(), nullptr);
  {
    CurrentEngineScope outerRun(&EngineOf(outer));
    {
      CurrentEngineScope innerRun(&EngineOf(inner));
      EXPECT_EQ(CurrentEngine(), &EngineOf(inner));
      // Clears the current engine while innerRun is still in scope. Its destructor must therefore
      // put back the engine it found at its start, not depend on what is current when it ends.
      RuntimeExitEntry();
      EXPECT_EQ(CurrentEngine(), nullptr);
    }
    EXPECT_EQ(CurrentEngine(), &EngineOf(outer));
  }
  EXPECT_EQ(CurrentEngine(), nullptr);
}

TEST_F(FrameworkEntriesTest, TheStackLimitLiesInsideTheThreadsStackAndComesBackAfterARun) {
  EXPECT_EQ(StackLimitScope::Limit(), 0U);
  {
    StackLimitScope run;
    // The stack grows downwards, so a limit inside this thread's stack lies below the address of
    // the running frame, yet above zero, which is the value outside a run.
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    EXPECT_GT(StackLimitScope::Limit(), 0U);
    EXPECT_LT(StackLimitScope::Limit(), here);
  }
  EXPECT_EQ(StackLimitScope::Limit(), 0U);
}

TEST_F(FrameworkEntriesTest, ThePlugInsEntriesTakePrecedenceAndEveryRoutineHasAnEntry) {
  const std::unique_ptr<HostEntryMap> entries = MakeHostEntryMap();
  CodeAddress yield = nullptr;
  ASSERT_TRUE(entries->GetEntry(KORVstring("KORVYieldToKV"), yield));
  // Comparing the address, not just the presence of the name, shows that the plug-in's own
  // function is bound even where the host could answer the same name.
  EXPECT_EQ(yield, reinterpret_cast<CodeAddress>(&YieldEntry));
  CodeAddress stack = nullptr;
  ASSERT_TRUE(entries->GetEntry(KORVstring("RuntimeCheckStack"), stack));
  EXPECT_EQ(stack, reinterpret_cast<CodeAddress>(&StackOverflowEntry));
  for (const char* routine : {"RuntimeUnlockObject", "RuntimeRaiseException", "RuntimeExit"}) {
    EXPECT_TRUE(entries->HasEntry(KORVstring(routine))) << routine;
  }
}

}  // namespace
}  // namespace korvel
