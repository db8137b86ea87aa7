// The engine's way to translated code, as far as it does not depend on the compiler's result.
#include "plugin/ScriptCompile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/plugin/PluginFixture.h"

namespace korvel {
namespace {

using ScriptCompileTest = PluginFixture;

// Ends a compilation from inside it, where a failure is reported.
struct StopCompile {};

TEST_F(ScriptCompileTest, ACompilationWhileAnotherIsUnderWayIsRefusedAsAlreadyRunning) {
  Script first("ZumiScript");
  Script second("KvScript");
  std::string raised;
  handler.onFailure = [&] {
    try {
      CompileScript(EngineOf(second), kOptimizationLevelNone);
    } catch (const ScriptException& exception) {
      raised = ClassNameOf(exception.Exception());
    }
    throw StopCompile{};
  };
  EXPECT_THROW(CompileScript(EngineOf(first), kOptimizationLevelNone), StopCompile);
  EXPECT_EQ(raised, "KvScriptAlreadyRunningException");

  // Once the first has ended, the second may start.
  handler.onFailure = [] { throw StopCompile{}; };
  EXPECT_THROW(CompileScript(EngineOf(second), kOptimizationLevelNone), StopCompile);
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
