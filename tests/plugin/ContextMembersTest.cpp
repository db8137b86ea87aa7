// What a script is offered: the library functions, and the members of its context object.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/core/symbols/ModuleSymbol.h"
#include "host/HostObjects.h"
#include "plugin/HostCallbacks.h"
#include "tests/plugin/PluginFixture.h"

namespace korvel {
namespace {

using ContextMembersTest = PluginFixture;

// The count without a context. Adding or removing a library function means changing this number,
// which the tests below also use as their base.
constexpr size_t kLibraryFunctions = 94;

// The tests identify these stubs by address; no assertion looks at what they return.
int32_t Volume(int64_t, intptr_t) { return 7; }
void SetVolume(int64_t, intptr_t, int32_t) {}
int32_t Length(int64_t) { return 3; }
void Hidden(int64_t) {}

// Builds a class with two visible methods and one visible property among private ones. "Private"
// hides a member in any letter case, but only as a whole word, so PrivateLooking stays visible.
// The tables are static and therefore outlive the call.
HostClass* ContextClass() {
  static const ContextMethod methods[] = {
      {reinterpret_cast<CodeAddress>(Length), "Function Len() As Integer"},
      {reinterpret_cast<CodeAddress>(Hidden), "Private Sub Hidden()"},
      {reinterpret_cast<CodeAddress>(Hidden), "PRIVATE Sub Shouted()"},
      {reinterpret_cast<CodeAddress>(Hidden), "PrivateLooking() As Integer"},
  };
  static const ContextProperty properties[] = {
      {reinterpret_cast<CodeAddress>(Volume), reinterpret_cast<CodeAddress>(SetVolume), 12,
       "Volume As Integer"},
      {reinterpret_cast<CodeAddress>(Volume), nullptr, 0, "private Secret As Integer"},
  };
  return DefineContextClass("Speaker", methods, properties);
}

// Keeps the engine's registration order, which the caller compares exactly.
std::vector<std::string> ContextDeclarations(const ScriptEngine& engine) {
  std::vector<std::string> declarations;
  for (const HostMethod& method : engine.HostMethods()) {
    if (method.mIsContextMember) declarations.emplace_back(method.mDeclaration.View());
  }
  return declarations;
}

TEST_F(ContextMembersTest, EveryLibraryRowIsBoundToItsHostEntry) {
  Script script("KvScript");
  const auto& methods = EngineOf(script).HostMethods();
  ASSERT_EQ(methods.size(), kLibraryFunctions);
  // Matches the whole declaration text, including spacing and defaults, so rewording a library row
  // makes its lookup give null.
  auto entryOf = [&](std::string_view declaration) -> CodeAddress {
    for (const HostMethod& method : methods) {
      if (method.mDeclaration.View() == declaration) return method.mEntry;
    }
    return nullptr;
  };
  // The entry names run crosswise: Mid is bound to the DBCS entry, while the plain StringMid3
  // serves MidB.
  EXPECT_EQ(entryOf("Function Mid(Extends text As String, start As Integer, len As Integer) As "
                    "String"),
            ScriptResolve("StringDBCSMid3"));
  EXPECT_EQ(entryOf("Function MidB(Extends text As String, start As Integer, len As Integer) "
                    "As String"),
            ScriptResolve("StringMid3"));
  EXPECT_EQ(entryOf("Function InStr(Extends haystack As String, start As Integer=0, needle As "
                    "String) As Integer"),
            ScriptResolve("StringExtendsInStr"));
  EXPECT_EQ(entryOf("Function Uppercase(text As String) As String"), ScriptResolve("StringUCase"));
  EXPECT_TRUE(
      std::ranges::none_of(methods, [](const HostMethod& m) { return m.mIsContextMember; }));
}

TEST_F(ContextMembersTest, TheContextOffersItsMembersButThePrivateOnes) {
  Script script("ZumiScript");
  // Adopt takes over the creator's reference without adding one, so the count stays at 1 until a
  // script holds the object too.
  const ObjectRef speaker = ObjectRef::Adopt(NewObject(ContextClass()));
  script.SetContext(speaker.get());
  const ScriptEngine& engine = EngineOf(script);
  EXPECT_EQ(engine.GetContext(), speaker.get());
  EXPECT_EQ(ContextDeclarations(engine),
            (std::vector<std::string>{"Function Len() As Integer", "PrivateLooking() As Integer"}));
  // Context members are added to the library's rows rather than replacing them; 2 is Len and
  // PrivateLooking.
  EXPECT_EQ(engine.HostMethods().size(), kLibraryFunctions + 2);
  ASSERT_EQ(engine.HostProperties().size(), 1U);
  const HostProperty& volume = engine.HostProperties()[0];
  EXPECT_EQ(volume.mDeclaration.View(), "Volume As Integer");
  EXPECT_EQ(volume.mGetter, reinterpret_cast<CodeAddress>(Volume));
  EXPECT_EQ(volume.mSetter, reinterpret_cast<CodeAddress>(SetVolume));
  EXPECT_EQ(volume.mParameter, 12);
}

TEST_F(ContextMembersTest, ChangingTheContextRegistersEverythingOnceAgain) {
  Script script("ZumiScript");
  const ObjectRef first = ObjectRef::Adopt(NewObject(ContextClass()));
  const ObjectRef second = ObjectRef::Adopt(NewObject(ContextClass()));
  script.SetContext(first.get());
  // Setting the same context again must neither repeat its members nor keep an extra reference.
  // The first object's count goes 1, 2, 2 and back to 1 once the second replaces it; a reference
  // leaked here would leave 2.
  script.SetContext(first.get());
  script.SetContext(second.get());
  EXPECT_EQ(EngineOf(script).HostMethods().size(), kLibraryFunctions + 2);
  EXPECT_EQ(EngineOf(script).HostProperties().size(), 1U);
  EXPECT_EQ(first.get()->mReferenceCount, 1U) << "the old context is let go";
  EXPECT_EQ(second.get()->mReferenceCount, 2U) << "the new one is held";
  // A null context drops the members and the script's reference, leaving just the library.
  script.SetContext(nullptr);
  EXPECT_EQ(EngineOf(script).HostMethods().size(), kLibraryFunctions);
  EXPECT_TRUE(EngineOf(script).HostProperties().empty());
  EXPECT_EQ(second.get()->mReferenceCount, 1U);
}

TEST_F(ContextMembersTest, TheFrameworkDeclaresTheLibraryAndTheContextMembersTheScriptMayCall) {
  Script script("ZumiScript");
  const ObjectRef speaker = ObjectRef::Adopt(NewObject(ContextClass()));
  script.SetContext(speaker.get());
  UnitSymbol framework(KORVstring("KvScriptFramework"));
  HostEntryMap entries;
  // The last argument is source text, and host methods are declared only if it names them. Hidden
  // and Secret are named here so that their absence below can come only from being private.
  EncodeHostCallbacks(EngineOf(script), framework, &entries, "Len Hidden Secret CStr");

  // The context's Len() stands beside the library's Len(text); the private members are absent.
  const MethodList lengths = framework.LookupMethods(KORVstring("Len"), kAnyCall);
  ASSERT_FALSE(IsEmpty(lengths));
  int32_t fromContext = 0;
  int32_t fromLibrary = 0;
  for (const MethodSymbol* method : *lengths) {
    // The link name's prefix tells the two origins apart, since both methods answer to the same
    // name.
    ++(method->GetLinkName().View().starts_with("_ctxt_") ? fromContext : fromLibrary);
  }
  EXPECT_EQ(fromContext, 1);
  EXPECT_GE(fromLibrary, 1);
  EXPECT_TRUE(IsEmpty(framework.LookupMethods(KORVstring("Hidden"), kAnyCall)));
  EXPECT_TRUE(IsEmpty(framework.LookupMethods(KORVstring("Secret"), kAnyCall)));

  // CStr takes a Variant, which the host cannot be given; the property becomes its accessors.
  EXPECT_TRUE(IsEmpty(framework.LookupMethods(KORVstring("CStr"), kAnyCall)));
  // The source text above does not mention Volume, so properties are declared whether named or
  // not. Reading and assigning are separate methods under one name, found by the kind of call.
  EXPECT_FALSE(IsEmpty(framework.LookupMethods(KORVstring("Volume"), kPlainCall)));
  EXPECT_FALSE(IsEmpty(framework.LookupMethods(KORVstring("Volume"), kAssignmentCall)));
  CodeAddress getter = nullptr;
  // The link name is derived from the getter's address, and the entry map must lead from it back
  // to that address.
  EXPECT_TRUE(entries.GetEntry(AccessorLinkName(reinterpret_cast<CodeAddress>(Volume)), getter));
  EXPECT_EQ(getter, reinterpret_cast<CodeAddress>(Volume));
}

TEST_F(ContextMembersTest, TheFrameworkLeavesOutTheHostMethodsThatTheSourceCannotName) {
  Script script("ZumiScript");
  UnitSymbol framework(KORVstring("KvScriptFramework"));
  HostEntryMap entries;
  // Names are matched without regard to case, as ABS finds Abs. Words after the apostrophe count
  // too: mid appears nowhere else, yet Mid is declared.
  EncodeHostCallbacks(EngineOf(script), framework, &entries, "Print Str(ABS(-2)) ' mid");
  for (const char* named : {"Str", "Abs", "Mid"}) {
    EXPECT_FALSE(IsEmpty(framework.LookupMethods(KORVstring(named), kAnyCall))) << named;
  }
  // These are library functions that the source text does not mention, so the lookup must come
  // back empty.
  for (const char* unnamed : {"Len", "Left", "Sqrt"}) {
    EXPECT_TRUE(IsEmpty(framework.LookupMethods(KORVstring(unnamed), kAnyCall))) << unnamed;
  }
}

TEST_F(ContextMembersTest, TheSourceEndsWithALineFeedAndStopsAtANul) {
  Script script("ZumiScript");
  script.SetSource("");
  // Even an empty source gets its closing line feed.
  EXPECT_EQ(EngineOf(script).SourceText(), "\n");
  // The explicit length of 12 carries the text past the NUL: 7 characters, the NUL and 4 more.
  // Only the first 7 are kept, and the line feed follows them.
  EngineOf(script).SetSource("Print 1\0junk", 12);
  EXPECT_EQ(EngineOf(script).SourceText(), "Print 1\n");
}

}  // namespace
}  // namespace korvel
