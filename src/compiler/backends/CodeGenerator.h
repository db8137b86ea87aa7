// The abstract back end. It walks the whole TAC program of a compilation line by line and hands
// each line to the handler of its opcode; a subclass implements the handlers and builds the
// CodeStorage that Generate returns.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "abi/Intrinsics.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/diagnostics/SourceRange.h"
#include "compiler/core/tac/TacLine.h"
#include "compiler/core/types/BuildTarget.h"
#include "support/SimpleVector.h"
#include "support/SmartRef.h"
#include "text/KORVstring.h"

namespace korvel {

class CodeStorage;
class LocalTableRegistry;

// How the back ends compute with the values of a type.
enum class ArithmeticClass : int32_t {
  kSigned32 = 0,    // Int8, Int16, Int32
  kUnsigned32 = 1,  // UInt8, UInt16, UInt32, and every other type that is not 64-bit or floating
  kSigned64 = 2,    // Int64
  kUnsigned64 = 3,  // UInt64
  kCurrency = 4,
  kFloat = 5,  // Single, Double
};

// The name under which the program's own function or global of a link name lies, apart from the
// run-time routines and the host's entries: one that could be taken for a C name is put under
// "%", so that no name a script declares reaches what the host binds.
std::string ProgramSymbolName(const KORVstring& linkName);

class CodeGenerator {
 public:
  explicit CodeGenerator(const BuildTarget& target) : mTarget(target) {}
  CodeGenerator(const CodeGenerator&) = delete;
  CodeGenerator& operator=(const CodeGenerator&) = delete;
  virtual ~CodeGenerator();

  // The link names of the run-time routines, by intrinsic number.
  void SetIntrinsicNames(const SimpleVector<KORVstring>& names) { mRuntimeNames = names; }
  // The delegate is asked after every line whether to stop, and hears of aborts; it is borrowed.
  void SetDelegate(ErrorListener* delegate) { mDelegate = delegate; }

  // Generates the program, in which every function lies between its Enter and its Leave line.
  // The base walks the lines and answers an empty handle; a subclass returns what it built.
  virtual SmartRef<CodeStorage> Generate(const KORVstring& unitName, const TacBlock* source,
                                         SmartRef<LocalTableRegistry> symbols);

  // Around every line, also one whose opcode is unknown.
  virtual void BeginInstruction(const TacLine& line);
  virtual void EndInstruction(const TacLine& line);

#define TAC_OPCODE(name, ...) virtual void tac_##name(const TacLine& line) = 0;
#include "compiler/core/tac/Opcodes.def"

  // Whether the walk was stopped, by the delegate or by AbortCodeGen.
  bool Stopped() const { return mStop; }

  static ArithmeticClass ArithClass(const IRDataType& type);

 protected:
  // An internal failure, told with the source line of the line being generated. Generation goes
  // on after it.
  void CodeGenError(const char* file, int32_t line, const char* condition, const char* message);
  // The message with the source line of the line being generated, for KV_CHECK: valid until the
  // next call.
  const char* AtLine(const char* message);
  // Ends the walk before the next line and tells the delegate of the error.
  void AbortCodeGen(ErrorCode code);

  // The run-time routine that retains, releases, or retains the first and releases the second of
  // values of a reference-counted main type; Intrinsic::None after an internal failure.
  Intrinsic LockFunction(MainType type);
  Intrinsic UnlockFunction(MainType type);
  Intrinsic SwapLocksFunction(MainType type);

  // The class of a line from its two operands. Signed and unsigned of one width compute signed.
  ArithmeticClass BinaryArithClass(const TacLine& line);
  // Whether operand A is floating; operand B must then be absent or floating too.
  bool CheckFloatOperands(const TacLine& line);

  bool Is64BitAddress(const TacAddr* operand);
  bool LineHas64BitOperand(const TacLine& line);
  bool IsStructureAddress(const TacAddr* operand);
  bool LineHasStructureOperand(const TacLine& line);

  const KORVstring& RuntimeName(Intrinsic routine);
  // The name by which code reaches the function of a link name: one of the program's own
  // functions under ProgramSymbolName, anything else (a method of the host, a Declare) as it is.
  std::string CalleeName(const KORVstring& linkName) const;

  const BuildTarget& Target() const { return mTarget; }
  const TacBlock* Source() const { return mSource; }
  const TacLine* CurrentLine() const { return mCurrentLine; }
  const SourceRange& CurrentRange() const { return mCurrentRange; }
  const SmartRef<LocalTableRegistry>& Symbols() const { return mSymbols; }

 private:
  void Dispatch(const TacLine& line);
  Intrinsic KnownRoutine(Intrinsic routine, MainType type, const char* refusal);

  BuildTarget mTarget;
  const TacBlock* mSource = nullptr;
  const TacLine* mCurrentLine = nullptr;
  SmartRef<LocalTableRegistry> mSymbols;
  SourceRange mCurrentRange;
  bool mStop = false;
  SimpleVector<KORVstring> mRuntimeNames;
  std::set<std::string> mProgramFunctions;  // the link names of the Enter lines
  ErrorListener* mDelegate = nullptr;
  std::string mFailureText;
};

}  // namespace korvel
