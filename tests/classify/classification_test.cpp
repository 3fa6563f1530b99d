/*
 * Checks how numbers are sorted into mobile, landline, carrier and region, both by free functions
 * and by a Classifier built from the same settings, which must agree. The settings are texts of
 * prefixes that are read in two ways: split into items, or searched as plain text for the number's
 * first characters. Several tables exist to pin down where the two readings differ. Regions come
 * from two sources, a map of seven-character segments for mobile mode and the area code table for
 * landline mode, and either may be absent from a Classifier.
 */
#include "classify/classification.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vornix {
namespace {

// The empty text counts as all digits, so callers that need a digit must check the length
// themselves. Slash and colon are the neighbours of 0 and 9 in ASCII and catch a range that is one
// too wide. The literal is split after \xBF because a hex escape would take the following 1 as a
// further digit.
TEST(Classification, IsAllDigits) {
  const struct {
    std::string text;
    bool digits;
  } cases[] = {
      {"", true}, {"0123456789", true}, {"13800138000 ", false}, {"1380013800a", false},
      {"\xEF\xBB\xBF" "1", false}, {std::string("13\0" "8", 4), false}, {"/:", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsAllDigits(c.text), c.digits) << c.text;
}

// A quote opens a quoted item only at the item's start; later it is an ordinary byte, so 13"5"
// stays whole. Once the quote closes the item ends, even without a separator: "13"5 gives 13 and
// 5. The explicit length of 8 keeps the bytes behind the zero in the string, so the reading itself
// has to stop there.
TEST(Classification, ItemReading) {
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> items;
  } cases[] = {
      {"semicolons", "134;135", {"134", "135"}},
      {"semicolon and blank", "134; 135", {"134", "135"}},
      {"runs of blanks and control characters also separate", " 134 \t135\r\n136 ; ", {"134", "135", "136"}},
      {"empty items are dropped", ";;134;;;135;", {"134", "135"}},
      {"quotes keep blanks and semicolons", "\"13 4\";\"135;136\"", {"13 4", "135;136"}},
      {"a doubled quote inside quotes is one quote", "\"a\"\"b\"", {"a\"b"}},
      {"an empty quoted item is dropped", "\"\";134", {"134"}},
      {"an unclosed quote runs to the end", "\"134; 135", {"134; 135"}},
      {"text right after a closing quote is a new item", "\"13\"5", {"13", "5"}},
      {"a quote inside an item is an ordinary byte", "13\"5\"", {"13\"5\""}},
      {"a zero byte ends the text", std::string("134\0;135", 8), {"134"}},
      {"only blanks", "  \t ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(readPrefixItems(c.text), c.items) << c.name;
}

// Semicolons count here, blanks do not: 134;;135 has an empty item in the middle. A final
// semicolon adds one only as the very last character, so "134;" would end with an empty item and
// "134; " does not.
TEST(Classification, ItemReadingThatKeepsEmptyItems) {
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> items;
  } cases[] = {
      {"a final semicolon adds an empty item", "134;135;", {"134", "135", ""}},
      {"two semicolons hold an empty item", "134;;135", {"134", "", "135"}},
      {"a first semicolon follows an empty item", ";134", {"", "134"}},
      {"blanks after a final semicolon add nothing", "134; ", {"134"}},
      {"blanks alone separate without an empty item", "134 135", {"134", "135"}},
      {"an empty quoted item counts", "\"\";134", {"", "134"}},
      {"an empty text has no item", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(readPrefixItems(c.text, EmptyItems::Keep), c.items) << c.name;
}

// A mobile number has exactly 11 digits, and its first two characters occur somewhere in the
// setting, even across what looks like an item's border: 30 is found inside 130. The digit check
// is therefore needed as well, or a number that begins with "3;" would pass.
TEST(Classification, IsMobileNumberUsesTheSubstringReadingOfHm) {
  const struct {
    const char* hm;
    const char* number;
    bool mobile;
  } cases[] = {
      {"13;15;18", "13512345678", true},
      {"13;15;18", "1351234567", false},
      {"13;15;18", "135123456789", false},
      {"13;15;18", "12312345678", false},
      {"13;15;18", "1351234567a", false},
      {"130;15", "30123456789", true},   // 30 occurs inside 130
      {"13;15", "3;123456789", false},   // found in "13;15;" but not digits
      {"13", "13512345678", true},       // no ";" needed after the last item
      {"", "13512345678", false},
      {"13; 15", "15512345678", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.hm) + " / " + c.number);
    EXPECT_EQ(IsMobileNumber(c.number, c.hm), c.mobile);
    // Neither the area table nor the segment map is needed for this judgement, so both may be
    // null.
    EXPECT_EQ(Classifier(PrefixTexts{c.hm, "", "", ""}, NumberMode::Mobile, nullptr, nullptr).IsMobileNumber(c.number),
              c.mobile);
  }
}

// Some number can count as mobile only if two digits stand side by side in the setting. In 1;3;8
// no two do, and ab has none at all.
TEST(Classification, WhetherHmLetsAnyNumberCountAsMobile) {
  const struct {
    const char* hm;
    bool canJudge;
  } cases[] = {{"", false}, {";;", false}, {"1;3;8", false}, {"ab", false}, {"13", true}, {"x;15", true}};
  const TAreaUnit noAreas;
  for (const auto& c : cases) {
    const Classifier classifier(PrefixTexts{c.hm, "", "", ""}, NumberMode::Mobile, &noAreas, nullptr);
    EXPECT_EQ(classifier.canJudgeMobile(), c.canJudge) << c.hm;
  }
}

// IsCarrierPrefix joins the three carrier lists and wants the text's first three characters to
// equal a whole item; CarrierOf searches each list in turn for them as plain text. So 13 is no
// item of "134; 135" but does occur in it. An unclosed quote in the first list turns all three
// into one item, which hides 130 from the first function, while the second still finds it in its
// own list. The empty text occurs in any string, yet its carrier must be Other.
TEST(Classification, CarrierPrefixAndCarrierReadTheSettingsDifferently) {
  const struct {
    const char* name;
    PrefixTexts prefixes;
    const char* text;
    bool known;       // IsCarrierPrefix: item reading
    Carrier carrier;  // CarrierOf: substring reading
  } cases[] = {
      {"semicolon and blank", {"", "134; 135", "", ""}, "1351234", true, Carrier::ChinaMobile},
      {"the other item", {"", "134; 135", "", ""}, "13412345678", true, Carrier::ChinaMobile},
      {"two characters are never an item", {"", "134; 135", "", ""}, "13", false, Carrier::ChinaMobile},
      {"an item longer than the prefix", {"", "1345", "", ""}, "1341234", false, Carrier::ChinaMobile},
      {"a quoted item keeps its semicolon", {"", "\"134;135\"", "", ""}, "1341234", false, Carrier::ChinaMobile},
      {"a quoted item", {"", "\"135\"", "", ""}, "1351234", true, Carrier::ChinaMobile},
      {"the first list holding a prefix wins", {"", "134;135", "130;135", "189"}, "13512345678", true,
       Carrier::ChinaMobile},
      {"unicom", {"", "134;135", "130;135", "189"}, "13012345678", true, Carrier::ChinaUnicom},
      {"telecom", {"", "134;135", "130;135", "189"}, "18912345678", true, Carrier::ChinaTelecom},
      {"the empty text", {"", "134;135", "130;135", "189"}, "", false, Carrier::Other},
      {"a prefix in no list", {"", "134;135", "130;135", "189"}, "1701234", false, Carrier::Other},
      {"across the joined lists", {"", "134", "130", "189"}, "1891234", true, Carrier::ChinaTelecom},
      {"an unclosed quote swallows the later lists", {"", "\"134", "130", "189"}, "1301234", false,
       Carrier::ChinaUnicom},
      {"a run across two items is a substring", {"", "134;135", "", ""}, "4;1", false, Carrier::ChinaMobile},
      {"all settings empty", {"13", "", "", ""}, "1351234", false, Carrier::Other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsCarrierPrefix(c.text, c.prefixes), c.known);
    EXPECT_EQ(CarrierOf(c.text, c.prefixes), c.carrier);
    const Classifier classifier(c.prefixes, NumberMode::Mobile, nullptr, nullptr);
    EXPECT_EQ(classifier.IsCarrierPrefix(c.text), c.known);
    EXPECT_EQ(classifier.CarrierOf(c.text), c.carrier);
  }
  EXPECT_EQ(carrierName(Carrier::ChinaMobile), "移动");
  EXPECT_EQ(carrierName(Carrier::ChinaUnicom), "联通");
  EXPECT_EQ(carrierName(Carrier::ChinaTelecom), "电信");
  EXPECT_EQ(carrierName(Carrier::Other), "其他");
}

// The mode chooses the table: mobile mode asks the carrier lists, landline mode the area codes,
// and neither falls back on the other. A landline number further needs digits only and at most 12
// characters. There is no lower limit, so the bare code 0755 passes.
TEST(Classification, KnownPrefixAndLandlineDependOnTheMode) {
  const TAreaUnit areas = TAreaUnit::fromText("h\n010 北京-北京\n0755 广东-深圳\n");
  const PrefixTexts prefixes{"13", "135", "130", "189"};
  const struct {
    const char* text;
    NumberMode mode;
    bool known, landline;
  } cases[] = {
      {"1351234", NumberMode::Mobile, true, false},
      {"1351234", NumberMode::Landline, false, false},
      {"0101234", NumberMode::Landline, true, true},
      {"0101234", NumberMode::Mobile, false, false},
      {"01012345678", NumberMode::Landline, true, true},
      {"010123456789", NumberMode::Landline, true, true},    // 12 characters
      {"0101234567890", NumberMode::Landline, true, false},  // 13 characters
      {"1012345678", NumberMode::Landline, false, false},    // without its leading 0
      {"0101234567a", NumberMode::Landline, true, false},
      {"09991234567", NumberMode::Landline, false, false},
      {"0755", NumberMode::Landline, true, true},
      {"", NumberMode::Landline, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.mode == NumberMode::Mobile ? " mobile" : " landline"));
    EXPECT_EQ(HasKnownPrefix(c.text, c.mode, prefixes, areas), c.known);
    EXPECT_EQ(IsLandlineNumber(c.text, c.mode, prefixes, areas), c.landline);
    const Classifier classifier(prefixes, c.mode, &areas, nullptr);
    EXPECT_EQ(classifier.HasKnownPrefix(c.text), c.known);
    EXPECT_EQ(classifier.IsLandlineNumber(c.text), c.landline);
  }
  // The free functions take the area table by reference; only a Classifier can be without one.
  const Classifier withoutTable(prefixes, NumberMode::Landline, nullptr, nullptr);
  EXPECT_FALSE(withoutTable.IsLandlineNumber("01012345678")) << "no region table: no area code is known";
}

TEST(Classification, RegionLookups) {
  auto map = std::make_shared<SegmentRegionMap>();
  // Keys are stored just as given. A lookup cuts the number to its first seven characters, so
  // 13800138000 finds 1380013, but the eight-character key with the trailing blank can never
  // match. A shorter number is looked up whole, which is how 1350 finds its entry while 135 and
  // 135000 find nothing.
  map->insert("1380013", "广东", "深圳");
  map->insert("1350000", "宁夏", "");
  map->insert("1390000 ", "北京", "北京");
  map->insert("1350", "短", "短");
  map->insert("138001a", "字", "字");
  const TAreaUnit areas = TAreaUnit::fromText("h\n0755 广东-深圳\n");
  const struct {
    const char* number;
    std::string_view province, city, landlineProvince, landlineCity;
  } cases[] = {
      {"13800138000", "广东", "深圳", "其他", "其他"},
      {"13500001234", "宁夏", "宁夏", "其他", "其他"},   // empty city: the province
      {"1350000", "宁夏", "宁夏", "其他", "其他"},
      {"13900001234", "其他", "其他", "其他", "其他"},   // the stored key has a trailing blank
      {"1350", "短", "短", "其他", "其他"},              // shorter than a segment: the whole text
      {"135", "其他", "其他", "其他", "其他"},
      {"135000", "其他", "其他", "其他", "其他"},
      {"138001a1234", "字", "字", "其他", "其他"},       // the first seven characters, digits or not
      {"075512345678", "其他", "其他", "广东", "深圳"},
      {"", "其他", "其他", "其他", "其他"},
  };
  // Both share the same tables and differ only in mode, so a mobile number has no region in
  // landline mode, nor 075512345678 in mobile mode.
  const Classifier mobile(PrefixTexts{}, NumberMode::Mobile, &areas, map);
  const Classifier landline(PrefixTexts{}, NumberMode::Landline, &areas, map);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(MobileProvinceOf(c.number, *map), c.province);
    EXPECT_EQ(MobileCityOf(c.number, *map), c.city);
    EXPECT_EQ(mobile.RegionOf(c.number, RegionUnit::Province), c.province);
    EXPECT_EQ(mobile.RegionOf(c.number, RegionUnit::City), c.city);
    EXPECT_EQ(landline.RegionOf(c.number, RegionUnit::Province), c.landlineProvince);
    EXPECT_EQ(landline.RegionOf(c.number, RegionUnit::City), c.landlineCity);
    EXPECT_EQ(RegionOf(c.number, RegionUnit::City, NumberMode::Landline, areas, *map), c.landlineCity);
  }
  EXPECT_EQ(Classifier(PrefixTexts{}, NumberMode::Mobile, &areas, nullptr).MobileCityOf("13800138000"), "其他")
      << "before the loader has published, every segment is other";
}

}  // namespace
}  // namespace vornix
