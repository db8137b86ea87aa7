// Methods (also events, property accessors, a delegate's invoke method and Declares) and their
// parameters: how a call is dispatched, which roles the parameters have, the call-form filter of
// every method lookup.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "compiler/core/symbols/ConstantTerm.h"
#include "compiler/core/symbols/MemberSymbol.h"

namespace korvel {

// The default of a parameter: a term, or, for defaults that the host interface makes, a stored
// value and type.
class ParameterDefaultValue {
 public:
  ParameterDefaultValue() = default;
  explicit ParameterDefaultValue(std::unique_ptr<ConstantTerm> term) : mValue(std::move(term)) {}
  ParameterDefaultValue(const ConstantValue& value, IRDataType type)
      : mStoredValue(value), mStoredType(std::move(type)) {}
  virtual ~ParameterDefaultValue() = default;

  ConstantValue GetValue() const;
  IRDataType GetType() const;
  // Forwards to the term; without one the stored type takes it.
  void SetType(const IRDataType& type);
  bool IsLiteral() const { return mValue and mValue->IsLiteral(); }
  // The term's text, or "0" without a term.
  KORVstring toString() const;
  // A holder without a term keeps its stored value: the host's hidden arguments are such.
  std::unique_ptr<ParameterDefaultValue> Clone() const;

  std::unique_ptr<ConstantTerm> mValue;
  ConstantValue mStoredValue;
  IRDataType mStoredType;
};

class ParameterSymbol final : public DeclarationSymbol {
 public:
  enum Role : int32_t {
    kOrdinary = 0,
    kImplicitSelf = 1,  // the hidden receiver of an instance method
    kAssigns = 2,       // the value of an assignment-form call
    kExtends = 3,       // the extended value of an extension method
    kParamArray = 4,    // collects the remaining arguments into an array
  };
  enum ParameterKind : int32_t { kRequired = 0, kOptional = 1, kHidden = 2 };

  explicit ParameterSymbol(const KORVstring& name) : DeclarationSymbol(name) {}
  ParameterSymbol(const ParameterSymbol& original, SourceUnitDependencyLink* sourceUnit);

  bool IsA(KindId kind) const override { return kind == kParameter; }
  int32_t Kind() const override { return kParameter; }
  std::unique_ptr<DeclarationSymbol> Clone(SourceUnitDependencyLink* sourceUnit) const override;
  KORVstring MakePrototype(const MemberSymbol* method) const override;
  // A parameter is resolved through its method; these two refuse.
  void ResolveTypes(TypeVisitor& visitor) override;
  void ResolveConstants(ConstantVisitor& visitor) override;

  void ResolveType(TypeVisitor& visitor, MemberSymbol* scope);
  void ResolveDefaultValue(ConstantVisitor& visitor, MemberSymbol* scope);

  IRDataType GetType() const { return mType; }
  void SetType(const IRDataType& type) { mType = type; }
  int32_t GetRole() const { return mRole; }
  void SetRole(int32_t role) { mRole = role; }
  int32_t GetParameterKind() const { return mParameterKind; }
  void SetParameterKind(int32_t kind) { mParameterKind = kind; }
  // A required parameter becomes optional.
  void SetDefaultValue(std::unique_ptr<ParameterDefaultValue> holder);
  // Null for a required parameter.
  ParameterDefaultValue* GetDefaultValue() const;

 private:
  int32_t mRole = kOrdinary;
  int32_t mParameterKind = kRequired;
  IRDataType mType;
  std::unique_ptr<ParameterDefaultValue> mDefaultValue;
};

// "self", of a named type that resolution turns into the owner's instance type.
std::unique_ptr<ParameterSymbol> MakeImplicitSelfParameter();

class MethodSymbol final : public MemberSymbol {
 public:
  enum DispatchMethod : int32_t {
    Normal = 0,  // a direct call by link name
    Vtable = 1,  // through the object's vtable slot
    Virtual = Vtable,
    Event = 2,        // the attached handler is called
    WeakLinked = 3,   // a Soft Declare: the address is looked up at run time
    ObjCMessage = 4,  // a Selector Declare
    Delegate = 5,     // a delegate's invoke method
  };

  explicit MethodSymbol(const KORVstring& name) : MemberSymbol(name) {}
  MethodSymbol(const MethodSymbol& original, SourceUnitDependencyLink* sourceUnit);

  bool IsA(KindId kind) const override { return kind == kMethod or MemberSymbol::IsA(kind); }
  int32_t Kind() const override { return kMethod; }
  std::unique_ptr<DeclarationSymbol> Clone(SourceUnitDependencyLink* sourceUnit) const override;
  KORVstring MakePrototype(const MemberSymbol* container) const override;
  // Containers resolve their methods with the owner type at hand (ResolveMethodTypes); this
  // refuses.
  void ResolveTypes(TypeVisitor& visitor) override;
  using MemberSymbol::ResolveConstants;
  // Attribute values, parameter defaults and the library term, in the scope given.
  void ResolveConstants(ConstantVisitor& visitor, MemberSymbol* scope);

  void AddParameter(std::unique_ptr<ParameterSymbol> parameter);
  void InsertParameter(uint32_t index, std::unique_ptr<ParameterSymbol> parameter);
  // The implicit self included.
  uint32_t CountParameters() const { return static_cast<uint32_t>(mParameters.size()); }
  ParameterSymbol* GetParameter(uint32_t index) const;

  IRDataType GetReturnType() const { return mReturnType; }
  void SetReturnType(const IRDataType& type) { mReturnType = type; }
  int32_t GetDispatchMethod() const { return mDispatchMethod; }
  void SetDispatchMethod(int32_t dispatch) { mDispatchMethod = dispatch; }
  // The vtable slot of a virtual method, the number of an event.
  uint32_t GetSlot() const { return mSlot; }
  void SetSlot(uint32_t slot) { mSlot = slot; }

  KORVstring GetAlias() const { return mAlias; }
  void SetAlias(const KORVstring& alias) { mAlias = alias; }
  KORVstring GetHandledEventName() const { return mHandledEventName; }
  void SetHandledEventName(const KORVstring& name) { mHandledEventName = name; }

  // A Declare's Lib text.
  void SetLibrary(std::unique_ptr<ConstantTerm> library) { mLibrary = std::move(library); }
  ConstantTerm* GetLibraryTerm() const { return mLibrary.get(); }
  // The text of a literal library term, else empty.
  KORVstring GetLibraryName() const;
  // Set by the flag, or by a library term.
  bool External() const { return mExternal or mLibrary; }
  void SetExternal(bool state);
  // Written in the script as a Declare, rather than offered by the host: what a sandboxed script
  // may not call.
  bool IsDeclare() const { return mIsDeclare; }
  void MarkAsDeclare() { mIsDeclare = true; }

  bool IsInstanceMethod() const;
  bool IsExtensionMethod() const;
  bool IsSetterMethod() const;
  // The last parameter collects the arguments, or the one before an Assigns parameter.
  bool IsParamArrayMethod() const;

 private:
  KORVstring mAlias;
  KORVstring mHandledEventName;
  std::vector<std::unique_ptr<ParameterSymbol>> mParameters;
  IRDataType mReturnType;
  int32_t mDispatchMethod = Normal;
  uint32_t mSlot = 0;
  std::unique_ptr<ConstantTerm> mLibrary;
  bool mExternal = false;
  bool mIsDeclare = false;
};

bool MatchesCallForm(const MethodSymbol* method, CallForm form);

// The parameters as a script writes them, each printed by `print`, separated by commas between the
// opening and closing text; an implicit Self is not written.
KORVstring WrittenParameterList(const MethodSymbol* method, const char* opening,
                                const char* closing,
                                const std::function<KORVstring(const ParameterSymbol*)>& print);

// Whether one method can stand for the other: of one kind (Sub or Function), with as many
// parameters and, past the first, parameters of equal types and roles. Conversion operators must
// also agree on the result.
bool SignaturesMatchExactly(const MethodSymbol* a, const MethodSymbol* b);

// Resolves a method's return and parameter types in the scope (the method's container when none is
// given); the implicit self takes the owner's instance type.
void ResolveMethodTypes(MethodSymbol* method, TypeVisitor& visitor, const TypeSymbol* ownerType,
                        MemberSymbol* scope);

}  // namespace korvel
