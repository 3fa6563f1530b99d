// The six exports: each plans its files (grouping the list in one pass), then writes them one
// after another until the first failure.

#include "export/export.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/strings/string_view.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "common/failure_text.h"
#include "common/text.h"
#include "export/text_tally.h"
#include "lists/list_ops.h"
#include "lists/parallel.h"
#include "lists/text_keys.h"
#include "platform/thread.h"

namespace vornix {
namespace {

//! The longest file name (one path component) of the file systems the program writes to.
constexpr std::size_t kMaxFileNameBytes = 255;
constexpr std::uint32_t kNoGroup = std::numeric_limits<std::uint32_t>::max();

//! One file of an export as planned: what goes between ExportBase and "_N条.txt", its entries,
//! and how many list entries it stands for.
struct PlannedFile {
  std::string label;
  ExportEntries entries;
  std::size_t occurrences = 0;
};

//! What an export plans before it writes: the files, the entries that go into none, and the
//! storage the files' entries point into.
struct Plan {
  std::vector<PlannedFile> files;
  NumberList remaining;
  std::vector<std::uint32_t> order;  //!< list indices, group after group
  std::vector<NumberList> lists;     //!< lists of their own (the repeat count's distinct numbers)
  std::optional<Error> error;        //!< set when the plan could not be made (stopped, a sort that failed)
};

//! `text` after a "-" (appended: g++ 12 warns wrongly on "-" + text).
std::string dashed(std::string_view text) {
  std::string label(1, '-');
  label.append(text);
  return label;
}

void requireIndexable(const NumberList& list) {
  if (list.size() >= kNoGroup) throw std::length_error("too many entries to export");
}

//! Groups in the order of their first entry, each entry's group kept, keyed by a text that
//! lives as long as the export (a view into the list or the classifier).
class KeyedGroups {
public:
  explicit KeyedGroups(std::size_t entries) : groupOf_(entries, kNoGroup) {}

  void assign(std::size_t index, std::string_view key) {
    // Keys of digits (prefixes of numbers) are looked up by their 8-byte key: a look-up then
    // reads only the table, not the key's text somewhere in the list.
    const absl::string_view text(key.data(), key.size());
    groupOf_[index] =
        text_keys::isDigitText(key) ? idOf(digitIds_, text_keys::makeDigitKey(key), text) : idOf(textIds_, text, text);
  }

  std::vector<std::uint32_t>& groupOf() { return groupOf_; }
  const std::vector<absl::string_view>& keys() const { return keys_; }

private:
  template <class Map, class Key>
  std::uint32_t idOf(Map& ids, const Key& key, absl::string_view text) {
    const auto [at, added] = ids.try_emplace(key, static_cast<std::uint32_t>(keys_.size()));
    if (added) keys_.push_back(text);
    return at->second;
  }

  std::vector<std::uint32_t> groupOf_;
  std::vector<absl::string_view> keys_;  //!< by group
  absl::flat_hash_map<std::uint64_t, std::uint32_t> digitIds_;
  absl::flat_hash_map<absl::string_view, std::uint32_t> textIds_;
};

//! Turns each entry's group (kNoGroup: none) into files: every group's entries together in
//! list order (a counting sort of the group numbers), the entries of no group into `remaining`.
//! Groups without entries get no file.
void planGroups(const NumberList& list, std::vector<std::uint32_t>& groupOf, const std::vector<std::string>& labels,
                Plan& plan) {
  std::vector<std::size_t> start(labels.size() + 1, 0);
  for (const std::uint32_t g : groupOf)
    if (g != kNoGroup) ++start[g + 1];
  for (std::size_t g = 1; g < start.size(); ++g) start[g] += start[g - 1];
  plan.order.resize(start.back());
  std::vector<std::size_t> next(start.begin(), start.end() - 1);
  for (std::size_t i = 0; i < groupOf.size(); ++i) {
    if (groupOf[i] == kNoGroup) plan.remaining.append(list[i]);
    else plan.order[next[groupOf[i]]++] = static_cast<std::uint32_t>(i);
  }
  groupOf = {};
  for (std::size_t g = 0; g < labels.size(); ++g) {
    const std::size_t count = start[g + 1] - start[g];
    if (count == 0) continue;
    plan.files.push_back({labels[g], ExportEntries{&list, plan.order.data() + start[g], 0, count}, count});
  }
}

void planKeyed(const NumberList& list, KeyedGroups& groups, Plan& plan) {
  std::vector<std::string> labels;
  labels.reserve(groups.keys().size());
  for (const absl::string_view key : groups.keys()) labels.push_back(dashed(std::string_view(key.data(), key.size())));
  planGroups(list, groups.groupOf(), labels, plan);
}

void planAll(const NumberList& list, Plan& plan) {
  if (!list.empty()) plan.files.push_back({"", ExportEntries{&list, nullptr, 0, list.size()}, list.size()});
}

void planBatches(const NumberList& list, std::size_t batch, Plan& plan) {
  for (std::size_t first = 0, k = 1; first < list.size(); first += batch, ++k) {
    const std::size_t count = std::min(batch, list.size() - first);
    plan.files.push_back({dashed(std::to_string(k)), ExportEntries{&list, nullptr, first, count}, count});
  }
}

void planPrefix(const NumberList& list, std::size_t length, Plan& plan) {
  requireIndexable(list);
  KeyedGroups groups(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string_view entry = list[i];
    if (entry.size() >= length) groups.assign(i, entry.substr(0, length));
  }
  planKeyed(list, groups, plan);
}

void planRegion(const NumberList& list, RegionUnit unit, const Classifier& classifier, ProgressSink* progress,
                const StopFlag* stop, Plan& plan) {
  requireIndexable(list);
  KeyedGroups groups(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i % kRegionProgressStep == 0) {
      if (progress) progress->position(static_cast<std::int64_t>(i));
      if (stopRequested(stop)) {
        plan.error = stoppedError();
        return;
      }
    }
    const std::string_view entry = list[i];
    if (entry.empty()) continue;
    groups.assign(i, classifier.RegionOf(entry, unit));
  }
  planKeyed(list, groups, plan);
}

void planCarrier(const NumberList& list, const Classifier& classifier, Plan& plan) {
  requireIndexable(list);
  // Carrier's values are the groups, in the order the files are written.
  static_assert(static_cast<int>(Carrier::ChinaMobile) == 0 && static_cast<int>(Carrier::Other) == 3);
  std::vector<std::uint32_t> groupOf(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) groupOf[i] = static_cast<std::uint32_t>(classifier.CarrierOf(list[i]));
  std::vector<std::string> labels;
  for (const Carrier c : {Carrier::ChinaMobile, Carrier::ChinaUnicom, Carrier::ChinaTelecom})
    labels.push_back(std::string(carrierName(c)) + "号码");
  labels.emplace_back(carrierName(Carrier::Other));
  planGroups(list, groupOf, labels, plan);
}

void planRepeatCount(const NumberList& list, ProgressSink* progress, const StopFlag* stop, Plan& plan) {
  requireIndexable(list);
  // Each occurrence count's distinct texts, then sorted by value.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> countAndList;  // count, index into plan.lists
  {
    TextTally tally;
    if (Result<void> counted = tally.count(list, {progress, stop, kRepeatCountProgressStep}); !counted) {
      plan.error = counted.failure();
      return;
    }
    absl::flat_hash_map<std::uint32_t, std::uint32_t> listOfCount;
    tally.forEachDistinct([&](std::string_view text, std::uint32_t count) {
      const auto [at, added] = listOfCount.try_emplace(count, static_cast<std::uint32_t>(plan.lists.size()));
      if (added) {
        plan.lists.emplace_back();
        countAndList.emplace_back(count, at->second);
      }
      plan.lists[at->second].append(text);
    });
  }
  std::sort(countAndList.begin(), countAndList.end(), std::greater<>());
  for (const auto& [count, index] : countAndList) {
    NumberList& numbers = plan.lists[index];
    if (Result<void> sorted = sortNumbers(numbers); !sorted) {
      plan.error = sorted.failure();
      return;
    }
    const ExportEntries entries{&numbers, nullptr, 0, numbers.size()};
    plan.files.push_back({repeatCountLabel(count), entries, std::size_t{count} * numbers.size()});
  }
}

//! Why `label` cannot be part of a file name here, or nothing.
const char* unusableLabel(const std::string& label) {
  if (label.find(kPathSeparator) != std::string::npos) return "not a file name here (\"/\" in it)";
  if (label.find('\0') != std::string::npos) return "not a file name here (a zero byte in it)";
  return nullptr;
}

//! Files prepared side by side at most, and how many are prepared ahead of the one put in place
//! next: each file is synced before it is renamed into place, and syncs that overlap cost
//! little more than one, while the renames keep the order of the files.
constexpr unsigned kWritingThreads = 8;
constexpr std::size_t kFilesAhead = 32;
//! Small files (a prefix or a region each) cost their folder's operations, not their bytes: the
//! creations and renames in one folder wait for each other, and more than two threads at them
//! only make the wait longer (500,000 files of 20 numbers: 113 s on 8 threads, 63 s on 2).
constexpr unsigned kSmallFileThreads = 2;
constexpr std::size_t kSmallFileEntries = 4096;

//! The threads that prepare the files of `plan`: fewer where its files are small on average.
unsigned writingThreads(const Plan& plan) {
  std::size_t entries = 0;
  for (const PlannedFile& file : plan.files) entries += file.entries.count;
  const bool small = entries < kSmallFileEntries * plan.files.size();
  return small ? kSmallFileThreads : kWritingThreads;
}
//! The default preparation: the file is written at once, nothing is left for publish().
class WrittenFile final : public ExportFileWriter::Pending {
public:
  Result<void> publish() override { return {}; }
};

using PreparedFile = Result<std::unique_ptr<ExportFileWriter::Pending>>;

//! The files' paths, up to the first whose name cannot be made; `nameError` then says why.
std::vector<std::string> pathsOf(const std::string& base, const Plan& plan, std::string& nameError) {
  std::vector<std::string> paths;
  paths.reserve(plan.files.size());
  for (const PlannedFile& file : plan.files) {
    Result<std::string> path = exportFilePath(base, file.label, file.entries.count);
    if (!path) {
      nameError = path.error();
      break;
    }
    paths.push_back(std::move(path.value()));
  }
  return paths;
}

//! Puts file i in place and counts it; its failure, or nothing.
std::optional<Error> place(PreparedFile& file, std::size_t i, const std::vector<std::string>& paths, const Plan& plan,
                           ExportOutcome& outcome) {
  const Result<void> placed = file ? file.value()->publish() : Result<void>(file.failure());
  if (!placed) return placed.failure();
  outcome.files.push_back(paths[i]);
  outcome.exported += plan.files[i].occurrences;
  return std::nullopt;
}

//! Prepares and places the files from `first` on, one at a time, until the first failure or a
//! stop; returns it, or nothing when every file is in place.
std::optional<Error> writeOneByOne(const std::vector<std::string>& paths, std::size_t first, const Plan& plan,
                                   ExportFileWriter& writer, const StopFlag* stop, ExportOutcome& outcome) {
  for (std::size_t i = first; i < paths.size(); ++i) {
    if (stopRequested(stop)) return stoppedError();
    PreparedFile file = writer.prepareFile(paths[i], plan.files[i].entries);
    if (auto failed = place(file, i, paths, plan, outcome)) return failed;
  }
  return std::nullopt;
}

struct SideBySideEnd {
  std::optional<Error> error;   //!< the first failure, or nothing
  bool whilePreparing = false;  //!< it came from preparing the file, not from putting it in place
};

//! The files prepared side by side and the one that puts them in place, in order.
class SideBySide {
public:
  SideBySide(const std::vector<std::string>& paths, const Plan& plan, ExportFileWriter& writer, const StopFlag* stop)
      : paths_(paths), plan_(plan), writer_(writer), stop_(stop), batch_(writer.filesSyncedTogether()),
        together_(batch_ > 0),
        // Twice a batch ahead: the next batch is written while one is synced.
        ahead_(together_ ? 2 * batch_ : kFilesAhead), prepared_(paths.size()) {}

  //! Each writing thread: prepares the next file until every one is taken or the export ended.
  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return ended_ || next_ >= paths_.size() || next_ < placed_ + ahead_; });
      if (ended_ || next_ >= paths_.size()) return;
      const std::size_t i = next_++;
      lock.unlock();
      PreparedFile file = stopRequested(stop_) ? PreparedFile(stoppedError())
                          : together_          ? writer_.prepareUnsynced(paths_[i], plan_.files[i].entries)
                                               : writer_.prepareFile(paths_[i], plan_.files[i].entries);
      lock.lock();
      prepared_[i].emplace(std::move(file));
      changed_.notify_all();
    }
  }
  //! Ends the writing threads' loops.
  void end() {
    std::lock_guard lock(mutex_);
    ended_ = true;
    changed_.notify_all();
  }
  //! Puts the files in place, a batch at a time, until the first failure.
  SideBySideEnd place(ExportOutcome& outcome) {
    SideBySideEnd end;
    for (std::size_t first = 0; first < paths_.size() && !end.error;)
      first = placeBatch(first, outcome, end);
    return end;
  }

private:
  PreparedFile take(std::size_t i) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return prepared_[i].has_value(); });
    PreparedFile file = std::move(*prepared_[i]);
    prepared_[i].reset();
    return file;
  }
  void countPlaced() {
    std::lock_guard lock(mutex_);
    ++placed_;
    changed_.notify_all();
  }
  //! The files from `first` on, up to a batch (one file for a writer that syncs each), synced
  //! together and put in place in order; returns where the next batch begins.
  std::size_t placeBatch(std::size_t first, ExportOutcome& outcome, SideBySideEnd& end) {
    const std::size_t last = std::min(paths_.size(), first + (together_ ? batch_ : 1));
    std::vector<PreparedFile> batch;
    for (std::size_t i = first; i < last; ++i) {
      batch.push_back(take(i));
      if (!batch.back()) break;  // the files before it are still put in place
    }
    const bool failedPreparing = !batch.back();
    const std::size_t whole = batch.size() - (failedPreparing ? 1 : 0);
    if (together_ && whole > 0)
      if (Result<void> synced = writer_.syncPrepared(); !synced) {
        end = {synced.failure(), true};  // none of the batch is in place: tried again one by one
        return last;
      }
    for (std::size_t k = 0; k < whole; ++k) {
      if (auto failed = vornix::place(batch[k], first + k, paths_, plan_, outcome)) {
        end = {std::move(failed), false};
        return last;
      }
      countPlaced();
    }
    if (together_ && whole > 0)
      if (Result<void> named = writer_.syncPublished(); !named) {
        end = {named.failure(), false};
        return last;
      }
    if (failedPreparing) end = {batch.back().failure(), true};
    return first + batch.size();
  }

  const std::vector<std::string>& paths_;
  const Plan& plan_;
  ExportFileWriter& writer_;
  const StopFlag* stop_;
  const std::size_t batch_;
  const bool together_;
  const std::size_t ahead_;
  std::vector<std::optional<PreparedFile>> prepared_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0, placed_ = 0;
  bool ended_ = false;
};

//! Prepares the files side by side, at most a number ahead of the one put in place next, and
//! puts them in place in their order, until the first failure (or a stop). The files prepared
//! after it are dropped, leaving nothing behind, before this returns.
SideBySideEnd writeSideBySide(const std::vector<std::string>& paths, const Plan& plan, ExportFileWriter& writer,
                              const StopFlag* stop, ExportOutcome& outcome) {
  SideBySide files(paths, plan, writer, stop);
  std::vector<platform::Thread> pool;
  try {
    for (unsigned t = 0; t < std::min<std::size_t>(writingThreads(plan), paths.size()); ++t)
      pool.emplace_back([&files] { files.work(); });
  } catch (...) {
    // The writers that did start end at once and are joined; the export fails.
    files.end();
    for (platform::Thread& t : pool) t.join();
    throw;
  }
  SideBySideEnd end = files.place(outcome);
  files.end();
  for (platform::Thread& t : pool) t.join();
  return end;
}

//! Writes the planned files; the first failure (or a stop), or nothing when all are in place.
std::optional<Error> writePlanned(const std::string& base, const Plan& plan, ExportFileWriter& writer,
                                  const StopFlag* stop, ExportOutcome& outcome) {
  // The names first: a file whose name cannot be made ends the export there, before it.
  std::string nameError;
  const std::vector<std::string> paths = pathsOf(base, plan, nameError);
  if (Result<void> allowed = writer.checkPaths(paths); !allowed) return allowed.failure();
  // Then the files, put in place in their order; the first that fails (or a stop) ends the
  // export there: the files before it are in place, the ones after it dropped.
  std::optional<Error> error;
  if (writer.concurrent()) {
    SideBySideEnd end = writeSideBySide(paths, plan, writer, stop, outcome);
    error = std::move(end.error);
    // A file prepared beside others may have failed for the room they took (a nearly full
    // disk). They are gone now: it and the files after it are tried again one at a time, so
    // that as many whole files as fit are written and the one that does not is named.
    if (end.whilePreparing && error && error->kind != ErrorKind::Stopped)
      error = writeOneByOne(paths, outcome.files.size(), plan, writer, stop, outcome);
  } else {
    error = writeOneByOne(paths, 0, plan, writer, stop, outcome);
  }
  if (error) return error;
  if (!nameError.empty()) return makeError(std::move(nameError));
  return std::nullopt;
}

}  // namespace

std::string repeatCountLabel(std::uint64_t count) { return dashed("重复" + std::to_string(count) + "次"); }

Result<std::string> exportFilePath(const std::string& base, const std::string& label, std::size_t entries) {
  std::string path = base + label + "_" + std::to_string(entries) + "条.txt";
  const std::size_t nameStart = path.rfind(kPathSeparator) + 1;  // npos + 1 == 0
  if (const char* why = unusableLabel(label)) return makeError(path + ": " + why);
  if (path.size() - nameStart > kMaxFileNameBytes) return makeError(path + ": " + std::strerror(ENAMETOOLONG));
  return path;
}

Result<std::unique_ptr<ExportFileWriter::Pending>> ExportFileWriter::prepareFile(const std::string& path,
                                                                                 const ExportEntries& entries) {
  if (Result<void> written = writeFile(path, entries); !written) return written.failure();
  return std::unique_ptr<Pending>(std::make_unique<WrittenFile>());
}

namespace {

//! Calls done() when the export ends, whichever way, once start() was called.
class ProgressScope {
public:
  ProgressScope(ProgressSink* progress, std::size_t total) : progress_(progress) {
    if (progress_) progress_->start(static_cast<std::int64_t>(total));
  }
  ~ProgressScope() {
    if (progress_) progress_->done();
  }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;

private:
  ProgressSink* progress_;
};

void plan(const NumberList& list, const ExportRequest& request, const Classifier& classifier,
          ProgressSink* progress, const StopFlag* stop, Plan& plan) {
  switch (request.kind) {
    case ExportKind::All: planAll(list, plan); return;
    case ExportKind::Batches: planBatches(list, static_cast<std::size_t>(request.batchSize), plan); return;
    case ExportKind::Prefix: planPrefix(list, static_cast<std::size_t>(request.prefixLength), plan); return;
    case ExportKind::RepeatCount: planRepeatCount(list, progress, stop, plan); return;
    case ExportKind::Region: planRegion(list, request.regionUnit, classifier, progress, stop, plan); return;
    case ExportKind::Carrier: planCarrier(list, classifier, plan); return;
  }
  throw std::invalid_argument("unknown export");
}

}  // namespace

std::optional<std::size_t> exportFileCount(const NumberList& list, const ExportRequest& request) {
  if (request.kind == ExportKind::Batches) {
    if (request.batchSize <= 0) return std::nullopt;
    const auto size = static_cast<std::size_t>(request.batchSize);
    return (list.size() + size - 1) / size;
  }
  if (request.kind != ExportKind::Prefix || request.prefixLength < 0) return std::nullopt;
  const auto length = static_cast<std::size_t>(request.prefixLength);
  // Each part's prefixes in a set of its own, then all in one.
  const std::size_t parts = std::clamp<std::size_t>(list.size() >> 14, 1, workerThreads());
  std::vector<absl::flat_hash_set<absl::string_view>> prefixes(parts);
  parallelFor(parts, [&](std::size_t p) {
    const PartRange range = partRange(list.size(), parts, p);
    for (std::size_t i = range.begin; i < range.end; ++i) {
      const std::string_view entry = list[i];
      if (entry.size() >= length) prefixes[p].insert(absl::string_view(entry.data(), length));
    }
  });
  for (std::size_t p = 1; p < parts; ++p) prefixes[0].insert(prefixes[p].begin(), prefixes[p].end());
  return prefixes[0].size();
}

std::string manyExportFilesQuestion(std::size_t files) {
  return "将生成约" + std::to_string(files) + "个文件，继续吗？";
}

std::string ExportBase(std::string_view chosenName) {
  const std::size_t nameStart = chosenName.rfind(kPathSeparator) + 1;  // npos + 1 == 0
  return std::string(chosenName.substr(0, nameStart)) + TextBeforeLast(chosenName.substr(nameStart), '.');
}

Result<ExportOutcome> runExport(const NumberList& list, const ExportRequest& request, const Classifier& classifier,
                                ExportFileWriter& writer, const WorkControl& control) {
  if (request.kind == ExportKind::Batches && request.batchSize <= 0)
    return Result<ExportOutcome>::failedAt(makeError("the batch size must be above 0"), {});
  if (request.kind == ExportKind::Prefix && request.prefixLength < 0)
    return Result<ExportOutcome>::failedAt(makeError("the prefix length must be 0 or more"), {});
  ProgressSink* const progress = control.progress;
  const ProgressScope scope(exportReportsProgress(request.kind) ? progress : nullptr, list.size());
  ExportOutcome outcome;
  std::optional<Error> error;
  if (auto thrown = failureOf([&] {
        Plan planned;
        plan(list, request, classifier, progress, control.stop, planned);
        if (planned.error) {
          error = std::move(planned.error);
          return;
        }
        error = writePlanned(ExportBase(request.chosenName), planned, writer, control.stop, outcome);
        if (!error) outcome.remaining = std::move(planned.remaining);
      }))
    error = std::move(thrown);
  if (!error) return outcome;
  outcome.remaining.clear();
  return Result<ExportOutcome>::failedAt(std::move(*error), std::move(outcome));
}

}  // namespace vornix
