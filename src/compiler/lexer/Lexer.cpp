/*
 * Splits source text into tokens for the parser, one for each call of yylex, with the token's
 * value in yylval and its place in gRange. LexerSetSource has to come first, since it resets the
 * state and makes the placeholder value. ScanToken picks a scanner by the first character; the
 * layers above it skip blanks, join continued lines and drop blank lines. Scanning state sits in
 * one global struct, so looking ahead means copying it, calling yylex and copying it back. The
 * lexer also decides whether an `=` assigns or compares, from the names and parentheses seen so
 * far in the statement.
 */
#include "compiler/lexer/Lexer.h"

#include <algorithm>
#include <array>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "compiler/core/context/SrcContext.h"
#include "compiler/lexer/TokenValues.h"
#include "support/Failure.h"

namespace korvel {

// Where a yacc-style parser looks for the value of the token that yylex has just answered.
SemBase* yylval = nullptr;

namespace {

using namespace token;

// Saved and restored whole, for every look ahead.
struct LexerState {
  // Points into the caller's buffer without a copy, so that buffer must stay alive and unchanged
  // while tokens are read.
  const char* mText = "";
  int32_t mPosition = 0;
  bool mAfterEndOfLine = true;  // the last token that yylex handed out ended a line
  int32_t mCurrentLine = 0;
  // The line on which the latest token began; mCurrentLine is ahead of it after a line end or a
  // text of several lines.
  int32_t mTokenLine = 0;
  int32_t mLineStart = 0;
  // Nothing but names has been seen in the statement so far; with mNameCount it decides whether an
  // `=` at depth 0 assigns.
  bool mStatementStart = true;
  int32_t mParenDepth = 0;  // may go below 0 on unbalanced text
  int32_t mNameCount = 0;   // names at depth 0, where `a.b.c` counts as one
  int32_t mLineCount = 0;
};

LexerState gState;
SourceRange gRange;
// The text of the current token, whole, for the directive words and the floating literals.
std::string gTokenText;
// What yylval holds for a token that has no value of its own, such as an operator.
SemBase* gPlaceholder = nullptr;

// Declaring one takes the copy, through the member initializers. gTokenText is left out because
// the scanners that use it assign it afresh.
struct Snapshot {
  LexerState state = gState;
  SourceRange range = gRange;
  SemBase* value = yylval;
};

void Restore(const Snapshot& snapshot) {
  gState = snapshot.state;
  gRange = snapshot.range;
  yylval = snapshot.value;
  SetCurrentTokenLine(gState.mTokenLine);
}

// The position does not move past the terminating NUL: reading there answers '\0' again each time.
char NextChar() {
  const char ch = gState.mText[gState.mPosition];
  if (ch != '\0') ++gState.mPosition;
  return ch;
}

char PeekChar() { return gState.mText[gState.mPosition]; }

// The counterpart of NextChar, which did not advance on '\0', so there is nothing to take back for
// it.
void UngetChar(char ch) {
  if (ch != '\0') --gState.mPosition;
}

int32_t CurrentColumn() { return gState.mPosition - gState.mLineStart; }

// To be called once the line end has been read, so that the position is that of the new line's
// first character.
void StartNewLine() {
  ++gState.mCurrentLine;
  gState.mLineStart = gState.mPosition;
}

bool IsLetter(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }
bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }
// In UTF-8 the bytes of a character outside ASCII are all 0x80 or above, so such characters can
// stand in names. The cast is needed where char is signed.
bool IsHighByte(char ch) { return static_cast<unsigned char>(ch) >= 0x80; }
bool IsNameChar(char ch) { return IsLetter(ch) || IsDigit(ch) || ch == '_' || IsHighByte(ch); }
bool IsLineEnd(char ch) { return ch == '\r' || ch == '\n' || ch == '\0'; }

int32_t HexDigitValue(char ch) {
  if (IsDigit(ch)) return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

char ToLower(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return ToLower(x) == ToLower(y); });
}

// Sorting and searching the keywords must both use this order, or the binary search would miss
// words.
bool LessIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::lexicographical_compare(
      a, b, [](char x, char y) { return ToLower(x) < ToLower(y); });
}

struct Keyword {
  std::string_view text;
  int32_t code;
};

// Every keyword, sorted without regard to letter case for a binary search. The directive words
// are in it as well, but no identifier can match them.
const auto& KeywordMap() {
  static const auto map = [] {
    std::array keywords{
#define KEYWORD(name, text) Keyword{text, name},
#include "compiler/lexer/Keywords.def"
    };
    std::ranges::sort(keywords, LessIgnoringCase, &Keyword::text);
    return keywords;
  }();
  return map;
}

int32_t LookUpKeyword(std::string_view text) {
  const auto& map = KeywordMap();
  // lower_bound answers the first keyword that is not below the text, which may be a different
  // word, so equality is checked as well.
  const auto* const found = std::ranges::lower_bound(map, text, LessIgnoringCase, &Keyword::text);
  return found != map.end() && EqualsIgnoringCase(found->text, text) ? found->code : IDENTIFIER;
}

// The end column is one past the last character: a name of three letters at column 0 ends at 3.
void EndRangeHere() { gRange.endCharacter = CurrentColumn(); }

int32_t ScanTokenWithContinuation();

// The line end is left unread and becomes the next token, so a comment does not join its statement
// to the following line.
int32_t SkipComment() {
  SkipToLineEnd();
  return ScanTokenWithContinuation();
}

// Counts a token of the statement for the assignment rule.
void CountForAssignment(int32_t code) {
  if (gState.mParenDepth == 0) {
    // Names keep the statement start open, any other token here closes it. In `a(1) = 2` the
    // number lies at depth 1 and is not counted, so the `=` still sees one name and assigns.
    if (code == IDENTIFIER || code == Self || code == Me || code == Super) {
      ++gState.mNameCount;
    } else {
      gState.mStatementStart = false;
    }
  }
  // A new statement may begin on the same line: in `If a = 1 Then b = 2` the first `=` compares
  // and the second assigns.
  if (code == Then || code == Else) {
    gState.mNameCount = 0;
    gState.mStatementStart = true;
  }
}

int32_t ScanIdentifier(char first) {
  // The caller has already read the first character, so the name begins one position back.
  const int32_t start = gState.mPosition - 1;
  while (IsNameChar(PeekChar())) NextChar();
  const std::string_view text(gState.mText + start, gState.mPosition - start);
  EndRangeHere();
  int32_t code = LookUpKeyword(text);
  if (code == Rem) return SkipComment();
  if (code == True || code == False) {
    yylval = MakeBooleanLiteral(code == True, gRange);
  } else if (code == IDENTIFIER) {
    // A continuation is no part of the statement: `a _` and `= 1` on the next line assign.
    if (first == '_' && text.size() == 1) return LINE_CONTINUATION;
    yylval = MakeIdentifier(text, gRange);
  }
  CountForAssignment(code);
  return code;
}

int32_t MakeFloat() {
  EndRangeHere();
  // Always with a decimal point, whatever locale the host has chosen.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  yylval = MakeFloatLiteral(strtod_l(gTokenText.c_str(), nullptr, cLocale), gRange);
  return FLOAT_LITERAL;
}

void AppendDigits() {
  while (IsDigit(PeekChar())) gTokenText += NextChar();
}

int32_t ScanNumber(char first) {
  if (gState.mParenDepth == 0) gState.mStatementStart = false;
  gTokenText.assign(1, first);
  auto value = static_cast<uint64_t>(first - '0');
  while (IsDigit(PeekChar())) {
    const char digit = NextChar();
    gTokenText += digit;
    value = value * 10 + static_cast<uint64_t>(digit - '0');
  }
  // A point or an exponent discards the integer value, and the collected text is converted
  // instead: `12.5e3` gives 12500.
  bool floating = false;
  if (PeekChar() == '.') {
    floating = true;
    gTokenText += NextChar();
    AppendDigits();
  }
  if (PeekChar() == 'e' || PeekChar() == 'E') {
    floating = true;
    gTokenText += NextChar();
    if (PeekChar() == '+' || PeekChar() == '-') gTokenText += NextChar();
    AppendDigits();
  }
  if (floating) return MakeFloat();
  EndRangeHere();
  yylval = MakeIntegerLiteral(value, true, gRange);
  return INTEGER_LITERAL;
}

int32_t ScanString() {
  if (gState.mParenDepth == 0) gState.mStatementStart = false;
  std::string bytes;
  int32_t code = STRING_LITERAL;
  for (;;) {
    const char ch = NextChar();
    if (ch == '"') {
      // A doubled quotation mark stands for one: the second is skipped here and the first is
      // appended below, so `"a""b"` gives a"b.
      if (PeekChar() != '"') break;
      NextChar();
    } else if (IsLineEnd(ch)) {
      // The line end goes back so that it still ends the statement; the text read so far becomes
      // the value all the same.
      UngetChar(ch);
      code = UNTERMINATED_STRING;
      break;
    }
    bytes += ch;
  }
  EndRangeHere();
  yylval = MakeStringLiteral(bytes, gRange);
  return code;
}

// The subtractions turn letters into digit values: 'A' is 65 and 65 - 55 is 10, 'a' is 97 and 97 -
// 87 is 10. `4F` thus gives 4 * 16 + 15 = 79.
int32_t HexByteValue(std::string_view digits) {
  int32_t value = 0;
  for (const char ch : digits) {
    value <<= 4;
    if (IsDigit(ch)) {
      value += ch - '0';
    } else if (ch >= 'A' && ch <= 'Z') {
      value += ch - 55;
    } else if (ch >= 'a' && ch <= 'z') {
      value += ch - 87;
    }
  }
  return value;
}

// An escape that the text cuts short yields what it has: `\` nothing, `\x4` the byte 4.
std::string UnescapeString(std::string_view text) {
  std::string out;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\\') {
      out += text[at];
      continue;
    }
    if (++at == text.size()) break;
    const char escaped = text[at];
    switch (escaped) {
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'v': out += '\v'; break;
      case 'x': {
        // At most two characters belong to the escape, so `\x41B` gives A and then B. At the very
        // end of the text substr answers an empty view, and the byte is 0.
        const std::string_view digits = text.substr(at + 1, 2);
        out += static_cast<char>(HexByteValue(digits));
        at += digits.size();
        break;
      }
      default: out += escaped;  // also `"`, `'`, `?` and `\`
    }
  }
  return out;
}

int32_t ScanBackslashString() {
  NextChar();  // the opening quotation mark
  std::string text;
  for (char ch = NextChar(); ch != '\0' && ch != '"'; ch = NextChar()) {
    text += ch;
    if (ch == '\\') {
      // The pair is copied undecoded and the second character is not tested as a terminator, so
      // `\"` does not end the text; UnescapeString decodes it afterwards.
      const char escaped = NextChar();
      if (escaped == '\0') break;
      text += escaped;
      // Lets the test below count a line end that follows a backslash.
      ch = escaped;
    }
    // The lines go on being counted, so that the lines after the text are reported where they are.
    if (ch == '\n' || (ch == '\r' && PeekChar() != '\n')) StartNewLine();
  }
  // The text may end on a later line than it began, and the end column is measured from the start
  // of that later line.
  gRange.endLine = gState.mCurrentLine;
  EndRangeHere();
  yylval = MakeStringLiteral(UnescapeString(text), gRange);
  return STRING_LITERAL;
}

// Reads digits below 2 to the power of bitsPerDigit and stops in front of anything else: with 4
// bits `FF` gives 255, with 3 bits `17` gives 15, and with 1 bit `102` gives 2 and leaves the last
// digit unread.
uint64_t ScanDigits(int32_t bitsPerDigit) {
  const int32_t base = 1 << bitsPerDigit;
  uint64_t value = 0;
  for (int32_t digit = HexDigitValue(PeekChar()); digit >= 0 && digit < base;
       digit = HexDigitValue(PeekChar())) {
    gTokenText += NextChar();
    value = (value << bitsPerDigit) | static_cast<uint64_t>(digit);
  }
  return value;
}

int32_t ScanColorLiteral() {
  // The first six digits fill the low three bytes from the top down, and an optional fourth pair
  // lands in the highest byte: `&c11223344` gives 0x44112233, and `&cFF` gives 0xFF0000.
  static constexpr std::array<int32_t, 8> kShifts{20, 16, 12, 8, 4, 0, 28, 24};
  uint32_t value = 0;
  for (int32_t index = 0; index < 8 && HexDigitValue(PeekChar()) >= 0; ++index) {
    value |= static_cast<uint32_t>(HexDigitValue(NextChar())) << kShifts[index];
  }
  yylval = MakeColorLiteral(value, gRange);
  return COLOR_LITERAL;
}

// Code points from 0x200000 have no encoding here and give the empty text.
std::string EncodeUTF8(uint32_t point) {
  // The leading byte carries the high bits and each further byte six more: 0xE9 becomes 0xC3 0xA9.
  std::string out;
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x200000) {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
  return out;
}

int32_t ScanPrefixedLiteral() {
  if (gState.mParenDepth == 0) gState.mStatementStart = false;
  // The letter is only peeked at, so for a plain `&` the character after it is still there for the
  // next token.
  const char letter = ToLower(PeekChar());
  const auto based = [](int32_t bitsPerDigit) {
    gTokenText.assign(1, '&');
    gTokenText += NextChar();
    const uint64_t value = ScanDigits(bitsPerDigit);
    EndRangeHere();
    yylval = MakeIntegerLiteral(value, false, gRange);
    return INTEGER_LITERAL;
  };
  switch (letter) {
    case 'h': return based(4);
    case 'o': return based(3);
    case 'b': return based(1);
    case 'c': NextChar(); return ScanColorLiteral();
    case 'u': {
      NextChar();
      uint32_t point = 0;
      for (int32_t digit = HexDigitValue(PeekChar()); digit >= 0;
           digit = HexDigitValue(PeekChar())) {
        NextChar();
        point = (point << 4) | static_cast<uint32_t>(digit);
      }
      EndRangeHere();
      yylval = MakeStringLiteral(EncodeUTF8(point), gRange);
      return STRING_LITERAL;
    }
    default: return '&';
  }
}

int32_t ScanDirective() {
  gTokenText.assign(1, '#');
  while (IsLetter(PeekChar()) || IsDigit(PeekChar()) || PeekChar() == '_') gTokenText += NextChar();
  // Makes an `=` later in the line compare, as in `#if a = 1`.
  gState.mStatementStart = false;
  static constexpr std::array<Keyword, 5> kDirectives{{{"#pragma", HashPragma},
                                                       {"#if", HashIf},
                                                       {"#elseif", HashElseIf},
                                                       {"#else", HashElse},
                                                       {"#endif", HashEndIf}}};
  // The whole word has to match, so `#ifx` is not taken for `#if`; it has been read by then and
  // answers '#'.
  for (const Keyword& directive : kDirectives) {
    if (EqualsIgnoringCase(gTokenText, directive.text)) return directive.code;
  }
  return '#';
}

// A number such as .5, or the dot of a member access.
int32_t ScanDot() {
  if (IsDigit(PeekChar())) {
    gTokenText = "0.";
    AppendDigits();
    return MakeFloat();
  }
  // Takes back the name before the dot, so a member access counts once: in `a.b` the count goes 1,
  // 0, 1.
  if (gState.mParenDepth == 0) --gState.mNameCount;
  return '.';
}

int32_t ScanToken() {
  gState.mTokenLine = gState.mCurrentLine;
  const int32_t column = CurrentColumn();
  // Starts out empty at the token's first character; the scanners of longer tokens move the end.
  gRange = {gState.mCurrentLine, column, gState.mCurrentLine, column};
  const char ch = NextChar();
  if (IsLetter(ch) || ch == '_' || IsHighByte(ch)) return ScanIdentifier(ch);
  if (IsDigit(ch)) return ScanNumber(ch);
  switch (ch) {
    case '\0': return EndOfInput;
    case '\n': StartNewLine(); return EOL;
    case '\r':
      // CR LF is one line end, and so is a CR alone.
      if (PeekChar() == '\n') NextChar();
      StartNewLine();
      return EOL;
    case '/':
      if (PeekChar() == '/') return SkipComment();
      return '/';
    case '\'': return SkipComment();
    case '<':
      if (PeekChar() == '>') return NextChar(), NE;
      if (PeekChar() == '=') return NextChar(), LE;
      return '<';
    case '>':
      if (PeekChar() == '=') return NextChar(), GE;
      return '>';
    case '=':
      // The first `=` at depth 0 closes the statement start, so in `a = b = c` the first assigns
      // and the second compares. Two separate names before it, as in `a b = 1`, make it a
      // comparison.
      if (gState.mParenDepth != 0 || !gState.mStatementStart) return '=';
      gState.mStatementStart = false;
      return gState.mNameCount == 1 ? int32_t{ASSIGN} : '=';
    case '"': return ScanString();
    case '\\':
      if (PeekChar() == '"') return ScanBackslashString();
      return '\\';
    case '#': return ScanDirective();
    case '&': return ScanPrefixedLiteral();
    case '(': ++gState.mParenDepth; return '(';
    case ')': --gState.mParenDepth; return ')';
    case ',':
      if (gState.mParenDepth == 0) gState.mStatementStart = false;
      return ',';
    case '.': return ScanDot();
    default: return static_cast<unsigned char>(ch);
  }
}

int32_t ScanAfterBlanks() {
  while (PeekChar() == ' ' || PeekChar() == '\t') NextChar();
  return ScanToken();
}

// An `_` followed by the line's end joins the two lines; any other `_` alone is a token.
int32_t ScanTokenWithContinuation() {
  // Loops because the joined line may itself consist of another continuation.
  for (;;) {
    const int32_t code = ScanAfterBlanks();
    if (code != LINE_CONTINUATION) return code;
    // Taken just behind the `_`, so that when no line end follows, the token read in the attempt
    // is scanned again by the next call. A comment after the `_` still joins the lines, since it
    // scans as EOL.
    const Snapshot continuation;
    if (ScanAfterBlanks() != EOL) {
      Restore(continuation);
      return LINE_CONTINUATION;
    }
  }
}

}  // namespace

void LexerSetSource(const char* text) {
  gState = LexerState();
  // Editors write the mark at the start of a UTF-8 file; the declaration pass and the grammar both
  // scan from here.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text && std::string_view(text).starts_with(kByteOrderMark)) text += kByteOrderMark.size();
  const size_t length = text ? std::strlen(text) : 0;
  // Positions are 32-bit. A null text, or one that fails the check, leaves the empty default text,
  // for which yylex answers EndOfInput.
  if (text && KV_CHECK(length < INT32_MAX, "texts are shorter than 2 GB")) {
    gState.mText = text;
    gState.mLineCount = static_cast<int32_t>(std::count(text, text + length, '\n'));
  }
  gRange = SourceRange::Line(0);
  gPlaceholder = MakePlaceholder();
  yylval = gPlaceholder;
  SetCurrentTokenLine(0);
}

int32_t yylex() {
  // Keeps the value of the previous token from showing through on a token without one.
  yylval = gPlaceholder;
  int32_t code = ScanTokenWithContinuation();
  while (gState.mAfterEndOfLine && code == EOL) code = ScanTokenWithContinuation();
  gState.mAfterEndOfLine = code == EOL;
  // Statement state starts over at a line end, so an unclosed parenthesis does not affect how the
  // next statement's `=` is read.
  if (code == EOL) {
    gState.mStatementStart = true;
    gState.mParenDepth = 0;
    gState.mNameCount = 0;
  }
  SetCurrentTokenLine(gState.mTokenLine);
  return code;
}

SourceRange CurrentTokenRange() { return gRange; }

// Directly after an EOL the answer is false, because yylex drops further line ends.
bool PeekEndOfLine() {
  const Snapshot before;
  const bool endOfLine = yylex() == EOL;
  Restore(before);
  return endOfLine;
}

// The EOL or EndOfInput that stopped the skip is put back, and the next yylex answers it again.
int32_t SkipToEndOfStatement() {
  for (;;) {
    const Snapshot before;
    const int32_t code = yylex();
    if (code == EOL || code == EndOfInput) {
      Restore(before);
      return code;
    }
  }
}

// Skips a branch of a conditional block, counting nested `#if` in depth. Without skipAll it stops
// at the next branch of its own level; with it, the remaining branches are passed over up to
// `#endif`. `#elseif` and `#endif` are left unread for the caller. The skipped text is still read
// as tokens, so a directive word inside a string or a comment does not count.
void SkipConditionalBlock(bool skipAll, bool insideMethod) {
  for (int32_t depth = 0;;) {
    const Snapshot before;
    switch (yylex()) {
      case EndOfInput: return;
      case HashIf: ++depth; break;
      case HashElseIf:
        if (depth == 0 && !skipAll) return Restore(before);
        break;
      case HashElse:
        if (depth == 0 && !skipAll) {
          // Reads the token after `#else` too, the line end when the word stands alone, so that
          // scanning resumes in the branch itself.
          yylex();
          return;
        }
        break;
      case HashEndIf:
        if (depth <= 0) return Restore(before);
        --depth;
        break;
      // Inside a method, `End Sub` or `End Function` stops the skip in front of End, so an
      // unclosed `#if` does not swallow the methods that follow.
      case End: {
        const Snapshot afterEnd;
        const int32_t next = yylex();
        if (insideMethod and (next == Sub || next == Function)) return Restore(before);
        // The token after End goes back because the loop has to examine it as well; it could be
        // the end of input.
        Restore(afterEnd);
        break;
      }
      default: break;
    }
  }
}

void SkipToLineEnd() {
  while (!IsLineEnd(PeekChar())) NextChar();
}

int32_t SourceLineCount() { return gState.mLineCount; }

// Does nothing while a context exists. Otherwise the two pointers are cleared with the dropped
// values, and LexerSetSource has to make a new placeholder before scanning starts again.
void ReleaseStandaloneLiterals() {
  if (gContext) return;
  DropStandaloneValues();
  gPlaceholder = yylval = nullptr;
}

}  // namespace korvel
