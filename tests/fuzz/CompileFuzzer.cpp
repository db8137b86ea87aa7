// A coverage-guided fuzzer's target: any text becomes a script's source and is compiled through
// the declaration pass, the front end and the LLVM back end, whose module must pass LLVM's
// verifier before it is translated. What the text may do is be refused with diagnostics or
// compile; an internal failure, a crash or a leak is a fault, and stops the run.
//
// Built only by the fuzz preset; tests/fuzz/fuzz.py runs it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/ScriptHost.h"
#include "plugin/ScriptClasses.h"
#include "plugin/ScriptCompile.h"
#include "plugin/ScriptEngine.h"
#include "support/Failure.h"

extern "C" void KORVPluginMain(korvel::HostResolver resolver);

namespace korvel {
namespace {

// Every failure is a fault but the report of work that is not built yet: a script may reach
// code that waits for another part of the compiler.
class StopOnFailure final : public FailureHandler {
 public:
  int32_t Handle(const char* function, const char* file, int32_t line, const char* condition,
                 const char* message) override {
    if (message and std::strstr(message, " is not built yet")) return 1;
    std::fprintf(stderr, "internal failure in %s (%s:%d): %s\n%s\n", function ? function : "",
                 file ? file : "", line, condition ? condition : "", message ? message : "");
    std::abort();
  }
};

}  // namespace
}  // namespace korvel

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static korvel::StopOnFailure handler;
  korvel::SetFailureHandler(&handler);
  KORVPluginMain(korvel::HostResolve);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  korvel::Script script("ZumiScript");
  script.OnCompilerError(
      [](const korvel::ScriptLocation&, int32_t, const korvel::ScriptDetails&) { return false; });
  script.SetSource(std::string_view(reinterpret_cast<const char*>(data), size));
  korvel::CompileScript(*korvel::GetScriptData(script.Object())->mEngine,
                        korvel::kOptimizationLevelNone);
  return 0;
}
