// The state of one compilation besides the symbol tables: where diagnostics go, the current scope,
// the global code, the block stack, the pragmas, the labels, and the pool that owns every operand
// the front end makes. It publishes itself as gContext; one compilation runs at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "compiler/core/context/BlockStack.h"
#include "compiler/core/context/PragmaState.h"
#include "compiler/core/diagnostics/SourceRange.h"
#include "compiler/core/symbols/SymbolTable.h"
#include "compiler/core/tac/TacAddr.h"
#include "compiler/core/types/BuildTarget.h"
#include "support/SeededHash.h"
#include "support/SimpleVector.h"
#include "support/SmartRef.h"
#include "text/KORVstring.h"
#include "text/StringMap.h"

namespace korvel {

class ErrorListener;
class LocalSymbolTable;
class LocalTableRegistry;
class SemCode;
struct SourceRange;

// Owns every operand made through it and interns the common literals, so that each Int32, UInt32
// and string literal exists once. The lexer keeps one of its own for literals it scans outside a
// compilation.
class LiteralTable {
 public:
  LiteralTable() = default;
  LiteralTable(const LiteralTable&) = delete;
  LiteralTable& operator=(const LiteralTable&) = delete;
  virtual ~LiteralTable();

  // An integer or Boolean literal: Int32 and UInt32 are interned by their low 32 bits, Booleans
  // are the shared True and False, the other integer types new each time. Another type is an
  // internal failure, and null.
  TacAddr* GetLiteral(int64_t value, MainType type);
  // Interned by the exact bytes and encoding, so "a" and "A" differ.
  TacAddr* GetStringLiteral(const KORVstring& text);
  // Int32, String and Boolean values of a type without declaration go through the interning
  // above; everything else, enumerations included, is a new operand.
  TacAddr* GetTypedLiteral(const ConstantValue& value, const IRDataType& type);

  // Takes the operand over.
  TacAddr* Own(std::unique_ptr<TacAddr> operand);
  uint32_t OperandCount() const { return mOperands.size(); }

 private:
  SimpleVector<std::unique_ptr<TacAddr>> mOperands;
  // Keyed by what the script wrote, so hashed with the process's secret.
  using LiteralMap = std::unordered_map<uint32_t, TacAddr*, SeededHasher>;
  LiteralMap mInt32Literals;
  LiteralMap mUInt32Literals;
  std::unordered_map<std::string, TacAddr*, SeededHasher> mStringLiterals;
};

class SrcContext final : public LiteralTable {
 public:
  // Sets the process-wide pointer size from the target and becomes gContext, which must be free.
  explicit SrcContext(const BuildTarget& target);
  // Frees every semantic value and operand of the compilation and clears gContext.
  ~SrcContext() override;

  // Labels. A numbered label is the interned Int32 literal of the next number; a named GoTo label
  // takes its number from the same counter. The main program and each method have their own
  // named labels.
  TacAddr* NewLabel();
  int32_t NextLabelNumber() { return mLabelCounter++; }
  // The operand of a GoTo label, made on first use. Never null.
  TacAddr* NamedLabel(const KORVstring& name);
  // The label must have been named; a second placing is the caller's to report.
  void MarkLabelDefined(const KORVstring& name);
  // Whether the label has been placed in the current method or main program.
  bool LabelIsDefined(const KORVstring& name) const { return mLabels->defined.HasEntry(name); }
  // Error 168 for each label named but not placed, in the order first named.
  void ReportUndefinedLabels(const SourceRange& range);
  // A method body gets fresh labels; at its end, its unplaced labels are reported and those of
  // the main program come back.
  void BeginMethodLabels();
  void EndMethodLabels(const SourceRange& range);

  // Storage operands by link name: a member of the current object at its offset, or a global.
  TacAddr* GetSymbolRefOperand(const IRDataType& type, const KORVstring& linkName,
                               int32_t storageOffset);
  TacAddr* GetSymbolRefOperand(const IRDataType& type, const KORVstring& linkName);

  // Invoker stubs, generated once per link ID and committed to the global code together.
  bool HasInvokerStub(const KORVstring& linkID) const;
  void AddInvokerStub(SemCode* code, const KORVstring& linkID);
  void CommitStubs();

  // Pragmas are saved when a method body begins and restored at its end. Reset goes back to the
  // state at the method's start, or outside methods to the state the compilation started from,
  // which the driver sets here.
  void SetInitialPragmas(const PragmaState& pragmas);
  void PushPragmas();
  void PopPragmas();
  void ResetPragmas();

  // Goes back to the top level from wherever the parse stands: closes every block but the
  // outermost, and brings back the outermost scope, the main program's labels and the pragmas
  // outside methods. A declaration cut short by a syntax error leaves them open.
  void ReturnToTopLevel();

  ErrorListener* mErrorListener = nullptr;  // Borrowed; may be null.
  LocalSymbolTable* mSymbols = nullptr;     // The current scope; a table of the registry.
  SemCode* mCode = nullptr;                 // The global code; a value of the compilation.
  // Link names of the generated class initializers and finalizers, by declaration link name.
  StringMap<KORVstring> mInitializerNames;
  StringMap<KORVstring> mFinalizerNames;
  BlockStack blocks;
  // Delegate types made for method signatures that name none.
  SymbolTable mImplicitDelegateTypes;
  // The script's classes and interfaces whose bodies were compiled, which alone have record
  // functions, and the lines that asked for a record: a type in a false #If branch has none.
  std::unordered_set<const Symbol*> mCompiledTypes;
  std::vector<std::pair<const Symbol*, SourceRange>> mRecordUses;
  // The Alias texts of the script's own methods met so far: each names one function.
  std::unordered_set<std::string, SeededHasher> mMethodAliases;
  uint32_t mIfDepth = 0;
  SimpleVector<bool> mIfStack;
  // A false #If branch was passed over. The declaration pass reads every branch, so a block that
  // such a branch opens or closes makes the two passes read the rest of the text apart.
  bool mSkippedBranch = false;
  PragmaState mPragmas;
  BuildTarget mTarget;
  bool mNoMainProgram = false;
  KORVstring mUnitName;
  bool mSandbox = false;
  bool mAllowRuntimeDeclares = false;
  bool mForceDebug = false;
  bool mErrorReported = false;
  bool mStopReporting = false;

  LocalTableRegistry& ScopeRegistry() { return *mScopeRegistry; }
  // The back end keeps the registry for as long as the code it generates needs it.
  const SmartRef<LocalTableRegistry>& ScopeRegistryHandle() const { return mScopeRegistry; }

  // Replaces the result's content with the source units that the compilation used, by unit ID,
  // as the global table of the root block knows them. Nothing without a root block.
  void CopyRootDependencyList(StringMap<KORVstring>* result) const;

 private:
  // The GoTo labels of the main program or of one method, by name.
  struct Labels {
    StringMap<TacAddr*> referenced;
    StringMap<TacAddr*> defined;
  };

  SmartRef<LocalTableRegistry> mScopeRegistry;
  PragmaState mInitialPragmas;
  SimpleVector<PragmaState> mPragmaStack;
  int32_t mLabelCounter = 1;
  std::unique_ptr<Labels> mLabels = std::make_unique<Labels>();
  // Those of the main program while a method body is compiled.
  std::vector<std::unique_ptr<Labels>> mOuterLabels;
  StringMap<TacAddr*> mInstanceRefOperands;
  StringMap<TacAddr*> mStaticRefOperands;
  SemCode* mPendingStubs = nullptr;
  StringMap<bool> mInvokerStubs;
};

// The compile context of the running compilation, or null.
extern SrcContext* gContext;

// A label of the running compilation, which must exist.
TacAddr* NewLabel();

// The literal operands that generated code uses most, from the running compilation.
TacAddr* Int32Literal(int64_t value);
TacAddr* StringLiteral(const KORVstring& text);
// The nil of a pointer-wide type: kPtrType, kObjectType and the like.
TacAddr* NilLiteral(MainType type);
// The offset of a field of a run-time record on the target, past a base offset.
TacAddr* LayoutOffset(LayoutField field, int32_t base = 0);

}  // namespace korvel
