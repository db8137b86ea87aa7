// Searching, fields, splitting, joining and replacing over ASCII and UTF-8 take time in proportion
// to the text, for a given needle: eight times the text takes at most half of eight squared times
// the time, which leaves room for a busy machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/text/StringTestSupport.h"

namespace korvel {
namespace {

// The best of a few runs, in seconds.
double Seconds(const std::function<void()>& run) {
  double best = 1e9;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// A text of about `size` bytes of words, separated by ";", in which the words come near the
// needles without matching them.
KORVstring Words(size_t size, bool utf8) {
  const std::string word = utf8 ? "éCOLE;écolx;ÉCOLy;" : "SCHOOL;schoox;SCHOOy;";
  std::string text;
  while (text.size() < size) text += word;
  return KORVstring(text, utf8 ? kEncodingUTF8 : kEncodingASCII);
}

TEST(LinearTimeTest, TextOperationsGrowInProportionToTheText) {
  StringOps& ops = GetStringOps();
  const size_t small = 1 << 16;
  const size_t large = small * 8;
  for (bool utf8 : {false, true}) {
    const KORVstring needle(utf8 ? "écolE" : "schooL");
    const KORVstring missing(utf8 ? "écolz" : "schooz");
    const KORVstring separator(";");
    const KORVstring with("--");
    struct Operation {
      const char* name;
      std::function<void(const KORVstring&)> run;
    };
    const Operation operations[] = {
        {"InStr", [&](const KORVstring& s) { ops.InStr(s.Record(), missing.Record(), 2); }},
        {"InStrB", [&](const KORVstring& s) { ops.InStrB(s.Record(), missing.Record(), 1); }},
        {"CountFields",
         [&](const KORVstring& s) { ops.CountFields(s.Record(), separator.Record()); }},
        {"CountFields ignoring case",
         [&](const KORVstring& s) { ops.CountFields(s.Record(), needle.Record()); }},
        {"CountFieldsB",
         [&](const KORVstring& s) { ops.CountFieldsB(s.Record(), separator.Record()); }},
        {"NthField",
         [&](const KORVstring& s) { Taken(ops.NthField(s.Record(), needle.Record(), 1 << 30)); }},
        {"ReplaceAll",
         [&](const KORVstring& s) {
           Taken(ops.ReplaceAll(s.Record(), needle.Record(), with.Record()));
         }},
        {"ReplaceAllB",
         [&](const KORVstring& s) {
           Taken(ops.ReplaceAllB(s.Record(), separator.Record(), with.Record()));
         }},
        {"Replace",
         [&](const KORVstring& s) {
           Taken(ops.Replace(s.Record(), missing.Record(), with.Record()));
         }},
        {"Split",
         [&](const KORVstring& s) {
           ops.Split(
               s.Record(), needle.Record(), [](void*, StringRecord*) {}, nullptr);
         }},
        {"Split by character",
         [&](const KORVstring& s) {
           ops.Split(
               s.Record(), nullptr, [](void*, StringRecord*) {}, nullptr);
         }},
        {"Join",
         [&](const KORVstring& s) {
           std::vector<KORVstring> pieces(s.Length() / 8, KORVstring("piece"));
           Taken(ops.Join(
               [](void* context, int32_t index) {
                 return (*static_cast<std::vector<KORVstring>*>(context))[index].RetainedRecord();
               },
               &pieces, static_cast<int32_t>(pieces.size()) - 1, separator.Record()));
         }},
    };
    const KORVstring shortText = Words(small, utf8);
    const KORVstring longText = Words(large, utf8);
    for (const Operation& operation : operations) {
      // A busy machine can stall one measurement; a quadratic operation fails every round.
      double shortTime = 0;
      double longTime = 1e9;
      for (int round = 0; round < 3 and longTime >= 32 * shortTime + 1e-3; ++round) {
        shortTime = Seconds([&] { operation.run(shortText); });
        longTime = Seconds([&] { operation.run(longText); });
      }
      EXPECT_LT(longTime, 32 * shortTime + 1e-3) << operation.name << (utf8 ? " UTF-8" : " ASCII");
    }
  }
}

}  // namespace
}  // namespace korvel
