// What an application needs to run its users' scripts: it loads the scripting plug-in into the
// host runtime, makes a script object, attaches handlers to its events and gives it a context
// object whose methods and properties the script may call.
//
//   korvel::PluginLibrary plugin(korvel::PluginLibrary::Load(path, &error));
//   korvel::Script script("ZumiScript");
//   script.OnPrint([](std::string_view text) { std::cout << text << '\n'; });
//   script.SetSource(text);
//   script.Run();
//
// All of it runs on one thread, the host's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "abi/PluginRecords.h"

namespace korvel {

struct HostSettings {
  bool mBuiltApplication = false;    // Rather than the development environment.
  bool mConsoleApplication = false;  // Then the plug-in stops at its first internal failure.
  void (*mYield)() = nullptr;        // Called while a script runs, to let the application work.
};
void ConfigureHost(const HostSettings& settings);

// The host's resolver, which a plug-in's entry receives.
void* HostResolve(const char* name);
// The host's script resolver: services, library entries and run-time routines.
void* ScriptResolve(const char* name);

// Owns one reference on an object.
class ObjectRef {
 public:
  ObjectRef() = default;
  // Takes over the reference that the caller holds.
  static ObjectRef Adopt(HostObject object) { return ObjectRef(object); }
  // Takes a reference of its own.
  static ObjectRef Retain(HostObject object);
  ObjectRef(const ObjectRef& other) : ObjectRef(Retain(other.mObject)) {}
  ObjectRef(ObjectRef&& other) noexcept : mObject(std::exchange(other.mObject, nullptr)) {}
  ObjectRef& operator=(ObjectRef other) noexcept {
    std::swap(mObject, other.mObject);
    return *this;
  }
  ~ObjectRef();

  HostObject get() const { return mObject; }
  explicit operator bool() const { return mObject != nullptr; }
  // Hands the reference to the caller.
  HostObject Release() { return std::exchange(mObject, nullptr); }

 private:
  explicit ObjectRef(HostObject object) : mObject(object) {}
  HostObject mObject = nullptr;
};

// Owns one reference on a host string.
class StringRef {
 public:
  StringRef() = default;
  explicit StringRef(std::string_view utf8);
  static StringRef Adopt(HostString text) {
    StringRef result;
    result.mText = text;
    return result;
  }
  StringRef(const StringRef& other);
  StringRef(StringRef&& other) noexcept : mText(std::exchange(other.mText, nullptr)) {}
  StringRef& operator=(StringRef other) noexcept {
    std::swap(mText, other.mText);
    return *this;
  }
  ~StringRef();

  HostString get() const { return mText; }
  std::string_view View() const;

 private:
  HostString mText = nullptr;
};

// What the host throws when script or plug-in code raises an exception. It owns a reference.
class ScriptException {
 public:
  explicit ScriptException(ObjectRef exception) : mException(std::move(exception)) {}
  HostObject Exception() const { return mException.get(); }

 private:
  ObjectRef mException;
};

// The name of the object's class; of the class as the script wrote it for a script's class.
std::string ClassNameOf(HostObject object);
bool IsInstanceOf(HostObject object, std::string_view className);
// The Message of a RuntimeException or of any subclass.
std::string ExceptionMessage(HostObject exception);
// The keys and values of a Dictionary whose entries hold strings, in the order they were set.
std::vector<std::pair<std::string, std::string>> DictionaryEntries(HostObject dictionary);
// The name of an enumeration's entry of that value, such as "Syntax" for Errors 1 of ZumiScript;
// empty when there is none.
std::string EnumerationEntryName(std::string_view className, std::string_view enumeration,
                                 int32_t value);
// Null when the class does not exist.
ObjectRef NewInstance(std::string_view className);

// Properties by name, as the host reads them through the class's records. Reading a property
// that does not exist, or is of another type, gives 0, null or the empty string.
int32_t IntegerProperty(HostObject object, std::string_view name);
StringRef StringProperty(HostObject object, std::string_view name);
HostObject ObjectProperty(HostObject object, std::string_view name);  // Borrowed.

// The members of a class that the application defines for its context objects. A method is
// called with the object as its first argument, an Int64, before the declared parameters; a getter
// with the object and the parameter, a setter with the new value after them.
struct ContextMethod {
  CodeAddress mFunction;
  const char* mDeclaration;  // Such as "Sub Beep(count As Integer)".
};
struct ContextProperty {
  CodeAddress mGetter;
  CodeAddress mSetter;
  intptr_t mParameter;
  const char* mDeclaration;  // Such as "Volume As Integer".
};
// Makes the class, or answers it when one of that name exists.
HostClass* DefineContextClass(std::string_view name, std::span<const ContextMethod> methods,
                              std::span<const ContextProperty> properties);

// The loaded plug-in. It stays in the process once loaded, as plug-ins do.
class PluginLibrary {
 public:
  // Loads the library and calls its entry; null with the reason in the error on failure.
  static std::unique_ptr<PluginLibrary> Load(const std::string& path, std::string* error);
  void* Handle() const { return mHandle; }
  // Has every later compilation of the plug-in hand the writer what it makes (its code at each
  // stage); a null writer stops that. False when the plug-in cannot list its code.
  bool ListCode(CodeListingWriter writer) const;

 private:
  explicit PluginLibrary(void* handle) : mHandle(handle) {}
  void* mHandle;
};

// Where a compiler diagnostic lies: lines from 1; columns and characters from 0, in characters;
// a column of -1 for the whole line.
struct ScriptLocation {
  int32_t mLine = 0;
  int32_t mEndLine = 0;
  int32_t mColumn = -1;
  int32_t mEndColumn = -1;
  int32_t mCharacter = 0;
  int32_t mEndCharacter = 0;
};
using ScriptDetails = std::vector<std::pair<std::string, std::string>>;

// A KvScript or ZumiScript object with handlers of the application's own. A handler left unset
// leaves its event without one. For a KvScript a diagnostic knows only its line, and its details
// hold the message under "Message".
struct ScriptTrampolines;
class Script {
 public:
  explicit Script(std::string_view className = "ZumiScript");
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;
  ~Script();

  HostObject Object() const { return mObject.get(); }
  bool IsZumiScript() const { return mZumi; }

  int32_t State() const;
  // Both raise ScriptException when the script's code is running or being compiled.
  void SetSource(std::string_view utf8);
  void SetContext(HostObject context);
  // True when compiled code exists afterwards; a KvScript always answers false.
  bool Precompile(int32_t level);
  void Run();
  void Reset();

  void OnPrint(std::function<void(std::string_view)> handler);
  void OnInput(std::function<std::string(std::string_view prompt)> handler);
  // True stops all further reports of the compilation.
  void OnCompilerError(
      std::function<bool(const ScriptLocation&, int32_t code, const ScriptDetails&)> handler);
  void OnCompilerWarning(
      std::function<void(const ScriptLocation&, int32_t code, const ScriptDetails&)> handler);
  void OnRuntimeError(std::function<void(HostObject exception)> handler);

 private:
  struct Handlers;
  friend struct ScriptTrampolines;
  void Attach(std::string_view event, CodeAddress trampoline);

  ObjectRef mObject;
  bool mZumi;
  std::unique_ptr<Handlers> mHandlers;
};

}  // namespace korvel
