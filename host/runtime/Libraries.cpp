// Functions of shared libraries that a script declares Soft, found when they are called, and the
// exceptions that messages to the Objective-C runtime raise.
#include <dlfcn.h>

#include <map>
#include <string>

#include "host/runtime/RuntimeRoutines.h"
#include "text/KORVstring.h"

namespace korvel::runtime {

// A library once loaded stays loaded, so that the functions found in it stay valid.
void* LoadFunctionPointerFromLibrary(HostString name, HostString library) {
  static std::map<std::string, void*> loaded;
  const std::string path(KORVstring(library).View());
  void* handle = RTLD_DEFAULT;
  if (!path.empty()) {
    auto found = loaded.find(path);
    if (found == loaded.end()) {
      found = loaded.emplace(path, ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)).first;
    }
    handle = found->second;
    if (!handle) return nullptr;
  }
  return ::dlsym(handle, std::string(KORVstring(name).View()).c_str());
}

void RuntimeRaiseObjCException(void*) { RaiseHostException("RuntimeException"); }

}  // namespace korvel::runtime
