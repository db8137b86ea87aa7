// A raise costs a C++ throw, and every function with a handler that the exception passes throws it
// anew: about a microsecond each. This pass carries an exception between script functions that call
// each other directly as a second return value instead, a store and a branch.
//
// The contract:
// - A function that the module defines for itself (local linkage, a scalar or no result, no
//   variable arguments) and from which an exception may return to its caller (it raises outside a
//   handler, or calls such a function outside a handler) gets a twin "<name>.raising" with its
//   body. The twin answers {result, exception}, or the exception alone where the function answers
//   nothing. The exception is null on a normal return; otherwise it carries one reference, which
//   the receiver owns, and the result is poison.
// - The function keeps its name, prototype and attributes for every other use (method tables,
//   delegates, the host): it calls its twin and throws what the twin answers.
// - A direct call of such a function calls the twin instead, and an exception that comes back goes
//   where a thrown one would go: to the handler of an invoke, out of a twin as its answer, and
//   thrown anew by a function without a twin.
// - Raising a non-nil object (RuntimeRaiseException retains it, RuntimeReraiseException adopts
//   it) goes the same way without a throw, inside a handler's reach or in a twin. A nil object
//   still goes to the routine, which raises NilObjectException.
// - A handler is taken only in the shape the code generator writes: a landing pad whose exception
//   pointer goes first to __kv_take_current_exception, which answers the exception with one
//   reference. A call or raise whose handler has another shape keeps its throw.
// - Host routines and indirect calls throw as before, and the twins keep their landing pads for
//   them.
#pragma once

#include <llvm/IR/PassManager.h>

namespace korvel {

// The host routine with which a landing pad takes up the exception that reached it.
inline constexpr const char* kTakeExceptionName = "__kv_take_current_exception";

class ReturnedExceptionPass : public llvm::PassInfoMixin<ReturnedExceptionPass> {
 public:
  llvm::PreservedAnalyses run(llvm::Module& module, llvm::ModuleAnalysisManager& analyses);
  static bool isRequired() { return true; }
};

}  // namespace korvel
