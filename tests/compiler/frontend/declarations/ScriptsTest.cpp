// Every script of the acceptance suite goes through the actions to its end: none makes them
// loop, crash or exhaust the parser.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/compiler/frontend/Compilation.h"

namespace korvel {
namespace {

TEST(ScriptsTest, EveryScriptIsParsedToItsEnd) {
  int scripts = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(
           std::string(KORVEL_SOURCE_DIR) + "/tests/acceptance")) {
    if (entry.path().extension() != ".kv") continue;
    std::ifstream file(entry.path());
    std::stringstream text;
    text << file.rdbuf();
    const testing::Compilation compiled = testing::Compile(text.str());
    EXPECT_NE(compiled.parseResult, kParseStackExhausted) << entry.path();
    // A script whose declarations cannot be read is not compiled; the others make a program.
    if (compiled.parseResult != -1) {
      EXPECT_NE(compiled.tac.find("Enter \"% main\""), std::string::npos) << entry.path();
    }
    ++scripts;
  }
  EXPECT_GT(scripts, 100);
}

}  // namespace
}  // namespace korvel
