#include "classify/list_stats.h"

#include <absl/container/flat_hash_map.h>
#include <absl/strings/string_view.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "lists/text_set.h"

namespace vornix {
namespace {

//! A landline number whatever the classifier's mode: "0" first, at most 12 characters, an area
//! code of the region table, digits only.
bool isLandline(std::string_view entry, const TAreaUnit& areas) {
  return !entry.empty() && entry.size() <= 12 && entry[0] == '0' && IsAllDigits(entry) && areas.HasAreaCode(entry);
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace

ListStats ComputeStats(const NumberList& list, StatsBy by, const Classifier& classifier, std::size_t prefixLength,
                       ProgressSink* progress, const StopFlag* stop, std::size_t step) {
  ListStats stats;
  stats.entries = list.size();
  if (step == 0) step = 1;
  if (progress) progress->start(static_cast<std::int64_t>(list.size()));
  // Keys are views into what outlives the pass: the list itself, the classifier's tables and
  // the fixed carrier names.
  absl::flat_hash_map<absl::string_view, std::size_t> groups;
  std::array<std::size_t, 4> carriers{};
  TextSet seen;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i % step == 0) {
      if (progress) progress->position(static_cast<std::int64_t>(i + 1));
      if (stop && stop->load(std::memory_order_relaxed)) {
        stats.stopped = true;
        break;
      }
    }
    const std::string_view entry = list[i];
    seen.insert(entry);
    if (entry.empty()) {
      ++stats.empty;
      continue;
    }
    if (classifier.IsMobileNumber(entry)) ++stats.mobile;
    if (isLandline(entry, classifier.areas())) ++stats.landline;
    std::string_view key;
    switch (by) {
      case StatsBy::Carrier: ++carriers[static_cast<std::size_t>(classifier.CarrierOf(entry))]; continue;
      case StatsBy::Province: key = classifier.RegionOf(entry, RegionUnit::Province); break;
      case StatsBy::City: key = classifier.RegionOf(entry, RegionUnit::City); break;
      case StatsBy::Prefix: key = entry.size() < prefixLength ? kOtherRegion : entry.substr(0, prefixLength); break;
    }
    ++groups[absl::string_view(key.data(), key.size())];
  }
  stats.distinct = seen.size();
  for (std::size_t c = 0; c < carriers.size(); ++c)
    if (carriers[c]) stats.rows.push_back({std::string(CarrierName(static_cast<Carrier>(c))), carriers[c]});
  for (const auto& [key, count] : groups) stats.rows.push_back({std::string(key.data(), key.size()), count});
  std::sort(stats.rows.begin(), stats.rows.end(), [](const StatsRow& a, const StatsRow& b) {
    return a.count != b.count ? a.count > b.count : a.group < b.group;
  });
  if (progress) progress->done();
  return stats;
}

std::string StatsShare(std::size_t count, std::size_t grouped) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f%%", grouped ? 100.0 * static_cast<double>(count) / static_cast<double>(grouped) : 0.0);
  return text;
}

std::string StatsTable(const ListStats& stats, std::string_view separator, std::string_view lineEnd) {
  const bool csv = separator == ",";
  std::string out;
  auto line = [&](std::string_view group, std::string_view count, std::string_view share) {
    out += csv ? quoted(group) : std::string(group);
    out += separator;
    out += count;
    out += separator;
    out += share;
    out += lineEnd;
  };
  line("分组", "数量", "占比");
  for (const StatsRow& row : stats.rows) line(row.group, std::to_string(row.count), StatsShare(row.count, stats.grouped()));
  return out;
}

}  // namespace vornix
