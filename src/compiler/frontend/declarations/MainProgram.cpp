#include "compiler/frontend/declarations/MainProgram.h"

#include <deque>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/KnownNames.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/symbols/PropertySymbol.h"
#include "compiler/frontend/declarations/Classes.h"
#include "compiler/frontend/declarations/Methods.h"
#include "compiler/frontend/declarations/SemLists.h"
#include "compiler/frontend/expressions/Lifetimes.h"
#include "compiler/frontend/statements/Exceptions.h"
#include "support/Failure.h"

namespace korvel {

namespace {

bool IsMethodBodyItem(SemBase* item) { return item->Code() and IsMethodBody(item->Code()); }

// The class records that a sandboxed run made are destroyed at its end: those of every class and
// interface of the global table and of the modules reachable from it. The host's own classes,
// which every script may name, outlive the run.
void DestroyClassRecords(SemCode* code) {
  std::deque<const ModuleSymbol*> tables = {gContext->blocks.CurrentGlobalTable()};
  while (!tables.empty()) {
    const ModuleSymbol* table = tables.front();
    tables.pop_front();
    if (!table) continue;
    for (SymbolTableIterator it(table->GetMemberTable()); it.Next();) {
      Symbol* member = it.Value();
      SemCode* record = nullptr;
      if (member->IsA(Symbol::kModule)) {
        tables.push_back(static_cast<ModuleSymbol*>(member));
      } else if (!HasRecordFunction(member)) {
        continue;
      } else if (member->IsA(Symbol::kClass)) {
        auto* cls = static_cast<ClassSymbol*>(member);
        if (!cls->mBoundToHost) record = LookupClassRecord(cls);
      } else if (member->IsA(Symbol::kInterface)) {
        record = LookupInterfaceRecord(static_cast<InterfaceSymbol*>(member));
      }
      if (!record) continue;
      TacAddr* address = record->GetAddr();
      code->Append(record);
      code->PushParam(address);
      code->CallIntrinsic(Intrinsic::RuntimeDestroyClass);
    }
  }
}

// The Static locals of methods, and the temporaries of their initial values, live in static
// storage that no method exit releases; the end of the run does. A block's variable shares its
// storage with the shadow in its method's table, so the method tables hold them all.
void ReleaseStaticLocals(SemCode* code) {
  const LocalTableRegistry& registry = gContext->ScopeRegistry();
  for (uint32_t index = 0; index < registry.Count(); ++index) {
    const LocalSymbolTable* table = registry.Get(index);
    if (!table->IsMethodTable() or table->IsBlockTable()) continue;
    for (LocalVariableIterator it(*table); it.Next();) {
      VariableSymbol* variable = it.Value();
      if (variable->GetLocation() == kStaticDataStorage and variable->GetType().RefCounted()) {
        code->AddLine(TacOpcode::Unlock, variable->SymbolTacAddr());
      }
    }
  }
}

void AppendMainProgram(SemBase* items) {
  SemCode* code = gContext->mCode;
  code->AddLine(TacOpcode::Enter, gContext->GetStringLiteral(WellKnownName(KnownName::Main)));
  code->CallIntrinsic(Intrinsic::RuntimeInit);
  code->AddLine(TacOpcode::Call, gContext->GetStringLiteral(WellKnownName(KnownName::Initialize)));
  ForEachElement(items, [&](SemBase* item) {
    if (item->Code() and !IsMethodBody(item->Code())) code->Append(item);
  });
  code->Place(gContext->blocks.FindExitAddr(kModuleBlock, nullptr));

  // An exception that nothing caught lands here, so that the program's globals and records are
  // released on that path too. The holder is no variable of the program's own finalisation.
  SemBase* exception = code->NewTemp(IRDataType(kObjectType), nullptr, false, false);
  code->AddLine(TacOpcode::Zero, nilTacAddr, nilTacAddr, exception->GetAddr());
  code->AddLine(TacOpcode::HandleException, exception->GetAddr());

  code->AddLine(TacOpcode::Call, gContext->GetStringLiteral(WellKnownName(KnownName::Finalize)));
  FinalizeSymbols(gContext->mSymbols, code);
  ReleaseStaticLocals(code);
  if (GlobalSymbolTable* global = gContext->blocks.CurrentGlobalTable()) {
    for (KindIterator<Symbol::kProperty, PropertySymbol> it(global->GetMemberTable()); it.Next();) {
      FinalizeStaticProperty(it.Value(), code);
    }
  }
  if (gContext->mSandbox) DestroyClassRecords(code);
  SemBase* status = code->NewTemp(IRDataType(kSInt32Type), nullptr, false, false);
  code->CallIntrinsic(Intrinsic::RuntimeExit, status->GetAddr());

  if (gContext->mSandbox) {
    // The program answers the exception that escaped it, or nil.
    code->AddLine(TacOpcode::Leave, exception->GetAddr());
  } else {
    TacAddr* done = NewLabel();
    code->AddLine(TacOpcode::IfEQI, exception->GetAddr(), gContext->GetLiteral(0, kSInt32Type),
                  done);
    EmitReraise(code, exception->GetAddr());
    code->Place(done);
    code->AddLine(TacOpcode::Leave, status->GetAddr());
  }
  gContext->ReportUndefinedLabels(SourceRange::Nowhere());
}

}  // namespace

void RecoverAtTopLevel() {
  if (KV_CHECK(gContext)) gContext->ReturnToTopLevel();
}

void CompileMainProgram(SemBase* items) {
  if (!KV_CHECK(gContext)) return;
  // A conditional block still open here was never closed; a false one has swallowed the rest of
  // the text.
  if (gContext->mIfDepth != 0) ErrorAtCurrentLine(ErrorCode::UnbalancedCompileIf);
  ReportTypesWithoutRecords();
  if (!gContext->mNoMainProgram) AppendMainProgram(items);
  ForEachElement(items, [&](SemBase* item) {
    if (IsMethodBodyItem(item)) gContext->mCode->Append(item);
  });
  gContext->CommitStubs();
}

}  // namespace korvel
