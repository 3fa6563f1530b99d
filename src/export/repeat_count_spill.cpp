#include "export/repeat_count_spill.h"

#include <absl/container/flat_hash_map.h>
#include <absl/strings/string_view.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "common/failure_text.h"
#include "export/text_tally.h"
#include "lists/compare_numbers.h"
#include "lists/line_writer.h"
#include "lists/list_ops.h"
#include "lists/number_file.h"
#include "lists/number_list.h"
#include "lists/parallel.h"

namespace vornix {
namespace {

//! What counting a range read back holds, at most, for each byte of its file: the list's 16
//! bytes an entry of about 12 bytes, the tally's keys and tables, each count's texts and their
//! lines.
constexpr std::uint64_t kCountBytesPerSpilledByte = 6;

Error failure(const std::string& path, int error) { return makeError(path + ": " + std::strerror(error)); }

//! The distinct texts of a range that occur `count` times, as lines (LF) in ascending order of value.
struct CountLines {
  std::uint64_t count = 0;
  std::uint64_t texts = 0;
  std::string lines;
};
using RangeCounts = std::vector<CountLines>;

//! The texts that forEachDistinct(f) hands to f(text, count), grouped by count, each group
//! sorted by value (equal values in any order, as the export in memory leaves them).
template <class ForEachDistinct>
RangeCounts byCount(const ForEachDistinct& forEachDistinct) {
  absl::flat_hash_map<std::uint64_t, std::size_t> groupOf;
  std::vector<NumberList> groups;
  RangeCounts counts;
  forEachDistinct([&](std::string_view text, std::uint64_t count) {
    const auto [at, added] = groupOf.try_emplace(count, groups.size());
    if (added) {
      groups.emplace_back();
      counts.push_back({count, 0, {}});
    }
    groups[at->second].append(text);
  });
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (Result<void> sorted = sortNumbers(groups[g]); !sorted) throw std::runtime_error(sorted.error());
    counts[g].texts = groups[g].size();
    makeLines(groups[g], 0, groups[g].size(), "\n", counts[g].lines);
    groups[g] = NumberList();
  }
  return counts;
}

//! A range of many values: read whole and counted by the export's tally.
RangeCounts countRange(const SpillPartitions& parts, std::size_t r) {
  NumberList texts;
  if (Result<void> read = appendNumberFile(parts.path(r), texts, EmptyLines::Keep, parts.readBlock(r)); !read)
    throw std::runtime_error(read.error());
  TextTally tally;
  if (Result<void> counted = tally.count(texts, {}); !counted) throw std::runtime_error(counted.error());
  return byCount([&](const auto& f) { tally.forEachDistinct(f); });
}

//! A range of one value, of any size: its texts are counted as they are read, so that only its
//! distinct texts are held (the same number written the same way, or a few ways).
RangeCounts countOneValue(const SpillPartitions& parts, std::size_t r) {
  absl::flat_hash_map<std::string, std::uint64_t> tally;
  const Result<void> read = forEachLineInFile(parts.path(r), [&](std::string_view line) {
    if (const auto at = tally.find(absl::string_view(line.data(), line.size())); at != tally.end()) ++at->second;
    else tally.emplace(std::string(line), 1);
  });
  if (!read) throw std::runtime_error(read.error());
  return byCount([&](const auto& f) {
    for (const auto& [text, count] : tally) f(text, count);
  });
}

//! The temporary file of each count, made when the count first comes up and appended to a
//! range at a time (opened for that only: the counts may be many).
class CountFiles {
public:
  explicit CountFiles(SpillFolder& folder) : folder_(folder) {}

  Result<void> append(CountLines& more) {
    const auto [at, added] = index_.try_emplace(more.count, files_.size());
    if (added) files_.push_back({more.count, 0, &folder_.file("count-" + std::to_string(more.count))});
    CountedTexts& file = files_[at->second];
    const int fd = ::open(file.path->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return failure(*file.path, errno);
    int error = 0;
    for (std::string_view bytes = more.lines; !bytes.empty() && error == 0;) {
      const ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) error = n < 0 ? errno : ENOSPC;
      else bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error) return failure(*file.path, error);
    file.texts += more.texts;
    std::string().swap(more.lines);
    return {};
  }
  //! The files, highest count first.
  std::vector<CountedTexts> highestFirst() {
    std::sort(files_.begin(), files_.end(), [](const CountedTexts& a, const CountedTexts& b) { return a.count > b.count; });
    return std::move(files_);
  }

private:
  SpillFolder& folder_;
  absl::flat_hash_map<std::uint64_t, std::size_t> index_;
  std::vector<CountedTexts> files_;
};

//! How often a range too large for the memory is cut again into ranges of its own; past that
//! it is read whole.
constexpr unsigned kMaxSplits = 2;
//! Values in the sample that a range cut again is cut by, about.
constexpr std::uint64_t kSplitSampleValues = std::uint64_t{1} << 16;

//! The counting of ranges into the counts' files, in the order of value.
class RangeCounter {
public:
  RangeCounter(std::uint64_t memoryBytes, SpillFolder& folder) : memory_(memoryBytes), folder_(folder), files_(folder) {}

  //! Counts every range of `parts`, neighbours together as many as fit.
  Result<void> count(const SpillPartitions& parts, const ValueRanges& ranges, unsigned depth) {
    for (std::size_t first = 0, last; first < ranges.count(); first = last) {
      // A range of one value alone; else neighbouring ranges of many that fit, at least one.
      last = first + 1;
      const std::uint64_t holds = kCountBytesPerSpilledByte * parts.bytes(first);
      if (!ranges.single(first) && holds > memory_ && depth < kMaxSplits && parts.texts(first) > 1) {
        if (Result<void> split = countSplit(parts.path(first), parts.texts(first), depth); !split) return split;
        continue;
      }
      if (!ranges.single(first))
        for (std::uint64_t group = holds; last < ranges.count() && !ranges.single(last); ++last) {
          const std::uint64_t more = kCountBytesPerSpilledByte * parts.bytes(last);
          if (group + more > memory_) break;
          group += more;
        }
      if (Result<void> counted = countGroup(parts, ranges, first, last); !counted) return counted;
    }
    return {};
  }
  std::vector<CountedTexts> highestFirst() { return files_.highestFirst(); }

private:
  //! Ranges [first, last) counted on every thread, their texts appended in the ranges' order.
  Result<void> countGroup(const SpillPartitions& parts, const ValueRanges& ranges, std::size_t first, std::size_t last) {
    std::vector<RangeCounts> counted(last - first);
    std::vector<std::optional<Error>> failed(last - first);
    parallelFor(last - first, [&](std::size_t k) {
      const std::size_t r = first + k;
      if (parts.texts(r) == 0) return;
      failed[k] = failureOf([&] { counted[k] = ranges.single(r) ? countOneValue(parts, r) : countRange(parts, r); });
    });
    // In the order of the ranges: each count's file gets its texts in ascending order of value.
    for (std::size_t k = 0; k < counted.size(); ++k) {
      if (failed[k]) return *failed[k];
      for (CountLines& lines : counted[k])
        if (Result<void> appended = files_.append(lines); !appended) return appended.failure();
      counted[k] = {};
    }
    return {};
  }
  //! A range larger than the memory (its sample promised less: a stream's sample covers only
  //! its start), read for a sample of its own values and spilled again by the ranges drawn
  //! from it, which are then counted in their order.
  Result<void> countSplit(const std::string& path, std::uint64_t texts, unsigned depth) {
    const std::uint64_t every = std::max<std::uint64_t>(1, texts / kSplitSampleValues);
    std::vector<std::int64_t> sample;
    std::uint64_t line = 0;
    Result<void> read = forEachLineInFile(path, [&](std::string_view text) {
      if (line++ % every == 0) sample.push_back(numberValue(text));
    });
    if (!read) return read;
    const ValueRanges ranges(std::move(sample));
    SpillPartitions parts(folder_, "range-" + std::to_string(++splits_) + "-", ranges.count());
    if (Result<void> opened = parts.open(); !opened) return opened;
    read = forEachLineInFile(path, [&](std::string_view text) { parts.put(ranges.partOf(text), text); });
    if (Result<void> done = parts.finish(); read && !done) read = done;
    if (!read) return read;
    return count(parts, ranges, depth + 1);
  }

  const std::uint64_t memory_;
  SpillFolder& folder_;
  CountFiles files_;
  std::size_t splits_ = 0;
};

}  // namespace

Result<std::vector<CountedTexts>> countSpilledTexts(const SpillPartitions& parts, const ValueRanges& ranges,
                                                    std::uint64_t memoryBytes, SpillFolder& folder) {
  RangeCounter counter(memoryBytes, folder);
  if (Result<void> counted = counter.count(parts, ranges, 0); !counted) return counted.failure();
  return counter.highestFirst();
}

namespace {

//! Writes the files [first, last) of `counted` as one batch: each under its temporary name,
//! then all synced at once and renamed in order. The first failure, or nothing.
std::optional<Error> writeBatch(const std::vector<CountedTexts>& counted, const std::vector<std::string>& paths,
                                std::size_t first, std::size_t last, std::string_view lineEnd,
                                platform::SyncTogether& together, ExportOutcome& outcome) {
  std::vector<std::unique_ptr<LineWriter>> files;
  std::optional<Error> failed;
  for (std::size_t i = first; i < last && !failed; ++i) {
    auto file = std::make_unique<LineWriter>(lineEnd);
    Result<void> done = file->open(paths[i], &together);
    if (done) done = copyLines(*counted[i].path, *file);
    if (done) done = file->finish(platform::Sync::Later);
    if (done) files.push_back(std::move(file));
    else failed = done.failure();  // the file's temporary name goes with it
  }
  // The files before a failing one are still put in place.
  if (files.empty()) return failed;
  if (Result<void> synced = together.syncFiles(); !synced) return synced.failure();
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (Result<void> placed = files[k]->publish(); !placed) return placed.failure();
    outcome.files.push_back(paths[first + k]);
    outcome.exported += counted[first + k].count * counted[first + k].texts;
  }
  if (Result<void> named = together.syncFolders(); !named) return named.failure();
  return failed;
}

}  // namespace

Result<ExportOutcome> writeCountedFiles(const std::vector<CountedTexts>& counted, const std::string& chosenName,
                                        std::string_view lineEnd, const CheckExportPaths& checkPaths,
                                        std::size_t filesSyncedTogether) {
  // The names first: a file whose name cannot be made ends the export there, before it.
  const std::string base = ExportBase(chosenName);
  std::vector<std::string> paths;
  std::optional<Error> nameError;
  for (const CountedTexts& file : counted) {
    Result<std::string> path = exportFilePath(base, repeatCountLabel(file.count), file.texts);
    if (!path) {
      nameError = path.failure();
      break;
    }
    paths.push_back(std::move(path.value()));
  }
  if (Result<void> allowed = checkPaths(paths); !allowed) return Result<ExportOutcome>::failedAt(allowed.failure(), {});
  ExportOutcome outcome;
  platform::SyncTogether together;
  const std::size_t batch = std::max<std::size_t>(1, filesSyncedTogether);
  for (std::size_t first = 0; first < paths.size(); first += batch)
    if (std::optional<Error> failed =
            writeBatch(counted, paths, first, std::min(paths.size(), first + batch), lineEnd, together, outcome))
      return Result<ExportOutcome>::failedAt(std::move(*failed), std::move(outcome));
  if (nameError) return Result<ExportOutcome>::failedAt(std::move(*nameError), std::move(outcome));
  return outcome;
}

}  // namespace vornix
