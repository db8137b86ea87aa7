// What is done to a script's module between code generation and translation, apart from
// optimisation.
#pragma once

#include <string>
#include <vector>

namespace llvm {
class Module;
}

namespace korvel {

// The one entry of a script's module.
inline constexpr const char* kMainName = "% main";

// Every function that the module defines becomes private to it, except "% main", the one entry.
void MakeFunctionsPrivate(llvm::Module& module);

// Marks "optnone" every function that runs at most once in a run, since optimising it cannot earn
// back its cost: a function without a loop that is "% main", or whose one use is a direct call from
// a function so marked. The answer is whether every function that the module defines is marked.
bool LeaveRunOnceCodeUnoptimized(llvm::Module& module);

// Marks the calls that the inliner must leave among the direct calls of functions that have a loop.
// Outside the caller's loops such a call stays a call, since the callee's own loop outweighs it.
// Inside them the calls go in line, those of the smallest callees first, only while the caller and
// all that it takes in stay within kInlinedLoopsBudget instructions: a program's step that calls
// each of many functions with loops would otherwise become one function as large as all of them,
// on which the costliest passes and the code generator take time out of proportion to its size.
inline constexpr unsigned kInlinedLoopsBudget = 2000;
void KeepLoopsOutOfLine(llvm::Module& module);

// Tells the optimiser that "% main" does not call itself, so that a variable of main that no other
// function uses and that main always sets before reading it, as one declared in a block of main,
// becomes a stack slot, kept in a register. A run nested in another from an event does run main
// again; but it starts from fresh globals and gives the outer run its own back when it ends, so
// either way each run sees its own values alone.
void MarkMainNonRecursive(llvm::Module& module);

// Moves what "% main" runs before its outermost handler, a landing pad that catches every
// exception, into a function of its own, "% main body", which main then invokes once: a call there
// that raises unwinds out of the body to main's handler, so that a statement's call needs no
// invoke and no block of its own. A body that shares values or blocks with the rest of main stays
// where it is. The answer is whether main was split.
inline constexpr const char* kMainBodyName = "% main body";
bool SplitMainAtItsHandler(llvm::Module& module);

// Keeps the frame pointer in every function, so that the frames of compiled code can be walked.
void KeepFramePointers(llvm::Module& module);

// The names that the module uses without defining them, in module order, LLVM's own intrinsics
// aside: what translation must find bound.
std::vector<std::string> UndefinedNames(const llvm::Module& module);

// Makes "% main" begin by storing the initial value of every global variable of the module, so
// that each run starts from fresh globals. Constants, which optimisation may have made of
// variables, are left alone, and the stack slots of "% main" stay in its entry block. A module
// without "% main" is an internal failure.
void BuildInitGlobals(llvm::Module& module);

// The table "% globals" of the variables that "% main" resets, each as its address and its size in
// bytes, ended by a null address: what a run nested in another of the same program must give back
// to the outer one.
inline constexpr const char* kGlobalTableName = "% globals";
void AddGlobalTable(llvm::Module& module);

}  // namespace korvel
