// The list statistics (the window's 号码统计 and `vornix-cli stats`, which streams its number
// file) against a plain count: entries from the input, grouped by carrier, province, city or a
// prefix of 0 to 13 bytes; the rows, their order, the totals and the progress calls must be
// what counting each entry into a map gives.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "classify/list_stats.h"
#include "fuzz_support.h"

using namespace vornix;
using vornix::fuzz::check;
using vornix::fuzz::shown;

namespace {

// Reads the grouping, prefix length, number mode, progress step and stop choice first and takes
// the entries from the remaining bytes, then runs computeStats once and rebuilds its result by
// hand. Both sides ask the same classifier for carriers and regions, so the comparison is about
// counting, order and progress, not classification. Recorder turns the progress calls into
// strings, so their whole sequence is compared at once.
class Recorder final : public ProgressSink {
public:
  void start(std::int64_t total) override { events.push_back("start " + std::to_string(total)); }
  void position(std::int64_t reached) override { events.push_back("position " + std::to_string(reached)); }
  void done() override { events.push_back("done"); }
  std::vector<std::string> events;
};

// True for an empty string as well, so the caller has to sort out empty entries first.
bool allDigits(const std::string& s) { return s.find_first_not_of("0123456789") == std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Static because the fuzzer calls this function many times in one process; the classifier is
  // given its address. 0101 extends 010, so a number such as 01015 begins with two of the codes.
  static const TAreaUnit areas =
      TAreaUnit::fromText("head\n0755 广东-深圳\n020 广东-广州\n010 北京-北京\n0101 北京-某区\n");
  static const std::shared_ptr<const SegmentRegionMap> segments = [] {
    auto map = std::make_shared<SegmentRegionMap>();
    map->insert("1380755", "广东", "深圳");
    map->insert("1330200", "广东", "广州");
    map->insert("1398900", "西藏", "");
    map->insert("138075", "其他", "其他");
    return map;
  }();

  fuzz::Bytes in(data, size);
  // The modulus has to match the number of groupings the switch below handles.
  const auto by = static_cast<StatsBy>(in.byte() % 4);
  const std::size_t prefixLength = in.byte() % 14;
  const NumberMode mode = in.flag() ? NumberMode::Landline : NumberMode::Mobile;
  // Small steps let short inputs cause several progress calls. No step may be 0, or the model's
  // position loop would never end.
  const std::size_t steps[] = {1, 2, 3, 7, kStatsProgressStep};
  const std::size_t step = steps[in.byte() % 5];
  const bool stopAtOnce = in.byte() % 8 == 0;
  const Classifier classifier(PrefixTexts{"13;15", "138;139;150", "130;155", "133"}, mode, &areas, segments);

  const std::vector<std::string> entries = fuzz::entriesBetweenLineFeeds(in.rest());
  NumberList list;
  for (const std::string& e : entries) list.append(e);

  Recorder recorder;
  StopFlag stop(stopAtOnce);
  const Result<ListStats> counted = computeStats(list, by, classifier, prefixLength, {&recorder, &stop, step});
  const ListStats got = counted ? counted.value() : ListStats{};  // a stop gives no figures

  std::vector<std::string> events = {"start " + std::to_string(entries.size())};
  ListStats want;
  // The flag is set before counting starts, so the outcome is fixed: one position call, then done,
  // with the figures left at their defaults.
  if (stopAtOnce) {
    events.push_back("position 1");
  } else {
    // Positions count from 1 and include empty entries: 8 entries with step 3 give 1, 4 and 7,
    // with no closing call for 8.
    for (std::size_t i = 0; i < entries.size(); i += step) events.push_back("position " + std::to_string(i + 1));
    std::map<std::string, std::size_t> groups;
    for (const std::string& e : entries) {
      ++want.entries;
      // An empty entry joins no group, so the row counts add up to entries minus empty. Leaving
      // here also keeps e[0] below valid.
      if (e.empty()) {
        ++want.empty;
        continue;
      }
      if (classifier.IsMobileNumber(e)) ++want.mobile;
      if (allDigits(e) && e.size() <= 12 && e[0] == '0' && areas.HasAreaCode(e)) ++want.landline;
      std::string group;
      switch (by) {
        case StatsBy::Carrier: group = carrierName(classifier.CarrierOf(e)); break;
        case StatsBy::Province: group = classifier.RegionOf(e, RegionUnit::Province); break;
        case StatsBy::City: group = classifier.RegionOf(e, RegionUnit::City); break;
        // Length 0 puts every non-empty entry into one group with an empty name; with length 13, a
        // 12-byte entry falls under kOtherRegion.
        case StatsBy::Prefix: group = e.size() < prefixLength ? kOtherRegion : e.substr(0, prefixLength); break;
      }
      ++groups[group];
    }
    // The empty entry counts as one value here: "", "" and "138" give 2.
    want.distinct = std::set<std::string>(entries.begin(), entries.end()).size();
    for (const auto& [group, count] : groups) want.rows.push_back({group, count});
    // The map yields groups in byte order and the stable sort keeps that order among equal counts:
    // a 2, b 5, c 2 becomes b, a, c.
    std::stable_sort(want.rows.begin(), want.rows.end(),
                     [](const StatsRow& a, const StatsRow& b) { return a.count > b.count; });
  }
  events.push_back("done");

  check(recorder.events == events, "progress calls: " + std::to_string(recorder.events.size()) + ", the model " +
                                       std::to_string(events.size()));
  check(counted.ok() == !stopAtOnce && (counted || counted.errorKind() == ErrorKind::Stopped), "stopped");
  check(got.entries == want.entries && got.empty == want.empty, "entries " + std::to_string(got.entries) + " empty " +
                                                                    std::to_string(got.empty));
  check(got.mobile == want.mobile, "mobile " + std::to_string(got.mobile) + ", the model " + std::to_string(want.mobile));
  check(got.landline == want.landline,
        "landline " + std::to_string(got.landline) + ", the model " + std::to_string(want.landline));
  check(got.distinct == want.distinct,
        "distinct " + std::to_string(got.distinct) + ", the model " + std::to_string(want.distinct));
  // Compared before the loop, which indexes got.rows up to the model's size.
  check(got.rows.size() == want.rows.size(),
        std::to_string(got.rows.size()) + " rows, the model " + std::to_string(want.rows.size()));
  for (std::size_t i = 0; i < want.rows.size(); ++i)
    check(got.rows[i].group == want.rows[i].group && got.rows[i].count == want.rows[i].count,
          "row " + std::to_string(i) + " is " + shown(got.rows[i].group) + " " + std::to_string(got.rows[i].count) +
              ", the model " + shown(want.rows[i].group) + " " + std::to_string(want.rows[i].count));
  return 0;
}
