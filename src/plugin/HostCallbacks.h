// How the members that the host offers a script become declarations that the compiler can call:
// each one an external method of the framework unit, whose link name leads to its code.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "abi/PluginRecords.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/tac/TacAddr.h"
#include "compiler/core/types/IRDataType.h"
#include "plugin/ScriptEngine.h"
#include "text/StringMap.h"

namespace korvel {

// Link name to the address of the host's code.
using HostEntryMap = StringMap<CodeAddress>;

// Variants, objects, structures and types known by name cannot pass between host and script,
// neither as such nor by reference nor as the elements of an array.
bool IsSupportedHostType(const IRDataType& type);

// The host methods that a script is offered, in the order they were accepted.
class HostMethodList {
 public:
  // The context's address becomes the hidden first argument of its methods.
  HostMethodList(HostObject context, HostEntryMap& entries)
      : mContext(context), mEntries(entries) {}

  // Takes a method declared by a host member: drops it when a type is unsupported, names its link,
  // enters its code, and gives a context method its hidden receiver. It replaces an earlier method
  // of the same name and signature, both Extends forms or neither, and of the same origin: a
  // context method never hides a library function, nor the other way round.
  void Accept(std::unique_ptr<MethodSymbol> method, const HostMethod& record);

  // Hands the methods to the unit, in order.
  void AddTo(MemberSymbol& unit);

  struct Accepted {
    std::unique_ptr<MethodSymbol> mMethod;
    bool mIsContextMember;
  };
  const std::vector<Accepted>& Methods() const { return mMethods; }

 private:
  HostObject mContext;
  HostEntryMap& mEntries;
  std::vector<Accepted> mMethods;
};

// Declares the accessors of a context property as methods of the unit: a getter named as the
// property, and a setter that the script assigns to. Both take the context and the property's
// parameter as hidden arguments.
void DeclareHostProperty(MemberSymbol& unit, const KORVstring& name, const IRDataType& type,
                         const HostProperty& record, HostObject context, HostEntryMap& entries);

// The name of a host method declared as "Function Name(" or "Sub Name(", keywords in any case;
// empty when the declaration is written otherwise.
std::string_view PlainMethodName(std::string_view declaration);

// Whether a text holds a name where a name can stand, ASCII letters compared without their case
// as names are: what every mention of the name in the text needs. A name token runs to the end of
// its run of name bytes (letters, digits, `_` and bytes of 0x80 and above), and may begin inside
// it, after a number or a prefixed literal: so the text is indexed once by the ends of its runs,
// and each name is looked up in the index.
class NameSearch {
 public:
  explicit NameSearch(std::string_view text);
  // The index points into the lowered text.
  NameSearch(const NameSearch&) = delete;
  NameSearch& operator=(const NameSearch&) = delete;
  bool MayMention(std::string_view name) const;

 private:
  // Longer names are searched for in the text itself.
  static constexpr size_t kLongestIndexed = 64;

  std::string mLowered;
  // Each end of a run that starts with an ASCII letter, up to kLongestIndexed bytes long.
  std::unordered_set<std::string_view> mRunEnds;
};

// Declares the engine's host members in the framework unit, but for the host methods of a plain
// declaration whose name the source cannot mention: a script calls nothing that it does not name,
// and reading the library's declarations takes longer than compiling a short script.
void EncodeHostCallbacks(const ScriptEngine& engine, MemberSymbol& framework, HostEntryMap* entries,
                         std::string_view source);

// An address or offset as the constant of a pointer-wide integer.
inline ConstantValue AddressConstant(intptr_t value) {
  if constexpr (sizeof(value) == 8) return ConstantValue(static_cast<int64_t>(value));
  return ConstantValue(static_cast<int32_t>(value));
}

// The link name of an accessor: "_" and the address in upper-case hexadecimal digits, two for
// each byte of a pointer.
KORVstring AccessorLinkName(CodeAddress address);

}  // namespace korvel
