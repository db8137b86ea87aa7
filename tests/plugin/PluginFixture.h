// The plug-in's code linked into the test with the host runtime: the entry has been called once
// with the host's resolver, and internal failures are recorded and go on.
// A test may also act at the moment of a failure, which is inside the engine's compile or run.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/ScriptHost.h"
#include "plugin/ScriptClasses.h"
#include "plugin/ScriptEngine.h"
#include "support/Failure.h"

namespace korvel {

class PluginFixture : public testing::Test {
 protected:
  class Handler final : public FailureHandler {
   public:
    int32_t Handle(const char*, const char*, int32_t, const char* condition,
                   const char* message) override {
      messages.push_back(std::string(condition ? condition : "") + "|" + (message ? message : ""));
      if (onFailure) std::exchange(onFailure, nullptr)();
      return 1;
    }
    std::vector<std::string> messages;
    std::function<void()> onFailure;
  };

  static void SetUpTestSuite();
  void SetUp() override { mReplaced = SetFailureHandler(&handler); }
  void TearDown() override { SetFailureHandler(mReplaced); }

  static ScriptEngine& EngineOf(const Script& script) {
    return *GetScriptData(script.Object())->mEngine;
  }

  Handler handler;

 private:
  FailureHandler* mReplaced = nullptr;
};

}  // namespace korvel
