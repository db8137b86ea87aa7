/*
 * Defines the classes that the host itself supplies to scripts: exceptions, variants, a dictionary
 * and the console application object. MakeClasses builds them all once, on the first call that
 * goes through EnsureBuiltinClasses, and leaves them in the globals that the rest of the code
 * reads. Each class reserves room for a fields struct inside its instances, which FieldsOf
 * reaches. Strings and objects held there are reference counted: the code that stores one takes a
 * reference, and the class's destroy hook gives it up. The functions at the end let the host
 * create and read such objects without knowing their layout.
 */
#include <strings.h>

#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "host/HostRuntime.h"
#include "support/Failure.h"
#include "text/KORVstring.h"

namespace korvel {
namespace {

// Erases the function's type so that it fits a method table. Nothing checks it against the
// declaration beside it, so the two have to be kept in step by hand.
template <typename Function>
CodeAddress Code(Function* function) {
  return reinterpret_cast<CodeAddress>(function);
}

// The fields of an exception that follow the header.
struct ExceptionFields {
  StringRecord* mMessage;
  int32_t mErrorNumber;
};

// The vector is created and deleted by the two hooks that MakeClasses gives the class. Entries
// keep the order in which their keys were first added, and lookups walk them one by one.
struct DictionaryFields {
  std::vector<std::pair<ObjectRef, ObjectRef>>* mEntries;
};

using VariantFields = VariantValue;

// These stay null until MakeClasses has run.
HostClass* gRuntimeException = nullptr;
HostClass* gDictionary = nullptr;
HostClass* gVariant = nullptr;
HostClass* gConsoleApplication = nullptr;

template <typename Fields>
Fields& FieldsOf(HostObject object, const HostClass* type) {
  return *static_cast<Fields*>(InstanceData(object, *type));
}

DictionaryFields& Entries(HostObject dictionary) {
  return FieldsOf<DictionaryFields>(dictionary, gDictionary);
}

// A key matches itself at once; two different variants match when their texts are equal, so a
// script can look up a value with a newly made key.
bool SameKey(HostObject a, HostObject b) {
  if (a == b) return true;
  const KORVstring x(VariantString(a));
  const KORVstring y(VariantString(b));
  return x.View() == y.View();
}

// Setting an existing key replaces its value in place and keeps its position and original key
// object; a new key goes to the end. Anything other than a dictionary is ignored.
void DictionarySetValue(HostObject dictionary, HostObject key, HostObject value) {
  if (!IsA(dictionary, gDictionary)) return;
  auto& entries = *Entries(dictionary).mEntries;
  for (auto& [existing, item] : entries) {
    if (SameKey(existing.get(), key)) {
      item = ObjectRef::Retain(value);
      return;
    }
  }
  entries.emplace_back(ObjectRef::Retain(key), ObjectRef::Retain(value));
}

HostObject DictionaryValue(HostObject dictionary, HostObject key) {
  if (!IsA(dictionary, gDictionary)) return nullptr;
  for (auto& [existing, item] : *Entries(dictionary).mEntries) {
    if (SameKey(existing.get(), key)) {
      // The caller gets a reference of its own, so the value survives even if the dictionary later
      // replaces it or is destroyed. A missing key gives null.
      LockObject(item.get());
      return item.get();
    }
  }
  return nullptr;
}

int32_t DictionaryCount(HostObject dictionary) {
  return IsA(dictionary, gDictionary) ? static_cast<int32_t>(Entries(dictionary).mEntries->size())
                                      : 0;
}

HostObject App() {
  // One object is shared by all calls; each caller gets another reference to it.
  static HostObject application = NewObject(gConsoleApplication);
  LockObject(application);
  return application;
}

std::vector<HostClass*> gExceptionClasses;

HostClass* ExceptionClass(const char* name, HostClass* superclass) {
  // The size of 0 means that these classes add no fields to those of their superclass.
  return gExceptionClasses.emplace_back(DefineClass(name, superclass, 0));
}

void MakeClasses() {
  gRuntimeException = DefineClass("RuntimeException", nullptr, sizeof(ExceptionFields));
  gExceptionClasses.push_back(gRuntimeException);
  // ExceptionObject describes the same memory as header plus fields. This check and the next tie
  // the two layouts together, so changing one without the other is caught.
  static_assert(sizeof(ObjectHeader) == offsetof(ExceptionObject, mMessage));
  KV_ASSERT(gRuntimeException->mDataOffset == offsetof(ExceptionObject, mMessage));
  gRuntimeException->mNative.mDestroy = [](HostObject object) {
    RemoveReference(
        std::exchange(FieldsOf<ExceptionFields>(object, gRuntimeException).mMessage, nullptr));
  };
  // Both properties use the same getter and differ in the offset, which counts from the start of
  // the fields, not of the object: Message is at 0 and ErrorNumber follows the pointer, at 8 on a
  // 64-bit machine.
  gRuntimeException->mProperties = {
      {"Message", "String", "Message As String", StandardGetter(), nullptr,
       offsetof(ExceptionFields, mMessage)},
      {"ErrorNumber", "Integer", "ErrorNumber As Integer", StandardGetter(), nullptr,
       offsetof(ExceptionFields, mErrorNumber)},
  };
  for (const char* name : kScriptExceptionClasses) ExceptionClass(name, gRuntimeException);

  gVariant = DefineClass("Variant", nullptr, sizeof(VariantFields));
  gVariant->mNative.mDestroy = [](HostObject object) {
    auto& fields = FieldsOf<VariantFields>(object, gVariant);
    RemoveReference(std::exchange(fields.mString, nullptr));
    RemoveReference(std::exchange(fields.mName, nullptr));
  };

  gDictionary = DefineClass("Dictionary", nullptr, sizeof(DictionaryFields));
  gDictionary->mNative = {
      [](HostObject object) {
        Entries(object).mEntries = new std::vector<std::pair<ObjectRef, ObjectRef>>;
      },
      [](HostObject object) { delete std::exchange(Entries(object).mEntries, nullptr); },
  };
  // The two Value entries are the two sides of one name: the declaration with Assigns stores and
  // the other fetches.
  gDictionary->mMethods = {
      {"Value", "Value(key As Variant, Assigns value As Variant)", Code(DictionarySetValue)},
      {"Value", "Value(key As Variant) As Variant", Code(DictionaryValue)},
      {"Count", "Count() As Integer", Code(DictionaryCount)},
  };

  gConsoleApplication = DefineClass("ConsoleApplication", nullptr, 0);
}

}  // namespace

void EnsureBuiltinClasses() {
  // A local static is initialised once, even if several threads arrive together. MakeClasses must
  // not call back into this function, which is why it uses the globals rather than accessors such
  // as VariantClass.
  static const bool made = (MakeClasses(), true);
  (void)made;
}

HostClass* RuntimeExceptionClass() { return EnsureBuiltinClasses(), gRuntimeException; }
// Finds RuntimeException or one of its script subclasses, ignoring case, or returns null.
// Comparing sizes first stops "Runtime" from matching as a prefix.
HostClass* ExceptionClassNamed(std::string_view name) {
  EnsureBuiltinClasses();
  for (HostClass* type : gExceptionClasses) {
    if (type->mName.size() == name.size() &&
        strncasecmp(type->mName.data(), name.data(), name.size()) == 0) {
      return type;
    }
  }
  return nullptr;
}

HostClass* DictionaryClassOfHost() { return EnsureBuiltinClasses(), gDictionary; }
HostClass* VariantClass() { return EnsureBuiltinClasses(), gVariant; }

HostObject NewStringVariant(HostString text) {
  HostObject variant = NewObject(VariantClass());
  // The variant holds this reference until its destroy hook releases it; the caller's own is
  // untouched.
  AddReference(text);
  FieldsOf<VariantFields>(variant, gVariant).mString = text;
  return variant;
}

HostObject NewVariant(VariantKind kind, int64_t integer, double real) {
  HostObject variant = NewObject(VariantClass());
  FieldsOf<VariantFields>(variant, gVariant) = {nullptr, kind, integer, real, nullptr};
  return variant;
}

HostObject NewStructureVariant(HostString name, HostString bytes) {
  HostObject variant = NewObject(VariantClass());
  AddReference(name);
  AddReference(bytes);
  // A structure keeps its bytes in the string field and its type's name in mName, so VariantString
  // returns the bytes for it.
  FieldsOf<VariantFields>(variant, gVariant) = {bytes, VariantKind::kStructure, 0, 0, name};
  return variant;
}

// The pointer leads into the variant itself and is valid only while that object lives.
VariantValue* VariantContents(HostObject variant) {
  return IsA(variant, VariantClass()) ? &FieldsOf<VariantFields>(variant, gVariant) : nullptr;
}

// No reference is added, so a caller that keeps the string has to take one.
HostString VariantString(HostObject variant) {
  return IsA(variant, VariantClass()) ? FieldsOf<VariantFields>(variant, gVariant).mString
                                      : nullptr;
}

// Copies the texts out in entry order, so the result doesn't depend on the dictionary's lifetime.
std::vector<std::pair<std::string, std::string>> DictionaryEntries(HostObject dictionary) {
  std::vector<std::pair<std::string, std::string>> result;
  if (!IsA(dictionary, DictionaryClassOfHost())) return result;
  for (const auto& [key, value] : *Entries(dictionary).mEntries) {
    result.emplace_back(KORVstring(VariantString(key.get())).View(),
                        KORVstring(VariantString(value.get())).View());
  }
  return result;
}

std::string ExceptionMessage(HostObject exception) {
  if (!IsA(exception, RuntimeExceptionClass())) return {};
  return std::string(
      KORVstring(FieldsOf<ExceptionFields>(exception, gRuntimeException).mMessage).View());
}

// The declaration has to match character for character, spaces included. App is found only when
// the host is configured as a console application; anything unknown gives null.
CodeAddress GlobalMethod(std::string_view declaration) {
  if (declaration == "LenB( s as string ) as integer") return LibraryEntry("StringLen");
  if (declaration == "App() as ConsoleApplication" && Settings().mConsoleApplication) {
    return Code(App);
  }
  return nullptr;
}

}  // namespace korvel
