// Declarations: symbols that can carry attributes, and among them the members that contain other
// declarations (classes, interfaces, structures, enumerations, delegates, modules, units, the
// global table) or behave like them (constants, methods, properties), with their member table, link
// name, container and scope.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "compiler/core/symbols/Attributes.h"
#include "compiler/core/symbols/MethodList.h"
#include "compiler/core/symbols/Symbol.h"
#include "compiler/core/symbols/SymbolTable.h"
#include "compiler/core/types/IRDataType.h"

namespace korvel {

class ConstantSymbol;
class FieldSymbol;
class MemberSymbol;
class MethodSymbol;
class ModuleSymbol;
class PropertySymbol;
class TypeSymbol;

// The resolvers of the declaration pass. Each resolves one thing named in a scope, the container of
// the declaration that names it.
class TypeVisitor {
 public:
  virtual IRDataType Visit(const IRDataType& type, MemberSymbol* scope) = 0;

 protected:
  ~TypeVisitor() = default;
};

class ConstantVisitor {
 public:
  // Answers the term to keep: the one given, or its replacement.
  virtual std::unique_ptr<ConstantTerm> Visit(std::unique_ptr<ConstantTerm> term,
                                              MemberSymbol* scope) = 0;

 protected:
  ~ConstantVisitor() = default;
};

// Resolves a term in place; a null term stays null.
void ResolveTerm(ConstantVisitor& visitor, std::unique_ptr<ConstantTerm>& term,
                 MemberSymbol* scope);

// Which methods a lookup accepts, by whether their last parameter Assigns and their first Extends.
enum CallForm : int32_t {
  kAnyCall = 0,
  kPlainCall = 1,                // neither
  kExtensionCall = 2,            // value.Method
  kAssignmentCall = 3,           // Method(args) = value
  kExtensionAssignmentCall = 4,  // value.Method(args) = value
};

class DeclarationSymbol : public Symbol {
 public:
  explicit DeclarationSymbol(const KORVstring& name) : Symbol(name) {}
  // The copy carries copies of the original's attributes.
  DeclarationSymbol(const DeclarationSymbol& original, SourceUnitDependencyLink* sourceUnit);

  // A new symbol copied from this one for the global table, carrying the unit's link.
  virtual std::unique_ptr<DeclarationSymbol> Clone(SourceUnitDependencyLink* sourceUnit) const = 0;
  // The Korvel text that declares the symbol inside the container.
  virtual KORVstring MakePrototype(const MemberSymbol* container) const = 0;
  virtual void ResolveTypes(TypeVisitor& visitor) = 0;
  virtual void ResolveConstants(ConstantVisitor& visitor) = 0;

  // Makes the list on first use.
  void AddAttribute(std::unique_ptr<Attribute> attribute);
  // Null until an attribute is added.
  AttributeList* GetAttributes() const { return mAttributes.get(); }
  bool HasAttribute(const KORVstring& name) const;
  Attribute* LookupAttribute(const KORVstring& name) const;
  // "Attributes( ... ) " with the attributes that are not internal; empty when there are none.
  KORVstring AttributesPrototype() const;
  void ResolveAttributeValues(ConstantVisitor& visitor, MemberSymbol* scope);

 private:
  std::unique_ptr<AttributeList> mAttributes;
};

// Holds the name by which the code generator, the linker step and the host know a declaration.
class LinkNameHolder {
 public:
  virtual ~LinkNameHolder() = default;
  // An empty name is a broken invariant, but is stored all the same.
  virtual void SetLinkName(const KORVstring& id);
  KORVstring GetLinkName() const { return mLinkName; }

 protected:
  KORVstring mLinkName;
};

class MemberSymbol : public DeclarationSymbol, public LinkNameHolder {
 public:
  enum Scope : int32_t { kPublic = 0, kProtected = 1, kPrivate = 2 };

  explicit MemberSymbol(const KORVstring& name);
  // Copies attributes, link name, container, scope and, group by group, every member, relinking
  // the copied properties' accessors to the copied methods.
  MemberSymbol(const MemberSymbol& original, SourceUnitDependencyLink* sourceUnit);
  ~MemberSymbol() override;

  bool IsA(KindId kind) const override { return kind == kMember; }
  int32_t Kind() const override { return kMember; }
  void ResolveTypes(TypeVisitor& visitor) override;
  void ResolveConstants(ConstantVisitor& visitor) override;
  void SetLinkName(const KORVstring& id) override;

  // The newest member of that name of the kind, then the container's.
  virtual PropertySymbol* LookupProperty(const KORVstring& name) const;
  virtual ConstantSymbol* LookupConstant(const KORVstring& name) const;
  virtual TypeSymbol* LookupType(const KORVstring& name) const;
  // The own methods of that name that fit the call form, newest first, events left out.
  virtual MethodList LookupMethods(const KORVstring& name, CallForm form) const;
  virtual ConstantSymbol* AddConstant(std::unique_ptr<ConstantSymbol> constant);
  virtual ModuleSymbol* AddModule(std::unique_ptr<ModuleSymbol> module);
  // The scope word that begins a member's declaration text inside the container.
  virtual KORVstring ScopePrototype(const MemberSymbol* container, int32_t scope) const;

  // These take the item into the member table; they leave its container unset.
  MethodSymbol* AddMethod(std::unique_ptr<MethodSymbol> method);
  PropertySymbol* AddProperty(std::unique_ptr<PropertySymbol> property);
  // The method must be an event.
  MethodSymbol* AddEvent(std::unique_ptr<MethodSymbol> event);
  FieldSymbol* AddField(std::unique_ptr<FieldSymbol> field);
  TypeSymbol* AddType(std::unique_ptr<TypeSymbol> type);

  // Searches of the own member table only, newest first.
  MethodSymbol* LookupEvent(const KORVstring& name) const;
  FieldSymbol* LookupField(const KORVstring& name) const;
  // The own methods, events included, whose link name is that one, in the table's order. The
  // index behind it is made on first use, and made again once a member is added or a method whose
  // container this is takes another link name; the span lasts until then. The index belongs to
  // the symbol, as the table does, and is no more shared between threads than the table is.
  std::span<MethodSymbol* const> MethodsLinkedAs(std::string_view linkName) const;
  // Modules, units and the global table, then the container's.
  ModuleSymbol* LookupModule(const KORVstring& name) const;
  Symbol* LookupDeclaration(const KORVstring& name, const KORVstring& unitID, int32_t line) const {
    return mMembers.LookupDeclaration(name, unitID, line);
  }

  int32_t GetScope() const { return mScope; }
  // Also records the scope as the "__Scope" attribute, whose text depends on the container.
  void SetScope(int32_t scope);
  bool IsShared() const;
  bool IsHidden() const;
  bool IsDeprecated() const;

  // Null at the top.
  MemberSymbol* GetParent() const { return mParent; }
  // A member is put into one container only.
  void SetContainer(MemberSymbol* parent);
  const SymbolTable& GetMemberTable() const { return mMembers; }

 protected:
  void NoteMemberAdded() const;

  // The first symbol of the name's chain in the own table that is of the kind.
  Symbol* FindOwn(const KORVstring& name, KindId kind) const;

  template <typename T>
  T* AddMember(std::unique_ptr<T> member) {
    T* added = mMembers.Add(std::move(member));
    NoteMemberAdded();
    return added;
  }

  struct LinkNameIndex;

  MemberSymbol* mParent = nullptr;
  SymbolTable mMembers;
  mutable std::unique_ptr<LinkNameIndex> mLinkNameIndex;
  int32_t mScope = kPublic;
};

// Counts the members added to modules, so that an index over modules knows when it is stale.
uint64_t ModuleMembersGeneration();

// The copy of a declaration for the global table, as its own class.
template <typename T>
std::unique_ptr<T> CloneSymbol(const T& original, SourceUnitDependencyLink* sourceUnit) {
  return std::unique_ptr<T>(static_cast<T*>(original.Clone(sourceUnit).release()));
}

}  // namespace korvel
