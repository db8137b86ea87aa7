#include "compiler/frontend/declarations/ClassMetadata.h"

#include <algorithm>
#include <memory>
#include <ranges>
#include <utility>
#include <vector>

#include "abi/RuntimeRecords.h"
#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/Attributes.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/KnownNames.h"
#include "compiler/core/symbols/LinkNames.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/PropertySymbol.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/frontend/Parser.h"
#include "compiler/frontend/declarations/AccessorStubs.h"
#include "compiler/frontend/declarations/Classes.h"
#include "compiler/frontend/declarations/Methods.h"
#include "compiler/frontend/expressions/Lifetimes.h"
#include "platform/ASCIICase.h"
#include "support/Failure.h"

namespace korvel {

namespace {

// Flags of method and property entries, as the host reads them.
constexpr int32_t kEntryPublic = 1;
constexpr int32_t kEntryShared = 2;
constexpr int32_t kMethodAssigns = 4;
constexpr int32_t kMethodParamArray = 8;
constexpr int32_t kPropertyWritable = 4;

int32_t SizeOf(LayoutRecord record) { return gContext->mTarget.RuntimeStructureSize(record); }
// The operand of a field's offset, within the entry that starts at the base.

TacAddr* NewPointer(SemCode* code) {
  return code->NewTemp(IRDataType(kPtrType), nullptr, true, false)->GetAddr();
}

// Stores a string and keeps the record's own reference to it.
void PokeString(SemCode* code, const KORVstring& text, TacAddr* offset, TacAddr* base) {
  TacAddr* literal = StringLiteral(text);
  code->AddLine(TacOpcode::Poke, literal, offset, base);
  code->AddLine(TacOpcode::Lock, literal);
}

void PokeFunction(SemCode* code, const KORVstring& name, TacAddr* library, TacAddr* offset,
                  TacAddr* base, TacAddr* scratch) {
  code->AddLine(TacOpcode::FuncPtr, StringLiteral(name), library, scratch);
  code->AddLine(TacOpcode::Poke, scratch, offset, base);
}

TacAddr* LibraryOf(const MethodSymbol* method) {
  return method->External() ? StringLiteral(method->GetLibraryName()) : nilTacAddr;
}

uint32_t AttributeCount(const AttributeList* attributes) {
  return attributes ? attributes->GetCount() : 0;
}

void GenerateAttributeTableSetup(const AttributeList* attributes, TacAddr* table, SemCode* code) {
  if (!KV_CHECK_AS(table, "attributeTableBase") or !attributes) return;
  const int32_t stride = SizeOf(LayoutRecord::AttributeEntry);
  for (uint32_t index = 0; index < attributes->GetCount(); ++index) {
    const Attribute* attribute = attributes->Get(index);
    const int32_t entry = stride * static_cast<int32_t>(index);
    PokeString(code, attribute->GetName(), LayoutOffset(LayoutField::AttributeName, entry), table);
    PokeString(code, attribute->GetValueText(), LayoutOffset(LayoutField::AttributeValue, entry),
               table);
    code->AddLine(TacOpcode::Poke, attribute->HasValue() ? gTrueOperand : gFalseOperand,
                  LayoutOffset(LayoutField::AttributeHasValue, entry), table);
  }
}

// The attribute table of one entry of a method or property table, which the host allocates.
void GenerateEntryAttributes(const AttributeList* attributes, TacAddr* table, int32_t entry,
                             SemCode* code) {
  code->PushParam(table);
  code->PushParam(Int32Literal(entry));
  code->PushParam(Int32Literal(AttributeCount(attributes)));
  TacAddr* entryTable = NewPointer(code);
  code->CallIntrinsic(Intrinsic::RuntimeAllocateAttributeTable, entryTable);
  GenerateAttributeTableSetup(attributes, entryTable, code);
}

bool IsPlacedMethod(const MethodSymbol* method) { return method->GetLibraryName().Length() == 0; }

// Each slot gets the most derived method of the chain: the class is visited before its ancestors.
void GenerateVtableSetup(ClassSymbol* cls, TacAddr* record, SemCode* code) {
  const uint32_t slotCount = cls->mSlotCount;
  std::vector<bool> filled(slotCount, false);
  TacAddr* vtable = NewPointer(code);
  code->PushParam(Int32Literal(slotCount));
  code->CallIntrinsic(Intrinsic::RuntimeNewVtable, vtable);
  code->AddLine(TacOpcode::Poke, vtable, LayoutOffset(LayoutField::ClassVtable), record);
  code->AddLine(TacOpcode::Poke, Int32Literal(slotCount), LayoutOffset(LayoutField::ClassSlotCount),
                record);
  TacAddr* function = NewPointer(code);
  const int32_t stride = SizeOf(LayoutRecord::VtableSlot);
  uint32_t filledCount = 0;
  // The walk ends where every slot is filled, so that a long chain costs what its slots do.
  for (const ClassSymbol* level : SuperclassChain(cls)) {
    if (filledCount == slotCount) break;
    for (SymbolTableIterator it(level->GetMemberTable()); NextMethod(it);) {
      auto* method = static_cast<MethodSymbol*>(it.Value());
      if (method->GetDispatchMethod() != MethodSymbol::Vtable) continue;
      const uint32_t slot = method->GetSlot();
      if (slot >= slotCount or filled[slot]) continue;
      filled[slot] = true;
      ++filledCount;
      KV_CHECK(method->GetLinkName().Length() > 0);
      PokeFunction(code, method->GetLinkName(), nilTacAddr,
                   LayoutOffset(LayoutField::VtableFirstSlot, stride * static_cast<int32_t>(slot)),
                   vtable, function);
    }
  }
  for (uint32_t slot = 0; slot < slotCount; ++slot) KV_CHECK_AS(filled[slot], "vtableSlotMap[ctr]");
}

int32_t MethodFlags(const MethodSymbol* method) {
  int32_t flags = 0;
  if (method->GetScope() == MemberSymbol::kPublic) flags |= kEntryPublic;
  if (!method->IsInstanceMethod()) flags |= kEntryShared;
  if (method->IsSetterMethod()) flags |= kMethodAssigns;
  if (method->IsParamArrayMethod()) flags |= kMethodParamArray;
  return flags;
}

// A class writes its own entries only, after those of its ancestors.
void GenerateMethodTableSetup(ClassSymbol* cls, TacAddr* record, SemCode* code) {
  TacAddr* function = NewPointer(code);
  TacAddr* table = NewPointer(code);
  code->AddLine(TacOpcode::Peek, record, LayoutOffset(LayoutField::ClassMethods), table);
  int32_t index = CountIntrospectableMethods(cls->SuperclassSymbol());
  const int32_t stride = SizeOf(LayoutRecord::MethodEntry);
  for (SymbolTableIterator it(cls->GetMemberTable()); NextMethod(it);) {
    auto* method = static_cast<MethodSymbol*>(it.Value());
    if (!IsPlacedMethod(method)) continue;
    const int32_t entry = stride * index++;
    KV_CHECK(method->GetLinkName().Length() > 0);
    PokeFunction(code, method->GetLinkName(), nilTacAddr,
                 LayoutOffset(LayoutField::MethodFunction, entry), table, function);
    PokeString(code, method->Name(), LayoutOffset(LayoutField::MethodName, entry), table);
    PokeString(code, MethodTypeSignature(method), LayoutOffset(LayoutField::MethodSignature, entry),
               table);
    PokeFunction(code, LookupInvokerStub(method), nilTacAddr,
                 LayoutOffset(LayoutField::MethodInvoker, entry), table, function);
    if (const int32_t flags = MethodFlags(method)) {
      code->AddLine(TacOpcode::Poke, Int32Literal(flags),
                    LayoutOffset(LayoutField::MethodFlags, entry), table);
    }
    GenerateEntryAttributes(method->GetAttributes(), table, entry, code);
  }
}

bool DeclaresEvent(const ClassSymbol* cls, const KORVstring& name) {
  return cls->LookupEvent(name) != nullptr;
}

// The event's number in the hierarchy: where its entry lies in every object's event table.
const MethodSymbol* InheritedEvent(const ClassSymbol* cls, const KORVstring& name) {
  for (const ClassSymbol* level : SuperclassChain(cls)) {
    if (level != cls and DeclaresEvent(level, name)) return level->LookupEvent(name);
  }
  return nullptr;
}

// An instance method that takes the event's parameters and gives a result the event can stand for.
bool HandlerFitsEvent(const MethodSymbol* handler, const MethodSymbol* event) {
  if (!handler->IsInstanceMethod() or handler->CountParameters() != event->CountParameters() or
      !CompareMethodReturnTypes(event->GetReturnType(), handler->GetReturnType())) {
    return false;
  }
  for (uint32_t index = 1; index < event->CountParameters(); ++index) {
    if (!(handler->GetParameter(index)->GetType() == event->GetParameter(index)->GetType())) {
      return false;
    }
  }
  return true;
}

void GenerateEventTableSetup(ClassSymbol* cls, TacAddr* record, SemCode* code) {
  const int32_t stride = SizeOf(LayoutRecord::EventEntry);
  TacAddr* events = nullptr;
  for (EventIterator it(cls); it.Next();) {
    const auto* event = static_cast<const MethodSymbol*>(it.Value());
    if (!KV_CHECK_AS(MethodSymbol::Event == event->GetDispatchMethod(),
                     "MethodSymbol::Event == edr->GetDispatchMethod()")) {
      continue;
    }
    KV_CHECK_AS(event->GetLinkName().Length() > 0, "edr->GetLinkName().Length() > 0");
    if (!events) {
      events = NewPointer(code);
      code->AddLine(TacOpcode::Peek, record, LayoutOffset(LayoutField::ClassEvents), events);
    }
    PokeString(
        code, event->Name(),
        LayoutOffset(LayoutField::EventName, stride * static_cast<int32_t>(event->GetSlot())),
        events);
  }
  if (cls->GetHandledEventCount() == 0 or !cls->SuperclassSymbol()) return;
  TacAddr* handler = NewPointer(code);
  TacAddr* table = NewPointer(code);
  code->AddLine(TacOpcode::Peek, record, LayoutOffset(LayoutField::ClassEvents), table);
  for (uint32_t index = 0; index < cls->GetHandledEventCount(); ++index) {
    const HandledEvent* handled = cls->GetHandledEvent(index);
    if (!KV_CHECK_AS(handled, "evec")) continue;
    const MethodSymbol* event = InheritedEvent(cls, handled->GetEventName());
    // The header of the handler reported the event it names.
    if (!event) return;
    if (!KV_CHECK_AS(handled->GetMethod(), "evec->Handler()")) continue;
    // The event calls its handler as it would the event itself.
    if (!HandlerFitsEvent(handled->GetMethod(), event)) {
      const int32_t line = handled->GetMethod()->GetLine();
      Error(ErrorCode::ImplementNonexistentEvent, SourceRange::Line(line));
      continue;
    }
    PokeFunction(
        code, handled->GetMethod()->GetLinkName(), nilTacAddr,
        LayoutOffset(LayoutField::EventHandler, stride * static_cast<int32_t>(event->GetSlot())),
        table, handler);
  }
}

int32_t PropertyCountOf(const ClassSymbol* cls) {
  return cls ? static_cast<int32_t>(cls->mPropertyCount) : 0;
}

int32_t PropertyEntryFlags(const PropertySymbol* property) {
  const bool stored = !property->mCustomAccessors;
  int32_t flags = 0;
  if (property->GetScope() == MemberSymbol::kPublic) flags |= kEntryPublic;
  if (property->IsShared()) flags |= kEntryShared;
  if (stored or property->GetSetter()) flags |= kPropertyWritable;
  // The host releases what a stored property holds when its object outlives the run's code.
  if (stored) flags |= kPropertyIsStored;
  return flags;
}

// The routines of a property's entry: a stored property's stubs, or a computed one's accessors;
// and the stubs through which introspection reads and writes it.
void GeneratePropertyRoutines(const PropertySymbol* property, int32_t entry, TacAddr* table,
                              TacAddr* function, SemCode* code) {
  const bool stored = !property->mCustomAccessors;
  if (stored) {
    PokeFunction(code, LookupGetterStub(property), nilTacAddr,
                 LayoutOffset(LayoutField::PropertyGetter, entry), table, function);
    PokeFunction(code, LookupSetterStub(property), nilTacAddr,
                 LayoutOffset(LayoutField::PropertySetter, entry), table, function);
  } else {
    struct Accessor {
      const MethodSymbol* method;
      LayoutField field;
      const char* condition;
    };
    const Accessor accessors[] = {
        {property->GetGetter(), LayoutField::PropertyGetter,
         "MethodSymbol::Normal == item->Getter()->GetDispatchMethod()"},
        {property->GetSetter(), LayoutField::PropertySetter,
         "MethodSymbol::Normal == item->Setter()->GetDispatchMethod()"},
    };
    for (const Accessor& accessor : accessors) {
      if (!accessor.method or
          !KV_CHECK(MethodSymbol::Normal == accessor.method->GetDispatchMethod(),
                    accessor.condition)) {
        continue;
      }
      PokeFunction(code, accessor.method->GetLinkName(), LibraryOf(accessor.method),
                   LayoutOffset(accessor.field, entry), table, function);
    }
  }
  if (stored or property->GetGetter()) {
    PokeFunction(code, LookupInvokerGetterStub(property), nilTacAddr,
                 LayoutOffset(LayoutField::PropertyIntrospectionGetter, entry), table, function);
  }
  if (stored or property->GetSetter()) {
    PokeFunction(code, LookupInvokerSetterStub(property), nilTacAddr,
                 LayoutOffset(LayoutField::PropertyIntrospectionSetter, entry), table, function);
  }
}

void GeneratePropertyTableSetup(ClassSymbol* cls, TacAddr* record, SemCode* code) {
  TacAddr* table = NewPointer(code);
  TacAddr* function = NewPointer(code);
  code->AddLine(TacOpcode::Peek, record, LayoutOffset(LayoutField::ClassProperties), table);
  const int32_t inherited = PropertyCountOf(cls->SuperclassSymbol());
  const int32_t stride = SizeOf(LayoutRecord::PropertyEntry);
  const int32_t header = SizeOf(LayoutRecord::ObjectHeader);
  for (PropertyIterator it(cls->GetMemberTable()); it.Next();) {
    PropertySymbol* property = it.Value();
    if (property->mPropertyIndex < inherited) continue;  // -1 too: the property has no entry
    const int32_t entry = stride * property->mPropertyIndex;
    PokeString(code, property->Name(), LayoutOffset(LayoutField::PropertyName, entry), table);
    PokeString(code, TypeCode(property->GetType()),
               LayoutOffset(LayoutField::PropertyTypeCode, entry), table);
    code->AddLine(TacOpcode::Poke,
                  Int32Literal(header + static_cast<int32_t>(property->mStorageOffset)),
                  LayoutOffset(LayoutField::PropertyDataOffset, entry), table);
    if (const int32_t flags = PropertyEntryFlags(property)) {
      code->AddLine(TacOpcode::Poke, Int32Literal(flags),
                    LayoutOffset(LayoutField::PropertyFlags, entry), table);
    }
    GenerateEntryAttributes(property->GetAttributes(), table, entry, code);
    GeneratePropertyRoutines(property, entry, table, function, code);
  }
}

// The implementation initializers fill one entry each, in the order of the class's interfaces.
void GenerateInterfaceImplementationSetup(ClassSymbol* cls, TacAddr* record, SemCode* code) {
  if (cls->GetInterfaceCount() == 0) return;
  TacAddr* entry = NewPointer(code);
  code->AddLine(TacOpcode::Add, record, LayoutOffset(LayoutField::ClassInterfaces), entry);
  for (uint32_t index = 0; index < cls->GetInterfaceCount(); ++index) {
    const DeclarationSymbol* declaration = cls->GetInterface(index).Declaration();
    if (!declaration or !declaration->IsA(Symbol::kInterface)) continue;
    code->PushParam(entry);
    code->AddLine(
        TacOpcode::Call,
        StringLiteral(LookupFunctionName(ColonJoinedName(
            cls->GetLinkName(), static_cast<const InterfaceSymbol*>(declaration)->GetLinkName()))));
    code->AddLine(TacOpcode::Add, entry, Int32Literal(SizeOf(LayoutRecord::InterfaceEntry)), entry);
  }
}

// The frame of both record initializers: the record is built only while its variable is zero.
template <typename Fill>
SemCode* RecordInitializer(const KORVstring& linkName, SemBase* record, Fill&& fill) {
  const KORVstring name = QualifiedName(linkName, WellKnownName(KnownName::ClassRecordInit));
  gContext->mInitializerNames.SetEntry(record->GetAddr()->LinkID(), name);
  const uint32_t scope =
      PushSymTable(std::make_unique<MethodSymbolTable>(WellKnownName(KnownName::ClassRecordInit)));
  SemCode* result = NewSemCode(IRDataType(), nullptr);
  result->AddLine(TacOpcode::Enter, StringLiteral(name), Int32Literal(scope));
  SemCode* body = NewSemCode(IRDataType(), nullptr);
  TacAddr* built = NewLabel();
  body->AddLine(TacOpcode::IfNEI, record->GetAddr(), Int32Literal(0), built);
  fill(body);
  body->Place(built);
  result->Append(CompileFunctionProlog(Int32Value(static_cast<int32_t>(scope)), nullptr));
  result->Append(body);
  FinalizeSymbols(gContext->mSymbols, result);
  result->AddLine(TacOpcode::Leave);
  PopSymTable();
  return result;
}

// The class in which a method was declared: the type of its implicit self.
const ClassSymbol* DeclaringClass(const MethodSymbol* method) {
  const ParameterSymbol* self = method->CountParameters() > 0 ? method->GetParameter(0) : nullptr;
  const DeclarationSymbol* owner = self ? self->GetType().Declaration() : nullptr;
  return owner and owner->IsA(Symbol::kClass) ? static_cast<const ClassSymbol*>(owner) : nullptr;
}

bool SameName(const KORVstring& a, const KORVstring& b) {
  return CompareIgnoringASCIICase(a.View(), b.View()) == 0;
}

// The method that a level's Implements clause names for the interface method; a second clause
// for it is reported.
MethodSymbol* ClauseImplementation(const ClassSymbol* level, const IRDataType& interfaceType,
                                   const MethodSymbol* method) {
  MethodSymbol* found = nullptr;
  for (uint32_t index = 0; index < level->GetImplementedMethodCount(); ++index) {
    const ImplementedMethod* clause = level->GetImplementedMethod(index);
    if (!(clause->GetInterface() == interfaceType) or
        !SameName(clause->GetMethodName(), method->Name()) or !clause->GetMethod() or
        !SignaturesMatchExactly(method, clause->GetMethod())) {
      continue;
    }
    if (found) {
      Error(ErrorCode::AmbiguousInterfaceImplementation, SourceRange::Line(found->GetLine()));
      break;
    }
    found = clause->GetMethod();
  }
  return found;
}

// A level's instance method of the interface method's name and signature; a shared method would
// take the object for its first argument.
MethodSymbol* SameNamedImplementation(const ClassSymbol* level, const MethodSymbol* method) {
  const MethodList candidates = level->LookupMethods(method->Name(), kAnyCall);
  if (!candidates.IsValid()) return nullptr;
  for (MethodSymbol* candidate : *candidates) {
    if (candidate->IsInstanceMethod() and SignaturesMatchExactly(method, candidate)) {
      return candidate;
    }
  }
  return nullptr;
}

// The declaration of a method of a class with the interface has had its result checked; a
// method of another name, or of a class without the interface, is checked here.
void CheckImplementationResult(const IRDataType& interfaceType, const MethodSymbol* method,
                               const MethodSymbol* found, bool renamed) {
  const ClassSymbol* owner = DeclaringClass(found);
  const auto* iface = static_cast<const InterfaceSymbol*>(interfaceType.Declaration());
  const bool checked = !renamed and owner and iface and owner->ImplementsInterface(iface);
  if (!checked and !CompareMethodReturnTypes(method->GetReturnType(), found->GetReturnType())) {
    ErrorWithTypes(ErrorCode::MismatchReturnInterfaceMethod, SourceRange::Line(found->GetLine()),
                   found->GetReturnType(), method->GetReturnType());
  }
}

}  // namespace

MethodSymbol* FindInterfaceMethodMatch(const IRDataType& interfaceType, const MethodSymbol* method,
                                       const ClassSymbol* cls) {
  if (!KV_CHECK_AS(method, "methodRef") or !KV_CHECK_AS(cls, "classRef")) return nullptr;
  for (const ClassSymbol* level : SuperclassChain(cls)) {
    // An Implements clause wins over a method of the interface method's name.
    if (MethodSymbol* found = ClauseImplementation(level, interfaceType, method)) {
      CheckImplementationResult(interfaceType, method, found,
                                !SameName(found->Name(), method->Name()));
      return found;
    }
    if (MethodSymbol* found = SameNamedImplementation(level, method)) {
      CheckImplementationResult(interfaceType, method, found, false);
      return found;
    }
  }
  return nullptr;
}

int32_t CountIntrospectableMethods(const ClassSymbol* cls) {
  // Each class keeps its sum, so that the classes of a long chain are counted once and not once
  // for every subclass. The walk stops at the first class counted before.
  std::vector<const ClassSymbol*> uncounted;
  int32_t count = 0;
  for (const ClassSymbol* level : SuperclassChain(cls)) {
    if (level->mIntrospectableMethodCount >= 0) {
      count = level->mIntrospectableMethodCount;
      break;
    }
    uncounted.push_back(level);
  }
  for (const ClassSymbol* level : std::views::reverse(uncounted)) {
    for (SymbolTableIterator it(level->GetMemberTable()); NextMethod(it);) {
      if (IsPlacedMethod(static_cast<MethodSymbol*>(it.Value()))) ++count;
    }
    level->mIntrospectableMethodCount = count;
  }
  return count;
}

SemCode* CreateClassInitializer(ClassSymbol* cls, SemBase* record, const KORVstring& initializer,
                                const KORVstring& destructor, const KORVstring& finalizer) {
  if (!KV_CHECK(gContext) or !KV_CHECK_AS(cls, "classDecl") or
      !KV_CHECK_AS(record, "classInfoPtrSym")) {
    return NewSemCode(IRDataType(), nullptr);
  }
  TacAddr* recordAddr = record->GetAddr();
  return RecordInitializer(cls->GetLinkName(), record, [&](SemCode* body) {
    if (ClassSymbol* superclass = cls->SuperclassSymbol()) {
      SemCode* parent = LookupClassRecord(superclass);
      TacAddr* parentRecord = parent->GetAddr();
      body->Append(parent);
      body->PushParam(parentRecord);
    } else {
      body->PushParam(NilLiteral(kPtrType));
    }
    body->PushParam(Int32Literal(CountIntrospectableMethods(cls)));
    body->PushParam(Int32Literal(cls->GetInterfaceCount()));
    body->PushParam(Int32Literal(cls->mEventCount));
    body->PushParam(Int32Literal(0));
    body->PushParam(Int32Literal(cls->mPropertyCount));
    body->PushParam(Int32Literal(AttributeCount(cls->GetAttributes())));
    body->CallIntrinsic(Intrinsic::RuntimeNewClass, recordAddr);

    const KORVstring recordName = gContext->mSandbox
                                      ? QualifiedName(gContext->mUnitName, cls->GetLinkName())
                                      : cls->GetLinkName();
    PokeString(body, recordName, LayoutOffset(LayoutField::ClassName), recordAddr);
    body->AddLine(TacOpcode::Poke, gFalseOperand, LayoutOffset(LayoutField::ClassIsInterface),
                  recordAddr);
    body->AddLine(
        TacOpcode::Poke,
        Int32Literal(SizeOf(LayoutRecord::ObjectHeader) + static_cast<int32_t>(cls->mInstanceSize)),
        LayoutOffset(LayoutField::ClassInstanceSize), recordAddr);
    body->AddLine(TacOpcode::Poke, Int32Literal(0), LayoutOffset(LayoutField::ClassReserved),
                  recordAddr);

    TacAddr* function = NewPointer(body);
    const std::pair<const KORVstring*, LayoutField> functions[] = {
        {&initializer, LayoutField::ClassInitializer},
        {&destructor, LayoutField::ClassDestructor},
        {&finalizer, LayoutField::ClassFinalizer},
    };
    for (const auto& [name, field] : functions) {
      if (name->Length() > 0)
        PokeFunction(body, *name, nilTacAddr, LayoutOffset(field), recordAddr, function);
    }

    GenerateVtableSetup(cls, recordAddr, body);
    GenerateMethodTableSetup(cls, recordAddr, body);
    GenerateEventTableSetup(cls, recordAddr, body);
    GeneratePropertyTableSetup(cls, recordAddr, body);
    TacAddr* attributes = NewPointer(body);
    body->AddLine(TacOpcode::Peek, recordAddr, LayoutOffset(LayoutField::ClassAttributes),
                  attributes);
    GenerateAttributeTableSetup(cls->GetAttributes(), attributes, body);
    GenerateInterfaceImplementationSetup(cls, recordAddr, body);
  });
}

SemCode* CreateInterfaceInitializer(InterfaceSymbol* iface, SemBase* record) {
  if (!KV_CHECK(gContext) or !KV_CHECK_AS(iface, "interfaceDecl") or
      !KV_CHECK_AS(record, "classInfoPtrSym")) {
    return NewSemCode(IRDataType(), nullptr);
  }
  TacAddr* recordAddr = record->GetAddr();
  return RecordInitializer(iface->GetLinkName(), record, [&](SemCode* body) {
    body->PushParam(NilLiteral(kPtrType));
    for (int count = 0; count < 5; ++count) body->PushParam(Int32Literal(0));
    body->PushParam(Int32Literal(AttributeCount(iface->GetAttributes())));
    body->CallIntrinsic(Intrinsic::RuntimeNewClass, recordAddr);
    PokeString(body, iface->GetLinkName(), LayoutOffset(LayoutField::ClassName), recordAddr);
    body->AddLine(TacOpcode::Poke, gTrueOperand, LayoutOffset(LayoutField::ClassIsInterface),
                  recordAddr);
    TacAddr* attributes = NewPointer(body);
    body->AddLine(TacOpcode::Peek, recordAddr, LayoutOffset(LayoutField::ClassAttributes),
                  attributes);
    GenerateAttributeTableSetup(iface->GetAttributes(), attributes, body);
  });
}

SemCode* CreateInterfaceImplementationInitializer(InterfaceSymbol* iface, bool quiet) {
  ClassSymbol* cls = gContext ? gContext->blocks.CurrentClass() : nullptr;
  if (!KV_CHECK_AS(cls, "gContext->blocks.CurrentClass()") or
      !KV_CHECK_AS(iface, "interfaceDecl")) {
    return NewSemCode(IRDataType(), nullptr);
  }
  const KORVstring joined = ColonJoinedName(cls->GetLinkName(), iface->GetLinkName());
  const KORVstring name = LookupFunctionName(joined);
  const uint32_t scope =
      PushSymTable(std::make_unique<MethodSymbolTable>(WellKnownName(KnownName::Lookup)));
  SemCode* result = NewSemCode(IRDataType(), nullptr);
  result->AddLine(TacOpcode::Enter, StringLiteral(name), Int32Literal(scope));

  SemBase* parameter = NewSemIdentifier(joined);
  parameter->SetType(IRDataType(kPtrType));
  AddDeclaredName(parameter, 0);
  SemBase* entryValue = FindLocalSymbol(parameter, true);
  SemCode* body = NewSemCode(IRDataType(), nullptr);
  if (KV_CHECK_AS(entryValue, "itableRef")) {
    TacAddr* entry = entryValue->GetAddr();
    SemCode* interfaceRecord = LookupInterfaceRecord(iface);
    TacAddr* interfaceAddr = interfaceRecord->GetAddr();
    body->Append(interfaceRecord);
    body->AddLine(TacOpcode::Poke, interfaceAddr, LayoutOffset(LayoutField::InterfaceRecord),
                  entry);
    body->AddLine(TacOpcode::Poke, Int32Literal(iface->mSlotCount),
                  LayoutOffset(LayoutField::InterfaceSlotCount), entry);
    TacAddr* vtable = NewPointer(body);
    body->PushParam(Int32Literal(iface->mSlotCount));
    body->CallIntrinsic(Intrinsic::RuntimeNewVtable, vtable);
    body->AddLine(TacOpcode::Poke, vtable, LayoutOffset(LayoutField::InterfaceVtable), entry);
    TacAddr* function = NewPointer(body);
    const int32_t stride = SizeOf(LayoutRecord::VtableSlot);
    for (SymbolTableIterator it(iface->GetMemberTable()); NextMethod(it);) {
      auto* method = static_cast<MethodSymbol*>(it.Value());
      if (method->GetDispatchMethod() != MethodSymbol::Vtable) continue;
      MethodSymbol* implementation = FindInterfaceMethodMatch(iface->InstanceType(), method, cls);
      if (!implementation) {
        if (!quiet) ErrorAtCurrentLine(ErrorCode::DoesNotFullyImplementInterface);
        continue;
      }
      KV_CHECK_AS(implementation->GetLinkName().Length() > 0,
                  "methimp->GetLinkName().Length() > 0");
      PokeFunction(body, implementation->GetLinkName(), LibraryOf(implementation),
                   LayoutOffset(LayoutField::VtableFirstSlot,
                                stride * static_cast<int32_t>(method->GetSlot())),
                   vtable, function);
    }
  }
  SemBase* parameters = NewSemIdentifier(joined);
  parameters->SetType(IRDataType(kPtrType));
  result->Append(CompileFunctionProlog(Int32Value(static_cast<int32_t>(scope)), parameters));
  result->Append(body);
  FinalizeSymbols(gContext->mSymbols, result);
  result->AddLine(TacOpcode::Leave);
  PopSymTable();
  return result;
}

}  // namespace korvel
