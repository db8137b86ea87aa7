// An application's handler may act on the script whose event it handles: run it again, reset
// it, or change its source or context, from every event and from the yield. The engine refuses
// what it cannot do at that moment with an exception, and the script serves the next run as
// before.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/ScriptHost.h"

namespace korvel {
namespace {

// The yield is the host's, not the script's: it reaches the test through this.
std::function<void()> gOnYield;
void Yield() {
  if (gOnYield) gOnYield();
}

enum class Hook { kPrint, kInput, kCompilerWarning, kCompilerError, kRuntimeError, kYield };
enum class Action { kRun, kReset, kSetSource, kSetContext };

struct Case {
  Hook hook;
  const char* source;  // Calls the hook at least once.
};

const Case kCases[] = {
    {Hook::kPrint, "Print \"one\"\nPrint \"two\"\n"},
    {Hook::kInput, "Dim answer As String = Input(\"?\")\nPrint answer\n"},
    {Hook::kCompilerWarning, "Sub Main()\n  Dim unused As Integer\nEnd Sub\nMain\n"},
    {Hook::kCompilerError, "Dim x As Integer = \"text\"\nUndefined\n"},
    {Hook::kRuntimeError, "Print \"raising\"\nRaise New RuntimeException\n"},
    {Hook::kYield,
     "Dim total As Int64\nFor i As Integer = 1 To 3000000\n  total = total + (i Mod 7)\nNext\n"
     "Print Str(total)\n"},
};

// Does to a script what a handler of its asks; the engine refuses some of it while it compiles or
// runs the script, which is an answer as good as any.
void Perform(Action action, Script& script, HostObject context) {
  try {
    switch (action) {
      case Action::kRun: script.Run(); break;
      case Action::kReset: script.Reset(); break;
      case Action::kSetSource: script.SetSource("Print \"replaced\"\n"); break;
      case Action::kSetContext: script.SetContext(context); break;
    }
  } catch (const ScriptException&) {  // NOLINT(bugprone-empty-catch)
  }
}

// Sends every event of the script, and the yield, to act with the hook it came through; what the
// script prints goes to printed first, its input is "typed", and a compiler error does not stop it.
void SendEveryHookTo(Script& script, std::vector<std::string>& printed,
                     const std::function<void(Hook)>& act) {
  script.OnPrint([&printed, act](std::string_view text) {
    printed.emplace_back(text);
    act(Hook::kPrint);
  });
  script.OnInput([act](std::string_view) {
    act(Hook::kInput);
    return std::string("typed");
  });
  script.OnCompilerWarning(
      [act](const ScriptLocation&, int32_t, const ScriptDetails&) { act(Hook::kCompilerWarning); });
  script.OnCompilerError([act](const ScriptLocation&, int32_t, const ScriptDetails&) {
    act(Hook::kCompilerError);
    return false;
  });
  script.OnRuntimeError([act](HostObject) { act(Hook::kRuntimeError); });
  gOnYield = [act] { act(Hook::kYield); };
}

class HandlerActionsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    static std::unique_ptr<PluginLibrary> plugin = PluginLibrary::Load(KORVEL_PLUGIN_PATH, &error);
    ASSERT_TRUE(plugin) << error;
  }
  void SetUp() override {
    HostSettings settings;
    settings.mYield = &Yield;
    ConfigureHost(settings);
  }
  void TearDown() override {
    gOnYield = nullptr;
    ConfigureHost(HostSettings());
  }
};

TEST_F(HandlerActionsTest, AHandlerMayRunResetOrChangeItsScriptFromEveryEvent) {
  for (const char* flavour : {"ZumiScript", "KvScript"}) {
    for (const Case& c : kCases) {
      for (Action action :
           {Action::kRun, Action::kReset, Action::kSetSource, Action::kSetContext}) {
        SCOPED_TRACE(std::string(flavour) + " hook " + std::to_string(static_cast<int>(c.hook)) +
                     " action " + std::to_string(static_cast<int>(action)));
        Script script(flavour);
        const ObjectRef context = NewInstance("Dictionary");
        std::vector<std::string> printed;
        int acted = 0;
        // Acts once: a nested run meets the same hook again.
        const auto act = [&](Hook hook) {
          if (hook != c.hook or acted++ != 0) return;
          Perform(action, script, context.get());
        };
        SendEveryHookTo(script, printed, act);

        script.SetSource(c.source);
        script.Run();
        gOnYield = nullptr;
        // A KvScript reports no warnings.
        if (c.hook != Hook::kCompilerWarning or script.IsZumiScript()) {
          EXPECT_GT(acted, 0) << "the hook was never called";
        }

        printed.clear();
        script.SetSource("Print \"after\"\n");
        script.Run();
        EXPECT_EQ(printed, std::vector<std::string>{"after"});
      }
    }
  }
}

// What leaves a handler of the application's: an exception of its own, or the refusal that comes
// from running a second script while the first is being compiled.
enum class Escape { kThrow, kRunAnother };

// A script's State, and Precompile's levels.
constexpr int32_t kRunning = 1;
constexpr int32_t kCompleted = 2;
constexpr int32_t kAborted = 3;
constexpr int32_t kRunOnly = -1;  // No Precompile before the Run.

// Wherever the exception comes from, at every level, it reaches the application or the script,
// and the script object serves the next run, with no Reset, as before.
TEST_F(HandlerActionsTest, AnExceptionFromEveryEventAndTheYieldLeavesTheScriptUsable) {
  for (const char* flavour : {"ZumiScript", "KvScript"}) {
    for (const Case& c : kCases) {
      for (int32_t level : {kRunOnly, 0, 1, 2}) {
        for (Escape escape : {Escape::kThrow, Escape::kRunAnother}) {
          SCOPED_TRACE(std::string(flavour) + " hook " + std::to_string(static_cast<int>(c.hook)) +
                       " level " + std::to_string(level) + " escape " +
                       std::to_string(static_cast<int>(escape)));
          Script script(flavour);
          Script another("KvScript");
          another.SetSource("Print \"another\"\n");
          another.Run();
          std::vector<std::string> printed;
          int raised = 0;
          int caught = 0;
          const auto act = [&](Hook hook) {
            if (hook != c.hook or raised != 0) return;
            ++raised;
            if (escape == Escape::kThrow) throw ScriptException(NewInstance("RuntimeException"));
            another.Run();
            --raised;
          };
          SendEveryHookTo(script, printed, act);
          ObjectRef reported;
          script.OnRuntimeError([&](HostObject exception) {
            ++caught;
            reported = ObjectRef::Retain(exception);
            act(Hook::kRuntimeError);
          });

          script.SetSource(c.source);
          for (bool precompile : {true, false}) {
            if (precompile and level == kRunOnly) continue;
            try {
              if (precompile) {
                script.Precompile(level);
              } else {
                script.Run();
              }
            } catch (const ScriptException&) {
              ++caught;
            }
          }
          gOnYield = nullptr;
          // A run-time exception, and a KvScript's compiler error, abort the script even when
          // their handler throws.
          if ((c.hook == Hook::kRuntimeError and raised != 0) or
              (c.hook == Hook::kCompilerError and not script.IsZumiScript())) {
            EXPECT_EQ(script.State(), kAborted);
          } else {
            EXPECT_NE(script.State(), kRunning);
          }
          if (raised != 0) {
            EXPECT_GT(caught, 0) << "the exception was lost";
          }
          if (reported) {
            EXPECT_EQ(reported.get()->mReferenceCount, 1U) << "the script kept the exception";
          }
          // The other script, refused while the first one compiled, keeps its state.
          EXPECT_EQ(another.State(), kCompleted) << "as a refused Run found it";
          another.SetSource("Print \"again\"\n");
          another.Run();
          EXPECT_EQ(another.State(), kCompleted);

          printed.clear();
          script.SetSource("Print \"after\"\n");
          script.Run();
          EXPECT_EQ(printed, std::vector<std::string>{"after"});
          EXPECT_EQ(script.State(), kCompleted);
        }
      }
    }
  }
}

}  // namespace
}  // namespace korvel
