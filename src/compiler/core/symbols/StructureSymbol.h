// Delegate types, structures with their fields, and the layout of a structure.
#pragma once

#include <cstdint>
#include <memory>

#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/TypeSymbol.h"

namespace korvel {

// An object type whose one method, "Invoke", carries the signature of the functions it can hold.
class DelegateSymbol final : public TypeSymbol {
 public:
  // Takes the signature of the method, which stays the caller's.
  DelegateSymbol(const KORVstring& name, const MethodSymbol& method);
  DelegateSymbol(const DelegateSymbol& original, SourceUnitDependencyLink* sourceUnit);

  bool IsA(KindId kind) const override { return kind == kDelegate or TypeSymbol::IsA(kind); }
  int32_t Kind() const override { return kDelegate; }
  std::unique_ptr<DeclarationSymbol> Clone(SourceUnitDependencyLink* sourceUnit) const override;
  KORVstring MakePrototype(const MemberSymbol* container) const override;
  void ResolveTypes(TypeVisitor& visitor) override;
  IRDataType InstanceType() const override;
  MethodList LookupMethods(const KORVstring& name, CallForm form) const override;

  // Not in the member table.
  MethodSymbol* GetInvokeMethod() const { return mInvoke.get(); }

 private:
  std::unique_ptr<MethodSymbol> mInvoke;
};

class FieldSymbol final : public DeclarationSymbol, public LinkNameHolder {
 public:
  explicit FieldSymbol(const KORVstring& name) : DeclarationSymbol(name) {}
  FieldSymbol(const FieldSymbol& original, SourceUnitDependencyLink* sourceUnit);

  bool IsA(KindId kind) const override { return kind == kField; }
  int32_t Kind() const override { return kField; }
  std::unique_ptr<DeclarationSymbol> Clone(SourceUnitDependencyLink* sourceUnit) const override;
  KORVstring MakePrototype(const MemberSymbol* container) const override;
  // A structure resolves its fields itself: this refuses.
  void ResolveTypes(TypeVisitor& visitor) override;
  void ResolveConstants(ConstantVisitor&) override {}

  IRDataType GetType() const { return mType; }
  void SetType(const IRDataType& type) { mType = type; }

  // Within the structure; 0 until laid out.
  uint32_t mOffset = 0;
  // Of a one-dimensional array field as declared (n + 1 elements); -1 for no array.
  int32_t mUpperBound = -1;
  // Of a fixed-length string field, in bytes; 0 when none is declared.
  uint32_t mStringLength = 0;

 private:
  IRDataType mType;
};

class StructureSymbol final : public TypeSymbol {
 public:
  explicit StructureSymbol(const KORVstring& name) : TypeSymbol(name) {}
  StructureSymbol(const StructureSymbol& original, SourceUnitDependencyLink* sourceUnit);

  bool IsA(KindId kind) const override { return kind == kStructure or TypeSymbol::IsA(kind); }
  int32_t Kind() const override { return kStructure; }
  std::unique_ptr<DeclarationSymbol> Clone(SourceUnitDependencyLink* sourceUnit) const override;
  KORVstring MakePrototype(const MemberSymbol* container) const override;
  void ResolveTypes(TypeVisitor& visitor) override;
  IRDataType InstanceType() const override;

  // 0 until laid out.
  uint32_t GetStorageSize() const { return mStorageSize; }
  void SetStorageSize(uint32_t bytes) { mStorageSize = bytes; }
  bool IsLaidOut() const { return mLaidOut; }
  // The layout did not fit an Int32; the size is then 0.
  bool IsTooLarge() const { return mTooLarge; }

 private:
  friend void CalculateStorageSize(StructureSymbol* structure);

  uint32_t mStorageSize = 0;
  bool mLaidOut = false;
  bool mTooLarge = false;
};

// The "StructureAlignment" attribute's value when it is a power of two from 1 to 128; 1 without
// the attribute, and 1 with the flag set for any other value.
uint32_t GetFieldAlignment(const StructureSymbol* structure, bool* invalid = nullptr);

// Lays the structure out once: the fields at their offsets and the size. A structure that holds
// itself is laid out once, its inner occurrence counting 0 bytes; one that does not fit an Int32
// is marked too large.
void CalculateStorageSize(StructureSymbol* structure);

// The offset rounded up to a multiple of min(size, alignment); a field of size 0 stays put.
uint64_t NaturallyAlignField(uint64_t offset, uint64_t size, uint32_t alignment);

}  // namespace korvel
