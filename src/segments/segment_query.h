#pragma once
// The segment picker's query: the segments of one province or city of tbl_mob, narrowed to one
// carrier's prefixes or to a typed range, in ascending order. Every value of it (the region
// name, the prefix items, the bounds) reaches SQLite as a bound value.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classify/classification.h"
#include "platform/result.h"
#include "segments/data_manager.h"

namespace vornix {

//! What the list follows besides the region, as the picker's radio buttons choose it.
enum class RangeChoice : std::uint8_t { All = 0, ChinaMobile = 1, ChinaUnicom = 2, ChinaTelecom = 3, Custom = 4 };

//! The region as queried: the name without one final "省" or "市" (a whole character).
std::string regionQueryName(std::string_view region);

//! The carrier condition's items: the setting of the chosen carrier (ydhm, lthm or dxhm) read
//! with empty items kept, so that "134;" holds "134" and "", and "" begins every segment. No
//! items (RangeChoice All or Custom, or an empty setting): no carrier condition.
std::vector<std::string> carrierConditionItems(RangeChoice choice, const PrefixTexts& prefixes);

struct SegmentQuery {
  //! The tree node's text; nullopt: every region.
  std::optional<std::string> region;
  //! A segment is listed when it begins with one of them; none: no carrier condition.
  std::vector<std::string> carrierItems;
  //! Both bounds included, compared as texts; nullopt: no range condition.
  std::optional<std::pair<std::string, std::string>> range;
};

//! Sets the manager's query (after ResetQuery) and its bound values: select number where the
//! city contains the region name, or the city is empty and the province contains it, and the
//! carrier or range condition holds, order by number. "Contains" and "begins with" are exact:
//! "%" and "_" in a value are no wildcards.
void prepareSegmentQuery(TDataManager& manager, const SegmentQuery& query);

//! The segments of the query, in ascending order. A failure (no table, wrong key) is an error
//! and nothing is returned.
Result<std::vector<std::string>> querySegments(TDataManager& manager, const SegmentQuery& query);

}  // namespace vornix
