/*
 * Builds the tables that describe the plug-in's classes to the host and implements the functions
 * those tables point to. The tables are filled at start-up, and RegisterScriptClasses hands them
 * over. The host then calls in with an object, and GetScriptData finds the ScriptData that holds
 * its state, source, engine and context. The setters pass new values on to the engine and refuse
 * while it is in use, while Run and the two Precompile functions drive it. Event handlers may run
 * in the middle of Run and change the state, so Run reads the state again afterwards.
 */
#include "plugin/ScriptClasses.h"

#include <cstddef>
#include <string_view>

#include "platform/ASCIICase.h"
#include "plugin/HostCalls.h"
#include "plugin/ScriptEngine.h"
#include "support/Failure.h"

namespace korvel {
namespace {

// The records store untyped code addresses, so the compiler no longer checks a function against
// its declaration text. A changed signature must be changed in the table's text as well.
template <typename Function>
CodeAddress Code(Function* function) {
  return reinterpret_cast<CodeAddress>(function);
}

// The State property of both flavours. They differ in the getter and in the type shown to the
// script object's user; the value comes from mState either way.
PluginProperty ScriptProperties(CodeAddress stateGetter, const char* stateType) {
  return {0,
          "State",
          stateType,
          kPluginReadOnlyFlag,
          stateGetter,
          nullptr,
          offsetof(ScriptData, mState),
          {}};
}

PluginProperty kKvScriptProperties[] = {
    ScriptProperties(StandardGetter(), "Integer"),
    {0,
     "Source",
     "String",
     kPluginMemberFlag,
     StandardGetter(),
     Code(ScriptSourceSetter),
     offsetof(ScriptData, mSource),
     {}},
    {0,
     "Context",
     "Object",
     kPluginReadOnlyFlag,
     StandardGetter(),
     Code(CommonScriptSetContext),
     offsetof(ScriptData, mContext),
     {}},
};

// Elements 1 and 2 are copied from the table above, so that table must stay first in this file and
// keep its order: Source at 1, Context at 2. The type "States" is the enumeration declared in
// kZumiScriptEnumerations.
PluginProperty kZumiScriptProperties[] = {
    ScriptProperties(Code(ZumiScriptStateGetter), "States"),
    kKvScriptProperties[1],
    kKvScriptProperties[2],
};

PluginMethod kKvScriptMethods[] = {
    {Code(ScriptMethodRun), 0, "Run()", kPluginMemberFlag, {}},
    {Code(ScriptMethodReset), 0, "Reset()", kPluginMemberFlag, {}},
    {Code(ScriptMethodPrecompile),
     0,
     "Precompile(optimizationLevel as integer = kOptimizationLevelHigh)",
     kPluginMemberFlag,
     {}},
};

// Run and Reset are shared by position with the KvScript table. Precompile has its own entry
// because this flavour returns a Boolean, which needs a function with a matching return type.
PluginMethod kZumiScriptMethods[] = {
    kKvScriptMethods[0],
    kKvScriptMethods[1],
    {Code(ZumiScriptMethodPrecompile),
     0,
     "Precompile(optimizationLevel As OptimizationLevels) As Boolean",
     kPluginMemberFlag,
     {}},
};

// The events of each flavour, and where each of ScriptEvent lies among them (-1: none).
PluginEvent kKvScriptEvents[] = {
    {"Input(prompt As String) As String", 0, {}},
    {"Print(msg As String)", 0, {}},
    {"CompilerError(line As Integer, errorNumber As Integer, errorMsg As String)", 0, {}},
    {"RuntimeError(line As Integer, error As RuntimeException)", 0, {}},
};
// Indexed by ScriptEvent. KvScript has no warning event, so slot 3 is -1 and kRuntimeError, slot
// 4, maps to record 3. A new ScriptEvent needs an entry in both index tables.
constexpr int kKvScriptEventIndex[] = {0, 1, 2, -1, 3};

PluginEvent kZumiScriptEvents[] = {
    {"Input(prompt As String) As String", 0, {}},
    {"Print(msg As String)", 0, {}},
    {"CompilerError(location As ZumiScriptLocation, error As ZumiScript.Errors, errorInfo As "
     "Dictionary) As Boolean",
     0,
     {}},
    {"CompilerWarning(location As ZumiScriptLocation, warning As ZumiScript.Warnings, warningInfo "
     "As Dictionary)",
     0,
     {}},
    {"RuntimeError(error As RuntimeException)", 0, {}},
};
constexpr int kZumiScriptEventIndex[] = {0, 1, 2, 3, 4};

// The numbers repeat those of ScriptState and OptimizationLevel. The State property shows mState
// as a plain integer, so the two lists must stay equal.
PluginConstant kKvScriptConstants[] = {
    {"kStateReady = 0", 0, kPluginMemberFlag, {}},
    {"kStateRunning = 1", 0, kPluginMemberFlag, {}},
    {"kStateCompleted = 2", 0, kPluginMemberFlag, {}},
    {"kStateAborted = 3", 0, kPluginMemberFlag, {}},
    {"kOptimizationLevelNone = 0", 0, kPluginMemberFlag, {}},
    {"kOptimizationLevelLow = 1", 0, kPluginMemberFlag, {}},
    {"kOptimizationLevelHigh = 2", 0, kPluginMemberFlag, {}},
};

// The included list expands to one string per error: an entry with name X and number 7 becomes "X
// = 7". The same is done for the warnings below.
constexpr const char* kErrorEntries[] = {
#define COMPILER_ERROR(name, number) #name " = " #number,
#include "compiler/core/diagnostics/Errors.def"
};
constexpr const char* kWarningEntries[] = {
#define COMPILER_WARNING(name, number) #name " = " #number,
#include "compiler/core/diagnostics/Warnings.def"
};
constexpr const char* kLevelEntries[] = {"None = 0", "Low = 1", "High = 2"};
constexpr const char* kStateEntries[] = {"Ready = 0", "Running = 1", "Complete = 2", "Aborted = 3"};

// The count is deduced from the array, so it cannot drift from the entries. The record keeps a
// pointer to them, so the array must have static storage.
template <size_t count>
PluginEnumeration Enumeration(const char* name, const char* const (&entries)[count]) {
  return {name, "Integer", 0, entries, static_cast<int32_t>(count), {}};
}

PluginEnumeration kZumiScriptEnumerations[] = {
    Enumeration("Errors", kErrorEntries),
    Enumeration("Warnings", kWarningEntries),
    Enumeration("OptimizationLevels", kLevelEntries),
    Enumeration("States", kStateEntries),
};

PluginProperty LocationProperty(const char* name, size_t offset) {
  return {0,
          name,
          "Integer",
          kPluginReadOnlyFlag,
          StandardGetter(),
          nullptr,
          static_cast<intptr_t>(offset),
          {}};
}

PluginProperty kLocationProperties[] = {
    LocationProperty("Line", offsetof(LocationData, mLine)),
    LocationProperty("EndLine", offsetof(LocationData, mEndLine)),
    LocationProperty("Column", offsetof(LocationData, mColumn)),
    LocationProperty("EndColumn", offsetof(LocationData, mEndColumn)),
    LocationProperty("Character", offsetof(LocationData, mCharacter)),
    LocationProperty("EndCharacter", offsetof(LocationData, mEndCharacter)),
};

// Takes an array by reference, so a pointer does not compile here. ScriptClass receives its events
// as a pointer, which is why their count is passed separately.
template <typename Item, size_t count>
constexpr int32_t Count(Item (&)[count]) {
  return static_cast<int32_t>(count);
}

// Starts from a zeroed record, so whatever is not set here stays null or 0. The script classes and
// the location class build on the same base, with a null superclass.
PluginClassRecord ExceptionClass(const char* name, const char* superclass) {
  PluginClassRecord record{};
  record.mVersion = kPluginInterfaceVersion;
  record.mName = name;
  record.mSuperclass = superclass;
  return record;
}

// Both flavours share the constructor, destructor and instance layout; the functions themselves
// tell the flavours apart. Exactly three properties and three methods are accepted, so adding one
// to either table means changing this signature. Events vary, four against five.
PluginClassRecord ScriptClass(const char* name, PluginProperty (&properties)[3],
                              PluginMethod (&methods)[3], PluginEvent* events, int32_t eventCount) {
  PluginClassRecord record = ExceptionClass(name, nullptr);
  record.mInstanceDataSize = sizeof(ScriptData);
  record.mConstructor = Code(ScriptConstructor);
  record.mDestructor = Code(ScriptDestructor);
  record.mProperties = properties;
  record.mPropertyCount = Count(properties);
  record.mMethods = methods;
  record.mMethodCount = Count(methods);
  record.mEvents = events;
  record.mEventCount = eventCount;
  return record;
}

// Positions in the array that MakeRecords builds. The order here and the order of its initialisers
// must change together, or constants and instance sizes land on the wrong class.
enum ClassIndex {
  kKvScript,
  kKvException,
  kKvAlreadyRunning,
  kZumiScript,
  kZumiException,
  kZumiAlreadyRunning,
  kLocation
};

// The array is static because gRecords and the host's registration use its addresses after this
// function returns. Superclasses stand before the classes that name them, so they are registered
// first.
PluginClassRecord* MakeRecords() {
  static PluginClassRecord records[kScriptClassCount] = {
      ScriptClass("KvScript", kKvScriptProperties, kKvScriptMethods, kKvScriptEvents,
                  Count(kKvScriptEvents)),
      ExceptionClass("KvScriptException", "RuntimeException"),
      ExceptionClass("KvScriptAlreadyRunningException", "KvScriptException"),
      ScriptClass("ZumiScript", kZumiScriptProperties, kZumiScriptMethods, kZumiScriptEvents,
                  Count(kZumiScriptEvents)),
      ExceptionClass("ZumiScriptException", "RuntimeException"),
      ExceptionClass("ZumiScriptAlreadyRunningException", "ZumiScriptException"),
      ExceptionClass("ZumiScriptLocation", nullptr),
  };
  records[kKvScript].mConstants = kKvScriptConstants;
  records[kKvScript].mConstantCount = Count(kKvScriptConstants);
  records[kZumiScript].mEnumerations = kZumiScriptEnumerations;
  records[kZumiScript].mEnumerationCount = Count(kZumiScriptEnumerations);
  records[kLocation].mInstanceDataSize = sizeof(LocationData);
  records[kLocation].mProperties = kLocationProperties;
  records[kLocation].mPropertyCount = Count(kLocationProperties);
  return records;
}

PluginClassRecord* const gRecords = MakeRecords();
// Null until RegisterScriptClasses has run.
HostClass* gDictionaryClass = nullptr;

// The engine's code, or its compiling, is below us on the stack.
bool MayNotChange(const ScriptData& data) {
  return data.mState == kStateRunning || (data.mEngine && data.mEngine->InUse());
}

// The trailing space keeps whole words apart: "private Sub Foo()" is private, "PrivateData As
// Integer" is not.
bool IsPrivate(std::string_view declaration) {
  constexpr std::string_view kPrivate = "Private ";
  return StartsWithIgnoringASCIICase(declaration, kPrivate);
}

}  // namespace

PluginClassRecord* ScriptClassRecords() { return gRecords; }
HostClass* DictionaryClass() { return gDictionaryClass; }

void RegisterScriptClasses() {
  host::pluginObjectType("RuntimeException");
  gDictionaryClass = host::pluginObjectType("Dictionary");
  for (int32_t index = 0; index < kScriptClassCount; ++index)
    gRecords[index].mFlags |= kPluginClassFlag;
  for (int32_t index = 0; index < kScriptClassCount; ++index) {
    host::PluginRegisterClass(&gRecords[index]);
  }
  if (host::KORVinRuntime() && host::KORVLoadGlobalMethod(nullptr, "App() as ConsoleApplication")) {
    // Static, because the failure handler is installed by address and must outlive this call.
    static AbortFailureHandler abortAtOnce;
    SetFailureHandler(&abortAtOnce);
  }
}

bool IsZumiScript(HostObject object) {
  return host::RuntimeObjectIsa(object, host::pluginObjectType(gRecords[kZumiScript].mName));
}

// Whatever is not a ZumiScript is read as a KvScript, so the object must be one of the two. The
// flavour decides which record the instance data is looked up with.
ScriptData* GetScriptData(HostObject object) {
  const PluginClassRecord& record = gRecords[IsZumiScript(object) ? kZumiScript : kKvScript];
  return static_cast<ScriptData*>(ClassData(object, record));
}

const PluginEvent* FindScriptEvent(HostObject object, ScriptEvent which) {
  const auto slot = static_cast<size_t>(which);
  if (IsZumiScript(object)) return &kZumiScriptEvents[kZumiScriptEventIndex[slot]];
  const int index = kKvScriptEventIndex[slot];
  return index < 0 ? nullptr : &kKvScriptEvents[index];
}

void RaiseAlreadyRunning(HostObject object) {
  const ClassIndex flavour = IsZumiScript(object) ? kZumiAlreadyRunning : kKvAlreadyRunning;
  // The owner lets go of our reference however the raise leaves this function.
  host::OwnedObject exception(host::PluginNewInstance(gRecords[flavour].mName));
  host::RuntimeRaiseException(exception.get());
}

KORVstring FromHostString(HostString text) {
  if (!text) return {};
  KORVstring result(host::ViewOf(text), kEncodingUTF8);
  // Replaces the UTF-8 label given above with the encoding that the host recorded for the text.
  result.SetEncoding(host::KORVGetStringEncoding(text));
  return result;
}

HostString ToHostString(const KORVstring& text) {
  // Matches FromHostString, which turns null back into the empty string.
  if (text.IsEmpty()) return nullptr;
  HostString result = host::KORVBuildString(text.CString(), text.Length());
  host::KORVSetStringEncoding(result, text.Encoding());
  return result;
}

void ScriptConstructor(HostObject object) {
  ScriptData* data = GetScriptData(object);
  data->mState = kStateReady;
  data->mSource = nullptr;
  if (IsZumiScript(object)) {
    data->mEngine = new ZumiScriptEngine(object);
  } else {
    data->mEngine = new KvScriptEngine(object);
  }
  // Must come last, since it registers the library functions with the engine that was just stored.
  CommonScriptInstallRuntime(data);
}

// Each field is cleared before its value is released, so code reached by the release finds null.
// The context goes last because the engine holds a bare pointer to it, and the lock kept here is
// what keeps it alive.
void ScriptDestructor(HostObject object) {
  ScriptData* data = GetScriptData(object);
  if (data->mSource) host::KORVUnlockString(std::exchange(data->mSource, nullptr));
  delete std::exchange(data->mEngine, nullptr);
  if (data->mContext) host::KORVUnlockObject(std::exchange(data->mContext, nullptr));
}

void ScriptMethodRun(HostObject object) {
  // A handler may let go of the last reference; the engine must outlive its own Run.
  host::ObjectLock keepAlive(object);
  ScriptData* data = GetScriptData(object);
  const int32_t found = data->mState;
  // Set before the engine starts, so handlers see Running and the setters refuse. The old value is
  // kept for the case where the engine throws.
  data->mState = kStateRunning;
  if (data->mEngine) {
    try {
      data->mEngine->Run();
    } catch (...) {
      // Nothing ended the run, such as the refusal of a compilation while another is under way,
      // or a handler's exception while the source compiles: the state is as the run found it.
      if (data->mState == kStateRunning) data->mState = found;
      throw;
    }
    // A state changed during the run stands. If a handler called Reset, for example, the object
    // stays Ready and is not marked Completed.
    if (data->mState != kStateRunning) return;
  }
  data->mState = kStateCompleted;
}

// Touches the state alone: source, context and compiled code remain, so the next Run need not
// compile again.
void ScriptMethodReset(HostObject object) { GetScriptData(object)->mState = kStateReady; }

void ScriptMethodPrecompile(HostObject object, int32_t level) {
  host::ObjectLock keepAlive(object);
  if (ScriptEngine* engine = GetScriptData(object)->mEngine) engine->Compile(level);
}

// True also when compiled code was there before the call.
bool ZumiScriptMethodPrecompile(HostObject object, int32_t level) {
  host::ObjectLock keepAlive(object);
  ScriptEngine* engine = GetScriptData(object)->mEngine;
  return engine && engine->Compile(level);
}

int32_t ZumiScriptStateGetter(HostObject object) { return GetScriptData(object)->mState; }

// A new source brings a finished script back to Ready. The converted string stays in mSource for
// the property's getter, while the engine makes its own copy of the bytes.
void ScriptSourceSetter(HostObject object, intptr_t, HostString source) {
  ScriptData* data = GetScriptData(object);
  if (MayNotChange(*data)) return RaiseAlreadyRunning(object);
  data->mState = kStateReady;
  if (data->mSource) host::KORVUnlockString(data->mSource);
  data->mSource = host::KORVConvertString(source, kEncodingUTF8);
  if (data->mEngine) {
    data->mEngine->SetSource(host::BytesOf(data->mSource), host::HostStringLength(data->mSource));
  }
}

void CommonScriptSetContext(HostObject object, intptr_t, HostObject context) {
  ScriptData* data = GetScriptData(object);
  if (MayNotChange(*data)) return RaiseAlreadyRunning(object);
  // Setting the same context again changes nothing, so its members are not registered a second
  // time.
  if (context == data->mContext) return;
  // The new context is locked before the old one is let go, as the old one may hold the last other
  // reference to it.
  if (context) host::KORVLockObject(context);
  if (data->mContext) host::KORVUnlockObject(data->mContext);
  data->mContext = context;

  ScriptEngine* engine = data->mEngine;
  if (!engine) return;
  engine->SetContext(context);
  // This clears the library functions along with the old context's members, so they are installed
  // again before the new members are added. With a null context they are all that is left.
  engine->ClearHostMembers();
  CommonScriptInstallRuntime(data);
  if (!context) return;

  HostClass* defn = host::RuntimeClassOf(context);
  if (!KV_CHECK(defn, "the context object has no class")) return;
  for (int32_t index = 0, count = host::KORVCountClassMethods(defn); index < count; ++index) {
    CodeAddress function = nullptr;
    HostString declaration = nullptr;
    if (host::KORVGetClassMethod(defn, index, &function, &declaration)) {
      const KORVstring text = FromHostString(declaration);
      if (!IsPrivate(text.View())) engine->RegisterHostMethod(function, true, text.CString());
    }
    // Outside the test above, so that a declaration is let go of whether or not the call succeeded
    // and whether or not the method was private.
    if (declaration) host::KORVUnlockString(declaration);
  }
  for (int32_t index = 0, count = host::KORVCountClassProperties(defn); index < count; ++index) {
    CodeAddress getter = nullptr;
    CodeAddress setter = nullptr;
    intptr_t parameter = 0;
    HostString declaration = nullptr;
    if (host::KORVGetClassProperty(defn, index, &getter, &setter, &parameter, &declaration)) {
      const KORVstring text = FromHostString(declaration);
      // Private properties stay hidden from the script, by the same rule as private methods.
      if (!IsPrivate(text.View())) {
        engine->RegisterHostProperty(getter, setter, parameter, text.CString());
      }
    }
    if (declaration) host::KORVUnlockString(declaration);
  }
}

}  // namespace korvel
