#include "plugin/FrameworkEntries.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstddef>

#include "platform/Clock.h"
#include "plugin/HostCalls.h"
#include "plugin/ScriptEngine.h"
#include "support/Failure.h"
#include "text/KORVstring.h"

// The C++ run time's personality routine, which no public header declares.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" _Unwind_Reason_Code __gxx_personality_v0(int version, _Unwind_Action actions,
                                                    _Unwind_Exception_Class exceptionClass,
                                                    _Unwind_Exception* exception,
                                                    _Unwind_Context* context);

namespace korvel {

namespace {

std::atomic<ScriptEngine*> gCurrentEngine{nullptr};
uint32_t gLastYieldTick = 0;

// The word of the thread control block that the x86 ABIs set aside for the lower bound of a
// segmented stack. The prologue of every compiled function compares its stack pointer, less its
// frame, with this word, one load off the thread pointer; the C library never writes it.
#if defined(__x86_64__)
constexpr uintptr_t kStackLimitSlot = 0x70;
#else
constexpr uintptr_t kStackLimitSlot = 0x30;
#endif

uintptr_t& StackLimitOfCode() {
  return *reinterpret_cast<uintptr_t*>(static_cast<char*>(__builtin_thread_pointer()) +
                                       kStackLimitSlot);
}

// A stack can be unlimited; compiled code counts on no more than this. Under AddressSanitizer each
// throw clears the marks of the whole stack below it, and an exception that leaves deep recursion
// is raised again at every frame with a handler: the sanitizer's build gives scripts less.
#if defined(__SANITIZE_ADDRESS__) || defined(KORVEL_ADDRESS_SANITIZER)
constexpr size_t kLargestStack = size_t{1} << 20;
#else
constexpr size_t kLargestStack = size_t{8} << 20;
#endif
// What is left for unwinding and for the handlers of the exception: an eighth of the stack,
// within these bounds.
constexpr size_t kLeastMargin = size_t{64} << 10;
constexpr size_t kLargestMargin = size_t{512} << 10;

uintptr_t StackLimitOfThisThread() {
  pthread_attr_t attributes;
  if (!KV_CHECK(pthread_getattr_np(pthread_self(), &attributes) == 0)) return 0;
  void* lowest = nullptr;
  size_t size = 0;
  const bool known = pthread_attr_getstack(&attributes, &lowest, &size) == 0;
  pthread_attr_destroy(&attributes);
  if (!KV_CHECK(known and lowest and size > 0)) return 0;
  const uintptr_t top = reinterpret_cast<uintptr_t>(lowest) + size;
  const size_t usable = std::min(size, kLargestStack);
  const size_t margin = std::clamp(usable / 8, kLeastMargin, kLargestMargin);
  return usable > margin ? top - usable + margin : 0;
}

}  // namespace

ScriptEngine* CurrentEngine() { return gCurrentEngine.load(std::memory_order_relaxed); }

CurrentEngineScope::CurrentEngineScope(ScriptEngine* engine)
    : mOuter(gCurrentEngine.exchange(engine, std::memory_order_relaxed)) {}

CurrentEngineScope::~CurrentEngineScope() {
  gCurrentEngine.store(mOuter, std::memory_order_relaxed);
}

StackLimitScope::StackLimitScope() : mOuter(StackLimitOfCode()) {
  StackLimitOfCode() = StackLimitOfThisThread();
}

StackLimitScope::~StackLimitScope() { StackLimitOfCode() = mOuter; }

uintptr_t StackLimitScope::Limit() { return StackLimitOfCode(); }

HostString InputEntry(ScriptEngine* corr, HostString prompt) {
  KV_ASSERT(corr);
  const KORVstring question = ConvertToUTF8(KORVstring(prompt));
  int32_t length = 0;
  std::unique_ptr<char[]> answer = corr->Input(question.View(), &length);
  if (!answer or length <= 0) return nullptr;
  return KORVstring(std::string_view(answer.get(), static_cast<size_t>(length)), kEncodingUTF8)
      .Detach();
}

void PrintEntry(ScriptEngine* corr, HostString text) {
  KV_ASSERT(corr);
  corr->Print(ConvertToUTF8(KORVstring(text)).View());
}

void RuntimeExitEntry() { gCurrentEngine.store(nullptr, std::memory_order_relaxed); }

void YieldEntry() {
  const uint32_t now = TickCount();
  if (now == gLastYieldTick) return;
  if (ScriptEngine* engine = CurrentEngine()) engine->Yield();
  gLastYieldTick = TickCount();
}

void StackOverflowEntry() {
  // The exception takes a reference of its own; this one goes as the throw leaves this frame.
  host::OwnedObject exception(host::PluginNewInstance("StackOverflowException"));
  KV_ASSERT(exception.get());
  host::RuntimeRaiseException(exception.get());
  KV_ASSERT(!"RuntimeRaiseException returned");
  __builtin_unreachable();
}

void NothingEntry() {}

_Unwind_Reason_Code KVPersonalityRoutine(int version, _Unwind_Action actions,
                                         _Unwind_Exception_Class exceptionClass,
                                         _Unwind_Exception* exception, _Unwind_Context* context) {
  // "GNUCC++" and a last byte of 0 for an exception, or 1 for a dependent one.
  constexpr _Unwind_Exception_Class kCppClass = 0x474E5543432B2B00;
  if ((exceptionClass & ~_Unwind_Exception_Class{0xFF}) != kCppClass) {
    if (actions & _UA_SEARCH_PHASE) {
      ReportFailure(__FILE__, __LINE__, "false",
                    "Somebody threw a C++ exception through our KV code?", __func__);
    }
    return _URC_CONTINUE_UNWIND;
  }
  return __gxx_personality_v0(version, actions, exceptionClass, exception, context);
}

}  // namespace korvel
