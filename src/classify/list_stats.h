#pragma once
// A list at a glance: its entries counted by carrier, province, city or prefix in one pass,
// with the totals an operator asks first (entries, empty, mobile, landline, distinct).

#include <absl/container/flat_hash_map.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "classify/classification.h"
#include "lists/number_list.h"
#include "lists/progress.h"
#include "platform/result.h"
#include "lists/text_set.h"

namespace vornix {

enum class StatsBy { Carrier, Province, City, Prefix };

struct StatsRow {
  std::string group;
  std::size_t count = 0;
};

struct ListStats {
  //! One row per group, the largest first, groups of equal count by name (bytes ascending).
  std::vector<StatsRow> rows;
  std::size_t entries = 0;   //!< every entry of the list
  std::size_t empty = 0;     //!< empty entries: counted here, in no group
  std::size_t mobile = 0;    //!< entries that are mobile numbers (by hm)
  std::size_t landline = 0;  //!< entries that are landline numbers (by the region table's area codes)
  std::size_t distinct = 0;  //!< distinct texts, the empty one included
  //! The entries in the groups: every entry that is not empty.
  std::size_t grouped() const { return entries - empty; }
};

//! The counting of computeStats one entry at a time, for callers that read entries as they
//! come (a file streamed by vornix-cli). Views handed to add() need not outlive the call.
class StatsCounter {
public:
  //! Without `totals` only the groups, `entries` and `empty` are counted (mobile, landline and
  //! distinct stay 0): for a second grouping of entries whose totals another counter has.
  //! Without `distinct` the totals leave out `distinct`: for a part of the entries, whose
  //! distinct texts are counted over all parts together.
  StatsCounter(StatsBy by, const Classifier& classifier, std::size_t prefixLength, bool totals = true,
               bool distinct = true);
  ~StatsCounter();
  StatsCounter(const StatsCounter&) = delete;
  StatsCounter& operator=(const StatsCounter&) = delete;

  void add(std::string_view entry) { add(entry, 1); }
  //! `copies` entries of the text `entry` (distinct counted once).
  void add(std::string_view entry, std::size_t copies);
  //! The rows and totals of every entry added.
  ListStats finish();

private:
  struct Counted {
    std::size_t size = 0;
    std::size_t count = 0;
  };
  void countName(std::string_view name, std::size_t copies);
  void countPrefix(std::string_view entry, std::size_t copies);

  StatsBy by_;
  bool totals_;
  bool distinct_;
  const Classifier& classifier_;
  std::size_t prefixLength_;
  ListStats stats_;
  std::size_t entries_ = 0;
  std::vector<std::uint64_t> digits_;    //!< texts of 1 to 12 digits as their keys, for distinct
  std::unique_ptr<TextSet> others_;      //!< every other non-empty text, for distinct
  bool sawEmpty_ = false;
  std::array<std::size_t, 4> carriers_{};
  absl::flat_hash_map<const char*, Counted> names_;
  std::vector<std::size_t> digitPrefixes_;  //!< short prefixes of digits by their value
  absl::flat_hash_map<std::uint64_t, std::size_t> packedPrefixes_;
  absl::flat_hash_map<std::string, std::size_t> prefixes_;
  std::size_t shortEntries_ = 0;
};

//! Progress step of the statistics, in entries.
inline constexpr std::size_t kStatsProgressStep = 1 << 16;

//! The entries that statistics count, on every thread: counters of their own take slices of
//! them, and the distinct texts are counted over them all at the end.
class StatsSource {
public:
  virtual ~StatsSource() = default;
  virtual std::size_t size() const = 0;
  //! Adds entries [begin, end), in order, to `counter`. Called on several threads at once.
  virtual void addTo(StatsCounter& counter, std::size_t begin, std::size_t end) const = 0;
  //! The number of distinct texts among all entries, on every thread; the stop flag of
  //! `control` is read, its progress left alone.
  virtual Result<std::size_t> countDistinct(const WorkControl& control) const = 0;
  //! For a source that finds every distinct text with its copies as it counts them: the parts
  //! of countTogether; 0 (the default) for one whose groups are counted by addTo.
  virtual std::size_t togetherParts() const { return 0; }
  //! The number of distinct texts, each added once with its copies to the counters of one part
  //! (counters[part][grouping], below togetherParts(); a part's counters on one thread at a
  //! time), in one pass on every thread. Progress: position(c + 1) for every c % step == 0 among
  //! the entries passed, as they are passed, the stop flag read at the same moments (a stop: a
  //! Stopped error); start() and done() are left to the caller.
  virtual Result<std::size_t> countTogether(std::vector<std::vector<std::unique_ptr<StatsCounter>>>& counters,
                                            const WorkControl& control) const {
    (void)counters;
    return countDistinct(control);
  }
};

//! computeStatsTogether of the entries of `source`: the same figures and progress calls.
Result<std::vector<ListStats>> computeStatsTogether(const StatsSource& source, std::span<const StatsBy> by,
                                                    const Classifier& classifier, std::size_t prefixLength = 3,
                                                    const WorkControl& control = {});

//! Counts the non-empty entries of `list` by `by`: Carrier by CarrierOf (移动, 联通, 电信, 其他),
//! Province and City by RegionOf of the classifier's mode ("其他" where none is known), Prefix by
//! the first `prefixLength` characters (a shorter entry under "其他"). One look-up per entry.
//! Progress: start(entries), position(i + 1) at every step-th (kStatsProgressStep) entry, done();
//! the stop flag is read at the same moments, and a stop gives no figures. The entries are
//! counted on every thread (slices by counters of their own, the distinct texts as
//! de-duplication finds them); the figures never depend on the thread count.
Result<ListStats> computeStats(const NumberList& list, StatsBy by, const Classifier& classifier,
                               std::size_t prefixLength = 3, const WorkControl& control = {});

//! computeStats of every grouping of `by` in one pass over `list` (progress and the stop flag
//! as there): result k is computeStats(list, by[k]), except that only the first grouping counts
//! the totals mobile, landline and distinct.
Result<std::vector<ListStats>> computeStatsTogether(const NumberList& list, std::span<const StatsBy> by,
                                                    const Classifier& classifier, std::size_t prefixLength = 3,
                                                    const WorkControl& control = {});
//! The figures of several parts of the entries as those of all of them (distinct left to the
//! caller): counts summed, rows merged by group and put in order again.
ListStats mergeStats(std::vector<ListStats>& parts);

//! A group's share of the grouped entries as text, "12.34%".
std::string statsShare(std::size_t count, std::size_t grouped);

//! The rows as a table: a header line "分组\t数量\t占比", then group, count and share, each line
//! ended by `lineEnd`. With `separator` "," it is the CSV the window saves (groups quoted).
std::string statsTable(const ListStats& stats, std::string_view separator = "\t", std::string_view lineEnd = "\n");

}  // namespace vornix
