// The module, the mapping of types and operands, the conversion of values, and the opening and
// closing of functions.
#include "compiler/backends/llvm/CGLLVM.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

#include <llvm/IR/InstIterator.h>
#include <llvm/IR/MDBuilder.h>
#include <llvm/TargetParser/Triple.h>

#include "compiler/backends/llvm/LLVMBackend.h"
#include "compiler/backends/llvm/LLVMCodeStorage.h"

namespace korvel {

std::unique_ptr<CodeGenerator> NewLLVMCodeGenerator(const BuildTarget& target,
                                                    std::string dataLayout, bool compactCounting) {
  return std::make_unique<CGLLVM>(target, std::move(dataLayout), compactCounting);
}

std::string CountingFunctionName(Intrinsic routine) {
  return std::string("% counted ") + IntrinsicLinkName(routine);
}

CGLLVM::CGLLVM(const BuildTarget& target, std::string dataLayout, bool compactCounting)
    : CodeGenerator(target),
      mDataLayout(std::move(dataLayout)),
      mCompactCounting(compactCounting),
      mContext(std::make_unique<llvm::LLVMContext>()),
      mBuilder(*mContext) {}

CGLLVM::~CGLLVM() = default;

namespace {

std::string TripleFor(const BuildTarget& target) {
  llvm::Triple triple;
  switch (target.OperatingSystem()) {
    case 0:
      triple.setVendor(llvm::Triple::Apple);
      triple.setOS(llvm::Triple::MacOSX);
      break;
    case 1:
      triple.setVendor(llvm::Triple::PC);
      triple.setOS(llvm::Triple::Win32);
      break;
    case 2:
      triple.setVendor(llvm::Triple::PC);
      triple.setOS(llvm::Triple::Linux);
      break;
    case 3:
    case 4:
      triple.setVendor(llvm::Triple::Apple);
      triple.setOS(llvm::Triple::IOS);
      break;
    default: break;
  }
  switch (target.Arch()) {
    case kPowerPC: triple.setArch(llvm::Triple::ppc); break;
    case kI386: triple.setArch(llvm::Triple::x86); break;
    case kX86_64: triple.setArch(llvm::Triple::x86_64); break;
    case kARM: triple.setArch(llvm::Triple::arm); break;
  }
  return triple.str();
}

}  // namespace

SmartRef<CodeStorage> CGLLVM::Generate(const KORVstring& unitName, const TacBlock* source,
                                       SmartRef<LocalTableRegistry> symbols) {
  if (!KV_CHECK(mReadyToCodegen, AtLine("A generator generates once"))) return {};
  mReadyToCodegen = false;

  mModule = std::make_unique<llvm::Module>(unitName.CString(), *mContext);
  mModule->setTargetTriple(TripleFor(Target()));
  if (!mDataLayout.empty()) mModule->setDataLayout(mDataLayout);
  // The leading fields of the run-time string record.
  mStringType =
      llvm::StructType::create(*mContext,
                               {mBuilder.getInt32Ty(), PointerType(), mBuilder.getInt32Ty(),
                                mBuilder.getInt32Ty(), mBuilder.getInt32Ty()},
                               "stringStorage");
  llvm::MDBuilder tags(*mContext);
  llvm::MDNode* root = tags.createTBAARoot("korvel run-time records");
  const auto access = [&](const char* name) {
    llvm::MDNode* type = tags.createTBAAScalarTypeNode(name, root);
    return tags.createTBAAStructTagNode(type, type, 0);
  };
  mArrayHeaderAccess = access("array header");
  mArrayElementAccess = access("array element");
  mStringRecordAccess = access("string record");

  // The program's own functions, and those of them that return a structure.
  if (source) {
    std::string function;
    for (const TacLine& line : *source) {
      if (line.opcode == TacOpcode::Enter and line.opA->IsConstant()) {
        function = line.opA->GetValue().String().View();
      } else if (line.opcode == TacOpcode::GetParam and line.opA != nilTacAddr) {
        mStructureResults.insert_or_assign(function, line.result->GetType().AsElement());
      } else if (line.opcode == TacOpcode::Leave and IsStructure(line.opA->GetType())) {
        mStructureResults.insert_or_assign(function, line.opA->GetType());
      }
    }
  }

  CodeGenerator::Generate(unitName, source, std::move(symbols));
  if (mFunction) {
    CodeGenError(__FILE__, __LINE__, "!mFunction", "Can't end codegen without closing function");
    EndFunction();
  }

  auto storage =
      std::make_unique<LLVMCodeStorage>(Target(), std::move(mContext), std::move(mModule));
  for (const auto& [key, global] : mStringConstants) {
    storage->AddStringConstant(KORVstring(std::string_view(key.first), key.second), global);
  }
  return SmartRef<CodeStorage>(std::move(storage));
}

// Types and prototypes.

llvm::Type* CGLLVM::TypeFor(const IRDataType& type) {
  switch (type.GetMainType()) {
    case kNoType: return mBuilder.getVoidTy();
    case kBooleanType: return mBuilder.getInt1Ty();
    case kSInt8Type:
    case kUInt8Type: return mBuilder.getInt8Ty();
    case kSInt16Type:
    case kUInt16Type: return mBuilder.getInt16Ty();
    case kSInt32Type:
    case kUInt32Type:
    case kColorType:
    case kOSTypeType: return mBuilder.getInt32Ty();
    case kSInt64Type:
    case kUInt64Type:
    case kCurrencyType: return mBuilder.getInt64Ty();
    case kReal32Type: return mBuilder.getFloatTy();
    case kReal64Type: return mBuilder.getDoubleTy();
    case kStructureType: return StructureTypeFor(type);
    case kStringType:
    case kVariantType:
    case kObjectType:
    case kReferenceType:
    case kArrayType:
    case kNilType:
    case kPtrType:
    case kExternalCStringType:
    case kExternalPStringType:
    case kWindowPtrType:
    case kExternalWStringType:
    case kCFStringRefType: return PointerType();
    default:
      KV_CHECK(false,
               AtLine(("Unsupported IRDataType: " + std::to_string(type.GetMainType())).c_str()));
      return mBuilder.getInt32Ty();
  }
}

llvm::StructType* CGLLVM::StructureTypeFor(const IRDataType& type) {
  KV_CHECK_AS(type.Declaration(), "decl and decl->IsA( Symbol::kStructure )", AtLine(""));
  llvm::StructType*& known = mStructureTypes[type.Declaration()];
  if (!known) {
    llvm::Type* bytes = llvm::ArrayType::get(mBuilder.getInt8Ty(), type.StorageSize());
    known = llvm::StructType::create(*mContext, {bytes},
                                     std::string("struct.") + type.ToString().CString(), true);
  }
  return known;
}

namespace {

// How a small integer is widened in a register, as the C compilers of the host do it.
llvm::Attribute::AttrKind ExtensionFor(const IRDataType& type) {
  switch (type.GetMainType()) {
    case kBooleanType:
    case kUInt8Type:
    case kUInt16Type: return llvm::Attribute::ZExt;
    case kSInt8Type:
    case kSInt16Type: return llvm::Attribute::SExt;
    default: return llvm::Attribute::None;
  }
}

}  // namespace

// Booleans and small integers travel widened. An array is nil or a whole header, aligned as its
// pointers are, whose fields a loop may then read before the checks that use them.
void CGLLVM::AddValueAttributes(const IRDataType& type, llvm::AttrBuilder& builder) {
  if (ExtensionFor(type) != llvm::Attribute::None) builder.addAttribute(ExtensionFor(type));
  if (type.IsArray()) {
    builder.addDereferenceableOrNullAttr(
        static_cast<uint64_t>(Target().RuntimeStructureSize(LayoutRecord::ArrayObject)));
    builder.addAlignmentAttr(llvm::Align(
        static_cast<uint64_t>(Target().RuntimeStructureSize(LayoutRecord::VtableSlot))));
  }
}

CGLLVM::Prototype CGLLVM::PrototypeFor(const std::vector<IRDataType>& parameters,
                                       const IRDataType& result) {
  Prototype prototype;
  prototype.mStructResult = IsStructure(result);
  std::vector<llvm::Type*> types;
  std::vector<llvm::AttributeSet> attributes;
  if (prototype.mStructResult) {
    // Not marked as unaliased: the result may be a global that the callee reads.
    types.push_back(PointerType());
    attributes.push_back(llvm::AttributeSet::get(
        *mContext, {llvm::Attribute::getWithStructRetType(*mContext, TypeFor(result))}));
  }
  for (const IRDataType& parameter : parameters) {
    llvm::AttrBuilder builder(*mContext);
    if (IsStructure(parameter)) {
      types.push_back(PointerType());
      builder.addByValAttr(TypeFor(parameter));
      builder.addAlignmentAttr(1);
    } else {
      types.push_back(TypeFor(parameter));
      AddValueAttributes(parameter, builder);
    }
    attributes.push_back(llvm::AttributeSet::get(*mContext, builder));
  }
  llvm::AttrBuilder returned(*mContext);
  AddValueAttributes(result, returned);
  prototype.mType = llvm::FunctionType::get(
      prototype.mStructResult ? mBuilder.getVoidTy() : TypeFor(result), types, false);
  prototype.mAttributes = llvm::AttributeList::get(
      *mContext, llvm::AttributeSet(), llvm::AttributeSet::get(*mContext, returned), attributes);
  return prototype;
}

CGLLVM::Prototype CGLLVM::PrototypeForPushed(const TacAddr* result) {
  return PrototypeFor(TypesOf(mCallingParameters), result->GetType());
}

// Functions.

llvm::Function* CGLLVM::GetFunction(const std::string& name, const Prototype& prototype) {
  if (llvm::Function* known = mModule->getFunction(name)) return known;
  auto* function =
      llvm::Function::Create(prototype.mType, llvm::GlobalValue::ExternalLinkage, "", *mModule);
  function->setAttributes(prototype.mAttributes);
  // A placeholder that took the function's address before the function existed.
  if (llvm::GlobalVariable* placeholder = mModule->getGlobalVariable(name, true)) {
    if (!placeholder->hasLocalLinkage()) {
      placeholder->replaceAllUsesWith(function);
      placeholder->eraseFromParent();
    }
  }
  function->setName(name);
  KV_ASSERT(!function->doesNotThrow());
  return function;
}

namespace {

// What the host promises of a routine, as LLVM attributes of its declaration. The string locks
// count a reference up or down and run no script code, so they raise nothing; the ones that add a
// reference touch nothing but the record they are given. Letting go of an object may run its
// destructor, whose exceptions the host drops, so that raises nothing either. The raising routines
// never return, and are the rare way out.
void DescribeHostRoutine(Intrinsic routine, llvm::Function& declaration) {
  switch (routine) {
    case Intrinsic::RuntimeNilObject:
    case Intrinsic::RuntimeRaiseFunctionNotFoundException:
    case Intrinsic::RaiseOutOfBoundsException:
    case Intrinsic::RuntimeRaiseException:
    case Intrinsic::RuntimeReraiseException: declaration.setDoesNotReturn(); [[fallthrough]];
    case Intrinsic::RuntimeCheckStack: declaration.addFnAttr(llvm::Attribute::Cold); break;
    case Intrinsic::RuntimeUnlockObject:
    case Intrinsic::RuntimeLockUnlockObjects: declaration.setDoesNotThrow(); break;
    case Intrinsic::RuntimeLockString:
    case Intrinsic::RuntimeLockObject:
    case Intrinsic::LockWString:
      declaration.setMemoryEffects(llvm::MemoryEffects::argMemOnly());
      [[fallthrough]];
    case Intrinsic::RuntimeUnlockString:
    case Intrinsic::RuntimeLockUnlockStrings:
    case Intrinsic::UnlockWString:
    case Intrinsic::SwapWStringLocks:
      declaration.setDoesNotThrow();
      declaration.addFnAttr(llvm::Attribute::WillReturn);
      break;
    default: break;
  }
}

}  // namespace

llvm::Function* CGLLVM::GetHostFunction(Intrinsic routine, llvm::FunctionType* type) {
  const std::string name(RuntimeName(routine).View());
  if (llvm::Function* known = mModule->getFunction(name)) return known;
  llvm::Function* declaration =
      llvm::Function::Create(type, llvm::GlobalValue::ExternalLinkage, name, *mModule);
  DescribeHostRoutine(routine, *declaration);
  return declaration;
}

// The parameters are the GetParam results in the reverse of their order; one whose line carries
// an operand receives the address of a structure result. Variables of other types at one offset
// get slots of their own.
CGLLVM::FunctionShape CGLLVM::ScanFunction() {
  FunctionShape shape;
  for (const TacLine* line = CurrentLine()->next; line; line = line->next) {
    for (const TacAddr* operand : {line->opA, line->opB, line->result}) {
      if (IsStackVariable(operand))
        shape.mStackVariables[operand->StorageOffset()].push_back(operand);
    }
    if (line->opcode == TacOpcode::Varptr and IsStackVariable(line->opA)) {
      mAddressTakenOffsets.insert(line->opA->StorageOffset());
    }
    if (line->opcode == TacOpcode::GetParam) {
      if (line->opA != nilTacAddr and
          KV_CHECK(line->result->GetType().GetMainType() == kReferenceType,
                   AtLine("A structure result's address"))) {
        shape.mHiddenResult = line->result;
      } else {
        shape.mParameters.insert(shape.mParameters.begin(), line->result);
      }
    }
    if (line->opcode == TacOpcode::Leave) {
      if (line->opA != nilTacAddr) shape.mReturned = line->opA;
      break;
    }
  }
  return shape;
}

std::vector<IRDataType> CGLLVM::TypesOf(const std::vector<const TacAddr*>& operands) {
  std::vector<IRDataType> types;
  types.reserve(operands.size());
  for (const TacAddr* operand : operands) types.push_back(operand->GetType());
  return types;
}

// Called before with other types: the definition's own prototype wins, and earlier calls go to it
// through their own function type.
void CGLLVM::DefineFunction(const std::string& name) {
  mFunction = GetFunction(name, mPrototype);
  if (mFunction->getFunctionType() != mPrototype.mType) {
    llvm::Function* earlier = mFunction;
    earlier->setName("");
    mFunction = GetFunction(name, mPrototype);
    earlier->replaceAllUsesWith(mFunction);
    earlier->eraseFromParent();
  }
  mFunction->setAttributes(mPrototype.mAttributes);
  // Each call keeps its frame, so that runaway recursion raises StackOverflowException rather
  // than becoming a loop that never ends.
  mFunction->addFnAttr("disable-tail-calls", "true");
}

void CGLLVM::BeginFunction(const KORVstring& linkName) {
  if (!KV_CHECK(linkName.Length(), AtLine("Function must have a name"))) return;
  if (!KV_CHECK(!mFunction, AtLine("Already in a function?"))) EndFunction();

  const FunctionShape shape = ScanFunction();
  IRDataType result = shape.mReturned ? shape.mReturned->GetType() : IRDataType();
  if (shape.mHiddenResult) result = shape.mHiddenResult->GetType().AsElement();
  mPrototype = PrototypeFor(TypesOf(shape.mParameters), result);
  DefineFunction(CalleeName(linkName));
  const bool main = linkName == "% main";
  if (!main) mFunction->setLinkage(llvm::GlobalValue::InternalLinkage);

  mFirstFetchedArgument = mPrototype.mStructResult and !shape.mHiddenResult ? 1 : 0;
  mNextArgument = mFunction->arg_size();
  mStructResult = mPrototype.mStructResult ? mFunction->getArg(0) : nullptr;

  mBuilder.SetInsertPoint(llvm::BasicBlock::Create(*mContext, "entry", mFunction));
  // The first frame on the stack has no check of its own in the program's text, but structure
  // temporaries can make it of any size.
  if (main) CheckStack();
  for (const auto& [offset, operands] : shape.mStackVariables) {
    for (const TacAddr* operand : operands) {
      llvm::Type* type = TypeFor(operand->GetType());
      llvm::AllocaInst*& slot = mStackSlots[{offset, type}];
      if (!slot) slot = mBuilder.CreateAlloca(type);
    }
  }
  ComputeUnwindBlock();
}

namespace {

// What LLVM already knows of a frame: its variables and the structures that its calls copy.
uint64_t KnownFrameBytes(const llvm::Function& function) {
  const llvm::DataLayout& layout = function.getParent()->getDataLayout();
  uint64_t bytes = 0;
  for (const llvm::Instruction& instruction : llvm::instructions(function)) {
    if (const auto* slot = llvm::dyn_cast<llvm::AllocaInst>(&instruction)) {
      bytes +=
          slot->getAllocationSize(layout).value_or(llvm::TypeSize::getFixed(0)).getFixedValue();
    } else if (const auto* call = llvm::dyn_cast<llvm::CallBase>(&instruction)) {
      for (unsigned index = 0; index < call->arg_size(); ++index) {
        if (llvm::Type* copied = call->getParamByValType(index)) {
          bytes += layout.getTypeAllocSize(copied).getFixedValue();
        }
      }
    }
  }
  return bytes;
}

}  // namespace

void CGLLVM::EndFunction() {
  if (!KV_CHECK(mFunction, AtLine("EndFunction called outside of function block"))) return;
  // A large frame stays the callee's, so that its check raises where the call is, as without
  // optimisation, and not as its caller is entered, before anything of the caller has run.
  constexpr uint64_t kLargeFrame = uint64_t{64} << 10;
  if (KnownFrameBytes(*mFunction) >= kLargeFrame) {
    mFunction->addFnAttr(llvm::Attribute::NoInline);
  }
  KV_CHECK_AS(mNextArgument == mFirstFetchedArgument, "mIncomingArgs == mFunction->arg_begin()",
              AtLine("Not all arguments grabbed from the stack"));
  KV_CHECK_AS(mCallingParameters.empty(), "mCallingParameters.size() == 0",
              AtLine("Function still has arguments pushed -- expected a call"));
  // Blocks that nothing finished, such as the rest after the last return, end the function too.
  for (llvm::BasicBlock& block : *mFunction) {
    if (!block.getTerminator()) {
      mBuilder.SetInsertPoint(&block);
      mBuilder.CreateUnreachable();
    }
  }
  mVariables.clear();
  mCachedVolatiles.clear();
  mStackSlots.clear();
  mAddressTakenOffsets.clear();
  mLabelBlocks.clear();
  mCallingParameters.clear();
  mLandingBlocks.clear();
  mFunction = nullptr;
  mPrototype = {};
  mStructResult = nullptr;
  mNextArgument = mFirstFetchedArgument = 0;
  mSelfValue = nullptr;
  mSelfStorageOffset = 0;
  mUnwindBlock = nullptr;
}

void CGLLVM::tac_Enter(const TacLine& line) {
  if (!KV_CHECK(line.opA->IsConstant() and line.opA->GetType().GetMainType() == kStringType,
                AtLine("Enter names its function"))) {
    return;
  }
  BeginFunction(line.opA->GetValue().String());
  mFunctionEnter = &line;
  // Seldom-run glue is translated as it stands and kept out of its callers, so that the optimiser
  // spends its time on the script's own code.
  if (line.result != nilTacAddr and
      line.result->GetValue().SInt32() == static_cast<int32_t>(FunctionMark::SeldomRun)) {
    mFunction->addFnAttr(llvm::Attribute::NoInline);
    mFunction->addFnAttr(llvm::Attribute::OptimizeNone);
    mFunction->addFnAttr(llvm::Attribute::Cold);
  }
}

void CGLLVM::tac_Leave(const TacLine& line) {
  if (!KV_CHECK(mFunction, AtLine("Leaving so soon? We haven't even entered a function yet."))) {
    return;
  }
  if (mStructResult) {
    // Without a hidden result parameter of its own, the function's result is a structure value.
    if (mFirstFetchedArgument == 1 and line.opA != nilTacAddr) {
      CopyStructure(mStructResult, GetStorage(line.opA), line.opA->GetType());
    }
    mBuilder.CreateRetVoid();
  } else if (line.opA == nilTacAddr) {
    mBuilder.CreateRetVoid();
  } else {
    llvm::Value* value = GetValue(line.opA);
    if (KV_CHECK(value->getType() == mFunction->getReturnType(),
                 AtLine("Return of another type"))) {
      mBuilder.CreateRet(value);
    }
  }
  EndFunction();
}

void CGLLVM::tac_GetParam(const TacLine& line) {
  if (!KV_CHECK(mFunction and mNextArgument > mFirstFetchedArgument,
                AtLine("All function arguments have already been fetched")) or
      !KV_CHECK_AS(line.result != nilTacAddr, "line.result and line.result != nilTacAddr",
                   AtLine(""))) {
    return;
  }
  llvm::Argument* argument = mFunction->getArg(--mNextArgument);
  if (IsStructure(line.result->GetType())) {
    // The caller's copy, which the callee may change as its own.
    CopyStructure(GetStorage(line.result), argument, line.result->GetType());
  } else {
    StoreValue(argument, line.result);
  }
}

void CGLLVM::tac_SetSelf(const TacLine& line) {
  if (!KV_CHECK_AS(line.opB->IsConstant() and line.opB->GetType().IsInteger(),
                   "line.opB->IsConstant() && line.opB->mType.IsInteger()", AtLine("")) or
      !KV_CHECK_AS(line.opA->GetType().GetMainType() == kObjectType,
                   "line.opA->mType.GetMainType() == kObjectType", AtLine("")) or
      !KV_CHECK_AS(!mSelfValue and mSelfStorageOffset == 0,
                   "mSelfValue == NULL && mSelfStorageOffset == 0", AtLine(""))) {
    return;
  }
  mSelfValue = GetValue(line.opA);
  mSelfStorageOffset = line.opB->GetValue().SInt32();
}

// Operands.

bool CGLLVM::IsStackVariable(const TacAddr* operand) const {
  return operand and operand != nilTacAddr and !operand->IsConstant() and
         operand->GetStorageClass() == kStackDataStorage;
}

llvm::Value* CGLLVM::GetStorage(const TacAddr* operand) {
  if (!KV_CHECK_AS(operand and operand != nilTacAddr, "addr and addr != nilTacAddr", AtLine("")) or
      !KV_CHECK_AS(!operand->IsConstant(), "!addr->IsConstant()", AtLine(""))) {
    return llvm::PoisonValue::get(PointerType());
  }
  llvm::Type* type = TypeFor(operand->GetType());
  switch (operand->GetStorageClass()) {
    case kStackDataStorage: {
      auto slot = mStackSlots.find({operand->StorageOffset(), type});
      if (KV_CHECK(slot != mStackSlots.end(), AtLine("No stack variable created?"))) {
        return slot->second;
      }
      break;
    }
    case kInstanceDataStorage:
      if (KV_CHECK(mSelfValue, AtLine("mSelfValue"))) {
        return mBuilder.CreateConstInBoundsGEP1_64(
            mBuilder.getInt8Ty(), mSelfValue,
            int64_t{operand->StorageOffset()} + mSelfStorageOffset);
      }
      break;
    case kStaticDataStorage: {
      const std::string name = ProgramSymbolName(operand->LinkID());
      if (llvm::GlobalVariable* global = mModule->getGlobalVariable(name, true)) return global;
      llvm::GlobalVariable* global = NewGlobal(name, type);
      global->setLinkage(llvm::GlobalValue::InternalLinkage);
      global->setInitializer(llvm::Constant::getNullValue(type));
      return global;
    }
    default:
      KV_CHECK(
          false,
          AtLine(
              ("Unsupported storage type: " + std::to_string(operand->GetStorageClass())).c_str()));
      break;
  }
  return llvm::PoisonValue::get(PointerType());
}

CGLLVM::VariableKey CGLLVM::KeyFor(const TacAddr* operand) {
  // A member's address is an instruction of its own each time; its offset names it.
  if (operand->GetStorageClass() == kInstanceDataStorage) {
    return {kInstanceDataStorage,
            reinterpret_cast<const void*>(static_cast<intptr_t>(operand->StorageOffset()))};
  }
  return {operand->GetStorageClass(), GetStorage(operand)};
}

CGLLVM::VariableRecord* CGLLVM::RecordFor(const TacAddr* operand) {
  auto [record, made] = mVariables.try_emplace(KeyFor(operand));
  if (made) {
    record->second.mStack = IsStackVariable(operand);
    record->second.mAddressTaken =
        record->second.mStack and mAddressTakenOffsets.contains(operand->StorageOffset());
    record->second.mVolatile = !record->second.mStack or record->second.mAddressTaken;
  }
  return &record->second;
}

llvm::Value* CGLLVM::GetValue(const TacAddr* operand) {
  if (!KV_CHECK_AS(operand and operand != nilTacAddr, "addr and addr != nilTacAddr", AtLine(""))) {
    return llvm::PoisonValue::get(mBuilder.getInt32Ty());
  }
  if (operand->IsConstant()) return ConstantFor(operand);
  // A structure travels by its address.
  if (IsStructure(operand->GetType())) return GetStorage(operand);
  VariableRecord* record = RecordFor(operand);
  llvm::Type* type = TypeFor(operand->GetType());
  // Operands of other types can share a member's offset.
  llvm::Value* cached = Cached(*record);
  if (!cached or cached->getType() != type) {
    cached = mBuilder.CreateLoad(type, GetStorage(operand), operand->LinkID().CString());
    Cache(*record, cached);
  }
  return cached;
}

namespace {

// Four characters, the first in the highest byte, padded with blanks; or the code as a number.
uint32_t OSTypeCode(const ConstantValue& value) {
  if (value.StoredKind() != ConstantValue::kStoredString) {
    return static_cast<uint32_t>(value.SInt32());
  }
  const KORVstring text = value.String();
  uint32_t code = 0;
  for (int32_t i = 0; i < 4; ++i) {
    code = code << 8 | static_cast<uint8_t>(i < text.Length() ? text[i] : ' ');
  }
  return code;
}

// The address that a Ptr constant gives as a number; none for nil.
std::optional<int64_t> StoredAddress(const ConstantValue& value) {
  switch (value.StoredKind()) {
    case ConstantValue::kStoredSInt32: return value.SInt32();
    case ConstantValue::kStoredSInt64: return value.SInt64();
    default: return std::nullopt;
  }
}

}  // namespace

llvm::Value* CGLLVM::ConstantFor(const TacAddr* operand) {
  const IRDataType& type = operand->GetType();
  const ConstantValue value = operand->GetValue();
  llvm::Type* llvmType = TypeFor(type);
  switch (type.GetMainType()) {
    case kBooleanType:
    case kSInt8Type:
    case kUInt8Type:
    case kSInt16Type:
    case kUInt16Type:
    case kSInt32Type:
    case kUInt32Type:
    case kColorType:
      return llvm::ConstantInt::get(llvmType, static_cast<uint64_t>(int64_t{value.SInt32()}), true);
    case kOSTypeType: return mBuilder.getInt32(OSTypeCode(value));
    case kSInt64Type:
    case kUInt64Type:
    case kCurrencyType: return mBuilder.getInt64(static_cast<uint64_t>(value.SInt64()));
    case kReal32Type:
      return llvm::ConstantFP::get(llvmType, value.StoredKind() == ConstantValue::kStoredReal64
                                                 ? value.Real64()
                                                 : double{value.Real32()});
    case kReal64Type:
      return llvm::ConstantFP::get(llvmType, value.StoredKind() == ConstantValue::kStoredReal32
                                                 ? double{value.Real32()}
                                                 : value.Real64());
    case kStringType: return StringConstant(value.String());
    case kPtrType:
      if (const std::optional<int64_t> address = StoredAddress(value)) {
        return llvm::ConstantExpr::getIntToPtr(mBuilder.getInt64(static_cast<uint64_t>(*address)),
                                               llvmType);
      }
      [[fallthrough]];
    default:
      if (llvmType->isPointerTy()) {
        KV_CHECK_AS(value.IsNil() or value.StoredKind() == ConstantValue::kStoredNone,
                    "addr->GetValue().IsNil()", AtLine(""));
        return llvm::Constant::getNullValue(llvmType);
      }
      KV_CHECK(
          false,
          AtLine(("Unsupported constant type: " + std::to_string(type.GetMainType())).c_str()));
      return llvm::PoisonValue::get(llvmType->isVoidTy() ? mBuilder.getInt32Ty() : llvmType);
  }
}

llvm::Value* CGLLVM::StringConstant(const KORVstring& text) {
  if (text.IsEmpty()) return llvm::Constant::getNullValue(PointerType());
  llvm::GlobalVariable*& global = mStringConstants[{std::string(text.View()), text.Encoding()}];
  if (!global) {
    char name[32];
    std::snprintf(name, sizeof name, ".str%zx", mStringConstants.size() - 1);
    // Not a constant: the record's usage count changes as code locks and lets go of the text.
    global = NewGlobal(name, mStringType);
  }
  return global;
}

void CGLLVM::StoreValue(llvm::Value* value, const TacAddr* destination) {
  if (!KV_CHECK(value, AtLine("value")) or
      !KV_CHECK_AS(destination and destination != nilTacAddr, "destination", AtLine(""))) {
    return;
  }
  const IRDataType& type = destination->GetType();
  if (IsStructure(type)) {
    if (KV_CHECK(value->getType()->isPointerTy(), AtLine("Unexpected type conversion"))) {
      CopyStructure(GetStorage(destination), value, type);
    }
    return;
  }
  llvm::Type* wanted = TypeFor(type);
  if (value->getType() != wanted) {
    // A value of another LLVM type is taken for the type that stands for it.
    llvm::Type* given = value->getType();
    IRDataType from;
    if (given->isPointerTy()) {
      from = IRDataType(kPtrType);
    } else if (given->isIntegerTy(32)) {
      from = IRDataType(kSInt32Type);
    } else if (given->isIntegerTy(64) and wanted->isPointerTy()) {
      from = IRDataType(kSInt64Type);
    } else {
      KV_CHECK(false, AtLine("Unexpected type conversion"));
      return;
    }
    value = ConvertValue(value, from, type);
  }
  mBuilder.CreateStore(value, GetStorage(destination));
  Cache(*RecordFor(destination), value);
}

void CGLLVM::StoreNull(const TacAddr* destination) {
  if (!KV_CHECK_AS(destination and destination != nilTacAddr, "destination", AtLine(""))) return;
  if (IsStructure(destination->GetType())) {
    mBuilder.CreateMemSet(GetStorage(destination), mBuilder.getInt8(0),
                          destination->GetType().StorageSize(), llvm::MaybeAlign(1));
    return;
  }
  StoreValue(llvm::Constant::getNullValue(TypeFor(destination->GetType())), destination);
}

void CGLLVM::InvalidateCachedLoads(bool all) {
  if (all) {
    ++mCacheEpoch;
    return;
  }
  for (VariableRecord* record : mCachedVolatiles) record->mCached = nullptr;
  mCachedVolatiles.clear();
}

llvm::GlobalVariable* CGLLVM::NewGlobal(const std::string& name, llvm::Type* type) {
  KV_CHECK(!mModule->getNamedValue(name), AtLine("A global of that name exists"));
  return llvm::cast<llvm::GlobalVariable>(mModule->getOrInsertGlobal(name, type));
}

llvm::BasicBlock* CGLLVM::NewBlock(const char* name) {
  return llvm::BasicBlock::Create(*mContext, name, mFunction);
}

llvm::BasicBlock* CGLLVM::LabelBlock(const TacAddr* label) {
  if (!KV_CHECK_AS(label and label != nilTacAddr, "label && label != nilTacAddr", AtLine("")) or
      !KV_CHECK_AS(label->GetType().GetMainType() == kSInt32Type,
                   "label->mType.GetMainType() == kSInt32Type", AtLine(""))) {
    return NewBlock();
  }
  llvm::BasicBlock*& block = mLabelBlocks[label->GetValue().SInt32()];
  if (!block) block = NewBlock();
  return block;
}

void CGLLVM::CopyStructure(llvm::Value* to, llvm::Value* from, const IRDataType& type) {
  mBuilder.CreateMemMove(to, llvm::MaybeAlign(1), from, llvm::MaybeAlign(1), type.StorageSize());
}

// Conversions.

namespace {

bool IsIntegerLike(const IRDataType& type, bool asSource) {
  const MainType main = type.GetMainType();
  return type.IsInteger() or main == kBooleanType or main == kCurrencyType or main == kOSTypeType or
         (asSource and main == kColorType);
}

// The widths through which the host's conversion routines go.
enum NumberKind { kSigned32, kUnsigned32, kSigned64, kUnsigned64, kReal32, kReal64, kCurrency };

NumberKind KindOf(const IRDataType& type) {
  switch (type.GetMainType()) {
    case kSInt8Type:
    case kSInt16Type:
    case kSInt32Type: return kSigned32;
    case kSInt64Type: return kSigned64;
    case kUInt64Type: return kUnsigned64;
    case kReal32Type: return kReal32;
    case kReal64Type: return kReal64;
    case kCurrencyType: return kCurrency;
    default: return kUnsigned32;
  }
}

// The type in which a routine takes or answers a value of the kind.
MainType RoutineType(NumberKind kind) {
  constexpr MainType kTypes[] = {kSInt32Type, kUInt32Type, kSInt64Type,  kUInt64Type,
                                 kReal32Type, kReal64Type, kCurrencyType};
  return kTypes[kind];
}

// By the source's kind and the target's, in NumberKind's order: the routine that converts, or
// None where an instruction converts exactly.
constexpr std::array<std::array<Intrinsic, 7>, 7> kConversionRoutines = [] {
  using I = Intrinsic;
  std::array<std::array<I, 7>, 7> table{};
  for (auto& row : table) row.fill(I::None);
  table[kSigned32][kCurrency] = I::RuntimeCvtSInt32ToCurrency;
  table[kUnsigned32][kCurrency] = I::RuntimeCvtUInt32ToCurrency;
  table[kSigned64][kCurrency] = I::RuntimeCvtSInt64ToCurrency;
  table[kUnsigned64][kCurrency] = I::RuntimeCvtUInt64ToCurrency;
  table[kReal32] = {I::RuntimeCvtReal32ToSInt32,
                    I::RuntimeCvtReal32ToUInt32,
                    I::RuntimeCvtReal32ToSInt64,
                    I::RuntimeCvtReal32ToUInt64,
                    I::None,
                    I::None,
                    I::RuntimeCvtReal32ToCurrency};
  table[kReal64] = {I::RuntimeCvtReal64ToSInt32,
                    I::RuntimeCvtReal64ToUInt32,
                    I::RuntimeCvtReal64ToSInt64,
                    I::RuntimeCvtReal64ToUInt64,
                    I::None,
                    I::None,
                    I::RuntimeCvtReal64ToCurrency};
  table[kCurrency] = {I::RuntimeCvtCurrencyToSInt32,
                      I::RuntimeCvtCurrencyToUInt32,
                      I::RuntimeCvtCurrencyToSInt64,
                      I::RuntimeCvtCurrencyToUInt64,
                      I::RuntimeCvtCurrencyToReal64,
                      I::RuntimeCvtCurrencyToReal64,
                      I::None};
  return table;
}();

}  // namespace

llvm::Value* CGLLVM::CallRuntime(Intrinsic routine, llvm::Type* result,
                                 std::initializer_list<llvm::Value*> arguments) {
  std::vector<llvm::Type*> types;
  for (llvm::Value* argument : arguments) types.push_back(argument->getType());
  llvm::Function* function =
      GetHostFunction(routine, llvm::FunctionType::get(result, types, false));
  return mBuilder.CreateCall(function->getFunctionType(), function, arguments);
}

// Through a routine wherever an instruction would be undefined for some values or would lose
// Currency's scale of 10,000; then to the exact width wanted.
llvm::Value* CGLLVM::ConvertNumber(llvm::Value* value, const IRDataType& from,
                                   const IRDataType& to) {
  const NumberKind fromKind = KindOf(from);
  const NumberKind toKind = KindOf(to);
  const Intrinsic routine = kConversionRoutines[fromKind][toKind];
  if (routine == Intrinsic::None) return ConvertByInstruction(value, from, to);
  // Single results come back as Doubles.
  const IRDataType argument(RoutineType(fromKind));
  const IRDataType result(toKind == kReal32 ? kReal64Type : RoutineType(toKind));
  llvm::Value* converted =
      CallRuntime(routine, TypeFor(result), {ConvertValue(value, from, argument)});
  return ConvertValue(converted, result, to);
}

llvm::Value* CGLLVM::ConvertByInstruction(llvm::Value* value, const IRDataType& from,
                                          const IRDataType& to) {
  llvm::Type* target = TypeFor(to);
  if (from.IsFloat() and to.IsFloat()) {
    return from.StorageSize() <= to.StorageSize() ? mBuilder.CreateFPExt(value, target)
                                                  : mBuilder.CreateFPTrunc(value, target);
  }
  if (to.IsFloat()) {
    return from.IsSigned() ? mBuilder.CreateSIToFP(value, target)
                           : mBuilder.CreateUIToFP(value, target);
  }
  // A Boolean's True widens to 1 only when zero-extended.
  if (from.GetMainType() != kBooleanType and from.IsSigned()) {
    return mBuilder.CreateSExtOrTrunc(value, target);
  }
  return mBuilder.CreateZExtOrTrunc(value, target);
}

llvm::Value* CGLLVM::ConvertValue(llvm::Value* value, const IRDataType& from,
                                  const IRDataType& to) {
  if (!KV_CHECK_AS(value, "val", AtLine("")) or
      !KV_CHECK_AS(!from.IsNoType(), "inputType != kNoType", AtLine("")) or
      !KV_CHECK_AS(!to.IsNoType(), "outputType != kNoType", AtLine(""))) {
    return value;
  }
  llvm::Type* target = TypeFor(to);
  if (from == to and value->getType() == target) return value;

  const bool fromNumber = IsIntegerLike(from, true) or from.IsFloat();
  const bool toNumber = IsIntegerLike(to, false) or to.IsFloat();
  if (fromNumber and toNumber) return ConvertNumber(value, from, to);
  if (from.IsPointerType() and to.IsPointerType()) return value;
  if (from.IsPointerType() and IsIntegerLike(to, false)) {
    return mBuilder.CreatePtrToInt(value, target);
  }
  if (IsIntegerLike(from, true) and to.IsPointerType()) {
    // Addresses are unsigned; an Int32 widens by its sign, so that 0 stays nil and -1 all ones.
    llvm::Value* wide = from.IsSigned() ? mBuilder.CreateSExtOrTrunc(value, mBuilder.getInt64Ty())
                                        : mBuilder.CreateZExtOrTrunc(value, mBuilder.getInt64Ty());
    return mBuilder.CreateIntToPtr(wide, target);
  }
  KV_CHECK(false, AtLine("Unknown conversion"));
  return llvm::PoisonValue::get(target->isVoidTy() ? value->getType() : target);
}

}  // namespace korvel
