// The plug-in's entry and the host functions it finds through the resolver.
#include <gtest/gtest.h>

#include <string>

#include "host/HostObjects.h"
#include "plugin/HostCalls.h"
#include "tests/plugin/PluginFixture.h"

extern "C" void KORVPluginMain(korvel::HostResolver resolver);

namespace korvel {
namespace {

using PluginEntryTest = PluginFixture;

TEST_F(PluginEntryTest, ASecondEntryIsReportedAndRegistersTheClassesAgain) {
  const HostClass* before = FindClass("ZumiScript");
  KORVPluginMain(HostResolve);
  ASSERT_EQ(handler.messages.size(), 1U);
  EXPECT_NE(handler.messages[0].find("Plugin loaded twice?"), std::string::npos);
  const HostClass* after = FindClass("ZumiScript");
  EXPECT_NE(after, before);
  EXPECT_EQ(after->mEvents.size(), 5U);
  Script script("ZumiScript");
  EXPECT_EQ(script.State(), kStateReady);
}

TEST_F(PluginEntryTest, NullHandlesAnswerWithoutTroublingTheHost) {
  EXPECT_EQ(host::NewInstanceOf(nullptr), nullptr);
  EXPECT_STREQ(host::BytesOf(nullptr), "");
  EXPECT_EQ(host::HostStringLength(nullptr), 0);
  EXPECT_EQ(host::StringGetCStringWithLength(nullptr, nullptr), nullptr);
  EXPECT_TRUE(handler.messages.empty());
}

}  // namespace
}  // namespace korvel
