// The plug-in in a host that offers nothing but class registration: the entry completes, and every
// other host function answers 0 without being called.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/ScriptHost.h"
#include "plugin/HostCalls.h"
#include "support/Failure.h"
#include "text/KORVstring.h"

// The test passes the plug-in entry a resolver that knows two names and returns null for the rest.
// That resolver, and the two functions it hands out, note what they receive in file-level
// variables, which the test reads once the entry has returned. The wrappers in host are then
// called directly. They go through the resolver given to the entry, so the entry has to run first.
// A local failure handler collects the failed conditions along the way.
extern "C" void KORVPluginMain(korvel::HostResolver resolver);

namespace korvel {
namespace {

std::vector<std::string> gAsked;
std::vector<std::string> gRegistered;
int32_t gVersion = 0;

void RegisterVersion(int32_t version) { gVersion = version; }
void RegisterClass(PluginClassRecord* record) { gRegistered.emplace_back(record->mName); }

// The name is noted before it is answered, so lookups that find nothing are counted too.
void* SparseResolver(const char* name) {
  gAsked.emplace_back(name);
  if (std::strcmp(name, "RegisterPluginVersion") == 0) {
    return reinterpret_cast<void*>(RegisterVersion);
  }
  if (std::strcmp(name, "PluginRegisterClass") == 0) return reinterpret_cast<void*>(RegisterClass);
  return nullptr;
}

class Recorder final : public FailureHandler {
 public:
  // Answering 1 lets execution go on after the failure. A null condition becomes empty text, since
  // a std::string cannot be built from null.
  int32_t Handle(const char*, const char*, int32_t, const char* condition, const char*) override {
    conditions.emplace_back(condition ? condition : "");
    return 1;
  }
  std::vector<std::string> conditions;
};

TEST(SparseHostTest, TheEntryCompletesAndEveryOtherFunctionAnswersNothing) {
  Recorder recorder;
  FailureHandler* replaced = SetFailureHandler(&recorder);
  KORVPluginMain(SparseResolver);
  EXPECT_EQ(gVersion, kPluginInterfaceVersion);
  EXPECT_EQ(gRegistered,
            (std::vector<std::string>{
                "KvScript", "KvScriptException", "KvScriptAlreadyRunningException", "ZumiScript",
                "ZumiScriptException", "ZumiScriptAlreadyRunningException", "ZumiScriptLocation"}));
  EXPECT_TRUE(recorder.conditions.empty());

  const KORVstring text("abc");
  // Drops the names asked for up to here, so that the count below covers just the two
  // KORVBuildString calls that follow.
  gAsked.clear();
  EXPECT_EQ(host::KORVBuildString("abc", 3), nullptr);
  EXPECT_FALSE(host::KORVinRuntime());
  EXPECT_EQ(host::PluginNewInstance("ZumiScriptLocation"), nullptr);
  EXPECT_EQ(host::StringGetCStringWithLength(text.Record(), nullptr), nullptr);
  EXPECT_EQ(host::HostStringLength(text.Record()), 0);
  // A missing function is asked for again next time.
  EXPECT_EQ(host::KORVBuildString("abc", 3), nullptr);
  EXPECT_EQ(std::count(gAsked.begin(), gAsked.end(), "KORVBuildString"), 2);

  // Without the script resolver each lookup is a failure, and finds nothing.
  EXPECT_EQ(host::KVScriptCallResolver("StringLen"), nullptr);
  EXPECT_EQ(host::RuntimeClassOf(nullptr), nullptr);
  EXPECT_EQ(host::KORVCountClassMethods(nullptr), 0);
  // One condition for each of the three calls above.
  EXPECT_EQ(recorder.conditions, std::vector<std::string>(3, "sKVScriptResolver"));
  // The recorder is a local, so the earlier handler must be back before it goes out of scope.
  SetFailureHandler(replaced);
}

}  // namespace
}  // namespace korvel
