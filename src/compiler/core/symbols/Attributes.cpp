/*
 * Stores a declaration's attributes as names with optional owned terms, in a list that Add keeps
 * to one entry per name. Lookup, Get and the iterator lend pointers that hold until the entry is
 * replaced or removed.
 */
#include "compiler/core/symbols/Attributes.h"

#include <algorithm>
#include <utility>

#include "support/Failure.h"

namespace korvel {

Attribute::Attribute(KORVstring name) : mName(std::move(name)) {}

Attribute::Attribute(KORVstring name, std::unique_ptr<ConstantTerm> value)
    : mName(std::move(name)), mValue(std::move(value)) {}

ConstantValue Attribute::GetValue() const { return mValue ? mValue->GetValue() : ConstantValue(); }

IRDataType Attribute::GetType() const { return mValue ? mValue->GetType() : IRDataType(); }

KORVstring Attribute::GetValueText() const {
  if (!mValue) return {};
  const IRDataType type = mValue->GetType();
  if (type.GetMainType() == kStringType) return mValue->GetValue().String();
  return ConstantValue::ToString(mValue->GetValue(), type);
}

std::unique_ptr<Attribute> Attribute::Clone() const {
  // The term is cloned too, so the copy shares nothing that a later SetValueTerm or TakeValueTerm
  // could disturb.
  return std::make_unique<Attribute>(mName, mValue ? mValue->Clone() : nullptr);
}

// A name Size whose term prints as 4 gives "Size" = 4; without a term only "Size" is left.
KORVstring Attribute::Prototype() const {
  KORVstring text = KORVstring("\"") + mName + KORVstring("\"");
  if (mValue) text += KORVstring(" = ") + mValue->toString();
  return text;
}

bool IsInternalAttribute(const KORVstring& name) { return name.View().starts_with("__"); }

void AttributeList::Add(std::unique_ptr<Attribute> attribute) {
  if (!KV_CHECK(attribute)) return;
  for (std::unique_ptr<Attribute>& entry : mAttributes) {
    if (entry->GetName() == attribute->GetName()) {
      // Destroys the old attribute, so pointers to it from Lookup or Get end here.
      entry = std::move(attribute);
      return;
    }
  }
  mAttributes.push_back(std::move(attribute));
}

Attribute* AttributeList::Lookup(const KORVstring& name) const {
  for (const std::unique_ptr<Attribute>& entry : mAttributes) {
    if (entry->GetName() == name) return entry.get();
  }
  return nullptr;
}

void AttributeList::Remove(const KORVstring& name) {
  std::erase_if(mAttributes,
                [&](const std::unique_ptr<Attribute>& entry) { return entry->GetName() == name; });
}

AttributeListIterator::AttributeListIterator(const AttributeList* list) : mList(list) {
  // A null list fails the check but still leaves a usable iterator, whose Next returns false at
  // once.
  KV_CHECK_AS(list, "source and source->mAttributes");
}

bool AttributeListIterator::Next() {
  // mNext is one past the current entry and stays put at the end, so further calls keep returning
  // false.
  mCurrent = mList and mNext < mList->GetCount() ? mList->Get(mNext++) : nullptr;
  return mCurrent != nullptr;
}

}  // namespace korvel
