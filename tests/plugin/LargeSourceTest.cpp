// Sources at the sizes an application may be handed: deep nesting, long chains, huge expressions,
// methods and literals. Each compiles or is refused with diagnostics, also on a thread with a
// small stack, and never ends in an internal failure.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/ScriptCompile.h"
#include "tests/plugin/PluginFixture.h"

namespace korvel {
namespace {

using ::testing::ElementsAre;

constexpr size_t kSmallStack = size_t{512} * 1024;

std::string Repeat(const std::string& text, int count) {
  std::string result;
  result.reserve(text.size() * count);
  for (int index = 0; index < count; ++index) result += text;
  return result;
}

std::string Numbered(const std::function<std::string(int)>& line, int count) {
  std::string result;
  for (int index = 0; index < count; ++index) result += line(index);
  return result;
}

struct LargeSource {
  const char* name;
  std::function<std::string()> make;
};

// A chain of empty classes, the last of which the script makes.
std::string ClassChain(int length) {
  return "Class C0\nEnd Class\n" +
         Numbered(
             [](int i) {
               return "Class C" + std::to_string(i + 1) + "\nInherits C" + std::to_string(i) +
                      "\nEnd Class\n";
             },
             length) +
         "Dim c As New C" + std::to_string(length) + "\n";
}

const LargeSource kSources[] = {
    {"nested parentheses",
     [] { return "Dim x As Integer = " + Repeat("(", 10000) + "1" + Repeat(")", 10000) + "\n"; }},
    {"nested blocks",
     [] {
       return "Dim x As Integer\n" + Repeat("If x = 0 Then\n", 10000) + Repeat("End If\n", 10000);
     }},
    {"nested modules", [] { return Repeat("Module M\n", 10000) + Repeat("End Module\n", 10000); }},
    {"nested #If",
     [] { return Repeat("#If True\n", 10000) + "Print \"deep\"\n" + Repeat("#EndIf\n", 10000); }},
    {"chain of classes", [] { return ClassChain(10000); }},
    {"chain of constants",
     [] {
       return "Const K0 = 1\n" +
              Numbered(
                  [](int i) {
                    return "Const K" + std::to_string(i + 1) + " = K" + std::to_string(i) + "\n";
                  },
                  10000) +
              "Print Str(K10000)\n";
     }},
    {"long expression",
     [] { return "Dim x As Integer = 1\nx = x" + Repeat(" + x", 100000) + "\n"; }},
    {"long method",
     [] {
       return "Sub Count()\nDim x As Integer\n" + Repeat("x = x + 1\n", 100000) + "End Sub\n";
     }},
    {"many cases",
     [] {
       return "Dim x As Integer\nSelect Case x\n" +
              Numbered(
                  [](int i) {
                    return "Case " + std::to_string(i) + "\nx = " + std::to_string(i) + "\n";
                  },
                  100000) +
              "End Select\n";
     }},
    {"long literal", [] { return "Dim s As String = \"" + std::string(10 << 20, 'a') + "\"\n"; }},
};

// Runs the work on a thread of its own with the given stack.
void OnThreadWithStack(size_t stackSize, const std::function<void()>& work) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, stackSize);
  pthread_t thread;
  auto start = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, start, const_cast<std::function<void()>*>(&work)),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

using LargeSourceTest = PluginFixture;

TEST_F(LargeSourceTest, CompilesOrReportsOnASmallStack) {
  for (const LargeSource& source : kSources) {
    SCOPED_TRACE(source.name);
    Script script("ZumiScript");
    int32_t errors = 0;
    std::string first;
    script.OnCompilerError([&](const ScriptLocation& where, int32_t code, const ScriptDetails&) {
      if (errors++ == 0)
        first = EnumerationEntryName("ZumiScript", "Errors", code) + " on line " +
                std::to_string(where.mLine);
      return false;
    });
    script.SetSource(source.make());
    bool compiled = false;
    const auto start = std::chrono::steady_clock::now();
    OnThreadWithStack(kSmallStack, [&] {
      compiled = CompileScript(EngineOf(script), kOptimizationLevelNone) != nullptr;
    });
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-20s %s %.2f s %s\n", source.name, compiled ? "compiled" : "refused", seconds,
                first.c_str());
    EXPECT_TRUE(compiled or errors > 0);
    EXPECT_TRUE(handler.messages.empty()) << handler.messages.front();
    handler.messages.clear();
  }
}

// Compiling, translating and linking grow with the number of classes, as the lookups along the
// chain and the linking of their records once grew with its square.
TEST_F(LargeSourceTest, AChainOfClassesTakesTimeInProportionToItsLength) {
  const auto secondsFor = [&](int length) {
    Script script("ZumiScript");
    script.SetSource(ClassChain(length));
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<CompiledProgram> program =
        CompileScript(EngineOf(script), kOptimizationLevelNone);
    EXPECT_TRUE(program);
    if (program) RunScript(EngineOf(script), *program);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  const double shorter = secondsFor(1000);
  const double longer = secondsFor(3000);
  std::printf("1000 classes %.2f s, 3000 classes %.2f s\n", shorter, longer);
  // Three times the classes take three times as long; nine times would be the square.
  EXPECT_LT(longer, 6 * shorter);
  EXPECT_TRUE(handler.messages.empty()) << handler.messages.front();
}

// Names spelled from "AO" and "B0", which a fixed hash of the letters gives one value, declared as
// globals, as a method's locals and as a class's fields, each with a text literal of its own.
std::string NamesFrom(const std::string& first, const std::string& second, int bits) {
  const auto name = [&](int index) {
    std::string spelled = "N";
    for (int bit = 0; bit < bits; ++bit) spelled += index >> bit & 1 ? second : first;
    return spelled;
  };
  const int count = 1 << bits;
  const auto declarations = [&](const char* text) {
    return Numbered(
        [&](int i) { return "Dim " + name(i) + " As String = \"" + text + name(i) + "\"\n"; },
        count);
  };
  return declarations("g") + "Sub Locals()\n" + declarations("l") + "Print " + name(count - 1) +
         "\nEnd Sub\nClass Fields\n" + declarations("f") + "End Class\nLocals\nPrint " + name(1) +
         "\nDim f As New Fields\nPrint f." + name(2) + "\n";
}

// A script can choose its names; however it chooses them, each lookup costs about the same.
TEST_F(LargeSourceTest, NamesOfOneFixedHashCompileAsFastAsAnyOthers) {
  const auto secondsFor = [&](const std::string& source) {
    Script script("ZumiScript");
    std::vector<std::string> printed;
    script.OnPrint([&](std::string_view text) { printed.emplace_back(text); });
    script.SetSource(source);
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<CompiledProgram> program =
        CompileScript(EngineOf(script), kOptimizationLevelNone);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(program);
    if (program) RunScript(EngineOf(script), *program);
    EXPECT_EQ(printed.size(), 3U);
    return seconds;
  };
  // The faster of two runs each, so that other work on the machine does not decide the ratio.
  const auto fasterOfTwo = [&](const std::string& source) {
    return std::min(secondsFor(source), secondsFor(source));
  };
  const double distinct = fasterOfTwo(NamesFrom("AB", "CD", 11));
  const double colliding = fasterOfTwo(NamesFrom("AO", "B0", 11));
  std::printf("distinct names %.2f s, colliding names %.2f s\n", distinct, colliding);
  EXPECT_LT(colliding, 3 * distinct);
  EXPECT_TRUE(handler.messages.empty()) << handler.messages.front();
}

// A structure variable of thousands of bytes, once reset as a single stored value, took the
// translation minutes at every level above none.
TEST_F(LargeSourceTest, ALargeStructureCompilesQuicklyAtEveryLevelAndEachRunStartsItAfresh) {
  const std::string source =
      "Module M\nStructure Large\na(2999) As Integer\nEnd Structure\nEnd Module\n"
      "Dim x As M.Large\nx.a(3) = x.a(3) + 4\nDim y As M.Large = x\n"
      "Print Str(y.a(3)) + \" \" + Str(y.a(2999))\n";
  for (int32_t level : {kOptimizationLevelNone, kOptimizationLevelLow, kOptimizationLevelHigh}) {
    SCOPED_TRACE(level);
    Script script("ZumiScript");
    std::vector<std::string> printed;
    script.OnPrint([&](std::string_view text) { printed.emplace_back(text); });
    script.SetSource(source);
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<CompiledProgram> program = CompileScript(EngineOf(script), level);
    ASSERT_TRUE(program);
    // Without optimisation, translation waits for the first run.
    RunScript(EngineOf(script), *program);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("level %d %.2f s\n", level, seconds);
    EXPECT_LT(seconds, 10);
    RunScript(EngineOf(script), *program);
    EXPECT_THAT(printed, ElementsAre("4 0", "4 0"));
  }
  EXPECT_TRUE(handler.messages.empty()) << handler.messages.front();
}

// A frame is as large as its variables, or as the structures that its calls pass by value. One that
// does not fit in the stack left raises StackOverflowException before it is made, on a thread of
// the application's too, and the script catches it and goes on.
TEST_F(LargeSourceTest, AFrameOfAnySizeFitsOrRaisesStackOverflowBeforeItIsMade) {
  struct Shape {
    const char* name;
    int bytes;
    bool passed;     // by value, else a variable
    bool recursive;  // else one call
    const char* answer;
  };
  constexpr int kKB = 1024;
  constexpr int kMB = 1024 * kKB;
  const Shape shapes[] = {
      {"300 KB variable", 300 * kKB, false, false, "2"},
      {"300 KB variable, recursive", 300 * kKB, false, true, "overflowed"},
      {"300 KB by value", 300 * kKB, true, false, "0"},
      {"300 KB by value, recursive", 300 * kKB, true, true, "overflowed"},
      {"9 MB variable", 9 * kMB, false, false, "overflowed"},
      {"9 MB by value", 9 * kMB, true, false, "overflowed"},
      {"9 MB by value, recursive", 9 * kMB, true, true, "overflowed"},
      {"20 MB variable", 20 * kMB, false, false, "overflowed"},
      {"20 MB variable, recursive", 20 * kMB, false, true, "overflowed"},
      {"20 MB by value", 20 * kMB, true, false, "overflowed"},
  };
  for (const Shape& shape : shapes) {
    const std::string call = shape.passed ? "Passed(b, k + 1)" : "Held(k + 1)";
    const std::string source =
        "Module M\nStructure Block\na(" + std::to_string(shape.bytes / 4 - 1) +
        ") As Integer\nEnd Structure\nDim gBlock As Block\nEnd Module\n"
        "Function Held(k As Integer) As Integer\nDim b As M.Block\nb.a(k) = k + 1\n" +
        (shape.recursive ? "Return " + call + " + b.a(k)\n" : "Return b.a(k)\n") +
        "End Function\n"
        "Function Passed(b As M.Block, k As Integer) As Integer\n" +
        (shape.recursive ? "Return " + call + " + b.a(1)\n" : "Return b.a(k)\n") +
        "End Function\n"
        "Function Start() As Integer\nReturn " +
        (shape.passed ? "Passed(M.gBlock, 1)" : "Held(1)") +
        "\nEnd Function\n"
        "Try\nPrint Str(Start())\nCatch e As StackOverflowException\nPrint \"overflowed\"\n"
        "End Try\nPrint \"done\"\n";
    for (int32_t level : {kOptimizationLevelNone, kOptimizationLevelLow, kOptimizationLevelHigh}) {
      SCOPED_TRACE(std::string(shape.name) + " at level " + std::to_string(level));
      Script script("ZumiScript");
      std::vector<std::string> printed;
      script.OnPrint([&](std::string_view text) { printed.emplace_back(text); });
      script.SetSource(source);
      OnThreadWithStack(2 * kMB, [&] {
        std::unique_ptr<CompiledProgram> program = CompileScript(EngineOf(script), level);
        ASSERT_TRUE(program);
        RunScript(EngineOf(script), *program);
      });
      EXPECT_THAT(printed, ElementsAre(shape.answer, "done"));
    }
  }
  EXPECT_TRUE(handler.messages.empty()) << handler.messages.front();
}

}  // namespace
}  // namespace korvel
