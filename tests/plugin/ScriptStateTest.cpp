// The states of a script object, and what may change while its engine compiles or runs.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "host/HostObjects.h"
#include "tests/plugin/PluginFixture.h"

namespace korvel {
namespace {

using ScriptStateTest = PluginFixture;

TEST_F(ScriptStateTest, RunCompletesAndResetReturnsToReady) {
  for (const char* flavour : {"KvScript", "ZumiScript"}) {
    Script script(flavour);
    EXPECT_EQ(script.State(), kStateReady) << flavour;
    script.SetSource("Print \"hello\"");
    script.Run();
    EXPECT_EQ(script.State(), kStateCompleted) << flavour;
    script.Reset();
    EXPECT_EQ(script.State(), kStateReady) << flavour;
  }
}

TEST_F(ScriptStateTest, PrecompileLeavesTheStateAlone) {
  Script script("ZumiScript");
  script.Run();
  ASSERT_EQ(script.State(), kStateCompleted);
  EXPECT_FALSE(script.Precompile(kOptimizationLevelHigh));
  EXPECT_EQ(script.State(), kStateCompleted);
}

TEST_F(ScriptStateTest, SettingTheSourceMakesAFinishedScriptReadyAndTheContextDoesNot) {
  Script script("KvScript");
  script.Run();
  const ObjectRef context = NewInstance("Dictionary");
  script.SetContext(context.get());
  EXPECT_EQ(script.State(), kStateCompleted);
  script.SetSource("x");
  EXPECT_EQ(script.State(), kStateReady);
}

TEST_F(ScriptStateTest, ACompilerErrorOfAKvScriptAbortsItWithOrWithoutAHandler) {
  for (bool withHandler : {false, true}) {
    Script script("KvScript");
    int reports = 0;
    if (withHandler) script.OnCompilerError([&](auto&&...) { return ++reports, false; });
    EXPECT_FALSE(EngineOf(script).CompilerError(DiagnosticRecord(5, SourceRange::Line(2))));
    EXPECT_EQ(script.State(), kStateAborted);
    EXPECT_EQ(reports, withHandler ? 1 : 0);
  }
}

// Nothing of a failed compile is kept: each Run compiles the source again and reports again.
TEST_F(ScriptStateTest, ASourceThatDoesNotCompileEndsEachRunAsItsFlavourSays) {
  const struct {
    const char* flavour;
    int32_t state;
  } cases[] = {{"KvScript", kStateAborted}, {"ZumiScript", kStateCompleted}};
  for (const auto& c : cases) {
    Script script(c.flavour);
    std::vector<int32_t> errorLines;
    script.OnCompilerError([&](const ScriptLocation& l, int32_t, const ScriptDetails&) {
      errorLines.push_back(l.mLine);
      return false;
    });
    int32_t printed = 0;
    script.OnPrint([&](std::string_view) { ++printed; });
    script.SetSource("Print \"before\"\nx = 1\n");
    script.Run();
    EXPECT_EQ(script.State(), c.state) << c.flavour;
    script.Run();
    EXPECT_EQ(script.State(), c.state) << c.flavour;
    EXPECT_EQ(errorLines, (std::vector<int32_t>{2, 2})) << c.flavour;
    EXPECT_EQ(printed, 0) << c.flavour;
  }
}

TEST_F(ScriptStateTest, ZumiScriptCompilerEventsLeaveTheStateAlone) {
  Script script("ZumiScript");
  script.OnCompilerError([](auto&&...) { return false; });
  EngineOf(script).CompilerError(DiagnosticRecord(5, SourceRange::Line(2)));
  EngineOf(script).CompilerWarning(DiagnosticRecord(1, SourceRange::Line(2)));
  EXPECT_EQ(script.State(), kStateReady);
}

// What a handler meets when it changes the source or the context from inside the engine: here
// from the compiler error that the source gives, while the engine compiles, or runs.
TEST_F(ScriptStateTest, SourceAndContextCannotChangeWhileTheEngineCompilesOrRuns) {
  struct Case {
    const char* flavour;
    bool duringRun;
    bool changeContext;
  };
  for (const Case& c : {Case{"ZumiScript", false, false}, Case{"ZumiScript", true, true},
                        Case{"KvScript", false, true}, Case{"KvScript", true, false}}) {
    Script script(c.flavour);
    script.SetSource("old");
    const ObjectRef context = NewInstance("Dictionary");
    std::optional<std::string> raised;
    script.OnCompilerError([&](const ScriptLocation&, int32_t, const ScriptDetails&) {
      // A nested Reset makes the state Ready, which alone would let the change through.
      script.Reset();
      try {
        if (c.changeContext) {
          script.SetContext(context.get());
        } else {
          script.SetSource("new");
        }
      } catch (const ScriptException& exception) {
        raised = ClassNameOf(exception.Exception());
      }
      return false;
    });
    if (c.duringRun) {
      script.Run();
    } else {
      script.Precompile(kOptimizationLevelNone);
    }
    ASSERT_TRUE(raised) << c.flavour << " " << c.duringRun;
    EXPECT_EQ(raised.value_or(""), std::string(c.flavour) + "AlreadyRunningException");
    EXPECT_EQ(EngineOf(script).SourceText(), "old\n");
    EXPECT_EQ(EngineOf(script).GetContext(), nullptr);
    // Afterwards both may change again.
    script.SetSource("new");
    EXPECT_EQ(EngineOf(script).SourceText(), "new\n");
  }
}

// The one reference to the script, which an event handler lets go of while the script runs.
HostObject gScriptToRelease = nullptr;
const HostObject* gHeldContext = nullptr;

bool ReleaseTheScript(HostObject, HostObject, int32_t, HostObject) {
  UnlockObject(std::exchange(gScriptToRelease, nullptr));
  EXPECT_EQ((*gHeldContext)->mReferenceCount, 2U) << "destroyed while running";
  return false;
}

TEST_F(ScriptStateTest, AScriptReleasedDuringItsOwnRunLivesUntilTheRunReturns) {
  HostObject script = NewObject(FindClass("ZumiScript"));  // The test's one reference.
  const ObjectRef context = NewInstance("Dictionary");
  HostObject held = context.get();
  CommonScriptSetContext(script, 0, held);
  ASSERT_EQ(held->mReferenceCount, 2U);
  AttachHandler(script, *FindEvent(ClassOf(script), "CompilerError"),
                reinterpret_cast<CodeAddress>(&ReleaseTheScript));
  const StringRef source("Sub Go(a As Integer, a As String)\nEnd Sub\n");
  ScriptSourceSetter(script, 0, source.get());
  gScriptToRelease = script;
  gHeldContext = &held;
  ScriptMethodRun(script);
  EXPECT_EQ(gScriptToRelease, nullptr) << "the compiler error was raised";
  EXPECT_EQ(held->mReferenceCount, 1U) << "not destroyed once the run returned";
}

}  // namespace
}  // namespace korvel
