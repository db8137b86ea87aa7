// What the parts of the host runtime share among themselves: its settings, its own classes, and
// the tables behind its two resolvers.
#pragma once

#include <string_view>

#include "abi/PluginRecords.h"
#include "host/HostObjects.h"
#include "host/ScriptHost.h"

namespace korvel {

const HostSettings& Settings();

// The classes that exist before any plug-in: RuntimeException with its subclasses, Dictionary,
// Variant and ConsoleApplication. Made on first use.
void EnsureBuiltinClasses();
HostClass* RuntimeExceptionClass();
// RuntimeException or one of the subclasses that every script may name, whatever classes of the
// same names scripts have made since; null for any other name.
HostClass* ExceptionClassNamed(std::string_view name);
HostClass* DictionaryClassOfHost();
HostClass* VariantClass();

// What a Variant holds: a string, or a Boolean, number, colour, four-character code or address of
// the kind, in mInteger (a Currency as its count of ten-thousandths, a Boolean as 0 or 1) or in
// mReal; or the bytes of a structure in mString with the structure's name in mName. A new Variant
// holds the empty string. An object or an array is a Variant itself, and nil is the empty one.
enum class VariantKind : int32_t {
  kString,
  kBoolean,
  kInt32,
  kUInt32,
  kInt64,
  kUInt64,
  kSingle,
  kDouble,
  kCurrency,
  kColor,
  kOSType,
  kPtr,
  kWindowPtr,
  kStructure,
};
struct VariantValue {
  HostString mString;  // Owned, and only of a string or a structure.
  VariantKind mKind;
  int64_t mInteger;
  double mReal;
  HostString mName;  // Owned, and only of a structure.
};

// A new Variant that holds the string, with one reference for the caller.
HostObject NewStringVariant(HostString text);
// A new Variant that holds a value of the kind, with one reference for the caller.
HostObject NewVariant(VariantKind kind, int64_t integer, double real);
// A new Variant that holds a copy of a structure: its bytes, and its name. Both are borrowed.
HostObject NewStructureVariant(HostString name, HostString bytes);
// Borrowed; null when the object is no Variant.
VariantValue* VariantContents(HostObject variant);
// Borrowed; null when the object is no Variant or holds no string.
HostString VariantString(HostObject variant);

// A global method by its declaration, as a script's plug-in asks for it; null when none.
CodeAddress GlobalMethod(std::string_view declaration);

// The host's entry behind a library function, by name; null when none.
CodeAddress LibraryEntry(std::string_view name);

}  // namespace korvel
