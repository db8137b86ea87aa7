// The engine's way to translated code, as far as it does not depend on the compiler's result.
#include "plugin/ScriptCompile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/plugin/PluginFixture.h"

namespace korvel {
namespace {

using ScriptCompileTest = PluginFixture;

TEST_F(ScriptCompileTest, ACompilationWhileAnotherIsUnderWayIsRefusedAsAlreadyRunning) {
  Script first("ZumiScript");
  Script second("KvScript");
  std::string raised;
  int32_t reports = 0;
  // The declaration error's event comes while the first compilation is under way.
  first.OnCompilerError([&](const ScriptLocation&, int32_t, const ScriptDetails&) {
    ++reports;
    try {
      CompileScript(EngineOf(second), kOptimizationLevelNone);
    } catch (const ScriptException& exception) {
      raised = ClassNameOf(exception.Exception());
    }
    return false;
  });
  first.SetSource("Sub\n");
  EXPECT_EQ(CompileScript(EngineOf(first), kOptimizationLevelNone), nullptr);
  EXPECT_GT(reports, 0);
  EXPECT_EQ(raised, "KvScriptAlreadyRunningException");

  // The end of a compilation lifts the refusal: a new one starts, and refuses in its turn.
  raised.clear();
  reports = 0;
  EXPECT_EQ(CompileScript(EngineOf(first), kOptimizationLevelNone), nullptr);
  EXPECT_GT(reports, 0);
  EXPECT_EQ(raised, "KvScriptAlreadyRunningException");
}

TEST_F(ScriptCompileTest, EachEngineHasAUnitOfItsOwnNamedByItsWholeAddress) {
  Script script("ZumiScript");
  const ScriptEngine& engine = EngineOf(script);
  char expected[32];
  std::snprintf(expected, sizeof expected, "KvScript%016llX",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&engine)));
  EXPECT_EQ(ScriptUnitName(engine).View(), expected);
}

}  // namespace
}  // namespace korvel
