// The exceptions that compiled code raises, and the stack check. An exception travels as a C++
// ScriptException, so that destructors in host frames run on the way and the landing pads of
// compiled code take it up.
#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "abi/RuntimeRecords.h"
#include "host/HostRuntime.h"
#include "host/runtime/RuntimeRoutines.h"
#include "support/Failure.h"
#include "text/KORVstring.h"

namespace korvel {
namespace runtime {
namespace {

[[noreturn]] void Raise(const char* className, HostString message = nullptr) {
  EnsureBuiltinClasses();
  ObjectRef exception = ObjectRef::Adopt(NewObject(FindClass(className)));
  KV_ASSERT(exception);
  reinterpret_cast<ExceptionObject*>(exception.get())->mMessage = message;
  throw ScriptException(std::move(exception));
}

// The lowest address that a frame of this thread may reach before the check raises, found on the
// thread's first check. The stack grows down.
struct StackLimit {
  uintptr_t mLowest = 0;
};
thread_local StackLimit tStackLimit;

// Kept free below the limit for what runs while the exception travels: landing pads, destructors,
// the unwinder itself. An unlimited or very large stack is taken to be at most kLargestStack.
constexpr uintptr_t kLargestReserve = 256 * 1024;
constexpr uintptr_t kLargestStack = 64 * 1024 * 1024;

uintptr_t FindStackLimit() {
  pthread_attr_t attributes;
  void* base = nullptr;
  size_t size = 0;
  const bool known = pthread_getattr_np(pthread_self(), &attributes) == 0;
  if (known) {
    pthread_attr_getstack(&attributes, &base, &size);
    pthread_attr_destroy(&attributes);
  }
  const auto top = reinterpret_cast<uintptr_t>(base) + size;
  if (!KV_CHECK(known && base && size, "the thread's stack bounds")) {
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) - kLargestStack / 8;
  }
  const uintptr_t usable = std::min<uintptr_t>(size, kLargestStack);
  const uintptr_t reserve = std::min(kLargestReserve, usable / 4);
  return top - usable + reserve;
}

}  // namespace

void RuntimeNilObject() { Raise("NilObjectException"); }

void RaiseOutOfBoundsException() { Raise("OutOfBoundsException"); }

void RuntimeRaiseFunctionNotFoundException(HostString name, HostString library) {
  KORVstring message = ConvertToUTF8(KORVstring(name));
  if (KORVstring(library).Length()) message = message + KORVstring(" in ") + KORVstring(library);
  Raise("FunctionNotFoundException", message.Detach());
}

void RuntimeRaiseException(HostObject exception) {
  if (!exception) RuntimeNilObject();
  throw ScriptException(ObjectRef::Retain(exception));
}

void RuntimeReraiseException(HostObject exception) { RuntimeRaiseException(exception); }

void RuntimeCheckStack() {
  StackLimit& limit = tStackLimit;
  if (!limit.mLowest) limit.mLowest = FindStackLimit();
  if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < limit.mLowest) {
    Raise("StackOverflowException");
  }
}

}  // namespace runtime

void RaiseHostException(const char* className) { runtime::Raise(className); }

}  // namespace korvel
