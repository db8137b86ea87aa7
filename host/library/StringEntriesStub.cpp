/*
 * Gives the linker a definition for the text entries that LibraryEntries.h declares, with the same
 * names and signatures as those in StringEntries.cpp, so a program links one of the two files and
 * not both. Apart from StringLen, each entry hands its own name to NotBuiltYet and looks at none
 * of its arguments, which is why the unused parameter warning is off from here on. The empty
 * braces after that call give 0 for a number and null for a text or an array. No state is shared,
 * and the entries can be called in any order.
 */
#pragma GCC diagnostic ignored "-Wunused-parameter"

// Stands in for the text entries until the string operations exist.
#include "host/library/LibraryEntries.h"
#include "support/Failure.h"
namespace korvel::library {
int32_t StringDBCSAsc(HostString text) {
  NotBuiltYet("StringDBCSAsc");
  return {};
}
int32_t StringAsc(HostString text) {
  NotBuiltYet("StringAsc");
  return {};
}
HostString StringDBCSChr(int32_t codePoint) {
  NotBuiltYet("StringDBCSChr");
  return {};
}
HostString StringChr(int32_t byte) {
  NotBuiltYet("StringChr");
  return {};
}
int32_t StringCountFields(HostString text, HostString delimiter) {
  NotBuiltYet("StringCountFields");
  return {};
}
// The 0 after the call is also what a search without a match gives, so the result alone does not
// tell a caller that no search was made.
int32_t StringInStr(int32_t start, HostString text, HostString needle) {
  NotBuiltYet("StringInStr");
  return {};
}
int32_t StringInStrB(int32_t start, HostString text, HostString needle) {
  NotBuiltYet("StringInStrB");
  return {};
}
// Reports under its own name rather than passing on to StringInStr, so that the name given is that
// of the entry called.
int32_t StringExtendsInStr(HostString text, int32_t start, HostString needle) {
  NotBuiltYet("StringExtendsInStr");
  return {};
}
int32_t StringExtendsInStrB(HostString text, int32_t start, HostString needle) {
  NotBuiltYet("StringExtendsInStrB");
  return {};
}
HostString StringJoin(ArrayObject* fields, HostString delimiter) {
  NotBuiltYet("StringJoin");
  return {};
}
HostString StringDBCSLeft(HostString text, int32_t count) {
  NotBuiltYet("StringDBCSLeft");
  return {};
}
HostString StringLeft(HostString text, int32_t count) {
  NotBuiltYet("StringLeft");
  return {};
}
int32_t StringDBCSLen(HostString text) {
  NotBuiltYet("StringDBCSLen");
  return {};
}
// Needs no string operations, since the record carries its length in bytes: a text holding one
// three-byte UTF-8 character gives 3. Null is the empty text and gives 0. StringDBCSLen counts
// characters, which depend on the encoding, and so cannot be answered from this field alone.
int32_t StringLen(HostString text) { return text ? static_cast<int32_t>(text->mLength) : 0; }
HostString StringLCase(HostString text) {
  NotBuiltYet("StringLCase");
  return {};
}
HostString runLTrim(HostString text) {
  NotBuiltYet("runLTrim");
  return {};
}
HostString StringDBCSMid3(HostString text, int32_t start, int32_t count) {
  NotBuiltYet("StringDBCSMid3");
  return {};
}
HostString StringDBCSMid2(HostString text, int32_t start) {
  NotBuiltYet("StringDBCSMid2");
  return {};
}
HostString StringMid3(HostString text, int32_t start, int32_t count) {
  NotBuiltYet("StringMid3");
  return {};
}
HostString StringMid2(HostString text, int32_t start) {
  NotBuiltYet("StringMid2");
  return {};
}
HostString StringNthField(HostString text, HostString delimiter, int32_t index) {
  NotBuiltYet("StringNthField");
  return {};
}
HostString StringReplace(HostString text, HostString old, HostString replacement) {
  NotBuiltYet("StringReplace");
  return {};
}
HostString StringReplaceAll(HostString text, HostString old, HostString replacement) {
  NotBuiltYet("StringReplaceAll");
  return {};
}
HostString StringReplaceB(HostString text, HostString old, HostString replacement) {
  NotBuiltYet("StringReplaceB");
  return {};
}
HostString StringReplaceAllB(HostString text, HostString old, HostString replacement) {
  NotBuiltYet("StringReplaceAllB");
  return {};
}
HostString StringDBCSRight(HostString text, int32_t count) {
  NotBuiltYet("StringDBCSRight");
  return {};
}
HostString StringRight(HostString text, int32_t count) {
  NotBuiltYet("StringRight");
  return {};
}
HostString runRTrim(HostString text) {
  NotBuiltYet("runRTrim");
  return {};
}
// The result here is null, not an array with an upper bound of -1, so it has no table or elements
// to reach.
ArrayObject* StringSplit(HostString text, HostString delimiter) {
  NotBuiltYet("StringSplit");
  return {};
}
// A 0 from a comparison means that the texts are equal; here it says nothing about them.
int32_t StringStrCompare(HostString a, HostString b, int32_t mode) {
  NotBuiltYet("StringStrCompare");
  return {};
}
HostString StringTitleCase(HostString text) {
  NotBuiltYet("StringTitleCase");
  return {};
}
HostString runTrim(HostString text) {
  NotBuiltYet("runTrim");
  return {};
}
HostString StringUCase(HostString text) {
  NotBuiltYet("StringUCase");
  return {};
}
}  // namespace korvel::library
