/*
 * Builds the texts that types and methods are known by at link time. AppendTypeCode turns a type
 * into its code, calling itself for the element of an array or reference, and names and signatures
 * are put together from those codes. The first '%' of a name marks where its result part begins;
 * AppendParameterCode and SetResultCode look for it to extend a name step by step.
 */
#include "compiler/core/symbols/LinkNames.h"

#include <array>
#include <string>
#include <string_view>

#include "compiler/core/symbols/KnownNames.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "support/Failure.h"

namespace korvel {

namespace {

// The code of each main type; empty where the code is built from more than the main type.
constexpr std::array<std::string_view, kQtyMainTypes> kTypeCodes = [] {
  std::array<std::string_view, kQtyMainTypes> codes{};
  codes[kBooleanType] = "b";
  codes[kSInt8Type] = "i1";
  codes[kUInt8Type] = "u1";
  codes[kSInt16Type] = "i2";
  codes[kUInt16Type] = "u2";
  codes[kSInt32Type] = "i4";
  codes[kUInt32Type] = "u4";
  codes[kSInt64Type] = "i8";
  codes[kUInt64Type] = "u8";
  codes[kReal32Type] = "f4";
  codes[kReal64Type] = "f8";
  codes[kCurrencyType] = "e";
  codes[kStringType] = "s";
  codes[kColorType] = "c";
  codes[kVariantType] = "v";
  codes[kPtrType] = "p";
  return codes;
}();

std::string Bytes(const KORVstring& text) { return std::string(text.View()); }

// The code is appended, so a nested type reads from the outside in: a reference to a
// two-dimensional array of Int16 gives "&A2i2".
void AppendTypeCode(std::string& out, const IRDataType& type) {
  const MainType main = type.GetMainType();
  switch (main) {
    case kObjectType: out += "o<" + Bytes(type.ToString()) + ">"; return;
    case kStructureType: out += "t<" + Bytes(type.ToString()) + ">"; return;
    case kReferenceType:
      out += "&";
      AppendTypeCode(out, type.AsElement());
      return;
    case kArrayType:
      out += "A" + std::to_string(type.GetDimensions());
      AppendTypeCode(out, type.AsElement());
      return;
    default: break;
  }
  const std::string_view code = main < kQtyMainTypes ? kTypeCodes[main] : std::string_view();
  // Reached by a main type beyond the table or without an entry in it; the type's own text stands
  // in for a code.
  if (code.empty()) {
    out += "?<" + Bytes(type.ToString()) + ">";
    return;
  }
  out += code;
  // An integer type that stands for a declaration has that name added, as in "i4<E>", so overloads
  // that differ only in the enumeration get different link names.
  if (type.IsInteger()) out += Bytes(EnumSuffix(type));
}

std::string ResultCode(const IRDataType& type) {
  std::string code;
  if (!type.IsNoType()) AppendTypeCode(code, type);
  return code;
}

KORVstring Text(const std::string& bytes, TextEncoding encoding = kEncodingUTF8) {
  return KORVstring(std::string_view(bytes), encoding);
}

}  // namespace

KORVstring TypeCode(const IRDataType& type) {
  std::string code;
  AppendTypeCode(code, type);
  return Text(code, kEncodingASCII);
}

KORVstring EnumSuffix(const IRDataType& type) {
  if (!type.Declaration()) return {};
  return Text("<" + Bytes(type.ToString()) + ">", kEncodingASCII);
}

KORVstring MangledMethodName(const MethodSymbol* method, const KORVstring& owner) {
  if (!KV_CHECK(method)) return {};
  // An external method's link name wins over an alias, and neither gets an owner, flags or
  // signature added.
  if (method->External()) return method->GetLinkName();
  if (!method->GetAlias().IsEmpty()) return method->GetAlias();
  // Long names make long link names; they are kept whole.
  std::string id;
  if (!owner.IsEmpty()) id += Bytes(owner) + ".";
  if (method->IsSetterMethod()) id += "=";
  if (method->IsParamArrayMethod()) id += "*";
  if (method->IsExtensionMethod()) id += "$";
  if (method->IsShared()) id += "!";
  id += Bytes(method->Name());
  // Without parameters or a result the name ends here, as in "C.Run". A shared Find in C with an
  // Int32 result and one String parameter becomes "C.!Find%i4%s".
  if (method->CountParameters() or !method->GetReturnType().IsNoType()) {
    id += "%" + ResultCode(method->GetReturnType()) + "%";
    for (uint32_t index = 0; index < method->CountParameters(); ++index) {
      AppendTypeCode(id, method->GetParameter(index)->GetType());
    }
  }
  return Text(id);
}

KORVstring MethodTypeSignature(const MethodSymbol* signature) {
  if (!KV_CHECK(signature)) return {};
  std::string text = "%" + ResultCode(signature->GetReturnType()) + "%";
  for (uint32_t index = 0; index < signature->CountParameters(); ++index) {
    const ParameterSymbol* parameter = signature->GetParameter(index);
    // Self is skipped so that methods of different classes with the same declared parameters and
    // result give the same text.
    if (parameter->GetRole() != ParameterSymbol::kImplicitSelf) {
      AppendTypeCode(text, parameter->GetType());
    }
  }
  return Text(text);
}

KORVstring AppendParameterCode(const KORVstring& text, const IRDataType& type) {
  std::string out = Bytes(text);
  // A name without '%' gets the empty result part first: "Run" with Int32 gives "Run%%i4", and
  // adding String after that gives "Run%%i4s".
  if (out.find('%') == std::string::npos) out += "%%";
  AppendTypeCode(out, type);
  return Text(out);
}

KORVstring SetResultCode(const KORVstring& text, const IRDataType& type) {
  std::string out = Bytes(text);
  const std::string code = ResultCode(type);
  const size_t percent = out.find('%');
  if (percent == std::string::npos or percent == 0) {
    out += "%" + code + "%";
  } else {
    // Insertion replaces nothing, so the result part must still be empty: Real64 turns "Run%%i4"
    // into "Run%f8%i4".
    out.insert(percent + 1, code);
  }
  return Text(out);
}

KORVstring QualifiedName(const KORVstring& prefix, const KORVstring& name) {
  if (prefix.IsEmpty()) return name;
  return prefix + KORVstring(".") + name;
}

KORVstring ColonJoinedName(const KORVstring& a, const KORVstring& b) {
  return a + KORVstring(":") + b;
}

KORVstring LookupFunctionName(const KORVstring& owner) {
  // The result code is added before the owner goes in front, so a '%' in the owner's name cannot
  // be taken for the result part.
  return QualifiedName(owner,
                       SetResultCode(WellKnownName(KnownName::Lookup), IRDataType(kPtrType)));
}

}  // namespace korvel
