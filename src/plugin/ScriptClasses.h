// The seven classes that the plug-in registers with the host: the two script classes, their
// exception classes and the location of a compiler diagnostic, and the functions that the host
// calls through their records.
#pragma once

#include <cstdint>

#include "abi/PluginRecords.h"
#include "text/KORVstring.h"

namespace korvel {

class ScriptEngine;

// The instance data of a KvScript or ZumiScript object. The host zeroes it before the constructor.
struct ScriptData {
  int32_t mState;
  HostString mSource;     // The source as UTF-8; one reference is ours.
  ScriptEngine* mEngine;  // Owned.
  HostObject mContext;    // Locked while held.
};

// The instance data of a ZumiScriptLocation. Lines count from 1; columns and characters count
// characters from 0, and a column of -1 stands for a whole line.
struct LocationData {
  int32_t mLine;
  int32_t mEndLine;
  int32_t mColumn;
  int32_t mEndColumn;
  int32_t mCharacter;
  int32_t mEndCharacter;

  bool operator==(const LocationData&) const = default;
};

enum class ScriptEvent { kInput, kPrint, kCompilerError, kCompilerWarning, kRuntimeError };

// Called once the entry has its resolver.
void RegisterScriptClasses();

// The records, in the order of registration.
PluginClassRecord* ScriptClassRecords();
inline constexpr int32_t kScriptClassCount = 7;

bool IsZumiScript(HostObject object);
ScriptData* GetScriptData(HostObject object);
// The record of one of the object's events; null when its flavour has none such.
const PluginEvent* FindScriptEvent(HostObject object, ScriptEvent which);
// The host's Dictionary class, found at registration.
HostClass* DictionaryClass();

// Raises the AlreadyRunning exception of the object's flavour in the caller.
void RaiseAlreadyRunning(HostObject object);

// The empty string for null.
KORVstring FromHostString(HostString text);
// Null for the empty string; otherwise a new host string for the caller.
HostString ToHostString(const KORVstring& text);

// Registers the library functions with the object's engine.
void CommonScriptInstallRuntime(ScriptData* data);

// The functions in the records. The host calls them with the object first.
void ScriptConstructor(HostObject object);
void ScriptDestructor(HostObject object);
void ScriptMethodRun(HostObject object);
void ScriptMethodReset(HostObject object);
void ScriptMethodPrecompile(HostObject object, int32_t level);
bool ZumiScriptMethodPrecompile(HostObject object, int32_t level);
void ScriptSourceSetter(HostObject object, intptr_t parameter, HostString source);
void CommonScriptSetContext(HostObject object, intptr_t parameter, HostObject context);
int32_t ZumiScriptStateGetter(HostObject object);

}  // namespace korvel
