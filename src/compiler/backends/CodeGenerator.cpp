#include "compiler/backends/CodeGenerator.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "compiler/backends/CodeStorage.h"

namespace korvel {

std::string ProgramSymbolName(const KORVstring& linkName) {
  const std::string_view name = linkName.View();
  const bool looksLikeC =
      !name.empty() and !std::isdigit(static_cast<unsigned char>(name.front())) and
      std::ranges::all_of(
          name, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) or c == '_'; });
  return looksLikeC ? "%" + std::string(name) : std::string(name);
}

CodeGenerator::~CodeGenerator() = default;

SmartRef<CodeStorage> CodeGenerator::Generate(const KORVstring&, const TacBlock* source,
                                              SmartRef<LocalTableRegistry> symbols) {
  KV_CHECK_AS(symbols.Get(), "symbols");
  if (!KV_CHECK(source)) return {};
  mSource = source;
  mSymbols = std::move(symbols);
  mProgramFunctions.clear();
  for (const TacLine& line : *source) {
    if (line.opcode == TacOpcode::Enter and line.opA->IsConstant()) {
      mProgramFunctions.emplace(line.opA->GetValue().String().View());
    }
  }

  int32_t total = 0;
  if (mDelegate) {
    for ([[maybe_unused]] const TacLine& line : *source) ++total;
  }
  mStop = false;
  TacBlockIterator lines(source);
  for (int32_t index = 0; lines.Next() and !mStop; ++index) {
    Dispatch(*lines.Current());
    if (mDelegate) mStop |= mDelegate->CodeGenProgress(index, total);
  }

  mSymbols.Release();
  mSource = nullptr;
  mCurrentLine = nullptr;
  return {};
}

void CodeGenerator::BeginInstruction(const TacLine&) {}
void CodeGenerator::EndInstruction(const TacLine&) {}

void CodeGenerator::Dispatch(const TacLine& line) {
  mCurrentLine = &line;
  mCurrentRange = SourceRange::Line(line.line);
  BeginInstruction(line);
  switch (line.opcode) {
#define TAC_OPCODE(name, ...) \
  case TacOpcode::name:       \
    tac_##name(line);         \
    break;
#include "compiler/core/tac/Opcodes.def"
    default: CodeGenError(__FILE__, __LINE__, "0", "Unknown opcode"); break;
  }
  EndInstruction(line);
}

const char* CodeGenerator::AtLine(const char* message) {
  mFailureText = message;
  if (mCurrentLine) {
    mFailureText += "\nSource Line: " + std::to_string(int64_t{mCurrentLine->line} + 1);
  }
  return mFailureText.c_str();
}

void CodeGenerator::CodeGenError(const char* file, int32_t line, const char* condition,
                                 const char* message) {
  ReportFailure(file, line, condition, AtLine(message), nullptr);
}

void CodeGenerator::AbortCodeGen(ErrorCode code) {
  mStop = true;
  if (!KV_CHECK(mDelegate)) return;
  mDelegate->CompilerError(DiagnosticRecord(static_cast<int32_t>(code), mCurrentRange));
}

namespace {

struct LockRoutines {
  Intrinsic lock, unlock, swap;
};

// The routines for the reference-counted main types; None for the others.
LockRoutines LockRoutinesFor(MainType type) {
  switch (type) {
    case kStringType:
      return {Intrinsic::RuntimeLockString, Intrinsic::RuntimeUnlockString,
              Intrinsic::RuntimeLockUnlockStrings};
    case kVariantType:
    case kObjectType:
    case kArrayType:
      return {Intrinsic::RuntimeLockObject, Intrinsic::RuntimeUnlockObject,
              Intrinsic::RuntimeLockUnlockObjects};
    case kExternalWStringType:
      return {Intrinsic::LockWString, Intrinsic::UnlockWString, Intrinsic::SwapWStringLocks};
    case kCFStringRefType:
      return {Intrinsic::LockCFString, Intrinsic::UnlockCFString, Intrinsic::SwapCFStringLocks};
    default: return {Intrinsic::None, Intrinsic::None, Intrinsic::None};
  }
}

}  // namespace

Intrinsic CodeGenerator::LockFunction(MainType type) {
  return KnownRoutine(LockRoutinesFor(type).lock, type, "Unknown type passed to lock: ");
}

Intrinsic CodeGenerator::UnlockFunction(MainType type) {
  return KnownRoutine(LockRoutinesFor(type).unlock, type, "Unknown type passed to unlock: ");
}

Intrinsic CodeGenerator::SwapLocksFunction(MainType type) {
  return KnownRoutine(LockRoutinesFor(type).swap, type, "Unknown type passed to swap locks: ");
}

Intrinsic CodeGenerator::KnownRoutine(Intrinsic routine, MainType type, const char* refusal) {
  if (routine == Intrinsic::None) {
    CodeGenError(__FILE__, __LINE__, "false", (refusal + std::to_string(type)).c_str());
  }
  return routine;
}

ArithmeticClass CodeGenerator::ArithClass(const IRDataType& type) {
  if (type.IsFloat()) return ArithmeticClass::kFloat;
  if (type.GetMainType() == kCurrencyType) return ArithmeticClass::kCurrency;
  if (type.IsInteger() and type.StorageSize() == 8) {
    return type.IsSigned() ? ArithmeticClass::kSigned64 : ArithmeticClass::kUnsigned64;
  }
  return type.IsSigned() ? ArithmeticClass::kSigned32 : ArithmeticClass::kUnsigned32;
}

ArithmeticClass CodeGenerator::BinaryArithClass(const TacLine& line) {
  using enum ArithmeticClass;
  const ArithmeticClass a = ArithClass(line.opA->GetType());
  const ArithmeticClass b = ArithClass(line.opB->GetType());
  const auto either = [&](ArithmeticClass x, ArithmeticClass y) {
    return (a == x and b == y) or (a == y and b == x);
  };
  if (either(kSigned32, kUnsigned32)) return kSigned32;
  if (either(kSigned64, kUnsigned64)) return kSigned64;
  if (a != b) {
    const std::string message = std::string(line.opA->GetType().ToString().CString()) +
                                " doesn't match " + line.opB->GetType().ToString().CString();
    CodeGenError(__FILE__, __LINE__, "atype == btype", message.c_str());
  }
  return a;
}

bool CodeGenerator::CheckFloatOperands(const TacLine& line) {
  if (!line.opA->GetType().IsFloat()) return false;
  KV_CHECK_AS(line.opB == nilTacAddr or line.opB->GetType().IsFloat(),
              "line.opB == nilTacAddr or line.opB->mType.IsFloat()",
              AtLine("Floating operand with another"));
  return true;
}

bool CodeGenerator::Is64BitAddress(const TacAddr* operand) {
  if (!KV_CHECK_AS(operand, "addr", AtLine(""))) return false;
  const IRDataType& type = operand->GetType();
  return type.GetMainType() == kCurrencyType or (type.IsInteger() and type.StorageSize() == 8);
}

bool CodeGenerator::LineHas64BitOperand(const TacLine& line) {
  return Is64BitAddress(line.opA) or Is64BitAddress(line.opB) or Is64BitAddress(line.result);
}

bool CodeGenerator::IsStructureAddress(const TacAddr* operand) {
  if (!KV_CHECK_AS(operand, "addr", AtLine(""))) return false;
  return operand->GetType().GetMainType() == kStructureType;
}

bool CodeGenerator::LineHasStructureOperand(const TacLine& line) {
  return IsStructureAddress(line.opA) or IsStructureAddress(line.opB) or
         IsStructureAddress(line.result);
}

const KORVstring& CodeGenerator::RuntimeName(Intrinsic routine) {
  static const KORVstring none;
  const auto number = static_cast<uint32_t>(routine);
  if (!KV_CHECK(number < mRuntimeNames.size(), AtLine("No link name for a run-time routine"))) {
    return none;
  }
  return mRuntimeNames[number];
}

std::string CodeGenerator::CalleeName(const KORVstring& linkName) const {
  std::string name(linkName.View());
  return mProgramFunctions.contains(name) ? ProgramSymbolName(linkName) : name;
}

}  // namespace korvel
