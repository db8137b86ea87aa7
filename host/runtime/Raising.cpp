// The exceptions that compiled code raises. An exception travels as a C++
// ScriptException, so that destructors in host frames run on the way and the landing pads of
// compiled code take it up.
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
  ObjectRef exception = ObjectRef::Adopt(NewObject(ExceptionClassNamed(className)));
  KV_ASSERT(exception);
  reinterpret_cast<ExceptionObject*>(exception.get())->mMessage = message;
  throw ScriptException(std::move(exception));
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

// The one routine that takes over its argument's reference: the handler that passes an exception
// on gives up its holder's reference, since it cannot release it after a raise.
void RuntimeReraiseException(HostObject exception) {
  if (!exception) RuntimeNilObject();
  throw ScriptException(ObjectRef::Adopt(exception));
}

}  // namespace runtime

void RaiseHostException(const char* className) { runtime::Raise(className); }

}  // namespace korvel
