/*
 * Checks data types that point to a declaration, such as a class, structure, enumeration or
 * delegate. The main type says how a value is held and the declaration says which one it is, so
 * printing, equality, size and the delegate test draw on both. A pair that does not fit together
 * is reported when the type is constructed.
 */
#include <gtest/gtest.h>

#include <string>

#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/symbols/StructureSymbol.h"
#include "compiler/core/types/IRDataType.h"
#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

TEST(DeclaredType, PrintsTheDeclarationsLinkName) {
  ClassSymbol widget{KORVstring("Widget")};
  // The link name differs from the plain name on purpose, to show that printing uses the link
  // name.
  widget.SetLinkName(KORVstring("Shapes.Widget"));
  const IRDataType type(kObjectType, &widget);
  EXPECT_EQ(type.ToString().View(), "Shapes.Widget");
  EXPECT_EQ(type.AsArray(2).ToString().View(), "Shapes.Widget(,)");
  // Making an array and taking its element again must not lose the declaration.
  EXPECT_EQ(type.AsArray(1).AsElement().Declaration(), &widget);
}

TEST(DeclaredType, AnUnnamedDeclarationIsAnInternalFailure) {
  RecordingHandler failures;
  ClassSymbol widget{KORVstring("Widget")};
  // No link name has been set, so the text is empty, and the report falls back on the plain name
  // to identify the class.
  EXPECT_TRUE(IRDataType(kObjectType, &widget).ToString().IsEmpty());
  ASSERT_EQ(failures.calls.size(), 1U);
  EXPECT_EQ(failures.calls[0].message, "busted link name for Widget");
}

TEST(DeclaredType, EqualOnlyForTheSameDeclaration) {
  ClassSymbol a{KORVstring("A")};
  ClassSymbol b{KORVstring("B")};
  EnumSymbol colour{KORVstring("Colour")};
  EXPECT_EQ(IRDataType(kObjectType, &a), IRDataType(kObjectType, &a));
  EXPECT_NE(IRDataType(kObjectType, &a), IRDataType(kObjectType, &b));
  // An enumeration's type differs from the plain integer of the same main type, though its size
  // still comes from that main type: 4 bytes for a 32-bit integer.
  EXPECT_NE(IRDataType(kSInt32Type, &colour), IRDataType(kSInt32Type));
  EXPECT_EQ(IRDataType(kSInt32Type, &colour).StorageSize(), 4);
}

TEST(DeclaredType, TheDeclarationMustFitTheMainType) {
  ClassSymbol widget{KORVstring("Widget")};
  EnumSymbol colour{KORVstring("Colour")};
  StructureSymbol point{KORVstring("Point")};
  const struct {
    const char* what;
    MainType mainType;
    // Classes fit objects, structures fit the structure type and enumerations fit integers. An
    // object type that is explicitly given a null declaration is refused as well.
    DeclarationSymbol* declaration;
    bool fits;
  } cases[] = {
      {"an object of a class", kObjectType, &widget, true},
      {"a structure", kStructureType, &point, true},
      {"a number of an enumeration", kUInt8Type, &colour, true},
      {"a structure of a class", kStructureType, &widget, false},
      {"a number of a structure", kSInt32Type, &point, false},
      {"an object of an enumeration", kObjectType, &colour, false},
      {"an object of nothing", kObjectType, nullptr, false},
  };
  for (const auto& c : cases) {
    // A new handler for each case starts the count at zero, so a report from one case cannot hide
    // or mimic one in the next.
    RecordingHandler failures;
    const IRDataType type(c.mainType, c.declaration);
    EXPECT_EQ(failures.calls.size(), c.fits ? 0U : 1U) << c.what;
  }
}

TEST(DeclaredType, AStructureTakesItsLaidOutSize) {
  StructureSymbol point{KORVstring("Point")};
  // The size must be set before it is asked for, since the type reads it from the declaration: 12
  // here, and offset 5 moves up to 8.
  point.SetStorageSize(12);
  const IRDataType type(kStructureType, &point);
  EXPECT_EQ(type.StorageSize(), 12);
  EXPECT_EQ(type.AlignedOffset(5), 8);
  StructureSymbol empty{KORVstring("Empty")};
  // No size was set on this structure, and its offset is left at 5 without rounding.
  EXPECT_EQ(IRDataType(kStructureType, &empty).AlignedOffset(5), 5);
  EXPECT_FALSE(type.IsPointerType());
}

TEST(DeclaredType, OnlyADelegatesObjectTypeIsADelegate) {
  MethodSymbol signature{KORVstring("")};
  DelegateSymbol callback(KORVstring("Callback"), signature);
  ClassSymbol widget{KORVstring("Widget")};
  // Both types have the object main type, so the answer has to come from the declaration behind
  // it.
  EXPECT_TRUE(IRDataType(kObjectType, &callback).IsDelegate());
  EXPECT_FALSE(IRDataType(kObjectType, &widget).IsDelegate());
}

}  // namespace
}  // namespace korvel
