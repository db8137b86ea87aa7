// The plug-in embedded as an application embeds it, through the application header alone: a
// script that calls its context object, asks its user, starts afresh on each run and lets the
// application work while it loops or is being optimised.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/ScriptHost.h"

namespace korvel {
namespace {

// The context object's state, as an application would keep it behind its members.
int32_t gVolume = 0;
int32_t gYields = 0;
// What the members were last called with: the object, and the property's parameter.
int64_t gSelf = 0;
intptr_t gParameter = 0;

int32_t Twice(int64_t self, int32_t value) {
  gSelf = self;
  return 2 * value;
}
int32_t GetVolume(int64_t, intptr_t parameter) {
  gParameter = parameter;
  return gVolume;
}
void SetVolume(int64_t, intptr_t parameter, int32_t value) {
  gParameter = parameter;
  gVolume = value;
}
void CountYield() { ++gYields; }

class EmbeddingTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    static std::unique_ptr<PluginLibrary> plugin = PluginLibrary::Load(KORVEL_PLUGIN_PATH, &error);
    ASSERT_TRUE(plugin) << error;
  }

  void SetUp() override {
    gVolume = 0;
    gYields = 0;
    HostSettings settings;
    settings.mYield = &CountYield;
    ConfigureHost(settings);
    mScript.OnPrint([this](std::string_view text) { mPrinted.emplace_back(text); });
    mScript.OnCompilerError(
        [this](const ScriptLocation& where, int32_t code, const ScriptDetails&) {
          mErrors.push_back("line " + std::to_string(where.mLine) + ": " +
                            EnumerationEntryName("ZumiScript", "Errors", code));
          return false;
        });
    mScript.OnRuntimeError(
        [this](HostObject exception) { mErrors.push_back(ExceptionMessage(exception)); });
  }
  void TearDown() override { ConfigureHost(HostSettings()); }

  // Runs the source and answers what it printed; a compile or run-time error fails the test.
  std::vector<std::string> Run(const char* source) {
    mPrinted.clear();
    mScript.SetSource(source);
    mScript.Run();
    EXPECT_EQ(mErrors, std::vector<std::string>()) << source;
    return mPrinted;
  }

  Script mScript{"ZumiScript"};
  std::vector<std::string> mPrinted;
  std::vector<std::string> mErrors;
};

using Lines = std::vector<std::string>;

TEST_F(EmbeddingTest, TheScriptCallsItsContextsMethodAndProperty) {
  static const ContextMethod methods[] = {
      {reinterpret_cast<CodeAddress>(Twice), "Function Twice(value As Integer) As Integer"},
  };
  static const ContextProperty properties[] = {
      {reinterpret_cast<CodeAddress>(GetVolume), reinterpret_cast<CodeAddress>(SetVolume), 12,
       "Volume As Integer"},
  };
  ASSERT_NE(DefineContextClass("Mixer", methods, properties), nullptr);
  const ObjectRef mixer = NewInstance("Mixer");
  ASSERT_TRUE(mixer);
  mScript.SetContext(mixer.get());
  gVolume = 4;
  EXPECT_EQ(Run("Print Str(Twice(21))\n"
                "Print Str(Volume)\n"
                "Volume = Volume + Twice(3)\n"
                "Print Str(Volume)\n"),
            (Lines{"42", "4", "10"}));
  EXPECT_EQ(gVolume, 10);
  EXPECT_EQ(gSelf, reinterpret_cast<int64_t>(mixer.get()));
  EXPECT_EQ(gParameter, 12);
}

TEST_F(EmbeddingTest, InputIsAnsweredByTheApplication) {
  std::vector<std::string> prompts;
  mScript.OnInput([&](std::string_view prompt) {
    prompts.emplace_back(prompt);
    return prompts.size() == 1 ? std::string("Zoë") : std::string("7");
  });
  EXPECT_EQ(Run("Dim name As String = Input(\"Name? \")\n"
                "Dim age As Integer = Val(Input(\"Age? \"))\n"
                "Print \"Hello \" + name + \", \" + Str(age + 1)\n"),
            (Lines{"Hello Zoë, 8"}));
  EXPECT_EQ(prompts, (Lines{"Name? ", "Age? "}));
}

TEST_F(EmbeddingTest, EachRunStartsFromFreshGlobals) {
  mScript.SetSource(
      "Dim count As Integer = 40\n"
      "Sub Bump()\n"
      "  count = count + 1\n"
      "End Sub\n"
      "Bump\n"
      "Bump\n"
      "Print Str(count)\n");
  for (int run = 0; run < 2; ++run) {
    mPrinted.clear();
    mScript.Run();
    EXPECT_EQ(mPrinted, Lines{"42"}) << "run " << run;
  }
  EXPECT_EQ(mErrors, Lines());
}

TEST_F(EmbeddingTest, TheApplicationIsYieldedToWhileALoopRuns) {
  EXPECT_EQ(Run("Dim total As Int64\n"
                "For i As Integer = 1 To 5000000\n"
                "  total = total + (i Mod 7)\n"
                "Next\n"
                "Print Str(total)\n"),
            Lines{"15000000"});
  // The loop yields at its first round and then each time a fixed span of processor time has
  // passed, which the loop's run lasts several times over.
  EXPECT_GE(gYields, 2);
}

TEST_F(EmbeddingTest, TheApplicationIsYieldedToWhileTheScriptIsOptimised) {
  std::string source;
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(i);
    source += "Function Step" + n +
              "(x As Integer) As Integer\n"
              "  Dim sum As Integer\n"
              "  For k As Integer = 1 To x\n"
              "    If k Mod 3 = 0 Then sum = sum + k * ";
    source += n +
              " Else sum = sum - k\n"
              "  Next\n"
              "  Return sum\n"
              "End Function\n";
  }
  source += "Print Str(Step1(9) + Step2(3))\n";
  mScript.SetSource(source);
  ASSERT_TRUE(mScript.Precompile(2));
  EXPECT_GT(gYields, 0);
  EXPECT_EQ(mErrors, Lines());
  mScript.Run();
  // Step1(9): 3+6+9 less the other six (1+2+4+5+7+8 = 27) is -9; Step2(3): 6 - 3 = 3.
  EXPECT_EQ(mPrinted, Lines{"-6"});
}

// The application reads what a script put into an exception that it did not catch, and the
// runtime's exception classes outlive every run: a script's own class of one of their names
// neither ends them nor takes their place.
TEST_F(EmbeddingTest, ExceptionsReachTheApplicationAndTheirClassesOutliveEachRun) {
  const char* refusing =
      "Class Refusal\n"
      "  Inherits RuntimeException\n"
      "End Class\n"
      "Dim missing As Refusal\n"
      "Try\n"
      "  missing.ErrorNumber = 1\n"
      "Catch e As NilObjectException\n"
      "  Print \"nil\"\n"
      "End Try\n"
      "Dim r As New Refusal\n"
      "r.Message = \"no entry\"\n"
      "Raise r\n";
  const char* impostor =
      "Class RuntimeException\n"
      "End Class\n"
      "Class NilObjectException\n"
      "  Inherits RuntimeException\n"
      "End Class\n"
      "Raise New NilObjectException\n";
  std::vector<std::string> classes;
  mScript.OnRuntimeError([&](HostObject exception) {
    classes.push_back(ClassNameOf(exception));
    mErrors.push_back(ExceptionMessage(exception));
  });
  for (const char* source : {refusing, impostor, refusing}) {
    mPrinted.clear();
    mScript.SetSource(source);
    mScript.Run();
    EXPECT_EQ(mPrinted, source == impostor ? Lines() : Lines{"nil"});
  }
  EXPECT_EQ(classes, (Lines{"Refusal", "NilObjectException", "Refusal"}));
  EXPECT_EQ(mErrors, (Lines{"no entry", "", "no entry"}));
}

}  // namespace
}  // namespace korvel
