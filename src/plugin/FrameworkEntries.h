// The entries through which compiled code calls back into the plug-in: the script's Print and
// Input, the run-time hooks, the yield entry, the stack check and the exception personality; and
// the state of the run that they serve: the current engine and the bounds of the stack.
#pragma once

#include <unwind.h>

#include <cstdint>

#include "abi/PluginRecords.h"

namespace korvel {

class ScriptEngine;

// The engine whose script is running, or null. The yield entry yields through it.
ScriptEngine* CurrentEngine();

// Makes the engine current while it lives, and then restores the one that was, so that a run
// nested in another's event hands the outer run its engine back.
class CurrentEngineScope {
 public:
  explicit CurrentEngineScope(ScriptEngine* engine);
  CurrentEngineScope(const CurrentEngineScope&) = delete;
  CurrentEngineScope& operator=(const CurrentEngineScope&) = delete;
  ~CurrentEngineScope();

 private:
  ScriptEngine* mOuter;
};

// While it lives, the stack check of compiled code on this thread raises StackOverflowException
// once less than a margin of the thread's stack is left, which leaves room to unwind.
class StackLimitScope {
 public:
  StackLimitScope();
  StackLimitScope(const StackLimitScope&) = delete;
  StackLimitScope& operator=(const StackLimitScope&) = delete;
  ~StackLimitScope();

  // The lowest address that compiled code may reach before the check raises; 0 when none is set.
  static uintptr_t Limit();

 private:
  uintptr_t mOuter;
};

// Entries called by compiled code, by the names of the host entry map. The engine is the hidden
// first argument of Print and Input, which it must be given.
HostString InputEntry(ScriptEngine* engine, HostString prompt);
void PrintEntry(ScriptEngine* engine, HostString text);
void RuntimeExitEntry();
// Yields to the host through the current engine, at most once per tick.
void YieldEntry();
// Raises StackOverflowException. The prologue of a compiled function calls it, before it makes its
// frame, when the frame would reach below the stack limit. It is entered with the stack aligned
// for neither convention, and realigns it.
[[noreturn, gnu::force_align_arg_pointer, gnu::noinline, gnu::cold]] void StackOverflowEntry();
// For the hooks that have nothing to do here.
void NothingEntry();

// Hands over to the C++ personality, so that the catch-all pads of compiled code take the host's
// exceptions. An exception of another language is the internal failure that it reports, and
// passes compiled code by.
_Unwind_Reason_Code KVPersonalityRoutine(int version, _Unwind_Action actions,
                                         _Unwind_Exception_Class exceptionClass,
                                         _Unwind_Exception* exception, _Unwind_Context* context);

}  // namespace korvel
