/*
 * Prepares what a script compile needs from its host: target flags, a map from entry names to
 * native addresses, and symbol units that declare Print, Input and the exception classes. The link
 * names given to the framework methods are the names under which MakeHostEntryMap registers their
 * code, so the two must change together. The engine's address goes into the framework unit as a
 * constant, which ties that unit to one engine.
 */
#include "plugin/CompileSetup.h"

#include <cstdint>
#include <string>

#include "abi/RuntimeRecords.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/tac/IntrinsicOperands.h"
#include "compiler/miner/DeclarationParser.h"
#include "plugin/FrameworkEntries.h"
#include "plugin/HostCalls.h"
#include "support/Failure.h"

namespace korvel {

namespace {

// The engine's address is as wide as a pointer.
const IRDataType kEngineType{sizeof(void*) == 8 ? kSInt64Type : kSInt32Type};

template <typename Function>
CodeAddress EntryAddress(Function* function) {
  // Entry functions differ in signature, so each is cast to the one address type that the map
  // takes.
  return reinterpret_cast<CodeAddress>(function);
}

// The first parameter of Print and Input: the engine, whose address the compiled call passes.
void HideEngineParameter(MethodSymbol& method, const ScriptEngine* engine) {
  // Parameter 0 must already exist, so this runs after MakeFrameworkMethod has added the engine's
  // parameter.
  ParameterSymbol* parameter = method.GetParameter(0);
  parameter->SetParameterKind(ParameterSymbol::kHidden);
  parameter->SetDefaultValue(std::make_unique<ParameterDefaultValue>(
      AddressConstant(reinterpret_cast<intptr_t>(engine)), kEngineType));
}

}  // namespace

TargetFlags ScriptTargetFlags() {
  TargetFlags flags;
  flags.TargetLinux = true;
  flags.TargetX86 = true;
  flags.TargetLittleEndian = true;
  return flags;
}

std::unique_ptr<HostEntryMap> MakeHostEntryMap() {
  auto entries = std::make_unique<HostEntryMap>();
  entries->SetEntry("Input", EntryAddress(&InputEntry));
  entries->SetEntry("Print", EntryAddress(&PrintEntry));
  entries->SetEntry("RuntimeInit", EntryAddress(&NothingEntry));
  entries->SetEntry("RuntimeExit", EntryAddress(&RuntimeExitEntry));
  entries->SetEntry("KORVYieldToKV", EntryAddress(&YieldEntry));
  // No debugger attaches to a script here: what the Debug pragma makes code call does nothing.
  for (const char* hook : {"RuntimeDebugEntry", "RemoteDebuggerStartup", "DebuggerHook",
                           "RuntimeDebuggerBreak", "BreakOnExceptions"}) {
    entries->SetEntry(hook, EntryAddress(&NothingEntry));
  }
  entries->SetEntry("RuntimeCheckStack", EntryAddress(&StackOverflowEntry));
  entries->SetEntry(kFrameOverflowEntry, EntryAddress(&StackOverflowEntry));
  entries->SetEntry(kHostClassRecordEntry, host::KVScriptCallResolver(kHostClassRecordEntry));
  // This loop comes last so that names entered above keep their own code; only the remaining
  // intrinsics take the address that the resolver gives.
  for (const KORVstring& name : IntrinsicNames()) {
    if (name.IsEmpty() or entries->HasEntry(name)) continue;
    entries->SetEntry(name, host::KVScriptCallResolver(name.CString()));
  }
  return entries;
}

std::unique_ptr<MethodSymbol> MakeFrameworkMethod(const KORVstring& linkName,
                                                  const KORVstring& name, const IRDataType& result,
                                                  const IRDataType& first, const IRDataType& second,
                                                  const IRDataType& third) {
  auto method = std::make_unique<MethodSymbol>(name);
  method->SetLinkName(linkName);
  method->SetExternal(true);
  method->SetDispatchMethod(MethodSymbol::Normal);
  method->SetReturnType(result);
  int32_t number = 0;
  // kNoType marks an absent parameter. It is skipped but still counted, so a method given only its
  // first and third types has Parameter1 and Parameter3.
  for (const IRDataType* type : {&first, &second, &third}) {
    ++number;
    if (type->GetMainType() == kNoType) continue;
    auto parameter = std::make_unique<ParameterSymbol>(
        KORVstring(("Parameter" + std::to_string(number)).c_str()));
    parameter->SetType(*type);
    method->AddParameter(std::move(parameter));
  }
  return method;
}

std::unique_ptr<UnitSymbol> MakeScriptFramework(const ScriptEngine* engine) {
  auto unit = std::make_unique<UnitSymbol>(KORVstring("KvScriptFramework"));
  const IRDataType none;
  const IRDataType text(kStringType);
  // The engine's type goes first because HideEngineParameter rewrites parameter 0, which leaves
  // the text as the one parameter that is not hidden.
  auto input = MakeFrameworkMethod("Input", "Input", text, kEngineType, text, none);
  HideEngineParameter(*input, engine);
  unit->AddMethod(std::move(input));
  auto print = MakeFrameworkMethod("Print", "Print", none, kEngineType, text, none);
  HideEngineParameter(*print, engine);
  unit->AddMethod(std::move(print));
  return unit;
}

// Writes the declarations as source text, parses them into a unit, and then marks the parsed
// classes as bound to the host.
std::unique_ptr<UnitSymbol> MakeExceptionClasses() {
  // The host's objects hold the message and the number right after the header, in this order.
  std::string text =
      "Class RuntimeException\n"
      "  Dim Message As String\n"
      "  Dim ErrorNumber As Integer\n"
      "End Class\n";
  // The derived classes declare no fields of their own, so the base's two fields are all they
  // hold.
  for (const char* name : kScriptExceptionClasses) {
    text += std::string("Class ") + name + "\n  Inherits RuntimeException\nEnd Class\n";
  }
  std::unique_ptr<UnitSymbol> unit =
      ParseDeclarationString(KORVstring("KvScriptExceptions"), text.c_str(), nullptr);
  // The text is built from constants and not from a script, so a null unit points to a malformed
  // declaration or class name here.
  KV_ASSERT(unit);
  // The walk covers RuntimeException as well as the classes derived from it.
  for (KindIterator<Symbol::kClass, ClassSymbol> it(unit->GetMemberTable()); it.Next();) {
    it.Value()->mBoundToHost = true;
  }
  return unit;
}

}  // namespace korvel
