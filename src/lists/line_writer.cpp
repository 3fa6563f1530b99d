#include "lists/line_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace vornix {
namespace {

//! Bytes handed on and not yet written, at most (unless a single block is larger): the caller
//! waits beyond that.
constexpr std::size_t kBytesInFlight = std::size_t{4} << 20;
//! Lines of at least this many bytes are handed on as they are, without a copy into a block
//! (a slice of a written list, a de-duplication bucket); shorter ones are gathered.
constexpr std::size_t kLinesHandedOn = std::size_t{64} << 10;

}  // namespace

LineWriter::LineWriter(std::string_view lineEnd, Blocks blocks)
    : behind_(blocks == Blocks::WrittenBehind), lineEnd_(lineEnd) {
  block_.reserve(kWriteBlock);
}

LineWriter::~LineWriter() {
  block_.clear();  // not committed: what was not handed on yet is dropped
  drain();
}

Result<void> LineWriter::open(const std::string& path, platform::SyncTogether* together) {
  drain();
  block_.clear();
  if (block_.capacity() < kWriteBlock) block_.reserve(kWriteBlock);
  ok_ = true;
  stream_ = -1;
  streamError_ = 0;
  if (Result<void> opened = file_.open(path); !opened || !together) return opened;
  if (Result<void> noted = together->note(file_); !noted) {
    file_.discard();
    return noted;
  }
  return {};
}

void LineWriter::openStream(int fd, std::string name) {
  drain();
  block_.clear();
  ok_ = true;
  stream_ = fd;
  streamName_ = std::move(name);
  streamError_ = 0;
}

void LineWriter::gather(std::size_t more) {
  // A block is handed on before it would outgrow its room: grown, it would double. A block that
  // came back from a piece handed on whole may be smaller than a block.
  if (block_.size() + more > block_.capacity()) flush();
  if (block_.capacity() < kWriteBlock) block_.reserve(kWriteBlock);
}

void LineWriter::putBeyondRoom(std::string_view text) {
  const std::size_t need = text.size() + lineEnd_.size();
  if (need > kWriteBlock && !behind_) {
    // A text longer than a block goes out on its own, without a copy.
    writeHere();
    if (ok_ && !(write(text) && write(lineEnd_))) ok_ = false;
    return;
  }
  gather(need);
  block_.append(text).append(lineEnd_);
  if (block_.size() >= kWriteBlock) flush();
}

void LineWriter::putLines(std::string& lines) {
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

void LineWriter::flush() {
  if (block_.empty()) return;
  if (!behind_) {
    writeHere();
    return;
  }
  std::unique_lock lock(mutex_);
  if (!thread_.joinable()) {
    try {
      closing_ = false;
      thread_ = platform::Thread([this] { writeBlocks(); });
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

void LineWriter::writeBlocks() {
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

void LineWriter::writeHere() {
  if (block_.empty()) return;
  if (ok_ && !write(block_)) ok_ = false;
  block_.clear();
}

void LineWriter::drain() {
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

bool LineWriter::write(std::string_view bytes) {
  if (stream_ < 0) return file_.write(bytes);
  while (!bytes.empty()) {
    const ssize_t n = ::write(stream_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      streamError_ = n < 0 ? errno : EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

Result<void> LineWriter::commit() {
  if (Result<void> finished = finish(); !finished) return finished;
  return publish();
}

Result<void> LineWriter::finish(platform::Sync sync) {
  drain();
  std::string().swap(block_);
  {
    std::lock_guard lock(mutex_);
    spare_.clear();
  }
  if (stream_ >= 0) {
    if (ok_) return {};
    // A reader that went away (EPIPE) is a failure too: the output is not whole.
    return makeError(streamName_ + ": " + std::strerror(streamError_));
  }
  // The file reports the first failed write, and removes the temporary file on any failure.
  return file_.finish(sync);
}

Result<void> LineWriter::publish() {
  if (stream_ >= 0) return {};
  return file_.publish();
}

void LineWriter::discard() {
  block_.clear();
  drain();
  if (stream_ < 0) file_.discard();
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

void putNumbers(LineWriter& writer, const NumberList& list, std::int64_t done, const WorkControl& control) {
  const std::string_view end = writer.lineEnd();
  putSlices(
      writer, list.size(),
      [&](std::size_t first, std::size_t last, std::string& lines) { makeLines(list, first, last, end, lines); },
      done, control);
}

}  // namespace vornix
