// The one value with which the compiler speaks about a Korvel type: semantic values, symbols, TAC
// operands, conversions and the back ends all carry one. It is small and copied freely.
#pragma once

#include <cstdint>
#include <utility>

#include "text/KORVstring.h"

namespace korvel {

class BuildTarget;
class DeclarationSymbol;

enum MainType : uint8_t {
#define MAIN_TYPE(constant, number, ...) constant = number,
#include "compiler/core/types/MainTypes.def"
};

// Numbered from 0 without gaps.
inline constexpr int32_t kQtyMainTypes = 0
#define MAIN_TYPE(...) +1
#include "compiler/core/types/MainTypes.def"
    ;

class IRDataType {
 public:
  // More dimensions than this cannot be stored; AsArray refuses them.
  static constexpr int32_t kMaxDimensions = 255;

  IRDataType() = default;
  explicit IRDataType(MainType mainType) : mMainType(mainType) {}
  // A type known only by its name, which the declaration pass resolves later.
  explicit IRDataType(KORVstring name) : mMainType(kNamedType), mName(std::move(name)) {}
  // A structure, an object type of a class, interface, generic parameter or delegate, or an
  // integer type that stands for an enumeration. The declaration is borrowed from the symbol
  // tables, which outlive every type value of a compilation.
  IRDataType(MainType mainType, DeclarationSymbol* declaration);

  MainType GetMainType() const { return static_cast<MainType>(mMainType); }
  bool IsNoType() const { return mMainType == kNoType; }
  bool IsResolved() const { return mMainType != kNamedType; }
  DeclarationSymbol* Declaration() const { return mDecl; }
  const KORVstring& Name() const { return mName; }

  // For a reference or an array, the main type of what it holds; otherwise the main type itself.
  MainType GetElementType() const;
  int32_t GetDimensions() const;

  bool IsArray() const;
  bool RefCounted() const;
  bool IsFloat() const;
  bool IsInteger() const;
  bool IsNumeric() const;
  bool IsSigned() const;
  bool IsExternalString() const;
  // Passed as one handle of the build target's pointer size.
  bool IsPointerType() const;
  bool IsDelegate() const;

  // The element of an array, or what a reference refers to.
  IRDataType AsElement() const;
  // The array of this element type; an array is returned unchanged. More than kMaxDimensions
  // gives a type of kNoType, reported as nothing else, so that the caller can tell the script.
  IRDataType AsArray(int32_t dimensions) const;
  IRDataType AsReference() const;
  // What a reference refers to; any other type is itself.
  IRDataType Dereferenced() const { return mMainType == kReferenceType ? AsElement() : *this; }

  // Bytes of a value on the build target; a structure's laid-out size.
  int32_t StorageSize() const;
  // The offset raised to a multiple of min(StorageSize, 8); a type of size 0 needs no alignment.
  int32_t AlignedOffset(int32_t offset) const;

  // The printable text: "Int32", "String(,)", a declared type by its link name.
  KORVstring ToString() const;

  bool operator==(const IRDataType& other) const;

 private:
  uint8_t mMainType = kNoType;
  // For an array its element's main type; for a reference the referenced main type.
  uint8_t mElementType = kNoType;
  // For a reference to an array, the array's element main type.
  uint8_t mSubType = kNoType;
  uint8_t mDimensions = 0;
  KORVstring mName;
  DeclarationSymbol* mDecl = nullptr;
};

// The type a source name stands for: one of the built-in names in any letter case, else a named
// type carrying the name as written.
IRDataType TypeFromName(const KORVstring& name);

// The size of a pointer on the build target. The declaration pass lays out classes and
// structures before a compile context exists, so the size is process-wide: the compile context
// sets it from its target, and so must whoever lays out declarations for another target first.
int32_t TargetPointerSize();
void SetTargetPointerSize(const BuildTarget& target);

}  // namespace korvel
