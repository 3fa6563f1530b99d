#pragma once
// List work larger than memory: the texts spilled into partition files of a temporary folder
// (by de-duplication bucket), then worked on a group of partitions at a time, each group as
// large as the memory allows, its partitions on every thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lists/list_ops.h"
#include "lists/number_file.h"
#include "lists/number_list.h"
#include "platform/result.h"

namespace vornix {

//! A size of memory as "2G", "512M", "64K" or a number of bytes (powers of 1024); no value for
//! anything else or 0.
std::optional<std::uint64_t> parseMemorySize(std::string_view text);
//! Half of the memory the system reports available (MemAvailable), at least 64 MiB.
std::uint64_t defaultMemoryBudget();

//! A folder of temporary files: removed with its files when this ends, whichever way, and by
//! platform::removeTemporaryFiles() when a signal ends the program.
class SpillFolder {
public:
  SpillFolder() = default;
  ~SpillFolder();
  SpillFolder(const SpillFolder&) = delete;
  SpillFolder& operator=(const SpillFolder&) = delete;

  //! Makes the folder, a new one of its own, in `parent`.
  Result<void> create(const std::string& parent);
  //! The path of a file `name` in the folder, registered for removal before it is made.
  const std::string& file(std::string_view name);
  //! Removes the file at `path`, one that file() gave, before the folder goes.
  void remove(const std::string& path);
  const std::string& path() const { return path_; }

private:
  std::string path_;
  int slot_ = -1;
  std::deque<std::string> files_;  //!< stable texts: the signal handler reads them
  std::vector<int> slots_;
};

//! Texts written as lines (each followed by LF) into `count` files of a SpillFolder, through a
//! buffer each. The first failed write is kept for finish(). Read back by appendNumberFile, they
//! give the texts (no text the reader made holds a line break or a zero byte).
class SpillPartitions {
public:
  SpillPartitions(SpillFolder& folder, std::string_view name, std::size_t count);
  ~SpillPartitions();
  SpillPartitions(const SpillPartitions&) = delete;
  SpillPartitions& operator=(const SpillPartitions&) = delete;

  //! Opens the files (all of them, empty). An error names the file and the cause.
  Result<void> open();
  void put(std::size_t part, std::string_view text);
  //! Puts `text` into the partition of its de-duplication bucket (for 256 partitions).
  void putByBucket(std::string_view text) { put(duplicateBucket(text), text); }
  //! Puts every entry of `pieces` into the partition of its bucket, as putByBucket would (in
  //! piece order within a partition), on every thread: each piece sorted into buckets on its own
  //! thread, each partition's lines then written on its own.
  void putByBucket(std::span<const NumberList> pieces) {
    putBy(pieces, [](std::string_view text) -> std::size_t { return duplicateBucket(text); });
  }
  //! The same with the partition that `partOf` (called on every thread at once) gives each text.
  void putBy(std::span<const NumberList> pieces, const std::function<std::size_t(std::string_view)>& partOf);
  //! Writes out every buffer and closes the files; the first failure ("PATH: No space left on
  //! device").
  Result<void> finish();

  std::size_t count() const { return parts_.size(); }
  std::uint64_t bytes(std::size_t part) const { return parts_[part].bytes; }
  std::uint64_t texts(std::size_t part) const { return parts_[part].texts; }
  const std::string& path(std::size_t part) const { return *parts_[part].path; }
  //! The block to read partition `part` back through: a small partition's size, not a whole block.
  std::size_t readBlock(std::size_t part) const;
  SpillFolder& folder() const { return folder_; }
  const std::string& name() const { return name_; }
  //! Removes the files (after finish()), before the folder goes.
  void remove();

private:
  struct Part {
    const std::string* path = nullptr;
    int fd = -1;
    std::string buffer;
    std::uint64_t bytes = 0, texts = 0;
  };
  void flush(Part& part);

  SpillFolder& folder_;
  std::string name_;
  std::vector<Part> parts_;
  //! Of putByBucket(pieces): each piece's lines by bucket, and their counts, reused.
  std::vector<std::vector<std::string>> pieceLines_;
  std::vector<std::vector<std::uint64_t>> pieceTexts_;
  std::mutex errorMutex_;
  std::optional<Error> error_;
};

//! The progress of work on partitions, by their bytes: start(all of them) when made, then
//! position(bytes of partitions [0, last)) at reached(last).
class PartsProgress {
public:
  PartsProgress(const SpillPartitions& parts, ProgressSink* progress);
  void reached(std::size_t last);

private:
  const SpillPartitions& parts_;
  ProgressSink* progress_;
  std::size_t counted_ = 0;
  std::uint64_t bytes_ = 0;
};

//! Copies every line of the file at `path` (read by the import rules) to `out`, read a block of
//! `blockSize` at a time.
Result<void> copyLines(const std::string& path, TextSink& out, std::size_t blockSize = kNumberFileBlockSize);

//! About `wanted` lines of the regular file at `path`, spread over all of it: the lines of a few
//! hundred small blocks read at evenly spaced offsets (of a small file, every block), each
//! block's lines taken evenly, to `take`. A line cut by a block's edge is left out.
Result<void> sampleLines(const std::string& path, std::size_t wanted,
                         const std::function<void(std::string_view)>& take);

//! How many lines to sample of a partition too large for `memoryBytes`, to split it by: as many
//! as the memory holds well, up to 65,536.
std::size_t splitSample(std::uint64_t memoryBytes);

//! Reads the lines of the file at `path` (a partition file) and puts each into the partition
//! `partOf` gives it, in file order, on every thread, in rounds that take a small part of
//! `memoryBytes`; then finishes `into`.
Result<void> splitInto(const std::string& path, SpillPartitions& into,
                       const std::function<std::size_t(std::string_view)>& partOf, std::uint64_t memoryBytes);

//! forEachDistinct of every text put into the 256 partitions of `parts` by putByBucket: the same
//! texts in the same order. The partitions are read back a group at a time that fits in
//! `memoryBytes`, each group's partitions de-duplicated on every thread; a partition too large
//! alone is split again by ranges of text drawn from a sample of it (its survivors are in text
//! order), and so on, so that no more than the memory given is read back at once. The value is
//! the texts left out. `progress`, where given, gets start(the partitions' bytes) and
//! position(bytes of the partitions done) after each group; done() is left to the caller.
Result<std::size_t> forEachDistinctSpilled(const SpillPartitions& parts, std::uint64_t memoryBytes, TextSink& out,
                                           ProgressSink* progress = nullptr);

}  // namespace vornix
