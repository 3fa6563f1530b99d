/*
 * Checks how a single entry is read: as canonical, rewritten, blank or refused with a reason.
 * Table rows and results are both turned into short strings, so one comparison covers the outcome
 * together with its text or reason. Separate tests pin down blank entries, the wording of two
 * reasons and the exact shapes that isCanonicalNumber accepts. The last test writes each of a
 * hundred numbers in nine ways and requires readWithLibrary and normalize to arrive at the same
 * number.
 */
#include "normalize/normalizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/encodings.h"

namespace vornix {
namespace {

using Reason = NormalizeReason;

struct Case {
  const char* name;
  std::string entry;
  std::string canonical;  //!< empty: refused with `reason`
  // The default lets rows with a canonical number leave the reason out; expected() reads it only
  // when `canonical` is empty.
  Reason reason = Reason::NoNumber;
};

// Puts the outcome and its text or reason into one string, so a failed comparison prints both
// sides readably.
std::string describe(const Normalized& n) {
  switch (n.outcome) {
    case NormalizeOutcome::Canonical: return "canonical " + std::string(n.text);
    case NormalizeOutcome::Rewritten: return "rewritten " + std::string(n.text);
    case NormalizeOutcome::Blank: return "blank";
    case NormalizeOutcome::Refused: return "refused " + std::string(normalizeReasonText(n.reason));
  }
  // Reached only by a value outside the four outcomes; it matches no expected string, so the test
  // fails.
  return "?";
}

// Whether a row counts as canonical or rewritten follows from comparing its two strings:
// "13800138000" given as itself is canonical, while "  13900139000  " is rewritten. A blank
// outcome cannot be expressed here, so blank entries have a test of their own.
std::string expected(const Case& c) {
  if (c.canonical.empty()) return "refused " + std::string(normalizeReasonText(c.reason));
  return (c.canonical == c.entry ? "canonical " : "rewritten ") + c.canonical;
}

TEST(Normalizer, MessyEntriesAndNearMisses) {
  const Case cases[] = {
      // Canonical already: kept as they are.
      {"mobile", "13800138000", "13800138000"},
      {"landline of 010", "01012345678", "01012345678"},
      {"landline of 02x", "02087654321", "02087654321"},
      {"landline of a 4-digit code, 8 digits", "075588888888", "075588888888"},
      {"landline of a 4-digit code, 7 digits", "05511234567", "05511234567"},
      // The plain forms.
      {"+86 and blanks", "+86 138 0013 8000", "13800138000"},
      {"dashes", "138-0013-8000", "13800138000"},
      {"blanks around", "  13900139000  ", "13900139000"},
      {"a tab after", "13700137000\t", "13700137000"},
      {"a CR after", "13700137000\r", "13700137000"},
      {"dots and slashes", "138.0013/8000", "13800138000"},
      {"full-width digits", "１３８００１３８０００", "13800138000"},
      {"full-width digits in GBK", test::toGbk("１３８００１３８０００"), "13800138000"},
      {"full-width plus and ideographic space", "＋８６　１３８００１３８０００", "13800138000"},
      {"0086", "0086 138 0013 8000", "13800138000"},
      {"86 before a mobile", "8613800138000", "13800138000"},
      {"+86 in brackets", "(+86)13800138000", "13800138000"},
      {"landline with a dash", "010-12345678", "01012345678"},
      {"landline code in brackets", "(010)12345678", "01012345678"},
      {"landline code in full-width brackets", "（010）12345678", "01012345678"},
      {"+86 before a landline without its 0", "+86 10 1234 5678", "01012345678"},
      {"+86 before a landline without its 0, no blanks", "+861012345678", "01012345678"},
      {"+86 before a landline that keeps its 0", "+86 010 12345678", "01012345678"},
      {"4-digit code with blanks", "0755 8888 8888", "075588888888"},
      {"0086 before a 4-digit code", "0086-755-88888888", "075588888888"},
      // Scientific notation.
      {"scientific with every digit", "1.3800138000E+10", "13800138000"},
      {"scientific with trailing zeros, lower case", "1.38001380000e10", "13800138000"},
      {"scientific that lost digits", "1.38001380E+10", "", Reason::ScientificDigitsLost},
      {"scientific with a fraction", "1.5E+0", "", Reason::NotMobileOrLandline},
      // The library's cases.
      {"a name before", "张三 13811112222", "13811112222"},
      {"a name before, in GBK", test::toGbk("张三 13811112222"), "13811112222"},
      {"names glued on", "张三13811112222李四", "13811112222"},
      {"tel:", "tel:13811112222", "13811112222"},
      {"a label and a full-width colon", "电话：138 0013 8000", "13800138000"},
      {"a trunk 0 before a mobile", "013800138000", "13800138000"},
      {"a carrier prefix", "17951 13800138000", "13800138000"},
      // Near misses and refusals.
      {"10 digits", "1380013800", "", Reason::NotMobileOrLandline},
      {"12 digits", "138001380000", "", Reason::NotMobileOrLandline},
      {"12 digits with separators", "138-0013-80000", "", Reason::NotMobileOrLandline},
      {"a landline without its 0 or a country code", "1012345678", "", Reason::NotMobileOrLandline},
      {"a local number without its code", "12345678", "", Reason::NotMobileOrLandline},
      {"two numbers", "13800138000 13900139000", "", Reason::SeveralNumbers},
      {"two numbers with separators", "138 0013 8000 / 139 0013 9000", "", Reason::SeveralNumbers},
      {"two numbers with names", "张三13800138000，李四13900139000", "", Reason::SeveralNumbers},
      {"extension 转", "13800138000转123", "", Reason::Extension},
      {"extension 转 of a landline", "010-12345678 转 123", "", Reason::Extension},
      {"extension 分机", "010-12345678分机：123", "", Reason::Extension},
      {"extension ext.", "13800138000 ext. 123", "", Reason::Extension},
      {"extension #", "13800138000#123", "", Reason::Extension},
      {"another country", "+1 415 555 2671", "", Reason::NotChinese},
      {"another country without blanks", "+85221234567", "", Reason::NotChinese},
      {"no digits", "张三", "", Reason::NoNumber},
      {"letters", "abc", "", Reason::NoNumber},
      {"neither UTF-8 nor GBK", "\xff\xfe\xff", "", Reason::NoNumber},
  };
  // One normalizer reads all the rows in turn, so anything left over from one entry would show in
  // a later row.
  Normalizer normalizer;
  for (const Case& c : cases) {
    const Normalized n = normalizer.normalize(c.entry);
    EXPECT_EQ(describe(n), expected(c)) << c.name;
    // What it gives is canonical: a second pass keeps it.
    if (n.outcome == NormalizeOutcome::Rewritten) {
      // Copied into a string of its own, so the input of the second pass does not depend on what
      // `n.text` refers to while the normalizer works again.
      const std::string text(n.text);
      EXPECT_EQ(normalizer.normalize(text).outcome, NormalizeOutcome::Canonical) << c.name;
    }
  }
}

TEST(Normalizer, BlankEntriesAreLeftAlone) {
  Normalizer normalizer;
  // The last entry is an ideographic space, three bytes in UTF-8, so blank covers more than the
  // ASCII blanks. The lone CR is what an empty line ending in CR LF leaves once its LF is cut off.
  for (const std::string entry : {"", " ", "\t \t", "\r", "　"})
    EXPECT_EQ(describe(normalizer.normalize(entry)), "blank") << '"' << entry << '"';
}

TEST(Normalizer, ReasonsReadAsTheUserReadsThem) {
  // Compared word for word, so a change to either text must be made here too.
  EXPECT_EQ(normalizeReasonText(Reason::ScientificDigitsLost), "科学计数法，号码位数已丢失");
  EXPECT_EQ(normalizeReasonText(Reason::SeveralNumbers), "含有多个号码");
}

// Calls isCanonicalNumber directly, with near misses on both sides of each length. After 021
// exactly 8 digits pass, so 11 digits in all are accepted and 12 are not; after 0311 either 7 or 8
// pass, but 6 and 9 do not. A trailing blank is refused, as nothing is trimmed at this level.
TEST(Normalizer, TheShapesAreExact) {
  const struct {
    std::string text;
    bool canonical;
  } cases[] = {
      {"13800138000", true},  {"19999999999", true},    {"12800138000", false}, {"1380013800", false},
      {"138001380000", false}, {"1380013800a", false},  {"01012345678", true},  {"01112345678", false},
      {"0101234567", false},  {"010123456789", false},  {"02112345678", true},  {"021123456789", false},
      {"0311123456", false},  {"03111234567", true},    {"031112345678", true}, {"0311123456789", false},
      {"00012345678", false}, {"13800138000 ", false},  {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isCanonicalNumber(c.text), c.canonical) << c.text;
}

// The library is asked only what the shapes and the plain forms (alone or amid other text)
// cannot decide; where both can answer, they must agree, or a number would read differently by
// how it was written.
TEST(Normalizer, TheLibraryAgreesWithTheShapesAndThePlainForms) {
  std::vector<std::string> numbers;
  // Prefixes 130 to 199 with 8 more digits give 70 mobile numbers of 11 digits.
  for (int prefix = 130; prefix <= 199; ++prefix) numbers.push_back(std::to_string(prefix) + "12345678");
  for (const char* code : {"010", "020", "021", "022", "023", "024", "025", "027", "028", "029"})
    numbers.push_back(std::string(code) + "87654321");
  // Each 4-digit code is tried with a 7-digit and an 8-digit local number, giving 11 and 12
  // digits. With the 70 mobiles and 10 numbers of 3-digit codes, that makes 100 numbers.
  for (const char* code : {"0311", "0371", "0431", "0551", "0571", "0591", "0755", "0769", "0871", "0991"}) {
    numbers.push_back(std::string(code) + "2345678");
    numbers.push_back(std::string(code) + "87654321");
  }
  Normalizer normalizer;
  for (const std::string& number : numbers) {
    const bool mobile = number[0] == '1';
    // After a country code a landline drops its leading 0, so 075587654321 is written as +86
    // 75587654321. A mobile number has no such 0 and stays whole.
    const std::string national = mobile ? number : number.substr(1);
    // The cut after three digits ignores where the area code ends: 075587654321 becomes
    // 075-587654321, with the dash inside the code 0755. A separator must therefore not be taken
    // as the border of the code.
    for (const std::string& written :
         {number, "+86 " + national, "0086" + national, number.substr(0, 3) + "-" + number.substr(3),
          "张三 " + number, "tel:" + number, "电话：" + number.substr(0, 3) + " " + number.substr(3),
          "客户" + number + "（手机）", "(+86)" + national + " 李四"}) {
      Normalized n = normalizer.readWithLibrary(written);
      // The library path reports even the bare number as rewritten, so the expected outcome is the
      // same for all nine spellings.
      EXPECT_EQ(describe(n), "rewritten " + number) << written;
      n = normalizer.normalize(written);
      // Only the text is compared, because normalize calls the bare number canonical and the other
      // spellings rewritten.
      EXPECT_EQ(std::string(n.text), number) << written;
    }
  }
}

}  // namespace
}  // namespace vornix
