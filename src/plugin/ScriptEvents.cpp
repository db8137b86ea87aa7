#include "plugin/ScriptEvents.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "plugin/HostCalls.h"

namespace korvel {
namespace {

template <typename Handler>
Handler FindHandler(HostObject object, ScriptEvent which) {
  const PluginEvent* event = FindScriptEvent(object, which);
  return event ? reinterpret_cast<Handler>(host::EventHandler(object, *event)) : nullptr;
}

void SetState(HostObject object, ScriptState state) { GetScriptData(object)->mState = state; }

bool IsContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

int32_t CountCharacters(std::string_view bytes) {
  return static_cast<int32_t>(
      std::ranges::count_if(bytes, [](char b) { return !IsContinuationByte(b); }));
}

// One line of the text, without its break.
struct Line {
  std::string_view mBytes;
  int32_t mFirstCharacter;  // From the start of the text.
  int32_t mLength;          // In characters.
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  int32_t character = 0;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    size_t next = end;
    if (next < text.size()) next += text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    const std::string_view bytes = text.substr(start, end - start);
    const int32_t length = CountCharacters(bytes);
    lines.push_back({bytes, character, length});
    character += length + static_cast<int32_t>(next - end);
    start = next;
  }
  if (lines.empty()) lines.push_back({{}, 0, 0});
  return lines;
}

struct Place {
  int32_t mLine;
  int32_t mColumn;
  int32_t mCharacter;
};

// The place of a byte offset on a line; -1 for the whole line, at its start or its end.
Place Locate(const std::vector<Line>& lines, int32_t lineIndex, int32_t offset, bool isEnd) {
  const auto lastLine = static_cast<int32_t>(lines.size()) - 1;
  if (lineIndex > lastLine) {
    const Line& last = lines.back();
    return {lastLine + 1, last.mLength, last.mFirstCharacter + last.mLength};
  }
  const Line& line = lines[std::max(lineIndex, 0)];
  const int32_t number = std::max(lineIndex, 0) + 1;
  if (offset < 0) return {number, -1, line.mFirstCharacter + (isEnd ? line.mLength : 0)};
  auto bytes = static_cast<size_t>(offset);
  bytes = std::min(bytes, line.mBytes.size());
  while (bytes > 0 && bytes < line.mBytes.size() && IsContinuationByte(line.mBytes[bytes])) --bytes;
  const int32_t column = CountCharacters(line.mBytes.substr(0, bytes));
  return {number, column, line.mFirstCharacter + column};
}

}  // namespace

LocationData LocateSourceRange(std::string_view text, const SourceRange& range) {
  if (range == SourceRange::Nowhere()) return {0, 0, -1, -1, 0, 0};
  const std::vector<Line> lines = SplitLines(text);
  const Place start = Locate(lines, range.line, range.character, false);
  Place end = Locate(lines, range.endLine, range.endCharacter, true);
  if (end.mCharacter < start.mCharacter) end = start;
  return {start.mLine, end.mLine, start.mColumn, end.mColumn, start.mCharacter, end.mCharacter};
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
  if (answerLength) *answerLength = 0;
  auto handler = FindHandler<HostString (*)(HostObject, HostString)>(object, ScriptEvent::kInput);
  if (!handler) return nullptr;
  host::OwnedString question(host::KORVBuildStringWithEncoding(
      prompt.data(), static_cast<int32_t>(prompt.size()), kEncodingUTF8));
  host::OwnedString answer(handler(object, question.get()));
  host::OwnedString converted(host::KORVConvertString(answer.get(), kEncodingUTF8));
  int32_t length = 0;
  const char* bytes = host::StringGetCStringWithLength(converted.get(), &length);
  if (!bytes || length <= 0) return nullptr;
  auto copy = std::make_unique<char[]>(static_cast<size_t>(length));
  std::memcpy(copy.get(), bytes, static_cast<size_t>(length));
  if (answerLength) *answerLength = length;
  return copy;
}

void RaiseRuntimeError(HostObject object, HostObject exception) {
  host::ObjectLock keep(exception);
  if (IsZumiScript(object)) {
    auto handler =
        FindHandler<void (*)(HostObject, HostObject)>(object, ScriptEvent::kRuntimeError);
    if (handler) handler(object, exception);
  } else {
    auto handler =
        FindHandler<void (*)(HostObject, int32_t, HostObject)>(object, ScriptEvent::kRuntimeError);
    if (handler) handler(object, 0, exception);
  }
  SetState(object, kStateAborted);
}

void RaiseKvCompilerError(HostObject object, int32_t line, int32_t code) {
  auto handler = FindHandler<void (*)(HostObject, int32_t, int32_t, HostString)>(
      object, ScriptEvent::kCompilerError);
  if (handler) {
    constexpr std::string_view kMessage = "Error found while compiling";
    host::OwnedString message(
        host::KORVBuildString(kMessage.data(), static_cast<int32_t>(kMessage.size())));
    handler(object, line, code, message.get());
  }
  SetState(object, kStateAborted);
}

bool RaiseZumiDiagnostic(const ScriptEngine& engine, ScriptEvent which,
                         const DiagnosticRecord& record) {
  const int32_t code = record.GetCode();
  HostObject object = engine.GetHostObject();
  const PluginEvent* event = FindScriptEvent(object, which);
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
    const PluginClassRecord& record = ScriptClassRecords()[kScriptClassCount - 1];
    *static_cast<LocationData*>(ClassData(location, record)) =
        LocateSourceRange(engine.SourceText(), range);
  }
  return location;
}

HostObject MakeErrorInfoDictionary(const DiagnosticInfo& details) {
  HostObject dictionary = host::NewInstanceOf(DictionaryClass());
  if (!dictionary) return nullptr;
  auto setValue = reinterpret_cast<void (*)(HostObject, HostObject, HostObject)>(
      host::KORVLoadObjectMethod(dictionary, "Value(key As Variant, Assigns value As Variant)"));
  if (!setValue) return dictionary;
  for (const auto& [name, value] : details) {
    host::OwnedString keyText(ToHostString(name));
    host::OwnedString valueText(ToHostString(value));
    host::OwnedObject key(host::StringToVariant(keyText.get()));
    host::OwnedObject item(host::StringToVariant(valueText.get()));
    setValue(dictionary, key.get(), item.get());
  }
  return dictionary;
}

}  // namespace korvel
