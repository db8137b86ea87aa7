/*
 * Builds, copies and prints delegate types and structures, and computes where each structure field
 * lies in memory. A delegate keeps its signature in one owned Invoke method and answers method
 * lookups from it directly. A structure resolves the types of its fields itself, and
 * CalculateStorageSize then walks them in order, laying out nested structures first. Sizes and
 * offsets are worked out in 64 bits and stored in 32 only after they are known to fit. The
 * laid-out flag, not the size, tells that the work is done, as a finished structure may have size
 * 0.
 */
#include "compiler/core/symbols/StructureSymbol.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <vector>

#include "compiler/core/symbols/KnownNames.h"
#include "support/Failure.h"

namespace korvel {

DelegateSymbol::DelegateSymbol(const KORVstring& name, const MethodSymbol& method)
    : TypeSymbol(name), mInvoke(std::make_unique<MethodSymbol>(WellKnownName(KnownName::Invoke))) {
  mInvoke->SetDispatchMethod(MethodSymbol::Delegate);
  mInvoke->SetScope(method.GetScope());
  // Added first so that it is parameter 0. The loop skips the method's own self parameter, so
  // Invoke has exactly one whether or not the method had any: self, a, b and plain a, b both
  // become self, a, b.
  mInvoke->AddParameter(MakeImplicitSelfParameter());
  for (uint32_t index = 0; index < method.CountParameters(); ++index) {
    const ParameterSymbol* parameter = method.GetParameter(index);
    if (parameter->GetRole() == ParameterSymbol::kImplicitSelf) continue;
    auto copy = std::make_unique<ParameterSymbol>(parameter->Name());
    // Only the name and type of a parameter are carried over; anything else set on the original is
    // not part of the delegate's signature.
    copy->SetType(parameter->GetType());
    mInvoke->AddParameter(std::move(copy));
  }
  mInvoke->SetReturnType(method.GetReturnType());
}

DelegateSymbol::DelegateSymbol(const DelegateSymbol& original, SourceUnitDependencyLink* sourceUnit)
    : TypeSymbol(original, sourceUnit),
      mInvoke(original.mInvoke ? CloneSymbol(*original.mInvoke, sourceUnit) : nullptr) {}

std::unique_ptr<DeclarationSymbol> DelegateSymbol::Clone(
    SourceUnitDependencyLink* sourceUnit) const {
  return std::make_unique<DelegateSymbol>(*this, sourceUnit);
}

void DelegateSymbol::ResolveTypes(TypeVisitor& visitor) {
  if (mInvoke) ResolveMethodTypes(mInvoke.get(), visitor, this, mParent);
}

IRDataType DelegateSymbol::InstanceType() const {
  // The data type takes a non-const declaration, hence the cast in this const method.
  return IRDataType(MainType::kObjectType, const_cast<DelegateSymbol*>(this));
}

// Invoke is not in the member table, so the lookup is answered here. Another name, or a call form
// that does not match, gives an empty list.
MethodList DelegateSymbol::LookupMethods(const KORVstring& name, CallForm form) const {
  MethodList list;
  if (mInvoke and mInvoke->NameRef() == name and MatchesCallForm(mInvoke.get(), form)) {
    AppendMethod(list, mInvoke.get());
  }
  return list;
}

KORVstring DelegateSymbol::MakePrototype(const MemberSymbol* container) const {
  if (!KV_CHECK(container) or !mInvoke) return {};
  const bool isFunction = !mInvoke->GetReturnType().IsNoType();
  KORVstring text = AttributesPrototype() + ScopePrototype(container, mScope) +
                    KORVstring(isFunction ? "Delegate Function " : "Delegate Sub ") + Name() +
                    KORVstring(" (");
  // The index cannot tell when to write a comma, because the self parameter at index 0 is skipped
  // and not printed.
  bool first = true;
  for (uint32_t index = 0; index < mInvoke->CountParameters(); ++index) {
    const ParameterSymbol* parameter = mInvoke->GetParameter(index);
    if (parameter->GetRole() == ParameterSymbol::kImplicitSelf) continue;
    if (!first) text += ", ";
    first = false;
    text += parameter->MakePrototype(mInvoke.get());
  }
  text += ")";
  if (isFunction) text += KORVstring(" As ") + mInvoke->GetReturnType().ToString();
  return text + KORVstring("\n");
}

FieldSymbol::FieldSymbol(const FieldSymbol& original, SourceUnitDependencyLink* sourceUnit)
    : DeclarationSymbol(original, sourceUnit),
      mOffset(original.mOffset),
      mUpperBound(original.mUpperBound),
      mStringLength(original.mStringLength),
      mType(original.mType) {
  // Belongs to the second base class, so it cannot be set in the initializer list.
  mLinkName = original.mLinkName;
}

std::unique_ptr<DeclarationSymbol> FieldSymbol::Clone(SourceUnitDependencyLink* sourceUnit) const {
  return std::make_unique<FieldSymbol>(*this, sourceUnit);
}

void FieldSymbol::ResolveTypes(TypeVisitor&) {
  KV_CHECK(false, "Should never have to resolve a structure field outside of a structure");
}

KORVstring FieldSymbol::MakePrototype(const MemberSymbol* container) const {
  if (!KV_CHECK(container) or !KV_CHECK(container->IsA(kStructure))) return {};
  KORVstring text = Name();
  IRDataType type = mType;
  if (type.GetMainType() == kArrayType) {
    // Prints the declared upper bound, not the element count: a bound of 9 gives "(9)" for ten
    // elements.
    text += KORVstring("(") + KORVstring(std::to_string(mUpperBound)) + KORVstring(")");
    type = type.AsElement();
  }
  text += KORVstring(" As ") + type.ToString();
  if (mStringLength) text += KORVstring(" * ") + KORVstring(std::to_string(mStringLength));
  return text + KORVstring("\n");
}

StructureSymbol::StructureSymbol(const StructureSymbol& original,
                                 SourceUnitDependencyLink* sourceUnit)
    : TypeSymbol(original, sourceUnit),
      mStorageSize(original.mStorageSize),
      mLaidOut(original.mLaidOut),
      mTooLarge(original.mTooLarge) {}

std::unique_ptr<DeclarationSymbol> StructureSymbol::Clone(
    SourceUnitDependencyLink* sourceUnit) const {
  return std::make_unique<StructureSymbol>(*this, sourceUnit);
}

void StructureSymbol::ResolveTypes(TypeVisitor& visitor) {
  for (StructureFieldIterator it(mMembers); it.Next();) {
    // Types are looked up from the structure's parent. The field's own ResolveTypes is not called,
    // since it refuses.
    it.Value()->SetType(visitor.Visit(it.Value()->GetType(), mParent));
  }
}

IRDataType StructureSymbol::InstanceType() const {
  return IRDataType(kStructureType, const_cast<StructureSymbol*>(this));
}

KORVstring StructureSymbol::MakePrototype(const MemberSymbol* container) const {
  if (!KV_CHECK(container)) return {};
  KORVstring text = AttributesPrototype() + ScopePrototype(container, mScope) +
                    KORVstring("Structure ") + Name() + KORVstring("\n");
  for (StructureFieldIterator it(mMembers); it.Next();) text += it.Value()->MakePrototype(this);
  return text + KORVstring("End Structure\n");
}

uint32_t GetFieldAlignment(const StructureSymbol* structure, bool* invalid) {
  if (invalid) *invalid = false;
  const Attribute* attribute =
      structure->LookupAttribute(WellKnownName(KnownName::StructureAlignment));
  if (!attribute) return 1;
  const auto refuse = [&] {
    if (invalid) *invalid = true;
    return 1U;
  };
  if (!attribute->HasValue() or !attribute->GetType().IsInteger()) return refuse();
  // A negative value wraps to a large one, -1 to 4294967295, and is refused because the list does
  // not hold it.
  const auto value = static_cast<uint32_t>(IntegerValueOf(attribute->GetValue()));
  constexpr std::array<uint32_t, 8> kAlignments = {1, 2, 4, 8, 16, 32, 64, 128};
  return std::ranges::find(kAlignments, value) != kAlignments.end() ? value : refuse();
}

uint64_t NaturallyAlignField(uint64_t offset, uint64_t size, uint32_t alignment) {
  // Size 0 must leave before the division below, where it would make the step 0.
  if (!KV_CHECK(alignment) or size == 0) return offset;
  const uint64_t step = std::min<uint64_t>(size, alignment);
  // Offset 5 with size 8 and alignment 4 has step 4 and moves to 8. The step need not be a power
  // of two, so this divides instead of masking: size 3 with alignment 8 moves offset 4 to 6.
  return (offset + step - 1) / step * step;
}

namespace {

// The structure that a field's type, or its element type, stands for; null for other types.
StructureSymbol* StructureOfField(const IRDataType& type) {
  if (type.GetElementType() != kStructureType) return nullptr;
  DeclarationSymbol* declaration = type.Declaration();
  if (!KV_CHECK(declaration and declaration->IsA(Symbol::kStructure),
                "item->GetType().Declaration()->IsA( Symbol::kStructure )")) {
    return nullptr;
  }
  return static_cast<StructureSymbol*>(declaration);
}

uint64_t ElementCount(const FieldSymbol& field) {
  // A bound of n means n + 1 elements, and -1 means none. Widening before the addition keeps the
  // largest bound, 2147483647, from overflowing.
  return field.mUpperBound < 0 ? 0 : static_cast<uint64_t>(field.mUpperBound) + 1;
}

uint64_t FieldSize(const FieldSymbol& field) {
  const IRDataType type = field.GetType();
  switch (type.GetMainType()) {
    case kArrayType:
      switch (type.GetElementType()) {
        // Ten strings of length 16, declared with bound 9, take 160 bytes. Without a declared
        // length the array takes none.
        case kStringType: return ElementCount(field) * field.mStringLength;
        case kNoType: return 0;
        default: return ElementCount(field) * static_cast<uint64_t>(type.AsElement().StorageSize());
      }
    case kStringType: return field.mStringLength;
    case kExternalCStringType:
    case kExternalPStringType:
    case kExternalWStringType:
      // A declared length reserves that many bytes in the structure; otherwise the field takes the
      // storage size of its type.
      return field.mStringLength ? field.mStringLength : static_cast<uint64_t>(type.StorageSize());
    case kNoType:
    case kNamedType: return 0;
    default: return static_cast<uint64_t>(type.StorageSize());
  }
}

}  // namespace

void CalculateStorageSize(StructureSymbol* structure) {
  // The structures whose layout is under way, so that one that holds itself is laid out once.
  static std::vector<const StructureSymbol*> computationList;
  // A nonzero size without the flag was set through SetStorageSize and is kept. The list catches a
  // structure reached again from inside its own layout, which would otherwise recurse without end.
  if (structure->mLaidOut or structure->mStorageSize != 0 or
      std::ranges::find(computationList, structure) != computationList.end()) {
    return;
  }
  computationList.push_back(structure);
  constexpr uint64_t kLargest = std::numeric_limits<int32_t>::max();
  const uint32_t alignment = GetFieldAlignment(structure);
  bool tooLarge = false;
  uint64_t offset = 0;
  for (StructureFieldIterator it(structure->GetMemberTable()); it.Next();) {
    FieldSymbol* field = it.Value();
    if (StructureSymbol* inner = StructureOfField(field->GetType())) {
      // Must run before FieldSize asks for this field's size. If the inner structure is already in
      // the list, the call returns at once and its size is still 0.
      CalculateStorageSize(inner);
      tooLarge |= inner->IsTooLarge();
    }
    const uint64_t size = FieldSize(*field);
    const uint64_t placed = NaturallyAlignField(offset, size, alignment);
    // An inner structure that is too large has size 0 and would seem to fit, so its flag is tested
    // as well. On leaving the loop, this field and those after it keep the offsets they had.
    if (tooLarge or size > kLargest or placed + size > kLargest) {
      tooLarge = true;
      break;
    }
    field->mOffset = static_cast<uint32_t>(placed);
    offset = placed + size;
  }
  // Pads the end to the full alignment, even when each field is smaller: fields of 4 and 1 bytes
  // with alignment 4 end at 5 and give 8. An empty structure stays at 0.
  const uint64_t total = (offset + alignment - 1) / alignment * alignment;
  // The padding alone can pass the limit: an end at 2147483647 with alignment 2 rounds up to
  // 2147483648.
  tooLarge |= total > kLargest;
  structure->mTooLarge = tooLarge;
  structure->mStorageSize = tooLarge ? 0 : static_cast<uint32_t>(total);
  structure->mLaidOut = true;
  // Nested calls remove their own entries before they return, so the last entry is this structure
  // again.
  KV_CHECK_AS(computationList.back() == structure, "computationList.pop_back() == this");
  computationList.pop_back();
}

}  // namespace korvel
