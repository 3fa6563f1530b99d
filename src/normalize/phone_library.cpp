// The hard cases, read by libphonenumber with region CN: a number inside other text, an
// extension, a carrier prefix, a country code written without "+".

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>

#include <string>

#include "normalize/normalizer.h"

namespace vornix {
namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberMatch;
using i18n::phonenumbers::PhoneNumberMatcher;
using i18n::phonenumbers::PhoneNumberUtil;

constexpr char kRegion[] = "CN";
//! Candidates the matcher looks at in one entry before it gives up.
constexpr int kMatcherTries = 16;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

//! "转123", "分机 123": the extensions written in Chinese, which the library does not know.
bool hasChineseExtension(std::string_view text) {
  for (const std::string_view marker : {std::string_view("转"), std::string_view("分机")}) {
    for (std::size_t at = text.find(marker); at != std::string_view::npos; at = text.find(marker, at + 1)) {
      std::size_t i = at + marker.size();
      while (i < text.size() && (text[i] == ' ' || text[i] == ':' || text[i] == '-')) ++i;
      if (i < text.size() && isDigit(text[i])) return true;
    }
  }
  return false;
}

char firstDigit(std::string_view text) {
  for (const char c : text)
    if (isDigit(c)) return c;
  return 0;
}

struct Found {
  enum { None, One, Several } count = None;
  PhoneNumber number;
  std::string raw;  //!< the text the number was read from
};

//! The one number of `text`: what the matcher finds in it, or, when it finds none, what the
//! whole text parses as.
Found findNumber(const PhoneNumberUtil& util, const std::string& text) {
  Found found;
  PhoneNumberMatcher matcher(util, text, kRegion, PhoneNumberMatcher::POSSIBLE, kMatcherTries);
  PhoneNumberMatch match;
  while (matcher.HasNext()) {
    matcher.Next(&match);
    if (found.count == Found::One) {
      found.count = Found::Several;
      return found;
    }
    found.count = Found::One;
    found.raw = match.raw_string();
  }
  if (found.count == Found::None) found.raw = text;
  // The matcher's numbers carry no trace of how they were written; parsing the raw text again
  // keeps it (a country code, or the region's default).
  if (util.ParseAndKeepRawInput(found.raw, kRegion, &found.number) != PhoneNumberUtil::NO_PARSING_ERROR) {
    if (found.count == Found::One) found.number = match.number();
    else return found;
  }
  found.count = Found::One;
  return found;
}

}  // namespace

Normalized Normalizer::readWithLibrary(std::string_view folded) {
  if (hasChineseExtension(folded)) return refused(NormalizeReason::Extension);
  const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
  const Found found = findNumber(util, std::string(folded));
  if (found.count == Found::None) return refused(NormalizeReason::NoNumber);
  if (found.count == Found::Several) return refused(NormalizeReason::SeveralNumbers);
  const PhoneNumber& number = found.number;
  if (number.has_extension() && !number.extension().empty()) return refused(NormalizeReason::Extension);
  if (number.country_code() != 86) return refused(NormalizeReason::NotChinese);
  std::string national;
  util.GetNationalSignificantNumber(number, &national);
  if (isMobileShape(national)) return rewritten(national);
  // A landline needs its area code's 0, or a country code in front instead: digits without
  // either ("1012345678") may be a number that lost a digit as well as one that lost its 0.
  const bool countryCodeWritten = number.has_country_code_source() &&
                                  number.country_code_source() != PhoneNumber::FROM_DEFAULT_COUNTRY;
  if (!countryCodeWritten && firstDigit(found.raw) != '0') return refused(NormalizeReason::NotMobileOrLandline);
  national.insert(0, 1, '0');
  if (isLandlineShape(national)) return rewritten(national);
  return refused(NormalizeReason::NotMobileOrLandline);
}

}  // namespace vornix
