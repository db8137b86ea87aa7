// Whatever the text, the declaration pass answers with diagnostics, never with an internal failure,
// a crash or a hang; and every script that the compiler is expected to accept gets through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "compiler/miner/MemberWalks.h"
#include "tests/compiler/miner/MinerTestSupport.h"
#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they lie in the file. A file that cannot be opened gives an empty
// string, not an error, so callers check first that the path exists.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<fs::path> Scripts() {
  std::vector<fs::path> scripts;
  for (const char* folder : {"/tests/acceptance", "/bench"}) {
    // The +1 steps over the leading slash, so "/bench" is joined as "bench". Joined with its slash
    // it would be an absolute path, and operator/ would then drop the source directory.
    fs::path root = fs::path(KORVEL_SOURCE_DIR) / (folder + 1);
    // The directory iterator throws on a folder that does not exist.
    if (!fs::exists(root)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.path().extension() == ".kv") scripts.push_back(entry.path());
    }
  }
  // Directory iteration has no fixed order; sorting makes failures appear in the same order on
  // each run.
  std::ranges::sort(scripts);
  return scripts;
}

// Reads and resolves the text as a script's own unit would be; null when it was refused.
std::unique_ptr<GlobalSymbolTable> DeclareAndResolve(const std::string& text,
                                                     ErrorLog* log = nullptr) {
  // No length goes along with c_str(), so a zero byte would end the text early. The unit is
  // declared before the miner that is given it, and so outlives it.
  std::unique_ptr<UnitSymbol> unit =
      ParseDeclarationString(KORVstring("Script"), text.c_str(), log);
  if (!unit) return nullptr;
  Miner miner;
  miner.Add(*unit, KORVstring());
  return miner.Resolve();
}

// The names of the types declared anywhere in the container that stayed names.
class UnresolvedNames {
 public:
  explicit UnresolvedNames(MemberSymbol& container) { Walk(container); }
  std::set<std::string> names;

 private:
  // Peels the reference first and the array second, so a reference to an array of some class is
  // noted by the name of that class. In the other order the array inside the reference would stay
  // wrapped.
  void Note(IRDataType type) {
    if (type.GetMainType() == kReferenceType) type = type.AsElement();
    if (type.GetMainType() == kArrayType) type = type.AsElement();
    if (!type.IsResolved()) names.insert(std::string(type.ToString().View()));
  }
  void NoteMethod(MethodSymbol& method) {
    Note(method.GetReturnType());
    for (uint32_t i = 0; i < method.CountParameters(); ++i) Note(method.GetParameter(i)->GetType());
  }
  void Walk(MemberSymbol& container) {
    ForEachMethod(container, [&](MethodSymbol& method) { NoteMethod(method); });
    ForEachEvent(container, [&](MethodSymbol& event) { NoteMethod(event); });
    ForEachProperty(container, [&](PropertySymbol& property) { Note(property.GetType()); });
    ForEachType(container, [&](TypeSymbol& type) {
      // The kind test guards the static_cast: other kinds of type have no superclass or interfaces
      // to read here, but their fields and nested members are still walked below.
      if (type.IsA(Symbol::kClass)) {
        auto& classType = static_cast<ClassSymbol&>(type);
        Note(classType.GetSuperclass());
        for (uint32_t i = 0; i < classType.GetInterfaceCount(); ++i) {
          Note(classType.GetInterface(i));
        }
      }
      ForEachOfKind<FieldSymbol>(type, Symbol::kField,
                                 [&](FieldSymbol& field) { Note(field.GetType()); });
      Walk(type);
    });
    ForEachModule(container, [&](ModuleSymbol& module) { Walk(module); });
  }
};

TEST(DeclarationPass, AcceptsEveryScriptThatExpectsNoError) {
  RecordingHandler failures;
  std::vector<fs::path> scripts = Scripts();
  // Without this floor a wrong source directory would give an empty list, and the loop would pass
  // without testing a script.
  ASSERT_GT(scripts.size(), 100U);
  for (const fs::path& script : scripts) {
    std::string text = ReadFile(script);
    // The marker anywhere in the text excludes the script, whichever stage of the compiler is to
    // report the error.
    if (text.find("// expect error:") != std::string::npos) continue;
    ErrorLog log;
    std::unique_ptr<GlobalSymbolTable> table = DeclareAndResolve(text, &log);
    ASSERT_TRUE(table) << script << " line " << log.errors.front().second + 1;
    // Every type the script declares with is its own, or the host's.
    for (const std::string& name : UnresolvedNames(*table).names) {
      EXPECT_EQ(name, "RuntimeException") << script;
    }
  }
  EXPECT_TRUE(failures.TakeConditions().empty());
}

TEST(DeclarationPass, AnswersEveryPrefixOfAScriptWithDiagnosticsOnly) {
  RecordingHandler failures;
  for (const char* name :
       {"objects/access_scopes.kv", "objects/interface_aggregation.kv", "types/structure_fields.kv",
        "procedures/nested_modules.kv", "objects/computed_properties.kv"}) {
    fs::path path = fs::path(KORVEL_SOURCE_DIR) / "tests/acceptance" / name;
    // A missing file would read as empty text and leave just one trivial prefix to try.
    ASSERT_TRUE(fs::exists(path)) << name;
    std::string text = ReadFile(path);
    // Both ends count: a text of n bytes gives n + 1 prefixes, from nothing to the whole. Cuts
    // fall between bytes, so one may split a multi-byte character.
    for (size_t length = 0; length <= text.size(); ++length) {
      // The result is dropped because a table and a refusal are equally good answers.
      DeclareAndResolve(text.substr(0, length));
    }
    EXPECT_TRUE(failures.TakeConditions().empty()) << name;
  }
}

TEST(DeclarationPass, AnswersRandomTextWithDiagnosticsOnly) {
  RecordingHandler failures;
  // Pieces of declarations among the noise reach deeper into the pass than bytes alone.
  const std::vector<std::string> pieces = {
      "Class ",      "Interface ",  "Module ",   "Structure ", "Enum ",     "End ",
      "Sub ",        "Function ",   "Property ", "Get\n",      "Set\n",     "Dim ",
      "Const ",      "As ",         "New ",      "Of ",        "Inherits ", "Implements ",
      "Aggregates ", "Attributes(", "Event ",    "Delegate ",  "Declare ",  "Soft ",
      "Shared ",     "Private ",    "Lib ",      "Selector ",  "\"#s\" ",   "ByRef ",
      "Optional ",   "ParamArray ", "Handles ",  "A",          "B.C",       "_compiler_extrabytes",
      "(",           ")",           ",",         "=",          "-",         "Not ",
      "1",           "&hFFFFFFFFF", "2.5",       "\"text\"",   "\n",        " _\n",
      "\\\"",        "#if ",        "'",         "*"};
  // The seed is fixed and the draws use plain remainders, so each run builds the same texts and a
  // failing round can be reached again.
  std::mt19937 random(20261229);
  // Each opening but the empty one leaves its blocks unclosed, so the noise lands inside a class,
  // structure, enum or property.
  const char* openings[] = {"",
                            "Class C\n",
                            "Module M\n",
                            "Module M\n Structure S\n",
                            "Module M\n Enum E\n",
                            "Interface I\n",
                            "Class C\n Property P\n"};
  for (int32_t round = 0; round < 4000; ++round) {
    std::string text = openings[random() % std::size(openings)];
    auto count = static_cast<int32_t>(random() % 120);
    for (int32_t i = 0; i < count; ++i) {
      if (random() % 4 == 0) {
        // Gives 1 to 255: a remainder of 0 becomes 1 and 254 becomes 255. Zero is kept out because
        // it would cut off the rest of the text.
        text += static_cast<char>(1 + random() % 255);
      } else {
        text += pieces[random() % pieces.size()];
      }
    }
    DeclareAndResolve(text);
  }
  EXPECT_TRUE(failures.TakeConditions().empty());
}

}  // namespace
}  // namespace korvel
