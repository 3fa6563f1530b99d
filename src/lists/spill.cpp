#include "lists/spill.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>
#include <stdexcept>

#include "common/failure_text.h"
#include "common/line_splitter.h"
#include "lists/key_ranges.h"
#include "lists/number_file.h"
#include "lists/number_list.h"
#include "lists/parallel.h"
#include "platform/atomic_file.h"

namespace vornix {
namespace {

//! Bytes of a partition's buffer before it is written.
constexpr std::size_t kSpillBuffer = std::size_t{64} << 10;
//! What de-duplicating a partition read back holds, at most, for each byte of its file: the
//! list's 16 bytes an entry of about 12 bytes, its bucket byte and keys, and its lines.
constexpr std::uint64_t kDedupBytesPerSpilledByte = 4;

Error failure(const std::string& path, int error) { return makeError(path + ": " + std::strerror(error)); }

//! The texts that a sink hands on, as lines of `end` where it has one, else as a list.
class Gathered final : public TextSink {
public:
  explicit Gathered(std::string_view end) : end_(end) {}
  void put(std::string_view text) override {
    if (end_.empty()) texts.append(text);
    else lines.append(text).append(end_);
  }
  void putLines(std::string& more) override { lines += more; }
  std::string_view lineEnd() const override { return end_; }

  std::string lines;
  NumberList texts;

private:
  std::string_view end_;
};

}  // namespace

std::optional<std::uint64_t> parseMemorySize(std::string_view text) {
  if (text.empty()) return std::nullopt;
  unsigned shift = 0;
  switch (text.back()) {
    case 'K': case 'k': shift = 10; break;
    case 'M': case 'm': shift = 20; break;
    case 'G': case 'g': shift = 30; break;
    case 'T': case 't': shift = 40; break;
    default: break;
  }
  if (shift) text.remove_suffix(1);
  if (text.empty() || text.size() > 12) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value == 0 || value > (UINT64_MAX >> shift)) return std::nullopt;
  return value << shift;
}

std::uint64_t defaultMemoryBudget() {
  std::uint64_t available = 0;
  std::ifstream info("/proc/meminfo");
  for (std::string key; info >> key;) {
    std::uint64_t kib = 0;
    info >> kib;
    if (key == "MemAvailable:") {
      available = kib << 10;
      break;
    }
    info.ignore(64, '\n');
  }
  if (available == 0) {
    const long pages = ::sysconf(_SC_AVPHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && size > 0) available = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size);
  }
  return std::max<std::uint64_t>(available / 2, std::uint64_t{64} << 20);
}

SpillFolder::~SpillFolder() {
  for (std::size_t k = 0; k < files_.size(); ++k) {
    ::unlink(files_[k].c_str());
    platform::unregisterTemporaryPath(slots_[k]);
  }
  if (!path_.empty()) ::rmdir(path_.c_str());
  platform::unregisterTemporaryPath(slot_);
}

Result<void> SpillFolder::create(const std::string& parent) {
  std::string pattern = (std::filesystem::path(parent.empty() ? "." : parent) / ".vx-spill-XXXXXX").string();
  // A termination signal between making the folder and registering it would leave it behind.
  sigset_t termination, previous;
  sigemptyset(&termination);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&termination, signal);
  ::pthread_sigmask(SIG_BLOCK, &termination, &previous);
  const char* made = ::mkdtemp(pattern.data());
  const int error = errno;
  if (made) {
    path_ = std::move(pattern);
    slot_ = platform::registerTemporaryPath(path_.c_str());
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (!made) return failure(parent, error);
  return {};
}

const std::string& SpillFolder::file(std::string_view name) {
  files_.push_back((std::filesystem::path(path_) / std::string(name)).string());
  slots_.push_back(platform::registerTemporaryPath(files_.back().c_str()));
  return files_.back();
}

void SpillFolder::remove(const std::string& path) {
  // From the newest: the files of a split are removed right after it.
  for (std::size_t k = files_.size(); k-- > 0;) {
    if (files_[k] != path) continue;
    ::unlink(files_[k].c_str());
    platform::unregisterTemporaryPath(slots_[k]);
    return;
  }
}

SpillPartitions::SpillPartitions(SpillFolder& folder, std::string_view name, std::size_t count)
    : folder_(folder), name_(name), parts_(count) {}

SpillPartitions::~SpillPartitions() {
  for (Part& part : parts_)
    if (part.fd >= 0) ::close(part.fd);
}

Result<void> SpillPartitions::open() {
  for (std::size_t p = 0; p < parts_.size(); ++p) {
    Part& part = parts_[p];
    part.path = &folder_.file(name_ + std::to_string(p));
    part.fd = ::open(part.path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (part.fd < 0) return failure(*part.path, errno);
    part.buffer.reserve(kSpillBuffer);
  }
  return {};
}

void SpillPartitions::put(std::size_t p, std::string_view text) {
  Part& part = parts_[p];
  part.buffer.append(text).push_back('\n');
  ++part.texts;
  if (part.buffer.size() >= kSpillBuffer) flush(part);
}

void SpillPartitions::putBy(std::span<const NumberList> pieces, const std::function<std::size_t(std::string_view)>& partOf) {
  if (pieceLines_.size() < pieces.size()) {
    pieceLines_.resize(pieces.size(), std::vector<std::string>(parts_.size()));
    pieceTexts_.resize(pieces.size(), std::vector<std::uint64_t>(parts_.size()));
  }
  parallelFor(pieces.size(), [&](std::size_t p) {
    const NumberList& texts = pieces[p];
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const std::string_view text = texts[i];
      const std::size_t b = partOf(text);
      pieceLines_[p][b].append(text).push_back('\n');
      ++pieceTexts_[p][b];
    }
  });
  parallelFor(parts_.size(), [&](std::size_t b) {
    Part& part = parts_[b];
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      part.buffer += pieceLines_[p][b];
      part.texts += std::exchange(pieceTexts_[p][b], 0);
      pieceLines_[p][b].clear();
    }
    if (part.buffer.size() >= kSpillBuffer) flush(part);
  });
}

void SpillPartitions::flush(Part& part) {
  std::string_view bytes = part.buffer;
  while (!bytes.empty()) {
    const ssize_t n = ::write(part.fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::lock_guard lock(errorMutex_);
      if (!error_) error_ = failure(*part.path, n < 0 ? errno : ENOSPC);
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  part.bytes += part.buffer.size();
  part.buffer.clear();
}

Result<void> SpillPartitions::finish() {
  std::vector<std::vector<std::string>>().swap(pieceLines_);
  for (Part& part : parts_) {
    flush(part);
    std::string().swap(part.buffer);
    if (part.fd >= 0 && ::close(part.fd) != 0 && !error_) error_ = failure(*part.path, errno);
    part.fd = -1;
  }
  if (error_) return *error_;
  return {};
}

std::size_t SpillPartitions::readBlock(std::size_t part) const {
  const std::uint64_t bytes = parts_[part].bytes + 1;
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(bytes, kSpillBuffer, kNumberFileBlockSize));
}

PartsProgress::PartsProgress(const SpillPartitions& parts, ProgressSink* progress) : parts_(parts), progress_(progress) {
  if (!progress_) return;
  std::uint64_t all = 0;
  for (std::size_t p = 0; p < parts.count(); ++p) all += parts.bytes(p);
  progress_->start(static_cast<std::int64_t>(all));
}

void PartsProgress::reached(std::size_t last) {
  if (!progress_) return;
  for (; counted_ < last; ++counted_) bytes_ += parts_.bytes(counted_);
  progress_->position(static_cast<std::int64_t>(bytes_));
}

void SpillPartitions::remove() {
  for (Part& part : parts_) {
    if (part.fd >= 0) ::close(part.fd);
    part.fd = -1;
    if (part.path) folder_.remove(*part.path);
  }
}

Result<void> sampleLines(const std::string& path, std::size_t wanted,
                         const std::function<void(std::string_view)>& take) {
  constexpr std::uint64_t kBlocks = 256, kBlockBytes = std::uint64_t{16} << 10;
  Result<int> fd = openNumberFile(path);
  if (!fd) return fd.failure();
  const ClosesFile closes{fd.value()};
  struct stat st {};
  if (::fstat(fd.value(), &st) != 0) return failure(path, errno);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // A small file is read through from its start, a block after the other.
  const std::uint64_t blocks = std::min(kBlocks, (size + kBlockBytes - 1) / kBlockBytes);
  const auto perBlock = static_cast<std::size_t>(std::max<std::uint64_t>(1, wanted / std::max<std::uint64_t>(blocks, 1)));
  std::string block;
  std::vector<std::string_view> lines;
  for (std::uint64_t b = 0; b < blocks; ++b) {
    const std::uint64_t offset = blocks < kBlocks ? b * kBlockBytes : size * b / kBlocks;
    block.resize(static_cast<std::size_t>(std::min(kBlockBytes, size - offset)));
    std::size_t got = 0;
    while (got < block.size()) {
      const ssize_t n = ::pread(fd.value(), block.data() + got, block.size() - got, static_cast<off_t>(offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return failure(path, errno);
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    // Only whole lines: from the first line start in the block to the last line end.
    std::string_view text(block.data(), got);
    if (offset > 0) {
      const std::size_t cut = text.find_first_of("\r\n");
      text.remove_prefix(cut == std::string_view::npos ? text.size() : cut + 1);
      if (!text.empty() && text.front() == '\n' && block[got - text.size() - 1] == '\r') text.remove_prefix(1);
    }
    if (offset + got < size) {
      const std::size_t cut = text.find_last_of("\r\n");
      text = text.substr(0, cut == std::string_view::npos ? 0 : cut + 1);
    }
    lines.clear();
    LineSplitter splitter;
    auto keep = [&](std::string_view line) { lines.push_back(line); };
    splitter.feed(text, keep);
    splitter.finish(keep);
    const std::size_t stride = std::max<std::size_t>(1, lines.size() / perBlock);
    for (std::size_t i = 0; i < lines.size(); i += stride) take(lines[i]);
  }
  return {};
}

std::size_t splitSample(std::uint64_t memoryBytes) {
  // A sample line takes some 32 bytes, twice that while its vector grows.
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(memoryBytes / 128, 256, std::uint64_t{1} << 16));
}

Result<void> splitInto(const std::string& path, SpillPartitions& into,
                       const std::function<std::size_t(std::string_view)>& partOf, std::uint64_t memoryBytes) {
  Result<int> fd = openNumberFile(path);
  if (!fd) return fd.failure();
  const ClosesFile closes{fd.value()};
  // A round's blocks, their lists and lines take about four times the blocks' bytes.
  const auto block = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(memoryBytes / 32 / workerThreads(), kSpillBuffer, kNumberFileBlockSize));
  const Result<void> read = forEachNumberRound(
      fd.value(), path, EmptyLines::Keep, [&](std::span<NumberList> pieces) { into.putBy(pieces, partOf); }, block);
  if (!read) return read;
  return into.finish();
}

Result<void> copyLines(const std::string& path, TextSink& out, std::size_t blockSize) {
  return forEachLineInFile(path, [&](std::string_view line) { out.put(line); }, blockSize);
}

namespace {

//! Ranges of text in byte order: the survivors of one de-duplication bucket are in that order.
using TextRanges = KeyRanges<std::string, std::string_view>;

//! Splits of a split partition, at most: a sample of a file's own lines leaves no range near
//! as large as the file, so a further level is rare and a fifth one a sign of something amiss
//! (what is left is then read back whole).
constexpr int kMaxSplits = 4;

Result<std::size_t> distinctOf(const SpillPartitions& parts, const TextRanges* ranges, std::uint64_t memoryBytes,
                               TextSink& out, int depth, PartsProgress* told = nullptr);

//! The texts that partitions [first, last) give de-duplicated, each partition on a thread of its
//! own, in partition order; the texts left out.
Result<std::size_t> distinctOfGroup(const SpillPartitions& parts, std::size_t first, std::size_t last, TextSink& out) {
  const std::string_view end = out.lineEnd();
  std::vector<std::unique_ptr<Gathered>> gathered(last - first);
  std::vector<std::optional<Error>> failed(last - first);
  std::vector<std::size_t> left(last - first);
  parallelFor(last - first, [&](std::size_t k) {
    failed[k] = failureOf([&] {
      NumberList texts;
      const std::size_t block = parts.readBlock(first + k);
      if (Result<void> read = appendNumberFile(parts.path(first + k), texts, EmptyLines::Keep, block); !read)
        throw std::runtime_error(read.error());
      gathered[k] = std::make_unique<Gathered>(end);
      Result<std::size_t> distinct = forEachDistinct(texts, *gathered[k]);
      if (!distinct) throw std::runtime_error(distinct.error());
      left[k] = distinct.value();
    });
  });
  std::size_t removed = 0;
  for (std::size_t k = 0; k < last - first; ++k) {
    if (failed[k]) return *failed[k];
    removed += left[k];
    if (end.empty()) out.putAll(gathered[k]->texts);
    else out.putLines(gathered[k]->lines);
    gathered[k].reset();
  }
  return removed;
}

//! Partition `part`, too large to be read back at once, split by ranges of its texts into
//! partitions of its own: their survivors in range order are its survivors.
Result<std::size_t> distinctOfSplit(const SpillPartitions& parts, std::size_t part, std::uint64_t memoryBytes,
                                    TextSink& out, int depth) {
  std::vector<std::string> sample;
  auto keep = [&](std::string_view line) { sample.emplace_back(line); };
  const Result<void> sampled = sampleLines(parts.path(part), splitSample(memoryBytes), keep);
  if (!sampled) return sampled.failure();
  const TextRanges ranges(std::move(sample));
  SpillPartitions split(parts.folder(), parts.name() + std::to_string(part) + ".", ranges.count());
  Result<void> made = split.open();
  if (made)
    made = splitInto(parts.path(part), split, [&](std::string_view text) { return ranges.partOf(text); }, memoryBytes);
  if (!made) return made.failure();
  // Its texts are all in the split now: its disk is given back at once.
  parts.folder().remove(parts.path(part));
  Result<std::size_t> distinct = distinctOf(split, &ranges, memoryBytes, out, depth + 1);
  split.remove();
  return distinct;
}

//! forEachDistinctSpilled of `parts`, and of the partitions of a split by `ranges`.
//! `told`, of the first level only, moves after each partition or group done.
Result<std::size_t> distinctOf(const SpillPartitions& parts, const TextRanges* ranges, std::uint64_t memoryBytes,
                               TextSink& out, int depth, PartsProgress* told) {
  auto single = [&](std::size_t p) { return ranges && ranges->single(p); };
  auto holds = [&](std::size_t p) { return kDedupBytesPerSpilledByte * parts.bytes(p); };
  auto tooLarge = [&](std::size_t p) { return !single(p) && depth < kMaxSplits && holds(p) > memoryBytes; };
  std::size_t removed = 0;
  for (std::size_t first = 0, last; first < parts.count(); first = last) {
    last = first + 1;
    Result<std::size_t> r = std::size_t{0};
    if (single(first)) {
      // Every text of the range is one text.
      if (parts.texts(first) > 0) {
        out.put(ranges->keyOf(first));
        r = static_cast<std::size_t>(parts.texts(first) - 1);
      }
    } else if (tooLarge(first)) {
      r = distinctOfSplit(parts, first, memoryBytes, out, depth);
    } else {
      // A group of partitions that fits, at least one.
      for (std::uint64_t held = holds(first); last < parts.count() && !single(last) && !tooLarge(last); ++last) {
        if (held + holds(last) > memoryBytes) break;
        held += holds(last);
      }
      r = distinctOfGroup(parts, first, last, out);
    }
    if (!r) return Result<std::size_t>::failedAt(r.failure(), removed);
    removed += r.value();
    if (told) told->reached(last);
  }
  return removed;
}

}  // namespace

Result<std::size_t> forEachDistinctSpilled(const SpillPartitions& parts, std::uint64_t memoryBytes, TextSink& out,
                                           ProgressSink* progress) {
  PartsProgress told(parts, progress);
  return distinctOf(parts, nullptr, memoryBytes, out, 0, &told);
}

}  // namespace vornix
