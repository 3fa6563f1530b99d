#pragma once
// Texts written as lines: each text followed by a line end, bytes unchanged, gathered into large
// blocks. A file through platform::AtomicFile appears at its path complete or not at all; an
// open descriptor (standard output) is written into as the blocks come. vornix-cli's outputs and
// the exports' files are written by it.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "lists/list_ops.h"
#include "lists/number_list.h"
#include "lists/parallel.h"
#include "lists/progress.h"
#include "platform/atomic_file.h"
#include "platform/result.h"
#include "platform/thread.h"

namespace vornix {

class LineWriter final : public TextSink {
public:
  //! Where full blocks are written: on the calling thread as they fill, or on a thread of the
  //! writer's own, in order, while the caller goes on making the next ones (at most 4 MiB
  //! waiting; the thread starts with the first full block).
  enum class Blocks { WrittenHere, WrittenBehind };

  explicit LineWriter(std::string_view lineEnd, Blocks blocks = Blocks::WrittenHere);
  ~LineWriter() override;
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  //! Writes to the file at `path` through an AtomicFile (see AtomicFile::open); an error names
  //! the file and the cause. With `together` the file's folder is noted there before anything
  //! is written, for a file finished with Sync::Later.
  Result<void> open(const std::string& path, platform::SyncTogether* together = nullptr);
  //! Writes into the open descriptor `fd` (standard output) as the blocks come; `name` stands
  //! for it in errors. A write that fails (a closed pipe: EPIPE) is a failure of the output.
  void openStream(int fd, std::string name);

  void put(std::string_view text) override {
    // Inline for the common case, a short line end and room in the block: the exports put their
    // entries one at a time.
    if (lineEnd_.size() > 2 || text.size() + 2 > block_.capacity() - block_.size()) {
      putBeyondRoom(text);
      return;
    }
    block_.append(text);
    if (!lineEnd_.empty()) block_.push_back(lineEnd_[0]);
    if (lineEnd_.size() == 2) block_.push_back(lineEnd_[1]);
    if (block_.size() >= kWriteBlock) flush();
  }
  //! Writes bytes that already are whole lines, each ended by lineEnd(); a large piece is
  //! handed on as it is, leaving `lines` empty.
  void putLines(std::string& lines) override;
  std::string_view lineEnd() const override { return lineEnd_; }

  //! Whether a write has failed (so far as the blocks handed on have been written); finish()
  //! then says why.
  bool failed() const { return !ok_.load(std::memory_order_relaxed); }
  //! finish(), then publish().
  Result<void> commit();
  //! Writes out everything and syncs it under the temporary name (what goes into a device, FIFO
  //! or descriptor is done then). A failure (of any write so far) removes the temporary file.
  //! With Sync::Later the file is closed unsynced (see AtomicFile::finish). Either way the
  //! writer's blocks are given back: a finished file waiting for publish() holds no buffers.
  Result<void> finish(platform::Sync sync = platform::Sync::Now);
  //! After finish(): renames the file into place.
  Result<void> publish();
  //! Drops what was written (see platform::AtomicFile::discard).
  void discard();
  //! Whether the output is a device, FIFO or descriptor written into directly: what went out
  //! cannot be dropped.
  bool writesInPlace() const { return stream_ >= 0 || file_.writesInPlace(); }

  //! Bytes gathered before one write: the output goes out in large blocks, not line by line.
  static constexpr std::size_t kWriteBlock = std::size_t{1} << 20;

private:
  //! put() of a text that the block has no room for, or with a line end of more than 2 bytes.
  void putBeyondRoom(std::string_view text);
  //! Makes room in the block for `more` bytes, handing it on first when they would not fit.
  void gather(std::size_t more);
  //! Hands the block gathered so far on: to the writing thread (started at the first block), or
  //! writes it here.
  void flush();
  //! Waits until every block handed on is written, and ends the writing thread.
  void drain();
  void writeBlocks();
  //! Writes the block gathered so far on the calling thread.
  void writeHere();
  bool write(std::string_view bytes);

  platform::AtomicFile file_;
  const bool behind_;
  int stream_ = -1;             //!< the descriptor of openStream; -1 for a file
  std::string streamName_;
  int streamError_ = 0;         //!< written by the writing thread; read once it has ended
  std::string lineEnd_;
  std::string block_;  //!< being gathered
  std::atomic<bool> ok_{true};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> queued_;  //!< handed on, oldest first (under the mutex)
  std::size_t queuedBytes_ = 0;     //!< their bytes, the one being written included (under the mutex)
  std::vector<std::string> spare_;  //!< written blocks, for reuse (under the mutex)
  bool closing_ = false;            //!< under the mutex
  platform::Thread thread_;
};

//! Makes `lines` the entries [first, last) of `list`, each followed by `end`.
void makeLines(const NumberList& list, std::size_t first, std::size_t last, std::string_view end, std::string& lines);

//! Items that one thread turns into lines at a time when a whole list (or file of words) is
//! written.
inline constexpr std::size_t kWriteSlice = std::size_t{1} << 14;

//! Puts the lines of `count` items, in order, to an open `writer` (without committing it):
//! makeSlice(first, last, lines) makes `lines` the lines of items [first, last), on every thread
//! at once, a slice of kWriteSlice items each, and the slices go out in order. The control's
//! progress, if given, gets position(done plus the items put so far) before each round of
//! slices. A failed write ends it.
template <class MakeSlice>
void putSlices(LineWriter& writer, std::size_t count, const MakeSlice& makeSlice, std::int64_t done = 0,
               const WorkControl& control = {}) {
  ProgressSink* const progress = control.progress;
  const std::size_t threads = workerThreads();
  std::vector<std::string> slices(threads);
  for (std::size_t k = 0; k < count && !writer.failed(); k += threads * kWriteSlice) {
    if (progress) progress->position(done + static_cast<std::int64_t>(k));
    parallelFor(threads, [&](std::size_t t) {
      const std::size_t first = std::min(count, k + t * kWriteSlice);
      makeSlice(first, std::min(count, first + kWriteSlice), slices[t]);
    });
    for (std::string& lines : slices) writer.putLines(lines);
  }
}

//! Puts every entry of `list`, in list order, to an open `writer` (without committing it), the
//! lines made by makeLines on every thread (putSlices).
void putNumbers(LineWriter& writer, const NumberList& list, std::int64_t done = 0, const WorkControl& control = {});

}  // namespace vornix
