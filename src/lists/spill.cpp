#include "lists/spill.h"

#include <fcntl.h>
#include <signal.h>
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

Result<void> copyLines(const std::string& path, TextSink& out) {
  return forEachLineInFile(path, [&](std::string_view line) { out.put(line); });
}

Result<std::size_t> forEachDistinctSpilled(const SpillPartitions& parts, std::uint64_t memoryBytes, TextSink& out,
                                           ProgressSink* progress) {
  PartsProgress told(parts, progress);
  std::size_t removed = 0;
  std::optional<Error> error;
  const std::string_view end = out.lineEnd();
  for (std::size_t first = 0, last; first < parts.count() && !error; first = last) {
    // A group of partitions that fits, at least one.
    std::uint64_t holds = kDedupBytesPerSpilledByte * parts.bytes(first);
    for (last = first + 1; last < parts.count(); ++last) {
      const std::uint64_t more = kDedupBytesPerSpilledByte * parts.bytes(last);
      if (holds + more > memoryBytes) break;
      holds += more;
    }
    std::vector<std::unique_ptr<Gathered>> gathered(last - first);
    std::vector<std::optional<Error>> failed(last - first);
    std::vector<std::size_t> left(last - first);
    parallelFor(last - first, [&](std::size_t k) {
      failed[k] = failureOf([&] {
        NumberList texts;
        // A small partition is read through a buffer of its size, not a whole block.
        const std::size_t block = static_cast<std::size_t>(
            std::clamp<std::uint64_t>(parts.bytes(first + k) + 1, kSpillBuffer, kNumberFileBlockSize));
        if (Result<void> read = appendNumberFile(parts.path(first + k), texts, EmptyLines::Keep, block); !read)
          throw std::runtime_error(read.error());
        gathered[k] = std::make_unique<Gathered>(end);
        Result<std::size_t> distinct = forEachDistinct(texts, *gathered[k]);
        if (!distinct) throw std::runtime_error(distinct.error());
        left[k] = distinct.value();
      });
    });
    for (std::size_t k = 0; k < last - first && !error; ++k) {
      if (failed[k]) {
        error = failed[k];
        break;
      }
      removed += left[k];
      if (end.empty()) out.putAll(gathered[k]->texts);
      else out.putLines(gathered[k]->lines);
      gathered[k].reset();
    }
    told.reached(last);
  }
  if (error) return Result<std::size_t>::failedAt(*error, removed);
  return removed;
}

}  // namespace vornix
