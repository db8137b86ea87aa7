// The attributes of a declaration: a name and an optional value, as in one item of an Attributes
// clause. Names that begin with "__" are the compiler's own ("__Scope", "__Shared").
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "compiler/core/symbols/ConstantTerm.h"
#include "text/KORVstring.h"

namespace korvel {

class Attribute {
 public:
  explicit Attribute(KORVstring name);
  Attribute(KORVstring name, std::unique_ptr<ConstantTerm> value);

  KORVstring GetName() const { return mName; }
  bool HasValue() const { return mValue != nullptr; }
  // The term's stored value and type; empty without a term.
  ConstantValue GetValue() const;
  IRDataType GetType() const;
  // A String value as it stands, any other in literal notation, empty without a value.
  KORVstring GetValueText() const;
  // Null when the attribute has no value.
  ConstantTerm* GetValueTerm() const { return mValue.get(); }
  void SetValueTerm(std::unique_ptr<ConstantTerm> value) { mValue = std::move(value); }
  std::unique_ptr<ConstantTerm> TakeValueTerm() { return std::move(mValue); }

  std::unique_ptr<Attribute> Clone() const;
  // The attribute as declaration text: the quoted name, then " = " and the value's source text.
  KORVstring Prototype() const;

 private:
  KORVstring mName;
  std::unique_ptr<ConstantTerm> mValue;
};

// Whether the compiler made the attribute for its own use.
bool IsInternalAttribute(const KORVstring& name);

// Attributes by name, letter case ignored, in the order first added. Lists hold a handful of
// entries, so they are searched in order.
class AttributeList {
 public:
  // An attribute of the same name is replaced and keeps its place.
  void Add(std::unique_ptr<Attribute> attribute);
  Attribute* Lookup(const KORVstring& name) const;
  void Remove(const KORVstring& name);
  uint32_t GetCount() const { return static_cast<uint32_t>(mAttributes.size()); }
  Attribute* Get(uint32_t index) const { return mAttributes[index].get(); }

 private:
  std::vector<std::unique_ptr<Attribute>> mAttributes;
};

// Walks a list in its order. The list must not change while the iterator is in use.
class AttributeListIterator {
 public:
  explicit AttributeListIterator(const AttributeList* list);

  bool Next();
  // Null before the first Next and after the end.
  Attribute* Value() const { return mCurrent; }

 private:
  const AttributeList* mList;
  uint32_t mNext = 0;
  Attribute* mCurrent = nullptr;
};

}  // namespace korvel
