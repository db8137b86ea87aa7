// What the rest of the system sees of the LLVM back end, without LLVM's headers.
//
// What a module asks of whoever runs it:
// - Its undefined names are the run-time routines by their link names, "fabs", the string
//   constants (LLVMCodeStorage::StringConstants, each an external "stringStorage" global that
//   must be bound to a run-time string record of its text), "__kv_exception_personality" and
//   "__kv_take_current_exception", which takes the exception pointer that a landing pad
//   receives and answers the script's exception object. LLVM adds the C library's memory and
//   math routines. After the devirtualizer (Devirtualizer.h), also the link names of the methods
//   that it made direct callees and that the module does not define: methods of the host's classes.
// - Every landing pad catches all (a null type), so that the personality decides.
// - A structure result travels through a hidden first parameter, and a structure parameter is
//   copied by the call; Booleans and small integers are zero- or sign-extended as in C.
// - Functions and globals whose link names could be taken for C names lie under
//   ProgramSymbolName (CodeGenerator.h).
// - A virtual call carries "kv.vcall" metadata: the class's link name and the slot.
// - A function that checks the stack carries kStackCheckAttribute, and its prologue calls
//   kFrameOverflowEntry (abi/RuntimeRecords.h) when its frame would not fit above the limit that
//   the host keeps in the thread control block.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "abi/RuntimeLayout.h"
#include "compiler/backends/CodeGenerator.h"
#include "support/SmartRef.h"

namespace korvel {

class LLVMCodeStorage;

// The function attribute with which the code generator checks, in the prologue, that the whole
// frame fits above the stack limit: the stack check of the StackOverflowChecking pragma.
inline constexpr const char* kStackCheckAttribute = "split-stack";

// The back end for a target, building modules of the given data layout (LLVM's default when
// empty). The engine passes its JIT's layout, so that optimisation sees the machine it runs on.
// For code that is translated without optimisation, compact counting also swaps two references
// by one call.
std::unique_ptr<CodeGenerator> NewLLVMCodeGenerator(const BuildTarget& target,
                                                    std::string dataLayout = {},
                                                    bool compactCounting = false);

// The internal function of a module by which compiled code counts a reference to a value that
// may be nil up or down, in place of a call of the host's routine (RuntimeLockObject,
// RuntimeUnlockObject, RuntimeLockString or RuntimeUnlockString): one argument, the value. Counts
// up touch nothing but the value's count; a count down to none calls the routine, which destroys.
// So optimisation can tell the counts from other calls, and then puts their bodies in line.
std::string CountingFunctionName(Intrinsic routine);

// The host's routines whose counts compiled code keeps itself, each with the count it changes.
struct CountedRoutine {
  Intrinsic routine;
  LayoutField count;
  bool adds;
};
inline constexpr std::array kCountedRoutines = {
    CountedRoutine{Intrinsic::RuntimeLockObject, LayoutField::ObjectReferenceCount, true},
    CountedRoutine{Intrinsic::RuntimeUnlockObject, LayoutField::ObjectReferenceCount, false},
    CountedRoutine{Intrinsic::RuntimeLockString, LayoutField::StringUsageCount, true},
    CountedRoutine{Intrinsic::RuntimeUnlockString, LayoutField::StringUsageCount, false},
};

// Gives the module's "% initialize" and "% finalize" their bodies, replacing any they had: the
// first registers the built-in classes that the module uses and calls the recorded initializers,
// the second calls the recorded finalizers, each in the order recorded.
void CreateInitializersAndFinalizers(const SmartRef<LLVMCodeStorage>& storage);

}  // namespace korvel
