/*
 * Finds an encoding two strings can share and converts strings between encodings with as little
 * work as it can. CommonEncoding decides from the encoding numbers alone. ConvertToSameEncoding
 * first asks it for an answer that needs no conversion, and otherwise sends one or both strings
 * through ConvertTextEncoding. That function tries the thread's last conversion, then a mere
 * relabelling of ASCII bytes, and last a TextConverter. A failed conversion travels up as the nil
 * string, which ConvertToSameEncoding turns into kEncodingNone.
 */
#include "text/TextEncoding.h"

#include <memory>
#include <string>

#include "platform/ASCIICase.h"
#include "platform/TextConverter.h"
#include "support/Failure.h"

namespace korvel {
namespace {

bool IsPlainUTF16(TextEncoding encoding) { return encoding >= 0x0100 && encoding <= 0x01FF; }

// The last conversion, kept because the same string is often converted again at once (a map key
// on every lookup), and the converter of the last pair of encodings. Each thread has its own.
struct ConversionCache {
  KORVstring mSource;
  TextEncoding mSourceEncoding = kEncodingNone;
  KORVstring mResult;
  // A fresh cache matches no request, because ConvertTextEncoding returns before the lookup when
  // the target is kEncodingNone.
  TextEncoding mTarget = kEncodingNone;
  std::unique_ptr<TextConverter> mConverter;
};

ConversionCache& Cache() {
  thread_local ConversionCache cache;
  return cache;
}

KORVstring Relabelled(const KORVstring& s, TextEncoding target) {
  KORVstring copy;
  copy.Assign(s.CString(), s.Length(), target);
  return copy;
}

KORVstring Converted(const KORVstring& s, TextEncoding target) {
  ConversionCache& cache = Cache();
  // Opening is skipped while the pair of encodings stays the same. After a failed Open the pointer
  // is null, so the next call tries again.
  if (!cache.mConverter || cache.mConverter->From() != s.Encoding() ||
      cache.mConverter->To() != target) {
    cache.mConverter = TextConverter::Open(s.Encoding(), target);
    if (!cache.mConverter) return {};
  }
  std::string out;
  if (!cache.mConverter->Convert(s.View(), out)) return {};
  KORVstring result;
  result.Assign(out.data(), out.size(), target);
  return result;
}

}  // namespace

bool IsUTF16Encoding(TextEncoding encoding) {
  return encoding == kEncodingUTF16 || encoding == kEncodingUTF16BE || encoding == kEncodingUTF16LE;
}

bool IsUTF32Encoding(TextEncoding encoding) {
  return encoding == kEncodingUTF32 || encoding == kEncodingUTF32BE || encoding == kEncodingUTF32LE;
}

bool KeepsASCII(TextEncoding encoding) {
  return !IsPlainUTF16(encoding) && !IsUTF16Encoding(encoding) && !IsUTF32Encoding(encoding);
}

TextEncoding SystemTextEncoding() { return kEncodingUTF8; }

TextEncoding TextEncodingFromName(const KORVstring& name) {
  TextEncoding encoding = kEncodingNone;
  if (EncodingOfCharsetName(name.View(), encoding)) return encoding;
  const std::string_view text = name.View();
  // Only the start of the name counts, in any ASCII case, so "SYSTEM 7" gives UTF-8 too. Charset
  // names were tried first and win.
  if (StartsWithIgnoringASCIICase(text, "System") ||
      StartsWithIgnoringASCIICase(text, "SmallSystem")) {
    return SystemTextEncoding();
  }
  return kEncodingNone;
}

TextEncoding CommonEncoding(TextEncoding a, TextEncoding b, bool allowConversion) {
  if (a == b) return a;
  const auto isByteUnicode = [](TextEncoding e) {
    return e == kEncodingASCII || e == kEncodingUTF8;
  };
  // From here the cases run from cheap to costly: up to the allowConversion test, the bytes of
  // both texts can stay as they are. ASCII with Mac Roman gives Mac Roman, for example.
  if (isByteUnicode(a) && isByteUnicode(b)) return kEncodingUTF8;
  if (a == kEncodingASCII && KeepsASCII(b)) return b;
  if (b == kEncodingASCII && KeepsASCII(a)) return a;
  if (!allowConversion) return kEncodingNone;
  // UTF-16 is chosen only when one side has it and the other is not UTF-8: Mac Roman with UTF-16
  // gives UTF-16, but UTF-8 with UTF-16 gives UTF-8.
  if (a != kEncodingUTF16 && b != kEncodingUTF16) return kEncodingUTF8;
  return a == kEncodingUTF8 || b == kEncodingUTF8 ? kEncodingUTF8 : kEncodingUTF16;
}

TextEncoding ConvertToSameEncoding(KORVstring* s1, KORVstring* s2) {
  if (!KV_CHECK(s1 and s2)) return kEncodingNone;
  // A nil string fits any encoding, so the other string's encoding is the answer and nothing is
  // converted.
  if (!s1->Record()) return s2->Encoding();
  const TextEncoding a = s1->Encoding();
  const TextEncoding b = s2->Encoding();
  if (!s2->Record() || a == b) return a;
  if (a == kEncodingNone || b == kEncodingNone) return kEncodingNone;
  // The strings keep their own labels here: an ASCII and a UTF-8 string answer UTF-8 with neither
  // replaced.
  if (TextEncoding shared = CommonEncoding(a, b, false); shared != kEncodingNone) return shared;
  const bool toUTF16 =
      (a == kEncodingUTF16 || b == kEncodingUTF16) && a != kEncodingUTF8 && b != kEncodingUTF8;
  const TextEncoding target = toUTF16 ? kEncodingUTF16 : kEncodingUTF8;
  if (a != target) {
    KORVstring converted = ConvertTextEncoding(*s1, target);
    if (converted.IsEmpty()) return kEncodingNone;
    *s1 = std::move(converted);
  }
  if (b == target) return target;
  KORVstring converted = ConvertTextEncoding(*s2, target);
  if (converted.IsEmpty()) return kEncodingNone;
  *s2 = std::move(converted);
  return target;
}

KORVstring ConvertTextEncoding(const KORVstring& s, TextEncoding target) {
  const TextEncoding source = s.Encoding();
  if (target == kEncodingNone || !s.Record() || source == kEncodingNone || source == target) {
    return s;
  }
  ConversionCache& cache = Cache();
  // The source's encoding is part of the key: SetEncoding can relabel the remembered record.
  if (cache.mSource.Record() == s.Record() && cache.mSourceEncoding == source &&
      cache.mTarget == target) {
    return cache.mResult;
  }
  const bool unicodeTarget = (target >= 0x0100 && target <= 0x0200) || target > 0xFFFF;
  // ASCII bytes are already valid in UTF-8 and in the non-Unicode targets, so a copy under the new
  // label will do: ASCII to Mac Roman (0x0000) opens no converter. UTF-16 and numbers above 0xFFFF
  // other than UTF-8 go through Converted.
  KORVstring result = source == kEncodingASCII && (target == kEncodingUTF8 || !unicodeTarget)
                          ? Relabelled(s, target)
                          : Converted(s, target);
  cache.mSource = s;
  cache.mSourceEncoding = source;
  cache.mTarget = target;
  // A nil result is remembered as well, so repeating a failed conversion at once does not run the
  // converter again.
  cache.mResult = result;
  return result;
}

}  // namespace korvel
