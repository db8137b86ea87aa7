// The events through which the engines tell a script object's user what happens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/plugin/PluginFixture.h"

namespace korvel {
namespace {

using ScriptEventsTest = PluginFixture;

TEST_F(ScriptEventsTest, PrintHandsOverTheTextAsIs) {
  for (const char* flavour : {"KvScript", "ZumiScript"}) {
    Script script(flavour);
    std::vector<std::string> printed;
    EngineOf(script).Print("unheard");
    script.OnPrint([&](std::string_view text) { printed.emplace_back(text); });
    EngineOf(script).Print("grüße");
    EngineOf(script).Print("");
    EXPECT_EQ(printed, (std::vector<std::string>{"grüße", ""})) << flavour;
  }
}

TEST_F(ScriptEventsTest, InputAnswersACopyOfTheHandlersTextOrNothing) {
  Script script("ZumiScript");
  int32_t length = 99;
  EXPECT_EQ(EngineOf(script).Input("Name? ", &length), nullptr);
  EXPECT_EQ(length, 0) << "without a handler";

  std::string prompt;
  std::string answer = "Zoë";
  script.OnInput([&](std::string_view asked) {
    prompt = asked;
    return answer;
  });
  const auto text = EngineOf(script).Input("Name? ", &length);
  EXPECT_EQ(prompt, "Name? ");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text.get(), static_cast<size_t>(length)), "Zoë");

  answer.clear();
  length = 99;
  EXPECT_EQ(EngineOf(script).Input("Again? ", &length), nullptr);
  EXPECT_EQ(length, 0) << "for an empty answer";
}

TEST_F(ScriptEventsTest, AnUncaughtExceptionReachesRuntimeErrorAndAbortsTheScript) {
  for (const char* flavour : {"KvScript", "ZumiScript"}) {
    Script script(flavour);
    const ObjectRef exception = NewInstance("NilObjectException");
    std::string seen;
    script.OnRuntimeError([&](HostObject raised) { seen = ClassNameOf(raised); });
    EngineOf(script).RuntimeError(exception.get());
    EXPECT_EQ(seen, "NilObjectException") << flavour;
    EXPECT_EQ(script.State(), kStateAborted) << flavour;
    EXPECT_EQ(exception.get()->mReferenceCount, 1U) << "the event keeps no reference";
  }
}

TEST_F(ScriptEventsTest, AKvScriptErrorGivesItsLineFromZeroCodeAndMessage) {
  Script script("KvScript");
  std::vector<ScriptLocation> lines;
  std::vector<std::string> messages;
  script.OnCompilerError([&](const ScriptLocation& l, int32_t code, const ScriptDetails& d) {
    lines.push_back(l);
    messages.push_back(std::to_string(code) + " " + d.at(0).second);
    return true;
  });
  // Every error is told, and a KvScript never asks the compiler to stop.
  EXPECT_FALSE(EngineOf(script).CompilerError(DiagnosticRecord(2, {4, 3, 4, 6})));
  EXPECT_FALSE(EngineOf(script).CompilerError(DiagnosticRecord(11, {4, 8, 4, 9})));
  EXPECT_EQ(messages, (std::vector<std::string>{"2 Error found while compiling",
                                                "11 Error found while compiling"}));
  EXPECT_EQ(lines.at(0).mLine, 5) << "shown from 1 by the application's header";
}

TEST_F(ScriptEventsTest, AZumiScriptReportsOneErrorAndOneWarningPerLineInARow) {
  Script script("ZumiScript");
  script.SetSource("a\nb\nc\nd\ne\nf\ng\n");
  std::vector<int32_t> errorLines;
  std::vector<int32_t> warningLines;
  script.OnCompilerError([&](const ScriptLocation& l, int32_t, const ScriptDetails&) {
    errorLines.push_back(l.mLine);
    return false;
  });
  script.OnCompilerWarning([&](const ScriptLocation& l, int32_t, const ScriptDetails&) {
    warningLines.push_back(l.mLine);
  });
  ScriptEngine& engine = EngineOf(script);
  for (int32_t line : {4, 4, 5, 4})
    engine.CompilerError(DiagnosticRecord(1, SourceRange::Line(line)));
  for (int32_t line : {4, 6, 6})
    engine.CompilerWarning(DiagnosticRecord(1, SourceRange::Line(line)));
  EXPECT_EQ(errorLines, (std::vector<int32_t>{5, 6, 5}));
  EXPECT_EQ(warningLines, (std::vector<int32_t>{5, 7}));

  // A new compilation forgets the lines.
  script.SetSource("");
  engine.Compile(kOptimizationLevelNone);
  engine.CompilerError(DiagnosticRecord(1, SourceRange::Line(4)));
  EXPECT_EQ(errorLines.size(), 4U);
}

TEST_F(ScriptEventsTest, AZumiScriptHandlerThatAnswersTrueAsksTheCompilerToStop) {
  Script script("ZumiScript");
  EXPECT_FALSE(EngineOf(script).CompilerError(DiagnosticRecord(1, SourceRange::Line(0))))
      << "no handler";
  script.OnCompilerError([](auto&&...) { return true; });
  EXPECT_TRUE(EngineOf(script).CompilerError(DiagnosticRecord(1, SourceRange::Line(1))));
}

}  // namespace
}  // namespace korvel
