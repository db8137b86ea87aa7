#include "compiler/miner/Miner.h"

#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/miner/ClassLayout.h"
#include "compiler/miner/LinkNames.h"
#include "compiler/miner/MemberWalks.h"
#include "compiler/miner/Resolvers.h"

namespace korvel {

namespace {

// From here on every declaration knows the scope it was written in.
void SetContainers(MemberSymbol& container) {
  ForEachOfKind<MemberSymbol>(container, Symbol::kMember, [&](MemberSymbol& member) {
    member.SetContainer(&container);
    SetContainers(member);
  });
}

}  // namespace

Miner::Miner() : mTable(std::make_unique<GlobalSymbolTable>()) {}

Miner::~Miner() = default;

void Miner::Add(const UnitSymbol& unit, const KORVstring& dependencyName) {
  if (!KV_CHECK(mTable)) return;
  mTable->MergeUnitSymbols(&unit, dependencyName);
}

std::unique_ptr<GlobalSymbolTable> Miner::Resolve() {
  if (!KV_CHECK(mTable)) return nullptr;
  // Two units of one name would make the dependency list ambiguous; the table is resolved all the
  // same.
  KV_CHECK(mTable->VerifyContent());
  ResolveDeclarations(*mTable);
  return std::move(mTable);
}

void ResolveDeclarations(GlobalSymbolTable& table) {
  SetContainers(table);
  // Superclasses first, so that the lookups of every other type can walk a class's ancestry.
  TypeResolverVisitor types;
  table.ResolveSuperclasses(types);
  CutInheritanceCycles(table);
  table.ResolveTypes(types);
  ConstantResolverVisitor constants;
  table.ResolveConstants(constants);
  ComputeModuleLinkIDs(KORVstring(), table);
  ComputeModuleMemberLinkIDs(table);
  ComputeTypeMetadata(table);
}

}  // namespace korvel
