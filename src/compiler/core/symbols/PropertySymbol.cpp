/*
 * Copies a property, resolves its type and constants against its parent symbol, and writes its
 * declaration back as source text. A copy carries the type, default value and numbering but no
 * accessors, so these must be relinked before MakePrototype can print the Get and Set blocks of a
 * computed property. The helpers at the end tie event names and declarations to method symbols.
 */
#include "compiler/core/symbols/PropertySymbol.h"

#include <utility>

#include "support/Failure.h"

namespace korvel {

PropertySymbol::PropertySymbol(const PropertySymbol& original, SourceUnitDependencyLink* sourceUnit)
    : MemberSymbol(original, sourceUnit),
      mCustomAccessors(original.mCustomAccessors),
      mStorageOffset(original.mStorageOffset),
      mPropertyIndex(original.mPropertyIndex),
      mDefaultValue(original.mDefaultValue ? original.mDefaultValue->Clone() : nullptr),
      mType(original.mType) {
  // The type is copied as it stands, so one that refers to a declaration would leave the copy
  // pointing at the original's symbol. Copy a property only while its type has none.
  KV_CHECK(not mType.Declaration());
}

std::unique_ptr<DeclarationSymbol> PropertySymbol::Clone(
    SourceUnitDependencyLink* sourceUnit) const {
  return std::make_unique<PropertySymbol>(*this, sourceUnit);
}

void PropertySymbol::ResolveTypes(TypeVisitor& visitor) { mType = visitor.Visit(mType, mParent); }

void PropertySymbol::ResolveConstants(ConstantVisitor& visitor) {
  ResolveAttributeValues(visitor, mParent);
  ResolveTerm(visitor, mDefaultValue, mParent);
}

KORVstring PropertySymbol::MakePrototype(const MemberSymbol* container) const {
  if (!KV_CHECK(container)) return {};
  KORVstring text = AttributesPrototype() + ScopePrototype(container, mScope);
  if (IsShared()) text += "Shared ";
  const KORVstring defaultText =
      mDefaultValue ? KORVstring(" = ") + mDefaultValue->toString() : KORVstring();
  if (!mCustomAccessors) {
    text += KORVstring("Dim ") + Name();
    IRDataType type = mType;
    if (type.GetMainType() == kArrayType) {
      text += "(";
      // Writes one comma fewer than there are dimensions: two dimensions give "(,)", one gives
      // "()".
      for (int32_t dimension = 1; dimension < type.GetDimensions(); ++dimension) text += ",";
      text += ")";
      // The parentheses already mark the array, so only the element type follows As.
      type = type.AsElement();
    }
    return text + KORVstring(" As ") + type.ToString() + defaultText + KORVstring("\n");
  }
  text += KORVstring("Property ") + Name() + KORVstring(" As ") + mType.ToString() + defaultText;
  text += "\n";
  if (mGetter) text += "Get\nEnd Get\n";
  if (mSetter) text += "Set\nEnd Set\n";
  return text + KORVstring("End Property\n");
}

HandledEvent::HandledEvent(KORVstring eventName, MethodSymbol* handler)
    : mEventName(std::move(eventName)), mHandler(handler) {
  KV_CHECK(handler);
}

MethodSymbol* LookupMethodDeclaration(const MemberSymbol* symbol, const KORVstring& name,
                                      const KORVstring& unitID, int32_t line) {
  Symbol* found = symbol->LookupDeclaration(name, unitID, line);
  // A symbol of another kind counts as not found, which keeps the downcast valid.
  return found and found->Kind() == Symbol::kMethod ? static_cast<MethodSymbol*>(found) : nullptr;
}

}  // namespace korvel
