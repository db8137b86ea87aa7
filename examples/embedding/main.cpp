// An application that lets its users script a thermostat. It loads the scripting plug-in, gives
// the script a context object whose method and property the script calls as its own, and shows
// what the script prints and the mistakes it makes.
//
//   thermostat PLUGIN [SCRIPT]
//
// PLUGIN is the path of libkorvel.so; SCRIPT a file to run in place of the script below.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "host/ScriptHost.h"

namespace {

// The device that the context object stands for.
int32_t gTemperature = 17;

// A context member receives the context object first; a property, its parameter from the table.
int32_t HoursToReach(int64_t /*self*/, int32_t target) {
  return target > gTemperature ? (target - gTemperature + 1) / 2 : 0;
}
int32_t GetTemperature(int64_t /*self*/, intptr_t /*parameter*/) { return gTemperature; }
void SetTemperature(int64_t /*self*/, intptr_t /*parameter*/, int32_t degrees) {
  gTemperature = degrees;
}

constexpr const char* kScript = R"(Print "It is " + Str(Temperature) + " degrees."
Print "Reaching 21 takes " + Str(HoursToReach(21)) + " hours."
While Temperature < 20
  Temperature = Temperature + 1
Wend
Print "Now it is " + Str(Temperature) + "."
)";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: thermostat PLUGIN [SCRIPT]\n";
    return 64;
  }
  std::string source = kScript;
  if (argc == 3) {
    std::ifstream file(argv[2]);
    std::ostringstream text;
    // Inserting a buffer that holds nothing counts as a failure, so an empty file is told by a
    // peek.
    const bool empty = file && file.peek() == std::ifstream::traits_type::eof() && !file.bad();
    if (!empty && !(text << file.rdbuf())) {
      std::cerr << "thermostat: cannot read " << argv[2] << '\n';
      return 66;
    }
    source = text.str();
  }

  std::string error;
  auto plugin = korvel::PluginLibrary::Load(argv[1], &error);
  if (!plugin) {
    std::cerr << "thermostat: " << error << '\n';
    return 70;
  }

  // The class of the context object: what a script may call besides the language's own.
  static const korvel::ContextMethod methods[] = {
      {reinterpret_cast<korvel::CodeAddress>(HoursToReach),
       "Function HoursToReach(degrees As Integer) As Integer"},
  };
  static const korvel::ContextProperty properties[] = {
      {reinterpret_cast<korvel::CodeAddress>(GetTemperature),
       reinterpret_cast<korvel::CodeAddress>(SetTemperature), 0, "Temperature As Integer"},
  };
  korvel::DefineContextClass("Thermostat", methods, properties);
  const korvel::ObjectRef thermostat = korvel::NewInstance("Thermostat");

  bool failed = false;
  korvel::Script script("ZumiScript");
  script.OnPrint([](std::string_view line) { std::cout << line << '\n'; });
  script.OnCompilerError(
      [&](const korvel::ScriptLocation& location, int32_t code, const korvel::ScriptDetails&) {
        failed = true;
        std::cerr << "line " << location.mLine << ": "
                  << korvel::EnumerationEntryName("ZumiScript", "Errors", code) << '\n';
        return false;
      });
  script.OnRuntimeError([&](korvel::HostObject exception) {
    failed = true;
    std::cerr << korvel::ClassNameOf(exception) << ": " << korvel::ExceptionMessage(exception)
              << '\n';
  });
  script.SetContext(thermostat.get());
  script.SetSource(source);
  script.Run();
  std::cout << "The thermostat reads " << gTemperature << ".\n";
  return failed ? 1 : 0;
}
