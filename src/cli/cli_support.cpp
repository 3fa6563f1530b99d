#include "cli/cli_support.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "cli/progress_bar.h"
#include "lists/number_file.h"
#include "lists/parallel.h"

namespace vornix::cli {
namespace {

//! Bytes gathered before one write: the output goes out in large blocks, not line by line.
constexpr std::size_t kWriteBlock = std::size_t{1} << 20;
//! Bytes handed on and not yet written, at most (unless a single block is larger): the caller
//! waits beyond that.
constexpr std::size_t kBytesInFlight = std::size_t{4} << 20;
//! Lines of at least this many bytes are handed on as they are, without a copy into a block
//! (a slice of a written list, a de-duplication bucket); shorter ones are gathered.
constexpr std::size_t kLinesHandedOn = std::size_t{64} << 10;
//! Entries that one thread turns into lines at a time when a whole list is written.
constexpr std::size_t kWriteSlice = std::size_t{1} << 14;

}  // namespace

void reportError(std::string_view text) {
  std::fprintf(stderr, "vornix-cli: %.*s\n", static_cast<int>(text.size()), text.data());
}

void reportMessage(std::string_view text) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

int reportUsageError(std::string_view text) {
  reportError(text);
  std::fputs("Try 'vornix-cli --help'.\n", stderr);
  return kExitUsage;
}

std::optional<platform::FileIdentity> identifyArgument(const std::string& name, FileRole role) {
  if (name != kStandardStream || role == FileRole::Named) return platform::identifyFile(name);
  return platform::identifyFile(role == FileRole::In ? "/proc/self/fd/0" : "/proc/self/fd/1");
}

bool sameFile(const std::string& a, FileRole aRole, const std::string& b, FileRole bRole) {
  const std::optional<platform::FileIdentity> x = identifyArgument(a, aRole), y = identifyArgument(b, bRole);
  return x && y && platform::sameFile(*x, *y);
}

bool readNumbers(const std::string& path, NumberList& list, const Options& options) {
  ProgressBar bar(options.progress, "reading");
  bar.start(0);
  Result<void> read = path == kStandardStream ? appendNumberStream(STDIN_FILENO, "standard input", list, EmptyLines::Keep)
                                              : appendNumberFile(path, list, EmptyLines::Keep);
  if (!read) {
    bar.abandon();
    reportError("cannot read " + read.error());
    return false;
  }
  bar.done();
  return true;
}

bool readWords(const std::string& path, LineWord kind, std::optional<WordFile>& words, const Options& options,
               std::optional<RandomRuns> randomRuns) {
  words.reset();
  if (path == kStandardStream) return true;
  ProgressBar bar(options.progress, "reading");
  bar.start(0);
  Result<std::optional<WordFile>> read = makeError("");
  if (Result<int> fd = openNumberFile(path); !fd) {
    read = makeError(fd.error());
  } else {
    const ClosesFile closes{fd.value()};
    read = readWordFile(fd.value(), path, kind, kNumberFileBlockSize, randomRuns);
  }
  if (!read) {
    bar.abandon();
    reportError("cannot read " + read.error());
    return false;
  }
  bar.done();
  words = std::move(read.value());
  return true;
}

NumberFileWriter::NumberFileWriter(const Options& options)
    : lineEnd_(options.lineFeedOnly ? std::string_view("\n") : std::string_view("\r\n")) {
  block_.reserve(kWriteBlock);
}

NumberFileWriter::~NumberFileWriter() {
  block_.clear();  // not committed: what was not handed on yet is dropped
  drain();
}

bool NumberFileWriter::open(const std::string& path) {
  drain();
  block_.clear();
  ok_ = true;
  standardOutputError_ = 0;
  toStandardOutput_ = path == kStandardStream;
  if (toStandardOutput_) return true;
  if (Result<void> opened = file_.open(path); !opened) {
    reportError("cannot write " + opened.error());
    return false;
  }
  return true;
}

void NumberFileWriter::gather(std::size_t more) {
  // A block is handed on before it would outgrow its room: grown, it would double. A block that
  // came back from a piece handed on whole may be smaller than a block.
  if (block_.size() + more > block_.capacity()) flush();
  if (block_.capacity() < kWriteBlock) block_.reserve(kWriteBlock);
}

void NumberFileWriter::put(std::string_view text) {
  gather(text.size() + lineEnd_.size());
  block_.append(text).append(lineEnd_);
  if (block_.size() >= kWriteBlock) flush();
}

void NumberFileWriter::putLines(std::string& lines) {
  if (lines.size() < kLinesHandedOn) {
    gather(lines.size());
    block_.append(lines);
    if (block_.size() >= kWriteBlock) flush();
    return;
  }
  // A large piece goes on without a copy, after what was gathered before it.
  flush();
  std::swap(block_, lines);
  flush();
  lines.clear();
}

void NumberFileWriter::flush() {
  if (block_.empty()) return;
  std::unique_lock lock(mutex_);
  if (!thread_.joinable()) {
    try {
      closing_ = false;
      thread_ = std::thread([this] { writeBlocks(); });
    } catch (const std::system_error&) {
      lock.unlock();
      writeHere();  // no thread to be had
      return;
    }
  }
  changed_.wait(lock, [&] { return queued_.empty() || queuedBytes_ + block_.size() <= kBytesInFlight; });
  queuedBytes_ += block_.size();
  queued_.push_back(std::move(block_));
  // The next block gets its room when lines are gathered into it (see gather): after a piece
  // handed on whole it is often swapped for the next such piece at once.
  if (spare_.empty()) {
    block_ = std::string();
  } else {
    block_ = std::move(spare_.back());
    spare_.pop_back();
  }
  changed_.notify_all();
}

void NumberFileWriter::writeBlocks() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !queued_.empty() || closing_; });
    if (queued_.empty()) return;
    std::string bytes = std::move(queued_.front());
    queued_.pop_front();
    const std::size_t size = bytes.size();
    lock.unlock();
    // After a failure the rest is dropped: the output is not whole anyway.
    if (ok_.load(std::memory_order_relaxed) && !write(bytes)) ok_.store(false, std::memory_order_relaxed);
    bytes.clear();
    lock.lock();
    queuedBytes_ -= size;
    spare_.push_back(std::move(bytes));
    changed_.notify_all();
  }
}

void NumberFileWriter::writeHere() {
  if (block_.empty()) return;
  if (ok_ && !write(block_)) ok_ = false;
  block_.clear();
}

void NumberFileWriter::drain() {
  // Only this thread starts and ends the writing thread.
  if (!thread_.joinable()) {
    writeHere();  // an output of less than a block needs no thread
    return;
  }
  flush();
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool NumberFileWriter::write(std::string_view bytes) {
  if (!toStandardOutput_) return file_.write(bytes);
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      standardOutputError_ = n < 0 ? errno : EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool NumberFileWriter::commit() { return finish() && publish(); }

bool NumberFileWriter::finish() {
  drain();
  if (toStandardOutput_) {
    if (ok_) return true;
    // A reader that went away (EPIPE) is a failure too: the output is not whole.
    reportError(std::string("cannot write standard output: ") + std::strerror(standardOutputError_));
    return false;
  }
  // finish() reports the first failed write, and removes the temporary file on any failure.
  if (Result<void> finished = file_.finish(); !finished) {
    reportError("cannot write " + finished.error());
    return false;
  }
  return true;
}

bool NumberFileWriter::publish() {
  if (toStandardOutput_) return true;
  if (Result<void> published = file_.publish(); !published) {
    reportError("cannot write " + published.error());
    return false;
  }
  return true;
}

void NumberFileWriter::discard() {
  block_.clear();
  drain();
  if (!toStandardOutput_) file_.discard();
}

bool writeNumbers(const std::string& path, const NumberList& list, const Options& options) {
  NumberFileWriter writer(options);
  return writer.open(path) && writeNumbers(writer, list, options);
}

void makeLines(const NumberList& list, std::size_t first, std::size_t last, std::string_view end, std::string& lines) {
  std::size_t bytes = 0;
  for (std::size_t i = first; i < last; ++i) bytes += list[i].size() + end.size();
  // An entry stored inline is copied as all 12 bytes of its record, and a line end as two
  // bytes: fixed sizes, without a call. What lands past a line is overwritten by the next one,
  // or by the room at the end, which is cut off.
  constexpr std::size_t kInline = NumberList::kInlineLimit;
  constexpr std::size_t kRoom = kInline + 2;
  char endBytes[2] = {};
  const bool shortEnd = end.size() <= sizeof endBytes;
  if (shortEnd) std::memcpy(endBytes, end.data(), end.size());
  lines.resize(bytes + kRoom);
  char* at = lines.data();
  for (std::size_t i = first; i < last; ++i) {
    const std::string_view text = list[i];
    if (text.size() <= kInline && kInline > 0) std::memcpy(at, text.data(), kInline);
    else std::memcpy(at, text.data(), text.size());
    if (shortEnd) std::memcpy(at + text.size(), endBytes, sizeof endBytes);
    else std::memcpy(at + text.size(), end.data(), end.size());
    at += text.size() + end.size();
  }
  lines.resize(bytes);
}

void putNumbers(NumberFileWriter& writer, const NumberList& list, ProgressBar* bar, std::int64_t done) {
  const std::string_view end = writer.lineEnd();
  const std::size_t threads = workerThreads();
  std::vector<std::string> slices(threads);
  // Each round, every thread makes the lines of one slice; they go out in list order.
  for (std::size_t k = 0; k < list.size() && !writer.failed(); k += threads * kWriteSlice) {
    if (bar) bar->position(done + static_cast<std::int64_t>(k));
    parallelFor(threads, [&](std::size_t t) {
      const std::size_t first = std::min(list.size(), k + t * kWriteSlice);
      const std::size_t last = std::min(list.size(), first + kWriteSlice);
      makeLines(list, first, last, end, slices[t]);
    });
    for (std::string& lines : slices) writer.putLines(lines);
  }
}

void putWords(NumberFileWriter& writer, const WordFile& file) {
  const std::string_view end = writer.lineEnd();
  const std::size_t threads = workerThreads();
  const std::size_t n = file.words.size();
  std::vector<std::string> slices(threads);
  for (std::size_t k = 0; k < n && !writer.failed(); k += threads * kWriteSlice) {
    parallelFor(threads, [&](std::size_t t) {
      const std::size_t first = std::min(n, k + t * kWriteSlice);
      const std::size_t last = std::min(n, first + kWriteSlice);
      makeWordLines(file.kind, file.words.data() + first, last - first, end, false, slices[t]);
    });
    for (std::string& lines : slices) writer.putLines(lines);
  }
}

bool writeWords(const std::string& path, const WordFile& file, const Options& options) {
  NumberFileWriter writer(options);
  return writer.open(path) && writeWords(writer, file, options);
}

bool writeWords(NumberFileWriter& writer, const WordFile& file, const Options& options) {
  ProgressBar bar(options.progress, "writing");
  bar.start(static_cast<std::int64_t>(file.words.size()));
  putWords(writer, file);
  if (!writer.commit()) {
    bar.abandon();
    return false;
  }
  bar.done();
  return true;
}

bool writeNumbers(NumberFileWriter& writer, const NumberList& list, const Options& options) {
  ProgressBar bar(options.progress, "writing");
  bar.start(static_cast<std::int64_t>(list.size()));
  putNumbers(writer, list, &bar);
  if (!writer.commit()) {
    bar.abandon();
    return false;
  }
  bar.done();
  return true;
}

}  // namespace vornix::cli
