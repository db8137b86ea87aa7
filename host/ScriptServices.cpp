// The host's services to the scripting component, and the script resolver that finds them, the
// library entries and the run-time routines by name.
#include <cxxabi.h>

#include <new>
#include <string>
#include <typeinfo>
#include <unordered_map>

#include "host/HostRuntime.h"
#include "host/runtime/RuntimeRoutines.h"
#include "support/Failure.h"
#include "text/KORVstring.h"

// The unwinder's registry of frame descriptions, which no public header declares.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" void __register_frame(const void* frames);
extern "C" void __deregister_frame(const void* frames);
// NOLINTEND(bugprone-reserved-identifier)

namespace korvel {
namespace runtime {
namespace {

// A class's methods and properties with those it inherits, the class's own first.
template <typename Member>
std::vector<const Member*> Flattened(const HostClass* type,
                                     const std::vector<Member> HostClass::*members) {
  std::vector<const Member*> all;
  for (; type; type = type->mSuperclass) {
    for (const Member& member : type->*members) all.push_back(&member);
  }
  return all;
}

HostString NewDeclaration(const std::string& declaration) {
  return KORVstring(std::string_view(declaration), kEncodingUTF8).Detach();
}

// What compiled code calls by name; ScriptResolve hands out their addresses.
void RegisterFDE(const void* frames) {
  if (frames) __register_frame(frames);
}

void UnregisterFDE(const void* frames) {
  if (frames) __deregister_frame(frames);
}

HostObject TakeCurrentException(void* caught) {
  if (!KV_CHECK(caught)) return nullptr;
  void* thrown = __cxxabiv1::__cxa_begin_catch(caught);
  const std::type_info* type = __cxxabiv1::__cxa_current_exception_type();
  HostObject exception = nullptr;
  if (type && (*type == typeid(std::bad_alloc) || *type == typeid(std::bad_array_new_length))) {
    // A string or a table of the host that could not grow reaches the script as this.
    EnsureBuiltinClasses();
    exception = NewObject(FindClass("OutOfMemoryException"));
  } else if (KV_CHECK(type && *type == typeid(ScriptException),
                      "a foreign exception reached a script")) {
    exception = static_cast<ScriptException*>(thrown)->Exception();
    LockObject(exception);
  }
  __cxxabiv1::__cxa_end_catch();
  return exception;
}

HostClass* RuntimeClassOf(HostObject object) { return ClassOf(object); }

int32_t KORVCountClassMethods(HostClass* type) {
  return static_cast<int32_t>(Flattened(type, &HostClass::mMethods).size());
}

bool KORVGetClassMethod(HostClass* type, int32_t index, CodeAddress* entry,
                        HostString* declaration) {
  const auto methods = Flattened(type, &HostClass::mMethods);
  if (index < 0 || static_cast<size_t>(index) >= methods.size()) return false;
  if (entry) *entry = methods[index]->mFunction;
  if (declaration) *declaration = NewDeclaration(methods[index]->mDeclaration);
  return true;
}

int32_t KORVCountClassProperties(HostClass* type) {
  return static_cast<int32_t>(Flattened(type, &HostClass::mProperties).size());
}

bool KORVGetClassProperty(HostClass* type, int32_t index, CodeAddress* getter, CodeAddress* setter,
                          intptr_t* parameter, HostString* declaration) {
  const auto properties = Flattened(type, &HostClass::mProperties);
  if (index < 0 || static_cast<size_t>(index) >= properties.size()) return false;
  const HostPropertyInfo& property = *properties[index];
  if (getter) *getter = property.mGetter;
  if (setter) *setter = property.mSetter;
  if (parameter) *parameter = property.mParameter;
  if (declaration) *declaration = NewDeclaration(property.mDeclaration);
  return true;
}

}  // namespace
}  // namespace runtime

void* ScriptResolve(const char* name) {
  static const auto* services = [] {
    EnsureBuiltinClasses();
    return new std::unordered_map<std::string, void*>{
#define HOST_FUNCTION(name, result, parameters, arguments) \
  {#name, reinterpret_cast<void*>(static_cast<result(*) parameters>(&runtime::name))},
#include "abi/ScriptServices.def"
    };
  }();
  if (!name) return nullptr;
  auto found = services->find(name);
  if (found != services->end()) return found->second;
  if (CodeAddress routine = RuntimeRoutine(name)) return routine;
  return LibraryEntry(name);
}

}  // namespace korvel
