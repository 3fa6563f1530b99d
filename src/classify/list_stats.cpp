/*
 * Counts a list's entries by carrier, region or prefix, together with totals, and formats the
 * result as a table. computeStatsTogether gives every part its own row of StatsCounter objects,
 * one per grouping, and the source feeds them through add(). Each counter's finish() then turns
 * its tallies into sorted rows, and mergeStats joins the parts. The number of distinct texts comes
 * from the source, since counters of separate parts cannot see each other's repeats. A stop
 * request or an exception ends the run without partial results.
 */
#include "classify/list_stats.h"

#include <absl/container/flat_hash_map.h>
#include <absl/strings/string_view.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>

#include "common/failure_text.h"
#include "lists/list_ops.h"
#include "lists/parallel.h"
#include "lists/text_set.h"

namespace vornix {
namespace {

// A factor of 10^12 leaves room for any value of twelve digits below the length.
constexpr std::uint64_t kPowerOf10To12 = 1'000'000'000'000ull;
//! Prefixes of up to this many digits are counted in an array indexed by their value.
constexpr std::size_t kDigitPrefixMax = 4;
constexpr std::size_t kDigitPrefixSlots = 10000;

//! A text of 1 to 12 digits as a number that no other such text has: its value above its length.
bool digitKey(std::string_view text, std::uint64_t& key) {
  // A false return leaves key unwritten. The length keeps leading zeros apart: "10" becomes
  // 2000000000010 and "010" becomes 3000000000010.
  if (text.empty() || text.size() > 12) return false;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  key = static_cast<std::uint64_t>(text.size()) * kPowerOf10To12 + value;
  return true;
}

//! The number of distinct keys, by a radix sort (15 bits a pass over the keys' 44 bits).
std::size_t countDistinct(std::vector<std::uint64_t>& keys) {
  if (keys.empty()) return 0;
  // The largest key is 12999999999999, below 2^44, so three passes of 15 bits cover it. The
  // caller's vector ends up sorted.
  constexpr unsigned kBits = 15, kPasses = 3;
  std::vector<std::uint64_t> scratch(keys.size());
  for (unsigned pass = 0; pass < kPasses; ++pass) {
    const unsigned shift = pass * kBits;
    std::vector<std::size_t> counts((1u << kBits) + 1);
    // Counts are stored one slot up, so after the running sum slot b holds the number of keys with
    // a smaller digit, which is where the first key with digit b goes.
    for (const std::uint64_t k : keys) ++counts[((k >> shift) & ((1u << kBits) - 1)) + 1];
    for (std::size_t b = 1; b < counts.size(); ++b) counts[b] += counts[b - 1];
    // Keys of equal digit keep their order, which the later passes rely on to preserve the order
    // set by the lower bits.
    for (const std::uint64_t k : keys) scratch[counts[(k >> shift) & ((1u << kBits) - 1)]++] = k;
    keys.swap(scratch);
  }
  // Equal keys are now neighbours, so each change of value adds one: 5, 5, 7 gives 2.
  std::size_t distinct = 1;
  for (std::size_t i = 1; i < keys.size(); ++i) distinct += keys[i] != keys[i - 1];
  return distinct;
}

// Doubles inner quotes as CSV requires: a"b becomes "a""b".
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

// Region names are views into the classifier's tables, each name one record: they are counted
// by where they lie (a cheap key) and merged by text at the end.
StatsCounter::StatsCounter(StatsBy by, const Classifier& classifier, std::size_t prefixLength, bool totals,
                           bool distinct)
    : by_(by),
      totals_(totals),
      distinct_(totals && distinct),
      classifier_(classifier),
      prefixLength_(prefixLength),
      others_(distinct_ ? std::make_unique<TextSet>() : nullptr) {}

StatsCounter::~StatsCounter() = default;

// One call can stand for several equal entries: copies raises the tallies, while the distinct sets
// take the text once. Empty entries count in entries and empty but reach no grouping.
void StatsCounter::add(std::string_view entry, std::size_t copies) {
  entries_ += copies;
  if (entry.empty()) stats_.empty += copies;
  if (totals_) {
    std::uint64_t key = 0;
    const bool digits = digitKey(entry, key);
    // Without distinct counting nothing is stored per entry. Otherwise a text goes to exactly one
    // of three places, so their sizes can simply be added in finish().
    if (!distinct_) {
    } else if (digits) {
      digits_.push_back(key);
    } else if (entry.empty()) {
      sawEmpty_ = true;
    } else {
      others_->insert(entry);
    }
    // digitKey has already proved the entry to be 1 to 12 digits, so the tests that stop short of
    // the digit check are enough here.
    if (digits && classifier_.reachesMobileDigitTest(entry)) stats_.mobile += copies;
    // Asks the area table directly, because the classifier's own prefix test would look at carrier
    // prefixes in mobile mode.
    if (digits && entry[0] == '0' && classifier_.areas().HasAreaCode(entry)) stats_.landline += copies;
  }
  if (entry.empty()) return;
  switch (by_) {
    case StatsBy::Carrier: carriers_[static_cast<std::size_t>(classifier_.CarrierOf(entry))] += copies; break;
    case StatsBy::Province: countName(classifier_.RegionOf(entry, RegionUnit::Province), copies); break;
    case StatsBy::City: countName(classifier_.RegionOf(entry, RegionUnit::City), copies); break;
    case StatsBy::Prefix: countPrefix(entry, copies); break;
  }
}

// To be called once, after the last add(), since it moves the result out and reorders digits_.
ListStats StatsCounter::finish() {
  stats_.entries = entries_;
  if (distinct_) stats_.distinct = countDistinct(digits_) + others_->size() + (sawEmpty_ ? 1 : 0);
  for (std::size_t c = 0; c < carriers_.size(); ++c)
    if (carriers_[c]) stats_.rows.push_back({std::string(carrierName(static_cast<Carrier>(c))), carriers_[c]});
  // Gathers the tallies of all the stores by text, so one group never gets two rows. The keys are
  // views, so the strings behind them must stay put until the rows are built.
  absl::flat_hash_map<absl::string_view, std::size_t> byText;
  for (const auto& [where, counted] : names_) byText[absl::string_view(where, counted.size)] += counted.count;
  std::vector<std::string> packedTexts;
  // The reserve is required: growing the vector would move short strings and leave the views in
  // byText dangling.
  packedTexts.reserve(packedPrefixes_.size());
  for (const auto& [packed, count] : packedPrefixes_) {
    packedTexts.emplace_back(reinterpret_cast<const char*>(&packed), prefixLength_);
    byText[absl::string_view(packedTexts.back())] += count;
  }
  for (const auto& [text, count] : prefixes_) byText[absl::string_view(text)] += count;
  std::vector<std::string> digitTexts;
  digitTexts.reserve(digitPrefixes_.size());
  for (std::size_t index = 0; index < digitPrefixes_.size(); ++index) {
    if (!digitPrefixes_[index]) continue;
    std::string text(prefixLength_, '0');
    // Writes the digits from the right and leaves leading zeros: index 10 with a prefix length of
    // 3 gives "010".
    for (std::size_t k = prefixLength_, rest = index; k-- > 0; rest /= 10) text[k] = static_cast<char>('0' + rest % 10);
    digitTexts.push_back(std::move(text));
    byText[absl::string_view(digitTexts.back())] += digitPrefixes_[index];
  }
  if (shortEntries_) byText[absl::string_view(kOtherRegion)] += shortEntries_;
  for (const auto& [text, count] : byText) stats_.rows.push_back({std::string(text.data(), text.size()), count});
  // Equal counts are ordered by the bytes of the name, as hash map order would otherwise show
  // through.
  std::sort(stats_.rows.begin(), stats_.rows.end(), [](const StatsRow& a, const StatsRow& b) {
    return a.count != b.count ? a.count > b.count : a.group < b.group;
  });
  return std::move(stats_);
}

void StatsCounter::countName(std::string_view name, std::size_t copies) {
  // Only the address is kept, so the classifier's tables must stay alive and unchanged until
  // finish() reads the text.
  Counted& c = names_[name.data()];
  c.size = name.size();
  c.count += copies;
}

void StatsCounter::countPrefix(std::string_view entry, std::size_t copies) {
  if (entry.size() < prefixLength_) {
    shortEntries_ += copies;
    return;
  }
  if (prefixLength_ <= kDigitPrefixMax) {  // a prefix of up to four digits is an index
    std::size_t index = 0;
    bool digits = true;
    // Stops at the first byte that is no digit; the index is then meaningless and is not used.
    // "0755" gives 755, which is unambiguous because all prefixes of a counter have the same
    // length.
    for (std::size_t k = 0; k < prefixLength_ && digits; ++k) {
      digits = entry[k] >= '0' && entry[k] <= '9';
      index = index * 10 + static_cast<std::size_t>(entry[k] - '0');
    }
    if (digits) {
      // The array is allocated at the first digit prefix, so counters with other groupings don't
      // pay for it.
      if (digitPrefixes_.empty()) digitPrefixes_.resize(kDigitPrefixSlots);
      digitPrefixes_[index] += copies;
      return;
    }
  }
  if (prefixLength_ <= sizeof(std::uint64_t)) {  // most other prefixes fit a word: a cheap key
    // Starting from zero gives the bytes past the prefix a fixed value; equal prefixes would
    // otherwise get different keys.
    std::uint64_t packed = 0;
    std::memcpy(&packed, entry.data(), prefixLength_);
    packedPrefixes_[packed] += copies;
    return;
  }
  prefixes_[std::string(entry.substr(0, prefixLength_))] += copies;
}

namespace {

//! Entries a round of the parallel count holds at most: progress and the stop flag are looked
//! at between rounds.
constexpr std::size_t kStatsRound = std::size_t{1} << 20;
//! Below this many entries a part is not worth a counter of its own.
constexpr std::size_t kStatsPartMinimum = std::size_t{1} << 14;

class ListSource final : public StatsSource {
public:
  explicit ListSource(const NumberList& list) : list_(list) {}
  std::size_t size() const override { return list_.size(); }
  void addTo(StatsCounter& counter, std::size_t begin, std::size_t end) const override {
    for (std::size_t i = begin; i < end; ++i) counter.add(list_[i]);
  }
  Result<std::size_t> countDistinct(const WorkControl& control) const override {
    DiscardingSink none;
    // Progress is left out here because the counting rounds have already reported the whole list.
    // The call returns the number of repeats: 10 entries with 3 repeats leave 7.
    Result<std::size_t> removed = forEachDistinct(list_, none, {nullptr, control.stop});
    if (!removed) return removed.failure();
    return list_.size() - removed.value();
  }

private:
  const NumberList& list_;
};

//! Counts every round's slices, a part a thread; false when the stop flag was seen at one of
//! the progress steps, which are told (and the flag read) before the round that holds them.
bool countInRounds(const StatsSource& source, std::vector<std::vector<std::unique_ptr<StatsCounter>>>& counters,
                   const WorkControl& control, std::size_t step) {
  const std::size_t n = source.size(), parts = counters.size();
  std::size_t nextLook = 0;
  for (std::size_t first = 0; first < n; first += kStatsRound) {
    const std::size_t last = std::min(n, first + kStatsRound);
    // With a step of 1000000 the first round reports positions 1 and 1000001, the second 2000001.
    for (; nextLook < last; nextLook += step) {
      if (control.progress) control.progress->position(static_cast<std::int64_t>(nextLook + 1));
      if (control.stopRequested()) return false;
    }
    parallelFor(parts, [&](std::size_t p) {
      const PartRange range = partRange(last - first, parts, p);
      // Part p touches only counters[p], so the threads need no locks.
      for (const auto& counter : counters[p]) source.addTo(*counter, first + range.begin, first + range.end);
    });
  }
  return true;
}

}  // namespace

// Leaves distinct unset, as a text may occur in several parts. The group names are moved out of
// the parts, which are not usable afterwards.
ListStats mergeStats(std::vector<ListStats>& parts) {
  ListStats all;
  absl::flat_hash_map<std::string, std::size_t> groups;
  for (ListStats& part : parts) {
    all.entries += part.entries;
    all.empty += part.empty;
    all.mobile += part.mobile;
    all.landline += part.landline;
    for (StatsRow& row : part.rows) groups[std::move(row.group)] += row.count;
  }
  all.rows.reserve(groups.size());
  for (auto& [group, count] : groups) all.rows.push_back({group, count});
  std::sort(all.rows.begin(), all.rows.end(), [](const StatsRow& a, const StatsRow& b) {
    return a.count != b.count ? a.count > b.count : a.group < b.group;
  });
  return all;
}

Result<std::vector<ListStats>> computeStatsTogether(const StatsSource& source, std::span<const StatsBy> by,
                                                    const Classifier& classifier, std::size_t prefixLength,
                                                    const WorkControl& control) {
  // A step of 0 would keep the look loop in countInRounds from ever advancing.
  const std::size_t step = std::max<std::size_t>(control.stepOr(kStatsProgressStep), 1);
  ProgressSink* const progress = control.progress;
  const std::size_t n = source.size();
  if (progress) progress->start(static_cast<std::int64_t>(n));
  bool stopped = false;
  std::vector<ListStats> results(by.size());
  std::optional<Error> error;
  try {
    // A source that finds the copies of each distinct text counts the groups in that pass.
    const std::size_t together = source.togetherParts();
    // Sized by one round, not the whole list: 40000 entries give 2 parts, and a full round at most
    // 64, further limited by the worker threads.
    const std::size_t parts =
        together ? together
                 : std::clamp<std::size_t>(std::min<std::size_t>(n, kStatsRound) / kStatsPartMinimum, 1, workerThreads());
    // counters[p][k]: grouping k of part p; only the first grouping counts the totals.
    std::vector<std::vector<std::unique_ptr<StatsCounter>>> counters(parts);
    for (auto& part : counters)
      for (std::size_t k = 0; k < by.size(); ++k)
        part.push_back(std::make_unique<StatsCounter>(by[k], classifier, prefixLength, k == 0, false));
    std::optional<Result<std::size_t>> distinct;
    if (together && !by.empty()) distinct.emplace(source.countTogether(counters, {progress, control.stop, step}));
    if (!together) stopped = !countInRounds(source, counters, control, step);
    if (!together && !stopped && !by.empty()) distinct.emplace(source.countDistinct(control));
    // The first test asks whether a count was made at all, the second whether it failed. A stop is
    // kept apart from real errors.
    if (distinct && !*distinct) {
      if (distinct->errorKind() == ErrorKind::Stopped) stopped = true;
      else error = distinct->failure();
    }
    if (!stopped && !error) {
      for (std::size_t k = 0; k < by.size(); ++k) {
        std::vector<ListStats> ofParts;
        for (auto& part : counters) ofParts.push_back(part[k]->finish());
        results[k] = mergeStats(ofParts);
      }
      // Results exist only when a grouping was asked for, and then one of the two calls above has
      // filled distinct. Only the first result carries it, like the mobile and landline totals.
      if (!results.empty()) results[0].distinct = distinct->value();
    }
  } catch (...) {
    error = currentError();
  }
  // Reached after a stop or an exception too, so every start() is matched by a done().
  if (progress) progress->done();
  if (error) return *error;
  if (stopped) return stoppedError();
  return results;
}

Result<std::vector<ListStats>> computeStatsTogether(const NumberList& list, std::span<const StatsBy> by,
                                                    const Classifier& classifier, std::size_t prefixLength,
                                                    const WorkControl& control) {
  return computeStatsTogether(ListSource(list), by, classifier, prefixLength, control);
}

Result<ListStats> computeStats(const NumberList& list, StatsBy by, const Classifier& classifier,
                               std::size_t prefixLength, const WorkControl& control) {
  const StatsBy one[] = {by};
  Result<std::vector<ListStats>> counted = computeStatsTogether(list, one, classifier, prefixLength, control);
  if (!counted) return counted.failure();
  return std::move(counted.value().front());
}

// 1 of 3 gives "33.33%"; a base of zero gives "0.00%" instead of a division by zero.
std::string statsShare(std::size_t count, std::size_t grouped) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f%%", grouped ? 100.0 * static_cast<double>(count) / static_cast<double>(grouped) : 0.0);
  return text;
}

std::string statsTable(const ListStats& stats, std::string_view separator, std::string_view lineEnd) {
  // Only the group column is quoted, the heading included, and only for a comma; with other
  // separators the name is written as it is.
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
  for (const StatsRow& row : stats.rows) line(row.group, std::to_string(row.count), statsShare(row.count, stats.grouped()));
  return out;
}

}  // namespace vornix
