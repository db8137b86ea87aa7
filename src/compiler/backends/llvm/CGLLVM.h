// The LLVM back end: turns the TAC program of one compilation into one LLVM module, which it hands
// out in an LLVMCodeStorage. Only the files of this folder see this header; the driver makes the
// generator through LLVMBackend.h.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>

#include "compiler/backends/CodeGenerator.h"

namespace korvel {

struct CountedRoutine;

class CGLLVM final : public CodeGenerator {
 public:
  // An empty data layout leaves LLVM's default; the engine gives its JIT's.
  CGLLVM(const BuildTarget& target, std::string dataLayout, bool compactCounting = false);
  ~CGLLVM() override;

  // Generates once; a second call is an internal failure that goes on all the same.
  SmartRef<CodeStorage> Generate(const KORVstring& unitName, const TacBlock* source,
                                 SmartRef<LocalTableRegistry> symbols) override;

#define TAC_OPCODE(name, ...) void tac_##name(const TacLine& line) override;
#include "compiler/core/tac/Opcodes.def"

 private:
  // How the values of a function's parameters and result travel. A structure result is written
  // through a hidden first parameter, and a structure parameter is copied by the call, so that
  // large structures never travel as LLVM aggregates, which LLVM splits into their bytes.
  struct Prototype {
    llvm::FunctionType* mType = nullptr;
    llvm::AttributeList mAttributes;
    bool mStructResult = false;
  };

  // Where a variable's cached value is kept: its stack slot, its global, or its member offset, so
  // that operands naming one variable share the cache.
  using VariableKey = std::pair<int32_t, const void*>;
  struct VariableRecord {
    bool mAddressTaken = false;
    bool mStack = false;
    bool mVolatile =
        false;  // A call can change it: a global, a member or a slot whose address is out.
    llvm::Value* mCached = nullptr;
    uint32_t mEpoch = 0;  // The cached value holds while this is the generator's.
  };

  // Types and prototypes.
  static bool IsStructure(const IRDataType& type) { return type.GetMainType() == kStructureType; }
  llvm::Type* TypeFor(const IRDataType& type);
  llvm::StructType* StructureTypeFor(const IRDataType& type);
  llvm::Type* PointerType() { return mBuilder.getPtrTy(); }
  void AddValueAttributes(const IRDataType& type, llvm::AttrBuilder& builder);
  Prototype PrototypeFor(const std::vector<IRDataType>& parameters, const IRDataType& result);
  Prototype PrototypeForPushed(const TacAddr* result);
  static std::vector<IRDataType> TypesOf(const std::vector<const TacAddr*>& operands);

  // Functions. A script's own function or global whose link name could be taken for a C library
  // function or a run-time routine lies under ProgramSymbolName.
  llvm::Function* GetFunction(const std::string& name, const Prototype& prototype);
  llvm::Function* GetHostFunction(Intrinsic routine, llvm::FunctionType* type);
  // What a function's lines up to its Leave show of its prototype and its stack variables.
  struct FunctionShape {
    std::vector<const TacAddr*> mParameters;
    const TacAddr* mHiddenResult = nullptr;  // The structure result's address, if it is one.
    const TacAddr* mReturned = nullptr;
    std::map<int32_t, std::vector<const TacAddr*>> mStackVariables;  // By offset.
  };
  FunctionShape ScanFunction();
  void DefineFunction(const std::string& name);
  void BeginFunction(const KORVstring& linkName);
  void EndFunction();

  // Operands.
  bool IsStackVariable(const TacAddr* operand) const;
  llvm::Value* GetStorage(const TacAddr* operand);
  llvm::Value* GetValue(const TacAddr* operand);
  llvm::Value* ConstantFor(const TacAddr* operand);
  llvm::Value* StringConstant(const KORVstring& text);
  void StoreValue(llvm::Value* value, const TacAddr* destination);
  void StoreNull(const TacAddr* destination);
  VariableKey KeyFor(const TacAddr* operand);
  VariableRecord* RecordFor(const TacAddr* operand);
  void InvalidateCachedLoads(bool all);
  llvm::Value* Cached(const VariableRecord& record) const {
    return record.mEpoch == mCacheEpoch ? record.mCached : nullptr;
  }
  // Whether the operand's value is known to be nil without a load.
  bool KnownNil(const TacAddr* operand) {
    const llvm::Value* cached = Cached(*RecordFor(operand));
    return cached and llvm::isa<llvm::ConstantPointerNull>(cached);
  }
  void Cache(VariableRecord& record, llvm::Value* value) {
    record.mCached = value;
    record.mEpoch = mCacheEpoch;
    if (record.mVolatile) mCachedVolatiles.push_back(&record);
  }
  llvm::BasicBlock* LabelBlock(const TacAddr* label);
  llvm::BasicBlock* NewBlock(const char* name = "");
  // An external declaration, not yet constant, of a name the module does not have.
  llvm::GlobalVariable* NewGlobal(const std::string& name, llvm::Type* type);

  // Values.
  llvm::Value* ConvertValue(llvm::Value* value, const IRDataType& from, const IRDataType& to);
  llvm::Value* ConvertNumber(llvm::Value* value, const IRDataType& from, const IRDataType& to);
  llvm::Value* ConvertByInstruction(llvm::Value* value, const IRDataType& from,
                                    const IRDataType& to);
  llvm::Value* CallRuntime(Intrinsic routine, llvm::Type* result,
                           std::initializer_list<llvm::Value*> arguments);
  llvm::Value* AsInteger(llvm::Value* value, const IRDataType& type, llvm::Type* to);
  void CopyStructure(llvm::Value* to, llvm::Value* from, const IRDataType& type);
  llvm::Value* AddressAt(const TacAddr* address, const TacAddr* offset);

  // Arithmetic and comparison.
  struct Operands {
    llvm::Value* a = nullptr;
    llvm::Value* b = nullptr;  // Null for a line without operand B.
  };
  Operands ResultOperands(const TacLine& line);
  void Shift(const TacLine& line, bool left);
  void Branch(const TacLine& line);
  llvm::Value* CompareLine(const TacLine& line);
  llvm::Value* PointerArithmetic(const TacLine& line);
  llvm::Value* GuardedDivide(const TacLine& line, bool remainder);

  // Calls and exceptions.
  // Calls with the pushed arguments, storing the result unless it is nilTacAddr. Inside a try
  // region a call that may throw is an invoke.
  // A call that ignores a structure result passes the address of a scratch structure of the
  // given type.
  llvm::CallBase* EmitCall(llvm::Value* callee, bool mayInvoke, const TacAddr* result,
                           const IRDataType* ignoredStructure = nullptr,
                           bool runsScriptCode = true);
  llvm::CallBase* CallNamed(const std::string& name, const TacAddr* result);
  // By link name; a function of the program whose structure result the call ignores still gets
  // an address to write it to.
  llvm::CallBase* CallScriptFunction(const KORVstring& linkName, const TacAddr* result);
  void CallIntrinsic(llvm::Intrinsic::ID intrinsic, const TacAddr* result);
  // A call that runs no script code, as a count of a text, leaves the variables as they were.
  llvm::CallBase* Emit(const Prototype& prototype, llvm::Value* callee,
                       llvm::ArrayRef<llvm::Value*> arguments, bool mayInvoke,
                       bool runsScriptCode = true);
  // A call of a host routine, which keeps the variables' loaded values when the routine runs no
  // script code.
  llvm::CallBase* EmitHostCall(Intrinsic routine, const Prototype& prototype,
                               llvm::ArrayRef<llvm::Value*> arguments);
  // Calls a lock routine with values of the operands' main type.
  void CallLockRoutine(Intrinsic routine, const IRDataType& type,
                       std::initializer_list<llvm::Value*> values);
  void CallLockRoutineUnlessNil(Intrinsic routine, const IRDataType& type, llvm::Value* value);
  void EmitCountInPlace(llvm::IRBuilder<>& builder, const CountedRoutine& counted,
                        llvm::Value* value, llvm::BasicBlock* join);
  llvm::Function* CountingFunction(Intrinsic routine, LayoutField countField, bool adds);
  llvm::Function* SwappingFunction(Intrinsic lockRoutine, Intrinsic unlockRoutine);
  // Raises StackOverflowException, as the function is entered, when its frame would reach below
  // the thread's stack limit.
  void CheckStack();
  // A CallArrayPtr of the upper bound, read in place where the array allows.
  void UpperBoundInPlace(const TacLine& line, int32_t dimensions);
  // A field of a run-time record, read with its kind of access.
  llvm::LoadInst* RecordField(llvm::Value* record, LayoutField which, llvm::Type* type,
                              llvm::MDNode* access);
  llvm::LoadInst* ArrayField(llvm::Value* array, LayoutField which, llvm::Type* type) {
    return RecordField(array, which, type, mArrayHeaderAccess);
  }
  // Emits what the in-place form makes where every condition holds, as each likely does, and the
  // other way where one does not; each condition is emitted where those before it hold. Both
  // ways go on at one block, unless the other way never returns.
  using Condition = std::function<llvm::Value*()>;
  void InPlaceOrOtherwise(std::initializer_list<Condition> likely,
                          const std::function<void()>& inPlace,
                          const std::function<void()>& otherwise);
  void InPlaceOrOtherwise(llvm::Value* likely, const std::function<void()>& inPlace,
                          const std::function<void()>& otherwise) {
    InPlaceOrOtherwise({[likely] { return likely; }}, inPlace, otherwise);
  }
  // A call of a host routine that raises and never returns, caught as any call's exception is.
  void Raise(Intrinsic routine);
  // Asc(Mid(text, position, 1)) as one read of a byte where the text's characters are bytes;
  // true when the line is that Mid and the Asc after it has been made too.
  bool CharacterCodeInPlace(const TacLine& line, const KORVstring& name);
  // Len(text) in place where the text's characters are bytes; true when the line is that call.
  bool LengthInPlace(const TacLine& line, const KORVstring& name);
  // A comparison of texts that only = or <> reads, decided in place where that needs no host;
  // true when the line is one and has been made.
  bool EqualityInPlace(const TacLine& line);
  // The module's function that answers whether two texts differ: 0 or 1, or kUndecided where
  // only the host can tell.
  static constexpr uint32_t kUndecided = 2;
  llvm::Function* TextsDifferFunction();
  // 1 where two texts of the length, whose characters are bytes, differ other than in the case
  // of letters; 0 where they do not.
  llvm::Value* BytesDifferInCase(llvm::Value* a, llvm::Value* b, llvm::Value* length);
  // An addition of strings that appends in place, as the first of a chain or one after it; true
  // when the line is one and has been made.
  bool AdditionInPlace(const TacLine& line);
  // v = v + a + b ...: the additions of a chain whose first left operand is the variable that the
  // chain's sum is assigned to, made onto the variable's text; true when the line is one and has
  // been made. The assignment at the chain's end, which ends it, is made by EndChainOntoVariable.
  bool AdditionOntoVariable(const TacLine& line);
  bool EndChainOntoVariable(const TacLine& line);
  llvm::LoadInst* StringField(llvm::Value* text, LayoutField which, llvm::Type* type) {
    return RecordField(text, which, type, mStringRecordAccess);
  }
  // Whether a text that is not nil is a record whose characters are bytes, seven-bit in ASCII or
  // UTF-8.
  llvm::Value* CharactersAreBytes(llvm::Value* text);

  // The assignment of a temporary's reference to a variable, as the front end writes it:
  //   Store @variable -> @old; Store @temporary -> @variable; Zero -> @temporary; Unlock @old
  // Nothing in it can raise, so no handler can see the two temporaries while they hold a
  // reference, and neither needs its slot: the variable's old value goes straight from the variable
  // to its release, and a call's result for the temporary, made by the line just before, never
  // enters the temporary's slot. A temporary's slot is nil whenever no line of the function holds
  // a reference in it, which the release of every temporary on the way out relies on as well.
  // The same through an address, as of a ByRef parameter or another object's field:
  //   Peek @address -> @old; Poke @temporary -> @address; Zero -> @temporary; Unlock @old
  struct Assignment {
    const TacAddr* variable;  // Null for one through an address.
    const TacAddr* old;
    const TacAddr* temporary;
    const TacAddr* address = nullptr;
  };
  static std::optional<Assignment> AssignmentAt(const TacLine& line);
  static std::optional<Assignment> AssignmentThroughAt(const TacLine& line);
  bool AssignInPlace(const TacLine& line);
  void EndInstruction(const TacLine& line) override;
  // Whether the line belongs to an assignment made already; MarkAssigned marks that many lines
  // from the one given.
  bool AssignedAlready(const TacLine& line);
  void MarkAssigned(const TacLine* from, size_t lines);
  // An element read or stored in place, counting the references it holds.
  void ElementInPlace(const TacLine& line, const IRDataType& element, llvm::Value* elements,
                      llvm::Value* index, llvm::Value* stored, bool reads);
  llvm::Function* PersonalityFunction();
  const TacLine* FindHandlerLine() const;
  void ComputeUnwindBlock();

  bool mReadyToCodegen = true;
  std::string mDataLayout;
  bool mCompactCounting;
  std::unique_ptr<llvm::LLVMContext> mContext;
  std::unique_ptr<llvm::Module> mModule;
  llvm::IRBuilder<> mBuilder;
  llvm::StructType* mStringType = nullptr;
  // An array's header and its elements never overlap, so that a loop that writes elements keeps
  // what it read of the header.
  llvm::MDNode* mArrayHeaderAccess = nullptr;
  llvm::MDNode* mArrayElementAccess = nullptr;
  llvm::MDNode* mStringRecordAccess = nullptr;
  std::map<const void*, llvm::StructType*> mStructureTypes;
  // Texts and encodings of the string constants, with the global that stands for each.
  std::map<std::pair<std::string, TextEncoding>, llvm::GlobalVariable*> mStringConstants;
  std::map<std::string, IRDataType> mStructureResults;

  // The function being generated, and what belongs to it.
  llvm::Function* mFunction = nullptr;
  Prototype mPrototype;
  uint32_t mNextArgument = 0;  // Arguments are fetched from the last one down to this one.
  uint32_t mFirstFetchedArgument = 0;
  llvm::Value* mStructResult = nullptr;
  std::map<std::pair<int32_t, llvm::Type*>, llvm::AllocaInst*> mStackSlots;
  std::map<VariableKey, VariableRecord> mVariables;
  // Globals, members and variables whose address is taken, which a call may change.
  // The volatile records cached since the last call, which that call forgets.
  std::vector<VariableRecord*> mCachedVolatiles;
  uint32_t mCacheEpoch = 0;
  std::set<int32_t> mAddressTakenOffsets;
  std::map<int32_t, llvm::BasicBlock*> mLabelBlocks;
  std::map<const TacLine*, llvm::BasicBlock*> mLandingBlocks;
  llvm::BasicBlock* mUnwindBlock = nullptr;
  std::vector<const TacAddr*> mCallingParameters;
  // The Asc call that CharacterCodeInPlace has made already.
  const TacLine* mCharacterCodeMade = nullptr;
  // The Enter line of the function being made.
  const TacLine* mFunctionEnter = nullptr;
  // The additions of strings still to come whose left operand is the sum of one made, by the sum.
  std::map<const TacLine*, const TacAddr*> mAdditionsOntoSums;
  // The chain onto a variable's text being made: its target, the sum so far, the first line of
  // the assignment that ends it, and the chain's state; and the last Peek line made.
  struct ChainOntoVariable {
    const TacAddr* variable = nullptr;
    const TacAddr* address = nullptr;  // The target's, where the variable is null.
    const TacAddr* sum = nullptr;
    const TacLine* assignment = nullptr;
    llvm::AllocaInst* state = nullptr;
  };
  ChainOntoVariable mChain;
  const TacLine* mPeekMade = nullptr;
  // The lines of an assignment made already, and the call result that the line before an
  // assignment kept out of its temporary's slot.
  std::array<const TacLine*, 4> mAssigned{};
  const TacAddr* mKeptTemporary = nullptr;
  llvm::Value* mKeptValue = nullptr;
  llvm::Value* mSelfValue = nullptr;
  int32_t mSelfStorageOffset = 0;
};

}  // namespace korvel
