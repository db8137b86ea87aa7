/*
 * Names the whole symbol tree in two walks. The first descends from the root through modules and
 * types and stores a full dotted name on each; the second goes down the same tree and names the
 * members, starting from the link names the first one stored. So ComputeModuleLinkIDs has to run
 * before ComputeModuleMemberLinkIDs, or members would be built on container names not yet set.
 * Within each walk a container is named before what it holds.
 */
#include "compiler/miner/LinkNames.h"

#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/LinkNames.h"
#include "compiler/miner/MemberWalks.h"

namespace korvel {

namespace {

void ComputeTypeLinkID(const KORVstring& prefix, TypeSymbol& type) {
  type.SetLinkName(QualifiedName(prefix, type.Name()));
  // With the prefix "App" and a type Form this is "App.Form", which in turn is the prefix for a
  // type Item declared inside it, giving "App.Form.Item".
  KORVstring own = type.GetLinkName();
  ForEachType(type, [&](TypeSymbol& inner) { ComputeTypeLinkID(own, inner); });
}

void ComputeMethodLinkID(const KORVstring& prefix, MethodSymbol& method) {
  method.SetLinkName(MangledMethodName(&method, prefix));
}

// A property, an event and a structure field are named by their container and their own name.
template <typename Member>
void ComputeLeafLinkID(const KORVstring& prefix, Member& member) {
  member.SetLinkName(QualifiedName(prefix, member.Name()));
}

// Declared ahead because it and ComputeClassMemberLinkIDs call each other: a class may hold
// further types.
void ComputeTypeMemberLinkIDs(const KORVstring& prefix, TypeSymbol& type);

void ComputeClassMemberLinkIDs(ClassSymbol& type) {
  KORVstring own = type.GetLinkName();
  ForEachMethod(type, [&](MethodSymbol& method) { ComputeMethodLinkID(own, method); });
  ForEachProperty(type, [&](PropertySymbol& property) { ComputeLeafLinkID(own, property); });
  // Events are MethodSymbols too, but ForEachMethod passes them over, so they get a plain dotted
  // name without a signature.
  ForEachEvent(type, [&](MethodSymbol& event) { ComputeLeafLinkID(own, event); });
  ForEachType(type, [&](TypeSymbol& inner) { ComputeTypeMemberLinkIDs(own, inner); });
}

void ComputeInterfaceMemberLinkIDs(InterfaceSymbol& type) {
  KORVstring own = type.GetLinkName();
  ForEachMethod(type, [&](MethodSymbol& method) { ComputeMethodLinkID(own, method); });
}

void ComputeStructureMemberLinkIDs(const KORVstring& prefix, StructureSymbol& structure) {
  // The first walk already stored this name; the prefix is the same container's link name, so
  // setting it again changes nothing.
  structure.SetLinkName(QualifiedName(prefix, structure.Name()));
  KORVstring own = structure.GetLinkName();
  ForEachOfKind<FieldSymbol>(structure, Symbol::kField,
                             [&](FieldSymbol& field) { ComputeLeafLinkID(own, field); });
}

void ComputeTypeMemberLinkIDs(const KORVstring& prefix, TypeSymbol& type) {
  if (type.IsA(Symbol::kClass)) {
    ComputeClassMemberLinkIDs(static_cast<ClassSymbol&>(type));
  } else if (type.IsA(Symbol::kInterface)) {
    ComputeInterfaceMemberLinkIDs(static_cast<InterfaceSymbol&>(type));
  } else if (type.IsA(Symbol::kStructure)) {
    ComputeStructureMemberLinkIDs(prefix, static_cast<StructureSymbol&>(type));
  } else {
    // Enumerations, delegates and generic parameters have no members with link names.
    KV_CHECK(type.IsA(Symbol::kEnum) || type.IsA(Symbol::kDelegate) ||
                 type.IsA(Symbol::kGenericParameter),
             "unknown type declaration type");
  }
}

}  // namespace

void ComputeModuleLinkIDs(const KORVstring& prefix, MemberSymbol& module) {
  // The root table takes no name, so it adds nothing to its members' names.
  module.SetLinkName(QualifiedName(prefix, module.Name()));
  KORVstring own = module.GetLinkName();
  ForEachModule(module, [&](ModuleSymbol& nested) { ComputeModuleLinkIDs(own, nested); });
  ForEachType(module, [&](TypeSymbol& type) { ComputeTypeLinkID(own, type); });
}

void ComputeModuleMemberLinkIDs(MemberSymbol& module) {
  KORVstring own = module.GetLinkName();
  // No prefix is handed down, since each nested module reads back its own stored link name.
  ForEachModule(module, [](ModuleSymbol& nested) { ComputeModuleMemberLinkIDs(nested); });
  ForEachType(module, [&](TypeSymbol& type) { ComputeTypeMemberLinkIDs(own, type); });
  ForEachProperty(module, [&](PropertySymbol& property) { ComputeLeafLinkID(own, property); });
  ForEachMethod(module, [&](MethodSymbol& method) { ComputeMethodLinkID(own, method); });
}

}  // namespace korvel
