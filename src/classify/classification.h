#pragma once
// Classing a number text: digits only, mobile, landline, known prefix, carrier, region.
// Numbers are byte strings; positions and lengths count bytes. Nothing here keeps state
// between calls or reports an error: a lookup that finds nothing answers "其他".
//
// The free functions take what they read as parameters and prepare it on every call (meant
// for single segments typed by the user). Code that classes many numbers builds a Classifier
// once per command: its per-number calls neither allocate nor re-read the settings.

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <absl/container/flat_hash_map.h>

#include "classify/area_unit.h"
#include "classify/number_mode.h"
#include "classify/prefix_items.h"
#include "classify/segment_map.h"

namespace vornix {

//! The four prefix settings as typed: hm (possible first two digits of a mobile number) and the
//! first three digits of China Mobile (ydhm), China Unicom (lthm) and China Telecom (dxhm).
struct PrefixTexts {
  std::string_view hm, ydhm, lthm, dxhm;
};

//! Any settings object with the four texts as members hm, ydhm, lthm, dxhm.
template <class Settings>
PrefixTexts prefixTextsOf(const Settings& s) {
  return PrefixTexts{s.hm, s.ydhm, s.lthm, s.dxhm};
}

enum class Carrier : std::uint8_t { ChinaMobile = 0, ChinaUnicom = 1, ChinaTelecom = 2, Other = 3 };
//! "移动", "联通", "电信" or "其他".
std::string_view carrierName(Carrier carrier);

enum class RegionUnit : std::uint8_t { Province, City };

//! Every byte an ASCII digit; the empty text gives true.
bool IsAllDigits(std::string_view text);

//! Exactly 11 characters, the first two found in hm + ";" (substring reading), digits only.
bool IsMobileNumber(std::string_view number, std::string_view hm);
//! The first three characters (all, when shorter) equal an item of "ydhm;lthm;dxhm" (item reading).
bool IsCarrierPrefix(std::string_view text, const PrefixTexts& prefixes);
//! The first carrier, in the order ydhm, lthm, dxhm, whose raw text contains the first three
//! characters (all, when shorter); Other for the empty text or when none does.
Carrier CarrierOf(std::string_view number, const PrefixTexts& prefixes);
//! Mobile: IsCarrierPrefix. Landline: HasAreaCode of the region table.
bool HasKnownPrefix(std::string_view text, NumberMode mode, const PrefixTexts& prefixes, const TAreaUnit& areas);
//! At most 12 characters, first "0", HasKnownPrefix, digits only.
bool IsLandlineNumber(std::string_view number, NumberMode mode, const PrefixTexts& prefixes, const TAreaUnit& areas);
//! Province of the record of the number's first seven characters, or "其他".
std::string_view MobileProvinceOf(std::string_view number, const SegmentRegionMap& segments);
//! City of that record, its Province when City is empty, or "其他".
std::string_view MobileCityOf(std::string_view number, const SegmentRegionMap& segments);
//! Mobile: MobileProvinceOf / MobileCityOf. Landline: AreaProvinceOf / AreaCityOf.
std::string_view RegionOf(std::string_view number, RegionUnit unit, NumberMode mode, const TAreaUnit& areas,
                          const SegmentRegionMap& segments);

//! hm read once: which two-byte beginnings occur in hm + ";".
class MobileBeginnings {
public:
  explicit MobileBeginnings(std::string_view hm);
  //! Whether the first two bytes of `number` (at least two) occur in hm + ";".
  bool admits(std::string_view number) const {
    return number.size() >= 2 &&
           pairs_[static_cast<unsigned char>(number[0]) << 8 | static_cast<unsigned char>(number[1])];
  }
  //! Whether any number can pass: some pair of two digits occurs in hm + ";".
  bool admitsDigits() const { return admitsDigits_; }

private:
  std::bitset<65536> pairs_;
  bool admitsDigits_ = false;
};

//! The three carrier settings read once, for both readings.
class CarrierPrefixes {
public:
  explicit CarrierPrefixes(const PrefixTexts& prefixes);
  bool IsCarrierPrefix(std::string_view text) const;
  Carrier CarrierOf(std::string_view number) const;
  //! The items of "ydhm;lthm;dxhm", for selections by prefix item.
  const PrefixItemSet& items() const { return items_; }

private:
  std::string texts_[3];
  //! Every run of three bytes in the texts -> the first carrier whose text holds it.
  absl::flat_hash_map<std::uint32_t, Carrier> threeByteRuns_;
  PrefixItemSet items_;
};

class Classifier {
public:
  //! `areas` is not owned and must outlive the classifier; null stands for an empty table.
  //! `segments` is the snapshot of the segment map the classifier answers from; null is empty.
  Classifier(const PrefixTexts& prefixes, NumberMode mode, const TAreaUnit* areas,
             std::shared_ptr<const SegmentRegionMap> segments);

  NumberMode mode() const { return mode_; }
  const TAreaUnit& areas() const { return *areas_; }
  const SegmentRegionMap& segments() const { return *segments_; }
  const CarrierPrefixes& carriers() const { return carriers_; }

  bool IsMobileNumber(std::string_view number) const {
    return reachesMobileDigitTest(number) && IsAllDigits(number);
  }
  bool IsLandlineNumber(std::string_view number) const {
    return reachesLandlineDigitTest(number) && IsAllDigits(number);
  }
  //! IsMobileNumber without its last test: 11 characters whose first two hm admits.
  bool reachesMobileDigitTest(std::string_view number) const {
    return number.size() == 11 && mobileBeginnings_.admits(number);
  }
  //! IsLandlineNumber without its last test: at most 12 characters, "0" first, a known prefix.
  bool reachesLandlineDigitTest(std::string_view number) const {
    return !number.empty() && number.size() <= 12 && number[0] == '0' && HasKnownPrefix(number);
  }
  bool HasKnownPrefix(std::string_view text) const {
    return mode_ == NumberMode::Mobile ? carriers_.IsCarrierPrefix(text) : areas_->HasAreaCode(text);
  }
  bool IsCarrierPrefix(std::string_view text) const { return carriers_.IsCarrierPrefix(text); }
  //! Whether hm lets any number count as mobile; without that no entry can be judged.
  bool canJudgeMobile() const { return mobileBeginnings_.admitsDigits(); }
  //! Whether the landline test knows any prefix (in landline mode: the region table has codes).
  bool canJudgeLandline() const {
    return mode_ == NumberMode::Mobile ? !carriers_.items().empty() : areas_->codeCount() > 0;
  }
  Carrier CarrierOf(std::string_view number) const { return carriers_.CarrierOf(number); }
  //! Views live as long as the classifier (the map snapshot) and the region table.
  std::string_view MobileProvinceOf(std::string_view number) const;
  std::string_view MobileCityOf(std::string_view number) const;
  std::string_view RegionOf(std::string_view number, RegionUnit unit) const;

private:
  NumberMode mode_;
  const TAreaUnit* areas_;
  std::shared_ptr<const SegmentRegionMap> segments_;
  MobileBeginnings mobileBeginnings_;
  CarrierPrefixes carriers_;
};

}  // namespace vornix
