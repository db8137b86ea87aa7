/*
 * Calls the handlers attached to a script object's events, turning the engine's text, positions
 * and error details into host strings and objects for the length of the call. A raiser looks its
 * handler up before it builds the arguments, and casts a bare code address to the signature it
 * expects. The raisers that end a script set its state through a scope guard, while a ZumiScript
 * diagnostic hands the handler's answer back to its caller.
 */
#include "plugin/ScriptEvents.h"

#include <algorithm>
#include <cstring>

#include "plugin/HostCalls.h"
#include "plugin/SourceLines.h"

namespace korvel {
namespace {

// Null both when the event is not found and when nothing is attached, so callers test one value.
// Nothing checks Handler against the event: a cast that disagrees with its parameters or result
// still compiles.
template <typename Handler>
Handler FindHandler(HostObject object, ScriptEvent which) {
  const PluginEvent* event = FindScriptEvent(object, which);
  return event ? reinterpret_cast<Handler>(host::EventHandler(object, *event)) : nullptr;
}

// Sets the object's state once the handler has returned, or has thrown.
class StateAfterHandler {
 public:
  // Only notes the state. While the handler runs, this guard has changed nothing, so the object
  // still shows its earlier state.
  StateAfterHandler(HostObject object, ScriptState state) : mObject(object), mState(state) {}
  StateAfterHandler(const StateAfterHandler&) = delete;
  StateAfterHandler& operator=(const StateAfterHandler&) = delete;
  ~StateAfterHandler() { GetScriptData(mObject)->mState = mState; }

 private:
  HostObject mObject;
  ScriptState mState;
};

}  // namespace

// Indexes the whole text for this one range; ConvertSourceLocation uses the engine's index
// instead.
LocationData LocateSourceRange(std::string_view text, const SourceRange& range) {
  return SourceLines(text).Locate(range);
}

void RaisePrint(HostObject object, std::string_view text) {
  auto handler = FindHandler<void (*)(HostObject, HostString)>(object, ScriptEvent::kPrint);
  if (!handler) return;
  host::OwnedString message(host::KORVBuildString(text.data(), static_cast<int32_t>(text.size())));
  host::KORVSetStringEncoding(message.get(), kEncodingUTF8);
  handler(object, message.get());
}

std::unique_ptr<char[]> RaiseInput(HostObject object, std::string_view prompt,
                                   int32_t* answerLength) {
  // Set before the first return, so that each null result comes with a length of 0.
  if (answerLength) *answerLength = 0;
  auto handler = FindHandler<HostString (*)(HostObject, HostString)>(object, ScriptEvent::kInput);
  if (!handler) return nullptr;
  host::OwnedString question(host::KORVBuildStringWithEncoding(
      prompt.data(), static_cast<int32_t>(prompt.size()), kEncodingUTF8));
  host::OwnedString answer(handler(object, question.get()));
  // Conversion can change the number of bytes, so the length is read from the converted string.
  // The bytes belong to that string, which goes at return, hence the copy.
  host::OwnedString converted(host::KORVConvertString(answer.get(), kEncodingUTF8));
  int32_t length = 0;
  const char* bytes = host::StringGetCStringWithLength(converted.get(), &length);
  if (!bytes || length <= 0) return nullptr;
  // No zero ends the array: the answer "yes" gives three bytes and a length of 3.
  auto copy = std::make_unique<char[]>(static_cast<size_t>(length));
  std::memcpy(copy.get(), bytes, static_cast<size_t>(length));
  if (answerLength) *answerLength = length;
  return copy;
}

void RaiseRuntimeError(HostObject object, HostObject exception) {
  // Declared before the guard and so destroyed after it: the exception stays locked until the
  // state is set.
  host::ObjectLock keep(exception);
  const StateAfterHandler aborted(object, kStateAborted);
  if (IsZumiScript(object)) {
    auto handler =
        FindHandler<void (*)(HostObject, HostObject)>(object, ScriptEvent::kRuntimeError);
    if (handler) handler(object, exception);
  } else {
    // The handler for the other flavour has an integer before the exception, for which 0 is always
    // passed.
    auto handler =
        FindHandler<void (*)(HostObject, int32_t, HostObject)>(object, ScriptEvent::kRuntimeError);
    if (handler) handler(object, 0, exception);
  }
}

void RaiseKvCompilerError(HostObject object, int32_t line, int32_t code) {
  const StateAfterHandler aborted(object, kStateAborted);
  auto handler = FindHandler<void (*)(HostObject, int32_t, int32_t, HostString)>(
      object, ScriptEvent::kCompilerError);
  if (handler) {
    // The text is the same for every error; only the line and the code tell errors apart.
    constexpr std::string_view kMessage = "Error found while compiling";
    host::OwnedString message(
        host::KORVBuildString(kMessage.data(), static_cast<int32_t>(kMessage.size())));
    handler(object, line, code, message.get());
  }
}

bool RaiseZumiDiagnostic(const ScriptEngine& engine, ScriptEvent which,
                         const DiagnosticRecord& record) {
  const int32_t code = record.GetCode();
  HostObject object = engine.GetHostObject();
  const PluginEvent* event = FindScriptEvent(object, which);
  // Kept as a bare address, because the signature depends on the event: a warning's handler
  // returns nothing, an error's returns a bool.
  CodeAddress handler = event ? host::EventHandler(object, *event) : nullptr;
  if (!handler) return false;
  host::OwnedObject location(ConvertSourceLocation(engine, record.GetSourceRange()));
  host::OwnedObject information(MakeErrorInfoDictionary(record.GetInfo()));
  if (which == ScriptEvent::kCompilerWarning) {
    using WarningHandler = void (*)(HostObject, HostObject, int32_t, HostObject);
    reinterpret_cast<WarningHandler>(handler)(object, location.get(), code, information.get());
    return false;
  }
  using ErrorHandler = bool (*)(HostObject, HostObject, int32_t, HostObject);
  return reinterpret_cast<ErrorHandler>(handler)(object, location.get(), code, information.get());
}

HostObject ConvertSourceLocation(const ScriptEngine& engine, const SourceRange& range) {
  HostObject location = host::PluginNewInstance("ZumiScriptLocation");
  if (location) {
    // Relies on the location class being the last record in the table; a class added after it
    // would make this pick the wrong record.
    const PluginClassRecord& record = ScriptClassRecords()[kScriptClassCount - 1];
    *static_cast<LocationData*>(ClassData(location, record)) =
        engine.SourceLineIndex().Locate(range);
  }
  return location;
}

HostObject MakeErrorInfoDictionary(const DiagnosticInfo& details) {
  HostObject dictionary = host::NewInstanceOf(DictionaryClass());
  if (!dictionary) return nullptr;
  auto setValue = reinterpret_cast<void (*)(HostObject, HostObject, HostObject)>(
      host::KORVLoadObjectMethod(dictionary, "Value(key As Variant, Assigns value As Variant)"));
  // Without the setter the caller gets an empty dictionary, not null.
  if (!setValue) return dictionary;
  for (const auto& [name, value] : details) {
    host::OwnedString keyText(ToHostString(name));
    host::OwnedString valueText(ToHostString(value));
    // The setter takes Variants, so both strings are boxed first. All four owners end with each
    // round, after the setter has returned.
    host::OwnedObject key(host::StringToVariant(keyText.get()));
    host::OwnedObject item(host::StringToVariant(valueText.get()));
    setValue(dictionary, key.get(), item.get());
  }
  return dictionary;
}

}  // namespace korvel
