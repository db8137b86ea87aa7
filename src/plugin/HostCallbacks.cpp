/*
 * Turns the host's method and property records into external methods of the framework unit, and
 * enters the code address behind each link name in one shared map. EncodeHostCallbacks drives it:
 * it indexes the script's source with NameSearch, passes over methods that the source cannot
 * mention, parses the others and gives them to HostMethodList, which settles duplicates before
 * AddTo moves them into the unit. Properties follow unfiltered through DeclareHostProperty. The
 * context's address is written into hidden parameters, so the declarations hold for that context
 * alone.
 */
#include "plugin/HostCallbacks.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <functional>

#include "compiler/core/symbols/LinkNames.h"
#include "compiler/core/symbols/PropertySymbol.h"
#include "compiler/core/tac/TacAddr.h"
#include "compiler/miner/DeclarationParser.h"
#include "platform/ASCIICase.h"
#include "support/Failure.h"

namespace korvel {
namespace {

// Hidden arguments that carry an address or an offset are as wide as a pointer.
const IRDataType kAddressType{sizeof(void*) == 8 ? kSInt64Type : kSInt32Type};

std::unique_ptr<ParameterSymbol> HiddenParameter(const char* name, intptr_t value) {
  // The value becomes a constant default, fixed when the declaration is made and not read again at
  // a call.
  auto parameter = std::make_unique<ParameterSymbol>(KORVstring(name));
  parameter->SetType(kAddressType);
  parameter->SetDefaultValue(
      std::make_unique<ParameterDefaultValue>(AddressConstant(value), kAddressType));
  parameter->SetParameterKind(ParameterSymbol::kHidden);
  return parameter;
}

bool HasSupportedTypes(const MethodSymbol& method) {
  if (!IsSupportedHostType(method.GetReturnType())) return false;
  for (uint32_t index = 0; index < method.CountParameters(); ++index) {
    if (!IsSupportedHostType(method.GetParameter(index)->GetType())) return false;
  }
  return true;
}

// The exact comparison of signatures passes over the first parameter, the receiver of a method;
// a library function has none, so its first parameter must agree as well.
bool StandsFor(const HostMethodList::Accepted& earlier, const MethodSymbol& method,
               bool isContextMember) {
  const MethodSymbol& other = *earlier.mMethod;
  if (earlier.mIsContextMember != isContextMember || !(other.Name() == method.Name()) ||
      other.IsExtensionMethod() != method.IsExtensionMethod() ||
      !SignaturesMatchExactly(&other, &method)) {
    return false;
  }
  // Library functions Foo(Integer) and Foo(String) differ only in the parameter that the exact
  // comparison skips; without the check below, the second would replace the first. For context
  // methods that parameter is the hidden receiver, which Accept has inserted by now.
  if (isContextMember || method.CountParameters() == 0) return true;
  return other.GetParameter(0)->GetType() == method.GetParameter(0)->GetType() &&
         other.GetParameter(0)->GetRole() == method.GetParameter(0)->GetRole();
}

}  // namespace

bool IsSupportedHostType(const IRDataType& type) {
  // The reference comes off before the array, so a reference to an array of variants is reduced to
  // the variant and refused.
  IRDataType held = type;
  if (held.GetMainType() == kReferenceType) held = held.AsElement();
  if (held.IsArray()) held = held.AsElement();
  switch (held.GetMainType()) {
    case kVariantType:
    case kObjectType:
    case kStructureType:
    case kNamedType: return false;
    default: return true;
  }
}

KORVstring AccessorLinkName(CodeAddress address) {
  // Room for the underscore, the digits and the closing zero: 18 bytes for a 64-bit pointer. There
  // the address 0x1234ABCD gives "_000000001234ABCD"; the padding keeps every name the same
  // length.
  char digits[2 + 2 * sizeof(void*)];
  std::snprintf(digits, sizeof digits, "_%0*" PRIXPTR, static_cast<int>(2 * sizeof(void*)),
                reinterpret_cast<uintptr_t>(address));
  return KORVstring(digits, kEncodingASCII);
}

void HostMethodList::Accept(std::unique_ptr<MethodSymbol> method, const HostMethod& record) {
  if (!method || !HasSupportedTypes(*method)) return;
  const bool isContextMember = record.mIsContextMember;
  // The link name is made before the hidden receiver is inserted, so it reflects the declared
  // parameters only. The prefix keeps a context method's entry apart from that of a library
  // function with the same signature.
  KORVstring link = MangledMethodName(method.get(), KORVstring());
  if (isContextMember) link = KORVstring("_ctxt_", kEncodingUTF8) + link;
  method->SetLinkName(link);
  method->SetExternal(true);
  mEntries.SetEntry(link, record.mEntry);
  if (isContextMember) {
    method->InsertParameter(0, HiddenParameter("self", reinterpret_cast<intptr_t>(mContext)));
  }
  for (Accepted& earlier : mMethods) {
    if (StandsFor(earlier, *method, isContextMember)) {
      // The later declaration wins but keeps the earlier one's place in the order.
      earlier.mMethod = std::move(method);
      return;
    }
  }
  mMethods.push_back({std::move(method), isContextMember});
}

void HostMethodList::AddTo(MemberSymbol& unit) {
  for (Accepted& accepted : mMethods) unit.AddMethod(std::move(accepted.mMethod));
  // The moved-from entries hold null methods, which StandsFor would dereference if another method
  // were accepted.
  mMethods.clear();
}

void DeclareHostProperty(MemberSymbol& unit, const KORVstring& name, const IRDataType& type,
                         const HostProperty& record, HostObject context, HostEntryMap& entries) {
  if (!IsSupportedHostType(type) || type.IsArray()) return;
  const auto declare = [&](CodeAddress accessor, bool isSetter) {
    auto method = std::make_unique<MethodSymbol>(name);
    // The name comes from the address alone, so properties that share an accessor share its entry,
    // and the "param" argument tells them apart.
    const KORVstring link = AccessorLinkName(accessor);
    method->SetLinkName(link);
    method->SetExternal(true);
    entries.SetEntry(link, accessor);
    method->AddParameter(HiddenParameter("Self", reinterpret_cast<intptr_t>(context)));
    method->AddParameter(HiddenParameter("param", record.mParameter));
    if (isSetter) {
      auto value = std::make_unique<ParameterSymbol>(KORVstring("value"));
      value->SetType(type);
      value->SetRole(ParameterSymbol::kAssigns);
      method->AddParameter(std::move(value));
    } else {
      method->SetReturnType(type);
    }
    // The accessor is entered a second time under its mangled name, which can be made only now
    // that the parameters and the return type are set.
    entries.SetEntry(MangledMethodName(method.get(), KORVstring()), accessor);
    unit.AddMethod(std::move(method));
  };
  if (record.mGetter) declare(record.mGetter, false);
  if (record.mSetter) declare(record.mSetter, true);
}

// The result is a view into the declaration, so it lives no longer than that text. "sub  Beep (n
// as Integer)" gives "Beep", while "Function A.B(x)" gives nothing, because a dot follows the
// first name. An empty result makes EncodeHostCallbacks parse the declaration whatever the source
// says.
std::string_view PlainMethodName(std::string_view declaration) {
  const auto isLetter = [](char c) {
    const uint8_t lower = LowerASCII(static_cast<uint8_t>(c));
    return lower >= 'a' && lower <= 'z';
  };
  const auto isNameCharacter = [&](char c) {
    return isLetter(c) || (c >= '0' && c <= '9') || c == '_';
  };
  const auto skipSpaces = [&] {
    while (!declaration.empty() && (declaration.front() == ' ' || declaration.front() == '\t')) {
      declaration.remove_prefix(1);
    }
  };
  skipSpaces();
  const size_t keyword = StartsWithIgnoringASCIICase(declaration, "Function ") ? 9
                         : StartsWithIgnoringASCIICase(declaration, "Sub ")    ? 4
                                                                               : 0;
  if (keyword == 0) return {};
  declaration.remove_prefix(keyword);
  skipSpaces();
  size_t length = 0;
  while (length < declaration.size() && isNameCharacter(declaration[length])) ++length;
  const std::string_view name = declaration.substr(0, length);
  declaration.remove_prefix(length);
  skipSpaces();
  // A name that starts with a digit or an underscore must come back empty: NameSearch indexes only
  // endings that start with a letter, so it would miss such a name and the method would be
  // dropped.
  if (name.empty() || !isLetter(name.front()) || !declaration.starts_with('(')) {
    return {};
  }
  return name;
}

NameSearch::NameSearch(std::string_view text) : mLowered(LoweredASCII(text)) {
  const auto inName = [](char c) {
    const auto byte = static_cast<uint8_t>(c);
    return (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '_' ||
           byte >= 0x80;
  };
  // Taking substr of the view keeps the indexed pieces inside mLowered; substr of the string
  // itself would make temporaries and leave the set with dangling views.
  const std::string_view lowered = mLowered;
  for (size_t start = 0; start < lowered.size();) {
    if (!inName(lowered[start])) {
      ++start;
      continue;
    }
    size_t end = start;
    while (end < lowered.size() && inName(lowered[end])) ++end;
    // Starts at most kLongestIndexed bytes before the end of the run, so a run of 100 bytes is
    // indexed from its offset 36. The inner minimum keeps the subtraction from wrapping. The run
    // "2to_x" yields "to_x", "o_x" and "x".
    for (size_t first = std::max(start, end - std::min(end - start, kLongestIndexed)); first < end;
         ++first) {
      if (lowered[first] >= 'a' && lowered[first] <= 'z') {
        mRunEnds.insert(lowered.substr(first, end - first));
      }
    }
    start = end;
  }
}

bool NameSearch::MayMention(std::string_view name) const {
  const std::string lowered = LoweredASCII(name);
  if (lowered.size() <= kLongestIndexed) return mRunEnds.contains(lowered);
  // A long name is accepted anywhere in the text, even inside a longer word. Such a false hit
  // costs only the parsing of one more declaration, whereas a false miss would hide a method from
  // the script.
  return std::search(mLowered.begin(), mLowered.end(),
                     std::boyer_moore_horspool_searcher(lowered.begin(), lowered.end())) !=
         mLowered.end();
}

void EncodeHostCallbacks(const ScriptEngine& engine, MemberSymbol& framework, HostEntryMap* entries,
                         std::string_view source) {
  if (!KV_CHECK(entries, "entryTable")) return;
  const NameSearch mentions(source);
  HostMethodList methods(engine.GetContext(), *entries);
  for (const HostMethod& record : engine.HostMethods()) {
    const std::string_view name = PlainMethodName(record.mDeclaration.View());
    if (!name.empty() && !mentions.MayMention(name)) continue;
    // A declaration that yields no method arrives as null, and Accept ignores it.
    methods.Accept(ExtractMethodDeclaration(record.mDeclaration.CString(), nullptr), record);
  }
  methods.AddTo(framework);
  for (const HostProperty& record : engine.HostProperties()) {
    const std::unique_ptr<PropertySymbol> property =
        ExtractPropertyDeclaration(record.mDeclaration.CString());
    if (!property) continue;
    DeclareHostProperty(framework, property->Name(), property->GetType(), record,
                        engine.GetContext(), *entries);
  }
}

}  // namespace korvel
