/*
 * Implements the type value: classification, building and unwrapping of arrays and references,
 * storage layout, printing and comparison. Classification and fixed sizes come from a table made
 * from MainTypes.def and indexed by main type. Nesting is kept in three slots, main, element and
 * sub type: AsArray and AsReference shift types inwards, and AsElement shifts them back out. Name
 * and declaration stay in place during these shifts, so an array of a structure still carries the
 * structure's declaration. Pointer-sized types take their size from a process-wide variable that
 * must be set before layout for a target.
 */
#include "compiler/core/types/IRDataType.h"

#include <algorithm>
#include <array>
#include <string>

#include "compiler/core/symbols/MemberSymbol.h"
#include "compiler/core/symbols/StructureSymbol.h"
#include "compiler/core/types/BuildTarget.h"
#include "support/Failure.h"
#include "text/StringMap.h"

namespace korvel {
namespace {

enum TypeFlags : uint32_t {
  kTypeInteger = 1,
  kTypeFloat = 2,
  kTypeNumeric = 4,
  kTypeSigned = 8,
  kTypeRefCounted = 16,
  kTypeExternalString = 32,
  kTypePointer = 64,
};

struct MainTypeInfo {
  const char* text;
  int32_t size;  // 0 a pointer, -1 a structure's own
  uint32_t flags;
};

// Main types are numbered without gaps, so the entries fill every slot and a main type serves
// directly as the index.
constexpr auto kMainTypes = [] {
  std::array<MainTypeInfo, kQtyMainTypes> types{};
#define MAIN_TYPE(constant, number, text, size, flags) types[number] = {text, size, flags};
#include "compiler/core/types/MainTypes.def"
  return types;
}();

// True when at least one of the given flags is set, which lets IsNumeric ask for three at once. A
// number past the table has no flags.
bool Has(uint8_t mainType, uint32_t flags) {
  return mainType < kQtyMainTypes && (kMainTypes[mainType].flags & flags) != 0;
}

// Holds the host's pointer size until SetTargetPointerSize replaces it.
int32_t gPointerSize = sizeof(void*);

}  // namespace

int32_t TargetPointerSize() { return gPointerSize; }

void SetTargetPointerSize(const BuildTarget& target) { gPointerSize = target.PointerSize(); }

// The members are set before the checks, so a declaration of the wrong kind is still stored. Any
// main type other than a structure or an object is taken to stand for an enumeration.
IRDataType::IRDataType(MainType mainType, DeclarationSymbol* declaration)
    : mMainType(mainType), mDecl(declaration) {
  if (!KV_CHECK_AS(declaration, "decl")) return;
  if (mainType == kStructureType) {
    KV_CHECK_AS(declaration->IsA(Symbol::kStructure), "decl->IsA( Symbol::kStructure )");
  } else if (mainType == kObjectType) {
    KV_CHECK(declaration->IsA(Symbol::kClass) || declaration->IsA(Symbol::kInterface) ||
             declaration->IsA(Symbol::kGenericParameter) || declaration->IsA(Symbol::kDelegate));
  } else {
    KV_CHECK_AS(declaration->IsA(Symbol::kEnum), "decl->IsA( Symbol::kEnum )");
  }
}

// An array of Int32 gives Int32, but a reference to that array gives kArrayType, since one level
// is looked through.
MainType IRDataType::GetElementType() const {
  const bool holds = mMainType == kReferenceType || mMainType == kArrayType;
  return static_cast<MainType>(holds ? mElementType : mMainType);
}

int32_t IRDataType::GetDimensions() const { return IsArray() ? mDimensions : 0; }

bool IRDataType::IsArray() const {
  return mMainType == kArrayType || (mMainType == kReferenceType && mElementType == kArrayType);
}

bool IRDataType::RefCounted() const { return Has(mMainType, kTypeRefCounted); }
bool IRDataType::IsFloat() const { return Has(mMainType, kTypeFloat); }
bool IRDataType::IsInteger() const { return Has(mMainType, kTypeInteger); }
bool IRDataType::IsNumeric() const {
  return Has(mMainType, kTypeInteger | kTypeFloat | kTypeNumeric);
}
bool IRDataType::IsSigned() const { return Has(mMainType, kTypeSigned); }
bool IRDataType::IsExternalString() const { return Has(mMainType, kTypeExternalString); }
bool IRDataType::IsPointerType() const { return Has(mMainType, kTypePointer); }

bool IRDataType::IsDelegate() const {
  return mMainType == kObjectType && mDecl && mDecl->IsA(Symbol::kDelegate);
}

IRDataType IRDataType::AsElement() const {
  IRDataType element = *this;
  // The dimensions stay, because they belong to the array the reference may refer to. Reference,
  // array, Int32 becomes array, Int32, none.
  if (mMainType == kReferenceType) {
    element.mMainType = mElementType;
    element.mElementType = mSubType;
    element.mSubType = kNoType;
    return element;
  }
  if (mMainType == kArrayType) {
    element.mMainType = mElementType;
    element.mElementType = mSubType;
    element.mSubType = kNoType;
    // The element is no array, and AsArray refuses a type whose dimensions are not 0.
    element.mDimensions = 0;
    return element;
  }
  KV_CHECK(false, "AsElement of a type that holds nothing");
  return {};
}

IRDataType IRDataType::AsArray(int32_t dimensions) const {
  if (mMainType == kArrayType) return *this;
  // This test comes ahead of the checks so that too many dimensions are refused without an
  // internal failure. It also keeps the later cast to uint8_t from wrapping: 256 would be stored
  // as 0.
  if (dimensions > kMaxDimensions) return {};
  if (!KV_CHECK(dimensions > 0) || !KV_CHECK(0 == mDimensions) ||
      !KV_CHECK(kReferenceType != mMainType)) {
    return {};
  }
  IRDataType array = *this;
  array.mMainType = kArrayType;
  array.mElementType = mMainType;
  array.mSubType = kNoType;
  array.mDimensions = static_cast<uint8_t>(dimensions);
  return array;
}

IRDataType IRDataType::AsReference() const {
  // The shift needs a free sub type slot, or the innermost type would be lost. A reference to a
  // reference is refused too.
  if (!KV_CHECK(kReferenceType != mMainType) || !KV_CHECK(kNoType == mSubType)) return {};
  IRDataType reference = *this;
  reference.mMainType = kReferenceType;
  reference.mElementType = mMainType;
  // For an array of Int32 this keeps Int32 behind kArrayType; for a plain type it stays kNoType.
  reference.mSubType = mElementType;
  return reference;
}

int32_t IRDataType::StorageSize() const {
  // Must come before the table is indexed. The fallback of 4 lets layout go on after the failure.
  if (mMainType >= kQtyMainTypes) {
    const std::string message =
        "StorageSize of unknown type (" + std::string(ToString().View()) + ")";
    KV_CHECK(false, message.c_str());
    return 4;
  }
  const int32_t size = kMainTypes[mMainType].size;
  if (size == 0) return TargetPointerSize();
  if (size > 0) return size;
  // What remains is the size -1 of a structure. The cast below is valid only for a declaration of
  // that kind.
  if (!KV_CHECK(mDecl) || !KV_CHECK(mDecl->IsA(Symbol::kStructure))) return 4;
  return static_cast<StructureSymbol*>(mDecl)->GetStorageSize();
}

int32_t IRDataType::AlignedOffset(int32_t offset) const {
  const int32_t alignment = std::min(StorageSize(), 8);
  if (alignment <= 0) return offset;
  // Division rather than a bit mask, since a structure's size, and so the alignment, need not be a
  // power of two. For a 4-byte type offset 5 becomes (5 + 3) / 4 * 4 = 8; a 12-byte structure
  // aligns to 8, so offset 9 becomes 16.
  return (offset + alignment - 1) / alignment * alignment;
}

KORVstring IRDataType::ToString() const {
  // Arrays and references are unwrapped before mDecl is looked at, because they carry their
  // element's declaration and would otherwise print without the parentheses.
  if (mMainType == kArrayType) {
    KORVstring text = AsElement().ToString();
    text += "(";
    // Starts at 1 because n dimensions take n - 1 commas: three print as "(,,)".
    for (int32_t comma = 1; comma < mDimensions; ++comma) text += ",";
    text += ")";
    return text;
  }
  if (mMainType == kReferenceType) return AsElement().ToString();
  if (mDecl) {
    // Every declaration that a type carries is a member with a link name.
    KORVstring linkName;
    if (mDecl->IsA(Symbol::kMember)) linkName = static_cast<MemberSymbol*>(mDecl)->GetLinkName();
    if (linkName.Length() == 0) {
      const std::string message = "busted link name for " + std::string(mDecl->Name().View());
      KV_CHECK(false, message.c_str());
    }
    return linkName;
  }
  if (mMainType == kNamedType) return mName;
  return KORVstring(mMainType < kQtyMainTypes ? kMainTypes[mMainType].text : "Unknown Type",
                    kEncodingASCII);
}

// References and arrays compare by unwrapping one level at a time. For the remaining types the
// declaration decides, so an enumeration carried as an integer type differs from the plain integer
// type.
bool IRDataType::operator==(const IRDataType& other) const {
  if (mMainType != other.mMainType) return false;
  switch (mMainType) {
    case kNamedType: return mName == other.mName;
    case kReferenceType: return AsElement() == other.AsElement();
    case kArrayType: return mDimensions == other.mDimensions && AsElement() == other.AsElement();
    default: return mDecl == other.mDecl;
  }
}

IRDataType TypeFromName(const KORVstring& name) {
  // Built once, on the first call, and shared by later ones.
  static const StringMap<MainType> kBuiltinNames = [] {
    StringMap<MainType> names;
#define BUILTIN_TYPE_NAME(text, constant) names.SetEntry(KORVstring(text), constant);
#include "compiler/core/types/MainTypes.def"
    return names;
  }();
  MainType type = kNoType;
  return kBuiltinNames.GetEntry(name, type) ? IRDataType(type) : IRDataType(name);
}

}  // namespace korvel
