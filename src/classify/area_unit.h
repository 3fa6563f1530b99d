#pragma once
// TAreaUnit: the region table read from "des.dll" — the landline area codes with their
// province and city, and the provinces with their city lists.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "classify/area_info.h"
#include "platform/result.h"

namespace vornix {

inline constexpr const char* kRegionFileName = "des.dll";
//! A separator line between province groups; skipped.
inline constexpr std::string_view kRegionSeparatorLine = "**** *************";
//! The line that starts the mobile segment section; reading stops there.
inline constexpr std::string_view kRegionEndMarkerLine = "**** 手机号段********";

//! One province of the table and its cities: one city per record line, in file order.
struct AreaProvince {
  std::string Province;
  std::vector<std::string> Cities;
};

class TAreaUnit {
public:
  //! An empty table: no area codes, no provinces.
  TAreaUnit() = default;

  //! Reads the region file at `path` (GBK). A missing file gives an empty table; a file that
  //! exists but cannot be read is an error. A record line that is not valid GBK is left out.
  static Result<TAreaUnit> load(const std::string& path);
  //! Builds the table from the file's text already converted to UTF-8.
  static TAreaUnit fromText(std::string_view utf8);

  //! The provinces in the order of their first record line, each with its cities.
  const std::vector<AreaProvince>& provinces() const { return provinces_; }

  //! The code map enumerated by position. Its order is byte-wise ascending, except that where
  //! one code begins another the longer one comes first ("0101", "0102", "010", "020");
  //! records of one code keep their file order. So the first code the enumeration meets that
  //! begins a number is the longest such code, and a code on several lines answers with its
  //! first line.
  std::size_t codeCount() const { return records_.size(); }
  const TAreaInfo& codeAt(std::size_t position) const { return records_[position]; }

  //! The first record in enumeration order whose code begins `number`, or nullptr.
  //! One hash lookup per distinct code length, longest first (no scan over the codes).
  const TAreaInfo* matchCode(std::string_view number) const;

  bool HasAreaCode(std::string_view number) const { return matchCode(number) != nullptr; }
  //! City of the matching code, or "其他". The view lives as long as the table.
  std::string_view AreaCityOf(std::string_view number) const;
  std::string_view AreaProvinceOf(std::string_view number) const;
  //! Codes of every record whose City or Province equals `name`, in enumeration order, each once.
  std::vector<std::string> CodesOfArea(std::string_view name) const;

private:
  //! One line after the first; false at the end marker, where reading stops.
  bool takeLine(std::string_view utf8Line);
  void addRecord(std::string code, std::string province, std::string city);
  void finish();

  std::vector<AreaProvince> provinces_;
  absl::flat_hash_map<std::string, std::uint32_t> provinceIndex_;   //!< province -> its entry
  std::vector<TAreaInfo> records_;                                   //!< enumeration order
  absl::flat_hash_map<std::string, std::uint32_t> firstOfCode_;      //!< code -> first record of it
  std::vector<std::size_t> codeLengths_;                             //!< distinct code lengths, longest first
};

}  // namespace vornix
