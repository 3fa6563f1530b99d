/*
 * Turns the prefix settings into lookup tables once, then classes a number by comparing its
 * leading bytes with them. MobileBeginnings holds the two-byte test and CarrierPrefixes the
 * three-byte ones; Classifier keeps both beside the region table and a segment map snapshot. Its
 * region methods delegate to the free functions of the same names, while the free prefix tests go
 * the other way and build such an object for one call.
 */
#include "classify/classification.h"

namespace vornix {
namespace {

// The text must hold at least three bytes. Going through unsigned char keeps bytes above 0x7F from
// sign-extending over their neighbours; "138" packs to 0x313338.
std::uint32_t packThree(std::string_view s) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[2]));
}

// Classifier keeps only the address, so the empty table has to be a static that outlasts it.
const TAreaUnit& emptyAreas() {
  static const TAreaUnit empty;
  return empty;
}

}  // namespace

std::string_view carrierName(Carrier carrier) {
  switch (carrier) {
    case Carrier::ChinaMobile: return "移动";
    case Carrier::ChinaUnicom: return "联通";
    case Carrier::ChinaTelecom: return "电信";
    case Carrier::Other: break;
  }
  return kOtherRegion;
}

bool IsAllDigits(std::string_view text) {
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

MobileBeginnings::MobileBeginnings(std::string_view hm) {
  std::string text(hm);
  // The added ';' gives the last byte of hm a pair too: "13" yields "13" and "3;", while an empty
  // hm yields no pair.
  text += ';';
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    pairs_.set(static_cast<unsigned char>(text[i]) << 8 | static_cast<unsigned char>(text[i + 1]));
    if (IsAllDigits(std::string_view(text).substr(i, 2))) admitsDigits_ = true;
  }
}

CarrierPrefixes::CarrierPrefixes(const PrefixTexts& prefixes)
    : texts_{std::string(prefixes.ydhm), std::string(prefixes.lthm), std::string(prefixes.dxhm)} {
  for (int c = 0; c < 3; ++c) {
    const std::string& t = texts_[c];
    // Runs also cross separators: "134;135" yields "134", "34;", "4;1", ";13" and "135".
    // try_emplace leaves an existing run alone, so a run found in two texts keeps the earlier
    // carrier.
    for (std::size_t i = 0; i + 3 <= t.size(); ++i)
      threeByteRuns_.try_emplace(packThree(std::string_view(t).substr(i, 3)), static_cast<Carrier>(c));
  }
  // Without the joining ';' the last item of one text would run into the first of the next, "139"
  // and "130" into "139130".
  items_ = PrefixItemSet(texts_[0] + ";" + texts_[1] + ";" + texts_[2]);
}

bool CarrierPrefixes::IsCarrierPrefix(std::string_view text) const { return items_.contains(text.substr(0, 3)); }

Carrier CarrierPrefixes::CarrierOf(std::string_view number) const {
  const std::string_view head = number.substr(0, 3);
  // find() locates an empty text at position 0, so without this test an empty number would go to
  // the first carrier.
  if (head.empty()) return Carrier::Other;
  if (head.size() == 3) {
    const auto it = threeByteRuns_.find(packThree(head));
    return it == threeByteRuns_.end() ? Carrier::Other : it->second;
  }
  // A head of one or two bytes cannot be a key of threeByteRuns_, so the raw texts are searched in
  // carrier order.
  for (int c = 0; c < 3; ++c)
    if (texts_[c].find(head) != std::string::npos) return static_cast<Carrier>(c);
  return Carrier::Other;
}

Classifier::Classifier(const PrefixTexts& prefixes, NumberMode mode, const TAreaUnit* areas,
                       std::shared_ptr<const SegmentRegionMap> segments)
    : mode_(mode),
      areas_(areas ? areas : &emptyAreas()),
      segments_(segments ? std::move(segments) : std::make_shared<const SegmentRegionMap>()),
      mobileBeginnings_(prefixes.hm),
      carriers_(prefixes) {}

std::string_view Classifier::MobileProvinceOf(std::string_view number) const {
  // The qualifier is needed: unqualified, the name would find this member instead of the free
  // function.
  return vornix::MobileProvinceOf(number, *segments_);
}

std::string_view Classifier::MobileCityOf(std::string_view number) const {
  return vornix::MobileCityOf(number, *segments_);
}

std::string_view Classifier::RegionOf(std::string_view number, RegionUnit unit) const {
  return vornix::RegionOf(number, unit, mode_, *areas_, *segments_);
}

bool IsMobileNumber(std::string_view number, std::string_view hm) {
  return number.size() == 11 && MobileBeginnings(hm).admits(number) && IsAllDigits(number);
}

bool IsCarrierPrefix(std::string_view text, const PrefixTexts& prefixes) {
  return CarrierPrefixes(prefixes).IsCarrierPrefix(text);
}

Carrier CarrierOf(std::string_view number, const PrefixTexts& prefixes) {
  return CarrierPrefixes(prefixes).CarrierOf(number);
}

bool HasKnownPrefix(std::string_view text, NumberMode mode, const PrefixTexts& prefixes, const TAreaUnit& areas) {
  return Classifier(prefixes, mode, &areas, nullptr).HasKnownPrefix(text);
}

bool IsLandlineNumber(std::string_view number, NumberMode mode, const PrefixTexts& prefixes, const TAreaUnit& areas) {
  return Classifier(prefixes, mode, &areas, nullptr).IsLandlineNumber(number);
}

std::string_view MobileProvinceOf(std::string_view number, const SegmentRegionMap& segments) {
  const TAreaInfo* r = findSegment(segments, number);
  return r ? std::string_view(r->Province) : std::string_view(kOtherRegion);
}

std::string_view MobileCityOf(std::string_view number, const SegmentRegionMap& segments) {
  const TAreaInfo* r = findSegment(segments, number);
  if (!r) return kOtherRegion;
  return r->City.empty() ? std::string_view(r->Province) : std::string_view(r->City);
}

std::string_view RegionOf(std::string_view number, RegionUnit unit, NumberMode mode, const TAreaUnit& areas,
                          const SegmentRegionMap& segments) {
  if (mode == NumberMode::Mobile)
    return unit == RegionUnit::Province ? MobileProvinceOf(number, segments) : MobileCityOf(number, segments);
  return unit == RegionUnit::Province ? areas.AreaProvinceOf(number) : areas.AreaCityOf(number);
}

}  // namespace vornix
