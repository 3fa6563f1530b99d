#pragma once
// TAreaInfo: one region record. The region table keeps one per area code line; the segment map
// keeps one per distinct region, shared by all its segments. Texts are UTF-8.

#include <string>

namespace vornix {

struct TAreaInfo {
  std::string City;      //!< may be empty in the segment map: the record stands for a whole province
  std::string Province;
  std::string Code;      //!< the area code; empty in the segment map (the looked-up segment is the caller's)
};

//! The answer of every region lookup that finds nothing, and the name of the fourth carrier class.
inline constexpr const char* kOtherRegion = "其他";

}  // namespace vornix
