// The containers at the top of the declaration graph: enumerations, modules, the units of source
// that the declaration pass reads, and the global table of a compilation, into which every unit is
// copied and which remembers the units it depends on.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "compiler/core/symbols/ConstantSymbol.h"
#include "compiler/core/symbols/TypeSymbol.h"
#include "support/Failure.h"

namespace korvel {

// An integer type whose members are constants.
class EnumSymbol final : public TypeSymbol {
 public:
  explicit EnumSymbol(const KORVstring& name) : TypeSymbol(name) {}
  EnumSymbol(const EnumSymbol& original, SourceUnitDependencyLink* sourceUnit);

  bool IsA(KindId kind) const override { return kind == kEnum or TypeSymbol::IsA(kind); }
  int32_t Kind() const override { return kEnum; }
  std::unique_ptr<DeclarationSymbol> Clone(SourceUnitDependencyLink* sourceUnit) const override;
  KORVstring MakePrototype(const MemberSymbol* container) const override;
  // Each member takes the enumeration's type.
  void ResolveTypes(TypeVisitor& visitor) override;
  // Each member's value becomes an integer of the enumeration's type and width.
  void ResolveConstants(ConstantVisitor& visitor) override;
  // The integer type that knows its enumeration; an underlying type that is no integer gives that
  // type without the enumeration, so that the script can be told.
  IRDataType InstanceType() const override;

  void SetUnderlyingType(const IRDataType& type) { mUnderlyingType = type.GetMainType(); }
  MainType GetUnderlyingType() const { return mUnderlyingType; }
  // Values are Int64 rather than Int32.
  bool IsWide() const;
  // The enumeration's own member of that name, newest first; the container's constants are no
  // members of it.
  ConstantSymbol* LookupMember(const KORVstring& name) const {
    return static_cast<ConstantSymbol*>(FindOwn(name, kConstant));
  }

 private:
  friend std::unique_ptr<ConstantTerm> MakeNextEnumValue(const EnumSymbol* enumeration);

  // Follows the members added since the anchor was last found, walking only those.
  void SyncAnchor() const;

  MainType mUnderlyingType = kNoType;
  // The last member with a value of its own, and the number of members from it on, kept up as
  // members are added so that the next value is found without walking the enumeration again.
  mutable const ConstantSymbol* mAnchor = nullptr;
  mutable int64_t mSinceAnchor = 0;
  mutable const Symbol* mLastSeen = nullptr;
};

// The value of the next member declared without one: the last member's own value plus the
// members since, as a literal, or bound to a copy of that value when it is still a name.
std::unique_ptr<ConstantTerm> MakeNextEnumValue(const EnumSymbol* enumeration);

class ModuleSymbol : public MemberSymbol {
 public:
  explicit ModuleSymbol(const KORVstring& name) : MemberSymbol(name) {}
  // A module is copied before containers are linked: the original must have none.
  ModuleSymbol(const ModuleSymbol& original, SourceUnitDependencyLink* sourceUnit);

  bool IsA(KindId kind) const override { return kind == kModule or MemberSymbol::IsA(kind); }
  int32_t Kind() const override { return kModule; }
  std::unique_ptr<DeclarationSymbol> Clone(SourceUnitDependencyLink* sourceUnit) const override;
  KORVstring MakePrototype(const MemberSymbol* container) const override;
  void ResolveTypes(TypeVisitor& visitor) override;
  void ResolveConstants(ConstantVisitor& visitor) override;

  // The module's methods, then each enclosing module's.
  virtual MethodList LookupMethodsRecursive(const KORVstring& name, CallForm form) const;
  // Forwards to every nested type, then every nested module.
  void ResolveSuperclasses(TypeVisitor& visitor);
};

// The declarations of one source unit; its name is the unit's identity.
class UnitSymbol final : public ModuleSymbol {
 public:
  using ModuleSymbol::ModuleSymbol;

  bool IsA(KindId kind) const override { return kind == kUnit or ModuleSymbol::IsA(kind); }
  int32_t Kind() const override { return kUnit; }
  // A unit is never declared in text.
  KORVstring MakePrototype(const MemberSymbol* container) const override;
};

// The root of a compilation: every unit's declarations copied in, the links of the units they
// came from, and the modules visible everywhere.
class GlobalSymbolTable final : public ModuleSymbol {
 public:
  GlobalSymbolTable() : ModuleSymbol(KORVstring()) {}
  ~GlobalSymbolTable() override;

  bool IsA(KindId kind) const override { return kind == kGlobalTable or ModuleSymbol::IsA(kind); }
  int32_t Kind() const override { return kGlobalTable; }
  KORVstring MakePrototype(const MemberSymbol* container) const override;
  // The root never takes a link name.
  void SetLinkName(const KORVstring&) override {}

  // The table's own, then the public ones of the globally visible modules.
  PropertySymbol* LookupProperty(const KORVstring& name) const override;
  ConstantSymbol* LookupConstant(const KORVstring& name) const override;
  TypeSymbol* LookupType(const KORVstring& name) const override;
  // Also makes the module visible everywhere.
  ModuleSymbol* AddModule(std::unique_ptr<ModuleSymbol> module) override;
  MethodList LookupMethodsRecursive(const KORVstring& name, CallForm form) const override;

  // Copies the unit's declarations in, each carrying the unit's link when the unit has a name. The
  // unit stays the caller's. Names are not tested for duplicates: the later unit is found first.
  void MergeUnitSymbols(const UnitSymbol* unit, const KORVstring& reportText);
  // No two units of one name, letter case ignored.
  bool VerifyContent() const;
  // Replaces the map's content with the units used since the last call, unit ID to report text,
  // and clears their marks. The map is a StringMap of texts, or anything with its DeleteAll and
  // SetEntry.
  template <typename Map>
  void CopyDependencyList(Map* target) {
    if (!KV_CHECK(target)) return;
    target->DeleteAll();
    for (SourceUnitDependencyLink* link = mDependencies.get(); link; link = link->mNext.get()) {
      if (!link->mUsed) continue;
      target->SetEntry(link->mUnitID, link->mReportText);
      link->mUsed = false;
    }
  }

  const SourceUnitDependencyLink* GetDependencies() const { return mDependencies.get(); }
  const std::vector<ModuleSymbol*>& GetGlobalModules() const { return mModules; }

 private:
  // The members of the visible modules that have the name: in module order, and within a module
  // newest first. The caller filters them by kind and scope.
  const std::vector<Symbol*>* GlobalCandidates(const KORVstring& name) const;
  // The first public member of the kind of a visible module.
  Symbol* FindGlobal(const KORVstring& name, KindId kind) const;

  std::unique_ptr<SourceUnitDependencyLink> mDependencies;
  // Owned by the member table.
  std::vector<ModuleSymbol*> mModules;
  // The members of the visible modules by name hash, so that a global lookup does not search every
  // module. Built again on first use after a member was added to any module.
  mutable std::unordered_map<uint32_t, std::vector<Symbol*>> mGlobalIndex;
  mutable uint64_t mGlobalIndexGeneration = ~uint64_t{0};
};

}  // namespace korvel
