// The canonical shapes and the plain forms; the library's step is in phone_library.cpp.

#include "normalize/normalizer.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstring>

#include "common/gbk.h"

namespace vornix {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool allDigits(std::string_view s) { return std::all_of(s.begin(), s.end(), isDigit); }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

void appendCodePoint(std::string& out, UChar32 c) {
  char bytes[U8_MAX_LENGTH];
  std::int32_t n = 0;
  U8_APPEND_UNSAFE(bytes, n, c);  // c came from U8_NEXT: a valid code point
  out.append(bytes, static_cast<std::size_t>(n));
}

//! `text` with full-width ASCII forms (U+FF01 to U+FF5E) made ASCII and the ideographic and
//! no-break spaces made spaces, into `out`. False when `text` is not UTF-8.
bool foldUtf8(std::string_view text, std::string& out) {
  out.clear();
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < length) {
    if (s[i] < 0x80) {
      out.push_back(static_cast<char>(s[i++]));
      continue;
    }
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
    if (c >= 0xFF01 && c <= 0xFF5E) out.push_back(static_cast<char>(c - 0xFEE0));
    else if (c == 0x3000 || c == 0xA0) out.push_back(' ');
    else appendCodePoint(out, c);
  }
  return true;
}

enum class Scientific { No, Exact, Lost, NotWhole };

//! A whole text "1.3800138E+10": Exact puts the integer's digits into `digits` when every one
//! of them is written (and what follows the point is zeros), Lost when the exponent goes past
//! the written digits, NotWhole for a value with a fraction.
Scientific readScientific(std::string_view t, std::string& digits) {
  std::size_t i = 0;
  if (i < t.size() && t[i] == '+') ++i;
  const std::size_t intBegin = i;
  while (i < t.size() && isDigit(t[i])) ++i;
  const std::string_view whole = t.substr(intBegin, i - intBegin);
  std::string_view fraction;
  if (i < t.size() && t[i] == '.') {
    const std::size_t fracBegin = ++i;
    while (i < t.size() && isDigit(t[i])) ++i;
    fraction = t.substr(fracBegin, i - fracBegin);
  }
  if (whole.empty() || i >= t.size() || (t[i] != 'e' && t[i] != 'E')) return Scientific::No;
  ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  const std::string_view exponentText = t.substr(i);
  if (exponentText.empty() || exponentText.size() > 3 || !allDigits(exponentText)) return Scientific::No;
  int exponent = 0;
  for (const char c : exponentText) exponent = exponent * 10 + (c - '0');
  if (negative) exponent = -exponent;

  std::string mantissa(whole);
  mantissa.append(fraction);
  const long point = static_cast<long>(whole.size()) + exponent;  // digits before the point
  if (point > static_cast<long>(mantissa.size())) return Scientific::Lost;
  if (point < 1) return Scientific::NotWhole;
  const std::string_view rest = std::string_view(mantissa).substr(static_cast<std::size_t>(point));
  if (!std::all_of(rest.begin(), rest.end(), [](char c) { return c == '0'; })) return Scientific::NotWhole;
  digits.assign(mantissa, 0, static_cast<std::size_t>(point));
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  return Scientific::Exact;
}

//! What the plain forms make of a trimmed, folded text.
struct PlainReading {
  enum { Undecided, Found, Refused } kind = Undecided;
  std::string_view digits;  //!< Found: into the caller's buffer
  NormalizeReason reason = NormalizeReason::NoNumber;
};

bool isPlainSeparator(char c) {
  return c == ' ' || c == '\t' || c == '-' || c == '.' || c == '/' || c == '(' || c == ')';
}

//! Digits and separators with at most one "+" before the first digit; anything else is left
//! to the library. `buffer` receives the digits.
PlainReading readPlainForm(std::string_view t, std::string& buffer) {
  buffer.clear();
  bool plus = false;
  for (const char c : t) {
    if (isDigit(c)) buffer.push_back(c);
    else if (c == '+' && !plus && buffer.empty()) plus = true;
    else if (!isPlainSeparator(c)) return {};
    if (buffer.size() > 20) return {};
  }
  std::string_view d = buffer;
  bool international = plus;
  if (plus) {
    if (d.substr(0, 2) != "86") return {PlainReading::Refused, {}, NormalizeReason::NotChinese};
    d.remove_prefix(2);
  } else if (d.substr(0, 4) == "0086") {
    d.remove_prefix(4);
    international = true;
  } else if (d.size() == 13 && d.substr(0, 2) == "86" && isMobileShape(d.substr(2))) {
    d.remove_prefix(2);
  }
  if (isMobileShape(d)) return {PlainReading::Found, d};
  if (!international) return isLandlineShape(d) ? PlainReading{PlainReading::Found, d} : PlainReading{};
  // After a country code a landline is written without its 0, though some keep it.
  if (!d.empty() && d[0] == '0') return isLandlineShape(d) ? PlainReading{PlainReading::Found, d} : PlainReading{};
  std::string landline(1, '0');
  landline.append(d);  // d views `buffer`: made apart, then moved in
  buffer = std::move(landline);
  return isLandlineShape(buffer) ? PlainReading{PlainReading::Found, buffer} : PlainReading{};
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

//! The one run of digits and plain signs in other text ("张三 138-0013-8000", "tel:13811112222",
//! "电话：13800138000（手机）"), trimmed of the signs at its ends; empty when there is not exactly
//! one, or when a Latin letter touches it (an identifier, "x123"), which the library judges.
std::string_view singleNumberRun(std::string_view t) {
  std::string_view run;
  std::size_t i = 0;
  while (i < t.size()) {
    if (!isDigit(t[i])) {
      ++i;
      continue;
    }
    if (!run.empty()) return {};  // a second run of digits
    std::size_t begin = i, end = i;
    while (begin > 0 && (t[begin - 1] == '+' || isPlainSeparator(t[begin - 1]))) --begin;
    while (end < t.size() && (isDigit(t[end]) || t[end] == '+' || isPlainSeparator(t[end]))) ++end;
    if ((begin > 0 && isAsciiLetter(t[begin - 1])) || (end < t.size() && isAsciiLetter(t[end]))) return {};
    run = t.substr(begin, end - begin);
    i = end;
  }
  while (!run.empty() && isPlainSeparator(run.front()) && run.front() != '(') run.remove_prefix(1);
  while (!run.empty() && isPlainSeparator(run.back()) && run.back() != ')') run.remove_suffix(1);
  return run;
}

}  // namespace

struct Normalizer::Gbk {
  GbkDecoder decoder;
};

std::string_view normalizeReasonText(NormalizeReason reason) {
  switch (reason) {
    case NormalizeReason::NoNumber: return "找不到号码";
    case NormalizeReason::SeveralNumbers: return "含有多个号码";
    case NormalizeReason::ScientificDigitsLost: return "科学计数法，号码位数已丢失";
    case NormalizeReason::Extension: return "带有分机号";
    case NormalizeReason::NotChinese: return "国家代码不是86";
    case NormalizeReason::NotMobileOrLandline: return "不是手机号码或带区号的固话号码";
  }
  return "找不到号码";
}

bool isMobileShape(std::string_view d) {
  return d.size() == 11 && d[0] == '1' && d[1] >= '3' && d[1] <= '9' && allDigits(d);
}

bool isLandlineShape(std::string_view d) {
  if ((d.size() != 11 && d.size() != 12) || d[0] != '0' || !allDigits(d)) return false;
  if (d[1] >= '3') return true;                                    // 0xxx and 7 or 8 digits
  return d.size() == 11 && (d[1] == '2' || (d[1] == '1' && d[2] == '0'));  // 010, 02x and 8 digits
}

Normalizer::Normalizer() = default;
Normalizer::~Normalizer() = default;

Normalized Normalizer::rewritten(std::string_view digits) {
  std::memcpy(canonical_.data(), digits.data(), digits.size());
  return Normalized{NormalizeOutcome::Rewritten, NormalizeReason::NoNumber,
                    std::string_view(canonical_.data(), digits.size())};
}

Normalized Normalizer::normalizeMessy(std::string_view entry) {
  if (!foldUtf8(entry, folded_)) {
    if (!gbk_) gbk_ = std::make_unique<Gbk>();
    Result<std::string> decoded = gbk_->decoder.decode(entry);
    if (!decoded || !foldUtf8(decoded.value(), folded_)) return refused(NormalizeReason::NoNumber);
  }
  const std::string_view text = trimmed(folded_);
  if (text.empty()) return Normalized{NormalizeOutcome::Blank, NormalizeReason::NoNumber, {}};
  switch (readScientific(text, decoded_)) {
    case Scientific::No: break;
    case Scientific::Lost: return refused(NormalizeReason::ScientificDigitsLost);
    case Scientific::NotWhole: return refused(NormalizeReason::NotMobileOrLandline);
    case Scientific::Exact:
      if (isMobileShape(decoded_)) return rewritten(decoded_);
      return refused(NormalizeReason::NotMobileOrLandline);
  }
  PlainReading plain = readPlainForm(text, decoded_);
  // A number amid other text in its plain form is read here too: the library would take
  // thousands of times as long for the same answer.
  if (plain.kind == PlainReading::Undecided)
    if (const std::string_view run = singleNumberRun(text); !run.empty() && run.size() != text.size())
      plain = readPlainForm(run, decoded_);
  if (plain.kind == PlainReading::Found) return rewritten(plain.digits);
  if (plain.kind == PlainReading::Refused) return refused(plain.reason);
  return readWithLibrary(text);
}

}  // namespace vornix
