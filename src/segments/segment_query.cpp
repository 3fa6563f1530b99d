/*
 * Turns a region, carrier prefixes and a range into one select over tbl_mob, and runs it.
 * prepareSegmentQuery collects up to three conditions, binding each value as it writes the
 * placeholder for it, and joins them with "and"; querySegments runs the result and copies the
 * numbers out row by row. Values placed in a LIKE go through literalPattern first, so its
 * backslash has to match the escape clause in the SQL text.
 */
#include "segments/segment_query.h"

#include "classify/prefix_items.h"

namespace vornix {
namespace {

constexpr std::string_view kProvinceSuffix = "省";
constexpr std::string_view kCitySuffix = "市";

//! The value as a LIKE pattern that matches itself only: "\" escapes "%", "_" and "\".
std::string literalPattern(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 2);
  // A special character gets a backslash in front: "13%" becomes "13\%".
  for (const char c : value) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

std::string regionQueryName(std::string_view region) {
  // Both suffixes are whole UTF-8 characters, so the bytes before them are whole characters too.
  if (endsWith(region, kProvinceSuffix)) region.remove_suffix(kProvinceSuffix.size());
  else if (endsWith(region, kCitySuffix)) region.remove_suffix(kCitySuffix.size());
  return std::string(region);
}

std::vector<std::string> carrierConditionItems(RangeChoice choice, const PrefixTexts& prefixes) {
  switch (choice) {
    case RangeChoice::ChinaMobile: return readPrefixItems(prefixes.ydhm, EmptyItems::Keep);
    case RangeChoice::ChinaUnicom: return readPrefixItems(prefixes.lthm, EmptyItems::Keep);
    case RangeChoice::ChinaTelecom: return readPrefixItems(prefixes.dxhm, EmptyItems::Keep);
    case RangeChoice::All:
    case RangeChoice::Custom: break;
  }
  return {};
}

void prepareSegmentQuery(TDataManager& manager, const SegmentQuery& query) {
  manager.ResetQuery();
  std::string sql = "select number from tbl_mob";
  std::vector<std::string> conditions;
  int parameter = 0;
  // Binding and counting go together, so the nth value bound is the one "?n" names; a bind that
  // went round this lambda would shift every later placeholder.
  auto bind = [&](std::string value) {
    manager.bind(std::move(value));
    std::string placeholder(1, '?');  // appended, not "?" + text: g++ 12 warns wrongly on that
    placeholder += std::to_string(++parameter);
    return placeholder;
  };
  if (query.region) {
    std::string contains(1, '%');
    contains += literalPattern(regionQueryName(*query.region));
    contains += '%';
    const std::string p = bind(std::move(contains));
    // One numbered placeholder serves both places, so the name is bound once. ifnull makes a NULL
    // city count as empty.
    conditions.push_back("(city like " + p + " escape '\\' or (ifnull(city, '') = '' and province like " + p +
                         " escape '\\'))");
  }
  if (!query.carrierItems.empty()) {
    std::string any;
    for (const std::string& item : query.carrierItems) {
      if (!any.empty()) any += " or ";
      // An empty item yields the pattern "%", which matches any number that is not NULL.
      any += "number like " + bind(literalPattern(item) + "%") + " escape '\\'";
    }
    conditions.push_back("(" + any + ")");
  }
  if (query.range) {
    // Compared as texts, a short upper bound ends early: "138" leaves out "1380000", which sorts
    // after it.
    const std::string start = bind(query.range->first);
    const std::string end = bind(query.range->second);
    conditions.push_back("(number >= " + start + " and number <= " + end + ")");
  }
  for (std::size_t i = 0; i < conditions.size(); ++i) sql += (i == 0 ? " where " : " and ") + conditions[i];
  sql += " order by number";
  manager.setSQL(std::move(sql));
}

Result<std::vector<std::string>> querySegments(TDataManager& manager, const SegmentQuery& query) {
  prepareSegmentQuery(manager, query);
  std::vector<std::string> segments;
  int column = -1;
  Result<void> r = manager.forEachRow([&](const QueryRow& row) {
    if (column < 0) column = row.fieldIndex("number");
    segments.emplace_back(row.fieldText(column));
    return true;
  });
  if (!r) return r.failure();
  return segments;
}

}  // namespace vornix
