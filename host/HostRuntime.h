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
HostClass* DictionaryClassOfHost();
HostClass* VariantClass();

// A new Variant that holds the string, with one reference for the caller.
HostObject NewStringVariant(HostString text);
// Borrowed; null when the object is no Variant or holds no string.
HostString VariantString(HostObject variant);

// A global method by its declaration, as a script's plug-in asks for it; null when none.
CodeAddress GlobalMethod(std::string_view declaration);

// The host's entry behind a library function, by name; null when none.
CodeAddress LibraryEntry(std::string_view name);

}  // namespace korvel
