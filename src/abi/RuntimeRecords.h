// The records that generated code and the host both read and write. Generated code takes their
// offsets from RuntimeLayout.def; the host uses the fields' names. Fields marked "host" are never
// touched by generated code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/StringRecord.h"

namespace korvel {

// The address of a function, whatever its prototype.
using CodeAddress = void*;

// What a step of a chain of additions of texts answers: the chain's text and its state. Generated
// code declares it as the pair {ptr, i32}, which comes back in two registers as this does.
struct ChainStep {
  StringRecord* text;
  uint32_t state;
};

// A vtable is an array of these.
struct VtableSlot {
  CodeAddress mFunction;
};

struct AttributeEntry {
  StringRecord* mName;
  StringRecord* mValue;
  bool mHasValue;
};

// How method, event and property entries begin, so that one routine can give any its attributes.
struct MemberEntry {
  StringRecord* mName;
  int32_t mFlags;
  int32_t mAttributeCount;      // host
  AttributeEntry* mAttributes;  // host
};

enum MemberFlags : int32_t {
  kMemberPublic = 1,
  kMemberShared = 2,
  kMethodIsSetter = 4,
  kMethodTakesParamArray = 8,
  kPropertyIsWritable = 4,
  kPropertyIsStored = 8,  // it has storage in the object, which the host may release itself
};

struct MethodEntry {
  MemberEntry mMember;
  StringRecord* mSignature;
  CodeAddress mFunction;
  CodeAddress mInvoker;  // Takes its arguments from an array of Variants.
};

struct DelegateObject;

struct EventEntry {
  MemberEntry mMember;
  CodeAddress mHandler;           // The method of a subclass that handles the event.
  DelegateObject* mAddedHandler;  // Set by AddHandler, in an object's own copy of the table.
};

struct PropertyEntry {
  MemberEntry mMember;
  StringRecord* mTypeCode;
  int32_t mDataOffset;  // From the start of the object.
  CodeAddress mGetter;
  CodeAddress mSetter;
  CodeAddress mIntrospectionGetter;
  CodeAddress mIntrospectionSetter;
};

struct ClassInfo;

struct InterfaceEntry {
  ClassInfo* mInterface;
  int32_t mSlotCount;
  VtableSlot* mVtable;
};

// Describes a class or an interface. RuntimeNewClass makes it with its tables, and generated code
// fills it in.
struct ClassInfo {
  void* mHostData;         // host
  ClassInfo* mSuperclass;  // host
  StringRecord* mName;
  int32_t mInstanceSize;  // The object header included.
  bool mIsInterface;
  int32_t mReserved;
  CodeAddress mInitializer;
  CodeAddress mDestructor;
  CodeAddress mFinalizer;
  int32_t mSlotCount;
  VtableSlot* mVtable;
  int32_t mMethodCount;  // host, as are the other counts
  MethodEntry* mMethods;
  int32_t mEventCount;
  EventEntry* mEvents;
  int32_t mPropertyCount;
  PropertyEntry* mProperties;
  int32_t mAttributeCount;
  AttributeEntry* mAttributes;
  int32_t mInterfaceCount;
  InterfaceEntry mInterfaces[1];  // mInterfaceCount of them, in the record's own block.
};

// The first 24 bytes of every object, whatever the width of a pointer.
struct ObjectHeader {
  VtableSlot* mVtable;
#if UINTPTR_MAX == UINT32_MAX
  uint32_t mUnused;
#endif
  EventEntry* mEvents;
  // Generated code counts a reference up, and down while others remain; the host does the rest.
  uint32_t mReferenceCount;
  uint32_t mHostFlags;  // host
#if UINTPTR_MAX == UINT32_MAX
  uint32_t mPadding;
#endif
};

struct WeakReferenceObject {
  ObjectHeader mHeader;
  void* mHostData;
  ObjectHeader* mTarget;  // Null once the object is gone.
};

struct DelegateObject {
  ObjectHeader mHeader;
  CodeAddress mInvoker;  // The stub that passes a call on to mFunction.
  CodeAddress mFunction;
  ObjectHeader* mTarget;     // Null, the bound object, or a WeakReferenceObject for it.
  StringRecord* mSignature;  // host
  int32_t mIsWeak;
};

// The operations of one kind of array. Each takes the array first; a structure travels by address.
struct ArrayImplementationTable {
  CodeAddress mGetChecked;  // (subscripts...) -> element
  CodeAddress mSetChecked;  // (value, subscripts...)
  CodeAddress mGetUnchecked;
  CodeAddress mSetUnchecked;
  CodeAddress mRedim;     // (upper bounds...)
  CodeAddress mInsert;    // (index, value)
  CodeAddress mRemove;    // (index)
  CodeAddress mSort;      // ()
  CodeAddress mSortWith;  // (companion arrays..., nil)
  CodeAddress mIndexOf;   // (value, start) -> index
  CodeAddress mShuffle;   // ()
  CodeAddress mUBound;    // (dimension, from 1) -> upper bound
};

// How every array begins; the rest is the host's. Compiled code reads an element of one or two
// dimensions in place when each subscript is below its dimension's direct extent, and calls the
// table otherwise. The extents are those of an array of one or two dimensions that holds its
// elements itself, and 0 for every other array, a view among them.
struct ArrayObject {
  ObjectHeader mHeader;
  const ArrayImplementationTable* mTable;
  unsigned char* mElements;  // Null for a view.
  uint32_t mDirectCount;     // Of the first dimension: the count of an array of one.
  uint32_t mDirectColumns;   // Of the second dimension of an array of two.
};

// Tells CreateArray what the elements are.
enum class ArrayElementCode : int32_t {
  kInt32 = 0,
  kSingle = 1,
  kDouble = 2,
  kString = 3,
  kObject = 4,  // Variants too.
  kUInt8 = 5,
  kInt8 = 6,
  kUInt16 = 7,
  kInt16 = 8,
  kUInt32 = 9,
  kUInt64 = 10,
  kInt64 = 11,
  kStructure = 12,
  kPtr = 13,
  kColor = 14,
  kCurrency = 15,
  kBoolean = 16,
};

// A Currency is an Int64 that counts ten-thousandths.
inline constexpr int64_t kCurrencyScale = 10000;

// How an instance of the host's RuntimeException, or of any subclass, begins. Scripts reach the two
// fields as the stored properties Message and ErrorNumber.
struct ExceptionObject {
  ObjectHeader mHeader;
  StringRecord* mMessage;
  int32_t mErrorNumber;
};

// The host's entry that compiled code calls, with the class's name, for the record of
// RuntimeException or of one of the subclasses below.
inline constexpr const char* kHostClassRecordEntry = "RuntimeHostClassRecord";

// The routine that the prologue of a function translated by LLVM calls when the frame would reach
// below the stack limit, by the name that LLVM's code generator gives it; the host binds it to
// the routine of intrinsic RuntimeCheckStack.
inline constexpr const char* kFrameOverflowEntry = "__morestack";

// The subclasses of RuntimeException that the host defines and every script may name.
inline constexpr const char* kScriptExceptionClasses[] = {
    "NilObjectException",    "OutOfBoundsException",   "IllegalCastException",
    "TypeMismatchException", "StackOverflowException", "FunctionNotFoundException",
    "OutOfMemoryException",
};

}  // namespace korvel
