// The pieces of an optimised module that translate side by side. Code generation is half of the
// time that a large script takes to compile, and it works on one function at a time; so a module
// of many functions is split into pieces of about the same size, each translated in a context of
// its own on a thread of its own, and the linker joins their objects.
#pragma once

#include <memory>
#include <vector>

#include <llvm/ADT/SmallVector.h>
#include <llvm/ADT/StringRef.h>
#include <llvm/ADT/StringSet.h>
#include <llvm/Support/Error.h>

namespace llvm {
class MemoryBuffer;
class Module;
namespace orc {
class JITTargetMachineBuilder;
}
}  // namespace llvm

namespace korvel {

// A piece has at least this many instructions, and at least as many as the largest function: a
// smaller one would cost more to set up (its own context, target machine and object) than
// translating it beside the others saves.
inline constexpr unsigned kInstructionsPerPiece = 2000;
// More pieces than this gain little, and each costs its setting up.
inline constexpr unsigned kMostPieces = 8;

// A module split for translation side by side: its bitcode, which every piece reads, and the names
// of what each piece defines.
struct ModulePieces {
  llvm::SmallVector<char, 0> bitcode;
  std::vector<llvm::StringSet<>> definitions;
};

// The module's pieces, at most one for each of the threads, or none when the module is better
// translated whole. The functions are shared out by size, the largest first, each to the piece
// that has least; a variable goes with the first function that uses it, and a constant whose
// address nobody compares is copied into every piece that reads it. A split module's definitions
// are all named and external, so that each piece can name what the others define; a piece reaches
// them through its offset table, as it reaches the host, since the linker may place the pieces'
// objects beyond 32-bit reach of each other.
ModulePieces SplitIntoPieces(llvm::Module& module, unsigned threads);

// Translates one piece, read from the module's bitcode into a context of its own, where it loads
// only the functions that it defines, with a machine of its own made by the builder: the piece's
// object, or the reason there is none.
llvm::Expected<std::unique_ptr<llvm::MemoryBuffer>> TranslatePiece(
    const ModulePieces& pieces, unsigned index, llvm::orc::JITTargetMachineBuilder builder);

}  // namespace korvel
