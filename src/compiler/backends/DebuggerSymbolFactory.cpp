/*
 * Walks the compiler's symbols and records them as debugger tables in a DebugData, with one entry
 * point for the method scopes and another for the global declarations. The global pass flattens
 * the type declarations of all modules into one list and files a table for each visible type under
 * its link name. Only then does it merge superclass entries into the classes, because a class may
 * come before its superclass in the list. The modules are converted last, with nested modules kept
 * inside the table of their parent.
 */
#include "compiler/backends/DebuggerSymbolFactory.h"

#include <string>

#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/symbols/PropertySymbol.h"
#include "compiler/core/symbols/StructureSymbol.h"
#include "support/Failure.h"

namespace korvel {

void CopyLocalSymbolsToDebugData(const KORVstring& unitName, const LocalTableRegistry& scopes,
                                 DebugData& debug) {
  for (uint32_t index = 0; index < scopes.Count(); ++index) {
    const LocalSymbolTable* table = scopes.Get(index);
    KV_ASSERT(table);
    if (!table->IsMethodTable()) continue;
    std::unique_ptr<DebugSymbolTable> converted = ConvertSymbolTable(unitName, *table);
    KV_ASSERT(converted);
    // A scope that holds nothing but compiler temporaries converts to an empty table and is
    // dropped here.
    if (converted->Count() > 0) debug.mLocalTables.push_back(SmartRef(std::move(converted)));
  }
}

std::unique_ptr<DebugSymbolTable> ConvertSymbolTable(const KORVstring& unitName,
                                                     const LocalSymbolTable& scope) {
  auto table = std::make_unique<DebugSymbolTable>(scope.GetName());
  table->mUnitName = unitName;
  table->mFirstLine = scope.GetStartLine();
  table->mLastLine = scope.GetEndLine();
  LocalVariableIterator variables(scope);
  while (variables.Next()) {
    const VariableSymbol* variable = variables.Value();
    if (!variable->IsSourceVariable()) continue;
    const IRDataType type = variable->GetType();
    auto entry = std::make_unique<DebugSymbolEntry>();
    entry->mTypeName = type.ToString();
    entry->mReference = type.GetMainType() == kReferenceType;
    entry->mLinkName = variable->Storage().LinkID();
    entry->mDisplayName = variable->Name();
    // The storage class is stored without conversion, so its numbers must mean the same as those
    // of DebugLocation. Class and offset are read as they stand now; storage assigned later does
    // not reach the entry.
    entry->mLocationKind = variable->Storage().GetStorageClass();
    entry->mLocationOffset = variable->Storage().StorageOffset();
    entry->mStorageSize = type.StorageSize();
    table->AddEntry(std::move(entry));
  }
  return table;
}

namespace {

// A class's or module's property: a computed one by its getter, a stored one where it lies, a
// shared or module one among the globals.
std::unique_ptr<DebugSymbolEntry> PropertyEntry(const PropertySymbol& property, bool inInstance) {
  const IRDataType type = property.GetType();
  auto entry = std::make_unique<DebugSymbolEntry>();
  entry->mTypeName = type.ToString();
  entry->mReference = type.GetMainType() == kReferenceType;
  entry->mDisplayName = property.Name();
  entry->mLinkName = property.GetLinkName();
  entry->mComputed = property.mCustomAccessors;
  // A computed property has no place in memory, so the entry returns early with its location and
  // storage size still at their defaults. Without a getter the accessor name stays empty.
  if (entry->mComputed) {
    if (property.Getter()) entry->mAccessorLinkName = property.Getter()->GetLinkName();
    entry->mAccessorValue = int32_t(property.mStorageOffset);
    return entry;
  }
  // A shared or module property skips this and keeps the default kDebugGlobal with offset 0, which
  // means that it is found by its link name.
  if (inInstance && !property.IsShared()) {
    entry->mLocationKind = kDebugObjectMember;
    entry->mLocationOffset = int32_t(property.mStorageOffset);
  }
  entry->mStorageSize = type.StorageSize();
  return entry;
}

void AddProperties(const MemberSymbol& owner, bool inInstance, DebugSymbolTable& table) {
  for (PropertyIterator property(owner.GetMemberTable()); property.Next();) {
    if (!property.Value()->IsHidden()) {
      table.AddEntry(PropertyEntry(*property.Value(), inInstance));
    }
  }
}

std::unique_ptr<DebugSymbolTable> EmptyTable(const TypeSymbol& type) {
  return std::make_unique<DebugSymbolTable>(type.GetLinkName());
}

template <typename Table>
void Replace(StringMap<SmartRef<Table>>& map, const KORVstring& name, std::unique_ptr<Table> table,
             const char* condition) {
  // A failed check is only reported: the new table still takes the place of the one already filed
  // under the name.
  KV_CHECK(!map.HasEntry(name), condition);
  map.SetEntry(name, SmartRef(std::move(table)));
}

// Gives a class its superclass's entries once the superclass is finished, and answers whether
// the class is now finished: false while its superclass is still pending.
bool InheritFinishedSuperclass(const ClassSymbol& item, const StringMap<bool>& finished,
                               DebugData& debug) {
  SmartRef<DebugSymbolTable> childSymbols;
  // The lookup inside the assertion is what fills childSymbols. It must succeed, since only
  // classes with a filed table are queued as pending.
  KV_ASSERT(debug.classSymbols.GetEntry(item.GetLinkName(), childSymbols));
  const ClassSymbol* parent = item.SuperclassSymbol();
  if (!parent) return true;
  // Waiting keeps chains whole. If C extends B and B extends A, copying B's entries before B has
  // received A's would leave C without those of A.
  if (!finished.HasEntry(parent->GetLinkName())) return false;
  SmartRef<DebugSymbolTable> parentSymbols;
  KV_ASSERT(debug.classSymbols.GetEntry(parent->GetLinkName(), parentSymbols));
  childSymbols->Inherit(parentSymbols.Get());
  childSymbols->mSuperclassName = parentSymbols->Name();
  KV_ASSERT(!(childSymbols->mSuperclassName == childSymbols->Name()));
  return true;
}

// Gives each pending class its superclass's finished entries, superclasses first. A class whose
// superclass never finishes (a hidden one, or one outside the program) is finished without them
// once a walk finishes nothing.
void InheritClassEntries(std::vector<const ClassSymbol*> pending, DebugData& debug) {
  StringMap<bool> finished;
  while (!pending.empty()) {
    bool progress = false;
    // Walking from the back lets erase shift only classes that this walk has already visited. With
    // pending holding A and then B, which extends A, the first walk passes over B and finishes A,
    // and the second finishes B.
    for (size_t index = pending.size(); index-- > 0;) {
      const ClassSymbol* item = pending[index];
      if (!InheritFinishedSuperclass(*item, finished, debug)) continue;
      finished.SetEntry(item->GetLinkName(), true);
      pending.erase(pending.begin() + std::ptrdiff_t(index));
      progress = true;
    }
    // Classes become finished only inside a walk, so after one without progress the next would
    // fare no better and the loop would never end. The classes left over keep just their own
    // entries.
    if (!progress) {
      for (const ClassSymbol* item : pending) finished.SetEntry(item->GetLinkName(), true);
      return;
    }
  }
}

}  // namespace

void CollectTypeDeclarations(const MemberSymbol& decls, std::vector<TypeSymbol*>& out) {
  for (TypeIterator type(decls.GetMemberTable()); type.Next();) out.push_back(type.Value());
  // The recursion reaches types at any depth of module nesting and does not ask whether a module
  // is hidden, so the types of a hidden module are collected too.
  for (ModuleIterator module(decls.GetMemberTable()); module.Next();) {
    CollectTypeDeclarations(*module.Value(), out);
  }
}

std::unique_ptr<DebugSymbolTable> ConvertClassDeclarationTable(const ClassSymbol& src) {
  if (src.IsHidden()) return nullptr;
  auto table = EmptyTable(src);
  KV_ASSERT(table->Name().Length());
  AddProperties(src, true, *table);
  return table;
}

std::unique_ptr<DebugSymbolTable> ConvertModuleDeclarationTable(const ModuleSymbol& src) {
  // Returning here also leaves out every module nested in a hidden one, even those that are not
  // hidden themselves.
  if (src.IsHidden()) return nullptr;
  auto table = std::make_unique<DebugSymbolTable>(src.GetLinkName());
  AddProperties(src, false, *table);
  for (ModuleIterator module(src.GetMemberTable()); module.Next();) {
    if (std::unique_ptr<DebugSymbolTable> nested = ConvertModuleDeclarationTable(*module.Value())) {
      table->mNestedTables.push_back(SmartRef(std::move(nested)));
    }
  }
  return table;
}

std::unique_ptr<DebugSymbolTable> ConvertStructureDeclarationTable(const StructureSymbol& src) {
  auto table = EmptyTable(src);
  for (StructureFieldIterator field(src.GetMemberTable()); field.Next();) {
    const FieldSymbol& item = *field.Value();
    IRDataType type = item.GetType();
    std::string suffix;
    // From here on type is the element type, so the size and the reference flag below describe one
    // element, not the whole array. An Int16 array whose mUpperBound is 10 becomes Int16(10).
    if (type.IsArray()) {
      KV_ASSERT(1 == type.GetDimensions());
      type = type.AsElement();
      suffix = "(" + std::to_string(item.mUpperBound) + ")";
    }
    auto entry = std::make_unique<DebugSymbolEntry>();
    // A string field takes its size from its declared length. The length is appended after any
    // array bound, so an array of strings with bound 10 and length 20 is named String(10)*20.
    if (type.GetMainType() == kStringType) {
      entry->mStorageSize = int32_t(item.mStringLength);
      suffix += "*" + std::to_string(item.mStringLength);
    } else {
      entry->mStorageSize = type.StorageSize();
    }
    entry->mTypeName = KORVstring(std::string_view(std::string(type.ToString().View()) + suffix));
    entry->mReference = type.GetMainType() == kReferenceType;
    entry->mDisplayName = item.Name();
    entry->mLinkName = item.GetLinkName();
    entry->mLocationKind = kDebugStructureField;
    entry->mLocationOffset = int32_t(item.mOffset);
    table->AddEntry(std::move(entry));
  }
  return table;
}

std::unique_ptr<DebugEnumTable> ConvertEnumDeclaration(const EnumSymbol& src) {
  const IRDataType instance = src.InstanceType();
  KV_ASSERT(instance.IsInteger());
  auto table = std::make_unique<DebugEnumTable>();
  table->mLinkName = src.GetLinkName();
  table->mStorageSize = uint32_t(instance.StorageSize());
  for (ConstantIterator constant(src.GetMemberTable()); constant.Next();) {
    const ConstantValue value = constant.Value()->GetValue();
    // The constant is read by the kind in which it is stored, whatever the width of the
    // enumeration, and is sign-extended to 64 bits: a 32-bit -1 remains -1.
    const int64_t wide =
        value.StoredKind() == ConstantValue::kStoredSInt64 ? value.SInt64() : value.SInt32();
    table->mValues.push_back({constant.Value()->Name(), wide});
  }
  return table;
}

void CopyGlobalSymbolsToDebugData(const GlobalSymbolTable& decls, DebugData& debug) {
  std::vector<TypeSymbol*> types;
  CollectTypeDeclarations(decls, types);
  std::vector<const ClassSymbol*> pending;
  for (const TypeSymbol* item : types) {
    KV_ASSERT(item);
    KV_ASSERT(item->Name().Length());
    KV_ASSERT(item->GetLinkName().Length());
    const KORVstring& name = item->GetLinkName();
    switch (item->Kind()) {
      case Symbol::kClass: {
        // The first class under a link name wins. Queueing the same name twice would make its
        // table inherit the superclass's entries twice.
        if (debug.classSymbols.HasEntry(name)) break;
        const auto& type = static_cast<const ClassSymbol&>(*item);
        std::unique_ptr<DebugSymbolTable> table = ConvertClassDeclarationTable(type);
        // A hidden class gets no table and is not queued, so its subclasses never see it as
        // finished and receive nothing through it.
        if (!table) break;
        debug.classSymbols.SetEntry(name, SmartRef(std::move(table)));
        pending.push_back(&type);
        break;
      }
      case Symbol::kInterface:
      case Symbol::kGenericParameter:
        // These get a table with a name and no entries, and a link name that is already filed is
        // passed over without a report.
        if (!debug.classSymbols.HasEntry(name)) {
          debug.classSymbols.SetEntry(name, SmartRef(EmptyTable(*item)));
        }
        break;
      case Symbol::kDelegate:
        Replace(debug.delegateSymbols, name, EmptyTable(*item),
                "not debug->delegateSymbols.HasEntry( item->GetLinkName() )");
        break;
      case Symbol::kStructure:
        Replace(debug.structSymbols, name,
                ConvertStructureDeclarationTable(static_cast<const StructureSymbol&>(*item)),
                "not debug->structSymbols.HasEntry( item->GetLinkName() )");
        break;
      case Symbol::kEnum:
        Replace(debug.enumSymbols, name,
                ConvertEnumDeclaration(static_cast<const EnumSymbol&>(*item)),
                "not debug->enumSymbols.HasEntry( item->GetLinkName() )");
        break;
      default: break;
    }
  }
  InheritClassEntries(std::move(pending), debug);
  for (ModuleIterator module(decls.GetMemberTable()); module.Next();) {
    if (std::unique_ptr<DebugSymbolTable> table = ConvertModuleDeclarationTable(*module.Value())) {
      // The name is copied out first because the next call moves the table away, and the order in
      // which a call's arguments are evaluated is not fixed.
      const KORVstring name = table->Name();
      debug.moduleSymbols.SetEntry(name, SmartRef(std::move(table)));
    }
  }
}

}  // namespace korvel
