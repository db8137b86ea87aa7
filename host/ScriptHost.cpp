#include "host/ScriptHost.h"

#include <dlfcn.h>

#include <cstring>
#include <unordered_map>

#include "host/HostRuntime.h"
#include "platform/ASCIICase.h"
#include "support/Failure.h"
#include "text/KORVstring.h"

namespace korvel {
namespace {

HostSettings gSettings;

template <typename Function>
Function As(CodeAddress address) {
  return reinterpret_cast<Function>(address);
}

template <typename Function>
CodeAddress Code(Function* function) {
  return reinterpret_cast<CodeAddress>(function);
}

struct FoundProperty {
  const HostClass* mOwner = nullptr;
  const HostPropertyInfo* mProperty = nullptr;
};

FoundProperty Find(HostObject object, std::string_view name) {
  for (const HostClass* type = ClassOf(object); type; type = type->mSuperclass) {
    for (const HostPropertyInfo& property : type->mProperties) {
      if (CompareIgnoringASCIICase(property.mName, name) == 0) {
        return {type, &property};
      }
    }
  }
  return {};
}

// The field that the standard getter reads.
template <typename Value>
Value StandardField(HostObject object, const FoundProperty& found) {
  Value value;
  std::memcpy(static_cast<void*>(&value),
              static_cast<char*>(InstanceData(object, *found.mOwner)) + found.mProperty->mParameter,
              sizeof(Value));  // NOLINT(bugprone-sizeof-expression): a pointer field is copied
  return value;
}

template <typename Value>
Value ReadProperty(HostObject object, std::string_view name) {
  const FoundProperty found = Find(object, name);
  if (!found.mProperty || !found.mProperty->mGetter) return Value();
  if (found.mProperty->mGetter == StandardGetter()) return StandardField<Value>(object, found);
  return As<Value (*)(HostObject)>(found.mProperty->mGetter)(object);
}

template <typename Value>
void WriteProperty(HostObject object, std::string_view name, Value value) {
  const FoundProperty found = Find(object, name);
  if (!KV_CHECK(found.mProperty && found.mProperty->mSetter, "no such writable property")) return;
  As<void (*)(HostObject, intptr_t, Value)>(found.mProperty->mSetter)(
      object, found.mProperty->mParameter, value);
}

std::string_view View(HostString text) { return KORVstring(text).View(); }

}  // namespace

void ConfigureHost(const HostSettings& settings) { gSettings = settings; }
const HostSettings& Settings() { return gSettings; }

ObjectRef ObjectRef::Retain(HostObject object) {
  LockObject(object);
  return ObjectRef(object);
}

ObjectRef::~ObjectRef() { UnlockObject(mObject); }

StringRef::StringRef(std::string_view utf8) : mText(KORVstring(utf8, kEncodingUTF8).Detach()) {}
StringRef::StringRef(const StringRef& other) : mText(other.mText) { AddReference(mText); }
StringRef::~StringRef() { RemoveReference(mText); }
std::string_view StringRef::View() const {
  return mText ? std::string_view(mText->Bytes(), mText->mLength) : std::string_view();
}

std::string ClassNameOf(HostObject object) {
  const HostClass* type = ClassOf(object);
  return type ? type->mName : std::string();
}

bool IsInstanceOf(HostObject object, std::string_view className) {
  return IsA(object, FindClass(className));
}

std::string EnumerationEntryName(std::string_view className, std::string_view enumeration,
                                 int32_t value) {
  const HostClass* type = FindClass(className);
  if (!type) return {};
  for (const auto& [name, entries] : type->mEnumerations) {
    if (CompareIgnoringASCIICase(name, enumeration) != 0) {
      continue;
    }
    for (std::string_view entry : entries) {
      const size_t equals = entry.find(" = ");
      if (equals != std::string_view::npos && std::to_string(value) == entry.substr(equals + 3)) {
        return std::string(entry.substr(0, equals));
      }
    }
  }
  return {};
}

ObjectRef NewInstance(std::string_view className) {
  EnsureBuiltinClasses();
  return ObjectRef::Adopt(NewObject(FindClass(className)));
}

int32_t IntegerProperty(HostObject object, std::string_view name) {
  return ReadProperty<int32_t>(object, name);
}

StringRef StringProperty(HostObject object, std::string_view name) {
  const FoundProperty found = Find(object, name);
  if (!found.mProperty || !found.mProperty->mGetter) return {};
  if (found.mProperty->mGetter == StandardGetter()) {
    auto* text = StandardField<HostString>(object, found);
    AddReference(text);
    return StringRef::Adopt(text);
  }
  return StringRef::Adopt(As<HostString (*)(HostObject)>(found.mProperty->mGetter)(object));
}

HostObject ObjectProperty(HostObject object, std::string_view name) {
  return ReadProperty<HostObject>(object, name);
}

HostClass* DefineContextClass(std::string_view name, std::span<const ContextMethod> methods,
                              std::span<const ContextProperty> properties) {
  EnsureBuiltinClasses();
  if (HostClass* existing = FindClass(name)) return existing;
  HostClass* type = DefineClass(name, nullptr, 0);
  for (const ContextMethod& method : methods) {
    type->mMethods.push_back(
        {std::string(DeclaredName(method.mDeclaration)), method.mDeclaration, method.mFunction});
  }
  for (const ContextProperty& property : properties) {
    const std::string_view declaration = property.mDeclaration;
    const std::string_view propertyName = declaration.substr(0, declaration.find(' '));
    const size_t as = declaration.rfind(" As ");
    const std::string_view typeName =
        as == std::string_view::npos ? std::string_view() : declaration.substr(as + 4);
    type->mProperties.push_back({std::string(propertyName), std::string(typeName),
                                 std::string(declaration), property.mGetter, property.mSetter,
                                 property.mParameter});
  }
  return type;
}

std::unique_ptr<PluginLibrary> PluginLibrary::Load(const std::string& path, std::string* error) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto fail = [&](const char* reason) -> std::unique_ptr<PluginLibrary> {
    if (error) *error = reason ? reason : "unknown reason";
    if (handle) dlclose(handle);
    return nullptr;
  };
  if (!handle) return fail(dlerror());
  // A library loaded before has had its entry called; it stays loaded, so the handle is kept.
  static auto* loaded = new std::unordered_map<void*, bool>;
  if ((*loaded)[handle]) {
    dlclose(handle);
    return std::unique_ptr<PluginLibrary>(new PluginLibrary(handle));
  }
  auto entry = reinterpret_cast<PluginMainFunction>(dlsym(handle, kPluginMainName));
  if (!entry) return fail("the library has no plug-in entry");
  EnsureBuiltinClasses();
  (*loaded)[handle] = true;
  entry(HostResolve);
  return std::unique_ptr<PluginLibrary>(new PluginLibrary(handle));
}

bool PluginLibrary::ListCode(CodeListingWriter writer) const {
  auto list = reinterpret_cast<PluginListCodeFunction>(dlsym(mHandle, kPluginListCodeName));
  if (!list) return false;
  list(writer);
  return true;
}

struct Script::Handlers {
  std::function<void(std::string_view)> mPrint;
  std::function<std::string(std::string_view)> mInput;
  std::function<bool(const ScriptLocation&, int32_t, const ScriptDetails&)> mCompilerError;
  std::function<void(const ScriptLocation&, int32_t, const ScriptDetails&)> mCompilerWarning;
  std::function<void(HostObject)> mRuntimeError;
};

namespace {

std::unordered_map<HostObject, Script*>& Scripts() {
  static auto* scripts = new std::unordered_map<HostObject, Script*>;
  return *scripts;
}

ScriptLocation LocationOf(HostObject location) {
  return {IntegerProperty(location, "Line"),      IntegerProperty(location, "EndLine"),
          IntegerProperty(location, "Column"),    IntegerProperty(location, "EndColumn"),
          IntegerProperty(location, "Character"), IntegerProperty(location, "EndCharacter")};
}

}  // namespace

// The handlers that the plug-in calls; each finds the Script of the object.
struct ScriptTrampolines {
  static Script::Handlers& Of(HostObject object) { return *Scripts().at(object)->mHandlers; }

  static void Print(HostObject object, HostString text) { Of(object).mPrint(View(text)); }
  static HostString Input(HostObject object, HostString prompt) {
    const std::string answer = Of(object).mInput(View(prompt));
    return KORVstring(std::string_view(answer), kEncodingUTF8).Detach();
  }
  static bool ZumiError(HostObject object, HostObject location, int32_t code, HostObject info) {
    return Of(object).mCompilerError(LocationOf(location), code, DictionaryEntries(info));
  }
  static void ZumiWarning(HostObject object, HostObject location, int32_t code, HostObject info) {
    Of(object).mCompilerWarning(LocationOf(location), code, DictionaryEntries(info));
  }
  static void KvError(HostObject object, int32_t line, int32_t code, HostString message) {
    const ScriptLocation location{line + 1, line + 1, -1, -1, 0, 0};
    Of(object).mCompilerError(location, code, {{"Message", std::string(View(message))}});
  }
  static void ZumiRuntimeError(HostObject object, HostObject exception) {
    Of(object).mRuntimeError(exception);
  }
  static void KvRuntimeError(HostObject object, int32_t, HostObject exception) {
    Of(object).mRuntimeError(exception);
  }
};

Script::Script(std::string_view className)
    : mObject(NewInstance(className)),
      mZumi(IsInstanceOf(mObject.get(), "ZumiScript")),
      mHandlers(std::make_unique<Handlers>()) {
  KV_CHECK(mObject, "the script class is not registered");
  if (mObject) Scripts()[mObject.get()] = this;
}

// The object may outlive this, held by others; its events then go without handlers.
Script::~Script() {
  if (!mObject) return;
  for (const char* event : {"Print", "Input", "CompilerError", "CompilerWarning", "RuntimeError"}) {
    Attach(event, nullptr);
  }
  Scripts().erase(mObject.get());
}

void Script::Attach(std::string_view event, CodeAddress trampoline) {
  if (const HostEvent* found = FindEvent(ClassOf(mObject.get()), event)) {
    AttachHandler(mObject.get(), *found, trampoline);
  }
}

int32_t Script::State() const { return IntegerProperty(mObject.get(), "State"); }

void Script::SetSource(std::string_view utf8) {
  const StringRef source(utf8);
  WriteProperty<HostString>(mObject.get(), "Source", source.get());
}

void Script::SetContext(HostObject context) {
  WriteProperty<HostObject>(mObject.get(), "Context", context);
}

bool Script::Precompile(int32_t level) {
  const HostMethodInfo* method = FindMethod(ClassOf(mObject.get()), "Precompile");
  if (!method) return false;
  if (mZumi) return As<bool (*)(HostObject, int32_t)>(method->mFunction)(mObject.get(), level);
  As<void (*)(HostObject, int32_t)>(method->mFunction)(mObject.get(), level);
  return false;
}

void Script::Run() {
  if (const HostMethodInfo* method = FindMethod(ClassOf(mObject.get()), "Run")) {
    As<void (*)(HostObject)>(method->mFunction)(mObject.get());
  }
}

void Script::Reset() {
  if (const HostMethodInfo* method = FindMethod(ClassOf(mObject.get()), "Reset")) {
    As<void (*)(HostObject)>(method->mFunction)(mObject.get());
  }
}

void Script::OnPrint(std::function<void(std::string_view)> handler) {
  mHandlers->mPrint = std::move(handler);
  Attach("Print", Code(&ScriptTrampolines::Print));
}

void Script::OnInput(std::function<std::string(std::string_view)> handler) {
  mHandlers->mInput = std::move(handler);
  Attach("Input", Code(&ScriptTrampolines::Input));
}

void Script::OnCompilerError(
    std::function<bool(const ScriptLocation&, int32_t, const ScriptDetails&)> handler) {
  mHandlers->mCompilerError = std::move(handler);
  Attach("CompilerError",
         mZumi ? Code(&ScriptTrampolines::ZumiError) : Code(&ScriptTrampolines::KvError));
}

void Script::OnCompilerWarning(
    std::function<void(const ScriptLocation&, int32_t, const ScriptDetails&)> handler) {
  mHandlers->mCompilerWarning = std::move(handler);
  Attach("CompilerWarning", Code(&ScriptTrampolines::ZumiWarning));
}

void Script::OnRuntimeError(std::function<void(HostObject)> handler) {
  mHandlers->mRuntimeError = std::move(handler);
  Attach("RuntimeError", mZumi ? Code(&ScriptTrampolines::ZumiRuntimeError)
                               : Code(&ScriptTrampolines::KvRuntimeError));
}

}  // namespace korvel
