// The plug-in loaded with dlopen, as an application loads it: its classes, and a script object's
// properties as the host reads and writes them through the class records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/HostObjects.h"
#include "host/ScriptHost.h"

namespace korvel {
namespace {

// Loads the plug-in library and checks what the host sees of it: its exported symbols, its classes
// and enumerations, and the properties and events of its script objects. The suite set-up keeps
// the library in a static pointer, so the tests share one loaded copy and look its classes up by
// name. Script wraps a host object: the tests change the object through the wrapper and read it
// back through its properties. Loading has to come first, because the class lookups depend on the
// registration that it brings about.
class PluginLoadTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    // A static local is initialised once and lives until the process exits, so the library stays
    // loaded between tests.
    static std::unique_ptr<PluginLibrary> plugin = PluginLibrary::Load(KORVEL_PLUGIN_PATH, &error);
    ASSERT_TRUE(plugin) << error;
  }
};

TEST_F(PluginLoadTest, TheLibraryExportsItsEntryAndItsListingAndNothingElse) {
  const std::string command = "nm -D --defined-only " KORVEL_PLUGIN_PATH;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> symbols;
  char line[512];
  while (fgets(line, sizeof line, pipe)) {
    std::string text = line;
    // The name is what follows the last space, less the newline. In "0010 T Foo\n" the last space
    // is at 6 and the last character before the newline at 9, so three characters are taken from
    // 7.
    symbols.push_back(
        text.substr(text.rfind(' ') + 1, text.find_last_not_of('\n') - text.rfind(' ')));
  }
  // A failing nm is reported here, before its short or empty output is compared.
  ASSERT_EQ(pclose(pipe), 0);
  std::ranges::sort(symbols);
  EXPECT_EQ(symbols, (std::vector<std::string>{"KORVPluginListCode", "KORVPluginMain"}));
}

TEST_F(PluginLoadTest, TheSevenClassesAreRegisteredWithTheirSuperclasses) {
  struct Expected {
    const char* name;
    const char* superclass;
    size_t events;
    size_t properties;
  };
  const Expected classes[] = {
      {"KvScript", nullptr, 4, 3},
      {"KvScriptException", "RuntimeException", 0, 0},
      {"KvScriptAlreadyRunningException", "KvScriptException", 0, 0},
      {"ZumiScript", nullptr, 5, 3},
      {"ZumiScriptException", "RuntimeException", 0, 0},
      {"ZumiScriptAlreadyRunningException", "ZumiScriptException", 0, 0},
      {"ZumiScriptLocation", nullptr, 0, 6},
  };
  EXPECT_EQ(PluginVersion(), kPluginInterfaceVersion);
  for (const Expected& expected : classes) {
    const HostClass* type = FindClass(expected.name);
    ASSERT_NE(type, nullptr) << expected.name;
    // A class without a superclass compares as the empty string on both sides.
    EXPECT_EQ(type->mSuperclass ? type->mSuperclass->mName : "",
              expected.superclass ? expected.superclass : "")
        << expected.name;
    EXPECT_EQ(type->mEvents.size(), expected.events) << expected.name;
    EXPECT_EQ(type->mProperties.size(), expected.properties) << expected.name;
    ASSERT_NE(type->mRecord, nullptr);
    EXPECT_EQ(type->mRecord->mFlags, kPluginClassFlag) << expected.name;
  }
  EXPECT_EQ(FindClass("KvScript")->mConstants.size(), 7U);
  EXPECT_EQ(EnumerationEntryName("ZumiScript", "Errors", 1), "Syntax");
  EXPECT_EQ(EnumerationEntryName("ZumiScript", "Errors", 170), "PragmaErrorNeedsMessage");
  // A number that has no entry gives the empty string.
  EXPECT_EQ(EnumerationEntryName("ZumiScript", "Errors", 3), "");
  EXPECT_EQ(EnumerationEntryName("ZumiScript", "Warnings", 13), "ShadowedConstant");
  EXPECT_EQ(EnumerationEntryName("ZumiScript", "States", 2), "Complete");
  EXPECT_EQ(EnumerationEntryName("ZumiScript", "OptimizationLevels", 2), "High");
  const ObjectRef exception = NewInstance("ZumiScriptAlreadyRunningException");
  // RuntimeException is two levels up, so the test must follow the whole superclass chain.
  EXPECT_TRUE(IsInstanceOf(exception.get(), "RuntimeException"));
}

TEST_F(PluginLoadTest, AScriptObjectShowsItsStateSourceAndContext) {
  for (const char* flavour : {"KvScript", "ZumiScript"}) {
    Script script(flavour);
    HostObject object = script.Object();
    EXPECT_EQ(IntegerProperty(object, "State"), 0) << flavour;
    EXPECT_EQ(StringProperty(object, "Source").View(), "") << flavour;
    EXPECT_EQ(ObjectProperty(object, "Context"), nullptr) << flavour;

    script.SetSource("Print \"naïve\"");
    EXPECT_EQ(StringProperty(object, "Source").View(), "Print \"naïve\"") << flavour;
    const ObjectRef context = NewInstance("Dictionary");
    script.SetContext(context.get());
    EXPECT_EQ(ObjectProperty(object, "Context"), context.get()) << flavour;
    script.SetContext(nullptr);
    EXPECT_EQ(ObjectProperty(object, "Context"), nullptr) << flavour;
  }
}

TEST_F(PluginLoadTest, LoadingAgainRegistersNothingTwice) {
  const HostClass* before = FindClass("KvScript");
  std::string error;
  EXPECT_TRUE(PluginLibrary::Load(KORVEL_PLUGIN_PATH, &error)) << error;
  // The same address shows that the second load left the first registration in place.
  EXPECT_EQ(FindClass("KvScript"), before);
  EXPECT_FALSE(PluginLibrary::Load("/nonexistent/libkorvel.so", &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(PluginLoadTest, AScriptObjectThatOutlivesItsWrapperRaisesNoEvents) {
  ObjectRef object;
  std::vector<std::string> printed;
  {
    Script script("ZumiScript");
    script.OnPrint([&](std::string_view text) { printed.emplace_back(text); });
    // This reference keeps the host object alive when the wrapper is destroyed at the end of the
    // block.
    object = ObjectRef::Retain(script.Object());
  }
  const HostEvent* print = FindEvent(ClassOf(object.get()), "Print");
  ASSERT_NE(print, nullptr);
  // The wrapper must have taken its handler off, since the handler's captures may be gone by now.
  EXPECT_EQ(EventHandlerOf(object.get(), *print), nullptr);
}

TEST_F(PluginLoadTest, ALocationStartsAtZero) {
  const ObjectRef location = NewInstance("ZumiScriptLocation");
  for (const char* name : {"Line", "EndLine", "Column", "EndColumn", "Character", "EndCharacter"}) {
    EXPECT_EQ(IntegerProperty(location.get(), name), 0) << name;
  }
}

}  // namespace
}  // namespace korvel
