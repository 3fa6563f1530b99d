#pragma once
// Reading text files of numbers: one entry per line, bytes unchanged (see LineSplitter for the
// line rules). Import, filter and the removal commands all read through here.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "common/line_splitter.h"
#include "lists/number_list.h"
#include "platform/result.h"

namespace vornix {

//! Default size of one read; tests shrink it to hit block edges.
inline constexpr std::size_t kNumberFileBlockSize = std::size_t{1} << 20;
//! The longest line a read accepts (a longer one fails it): the longest entry of a NumberList.
//! Tests shrink it to a few bytes.
inline constexpr std::size_t kMaxEntryBytes = NumberList::kMaxEntryBytes;

//! Opens a number file for reading (a folder is refused), read front to back; an error names
//! the file and the cause.
Result<int> openNumberFile(const std::string& path);
//! Closes a descriptor of openNumberFile when the scope ends, whatever ends it.
struct ClosesFile {
  int fd;
  ~ClosesFile();
};

namespace detail {
//! Calls chunk(std::string_view) for consecutive blocks read from the descriptor, to its end
//! or until chunk returns false; `name` stands for it in messages.
Result<void> readStreamBlocks(int fd, const std::string& name, std::size_t blockSize,
                              bool (*chunk)(void*, std::string_view), void* context);
//! "<path>: line N is ..." for line `line`, longer than `maxEntryBytes`.
Error overlongLineError(const std::string& path, std::size_t line, std::size_t maxEntryBytes);
}  // namespace detail

//! Hands every line read from an open descriptor (a file, a pipe, standard input) to
//! sink(std::string_view); the view is valid during the call. The descriptor is read to its end
//! and left open; `name` stands for it in messages. A line longer than `maxEntryBytes` fails
//! the read (the lines before it have been handed out).
template <class Sink>
Result<void> forEachLineInStream(int fd, const std::string& name, Sink&& sink,
                                 std::size_t blockSize = kNumberFileBlockSize,
                                 std::size_t maxEntryBytes = kMaxEntryBytes) {
  struct Context {
    LineSplitter splitter;
    Sink& sink;
  } context{LineSplitter(maxEntryBytes), sink};
  Result<void> r = detail::readStreamBlocks(
      fd, name, blockSize,
      [](void* c, std::string_view block) {
        auto* ctx = static_cast<Context*>(c);
        return ctx->splitter.feed(block, ctx->sink);
      },
      &context);
  if (!r) return r;
  if (const std::size_t line = context.splitter.overlongLine()) return detail::overlongLineError(name, line, maxEntryBytes);
  context.splitter.finish(context.sink);
  return r;
}

//! The same for the file at `path`.
template <class Sink>
Result<void> forEachLineInFile(const std::string& path, Sink&& sink, std::size_t blockSize = kNumberFileBlockSize,
                               std::size_t maxEntryBytes = kMaxEntryBytes) {
  Result<int> fd = openNumberFile(path);
  if (!fd) return fd.failure();
  const ClosesFile closes{fd.value()};
  return forEachLineInStream(fd.value(), path, std::forward<Sink>(sink), blockSize, maxEntryBytes);
}

enum class EmptyLines { Keep, Skip };

//! Appends the file's lines to `list` (empty lines kept or skipped). A line longer than
//! `maxEntryBytes` (at most kMaxEntryBytes) fails the read. On failure `list` is left as it was.
//! The file is read in rounds of workerThreads() blocks, whose lines are cut apart on that
//! many threads at once.
Result<void> appendNumberFile(const std::string& path, NumberList& list, EmptyLines empties,
                              std::size_t blockSize = kNumberFileBlockSize, std::size_t maxEntryBytes = kMaxEntryBytes);

//! The reading of appendNumberStream a round at a time, for work that goes through a file
//! without holding it: round(pieces) gets each round's lines (empty ones kept or skipped), cut
//! into lists in order, on the calling thread; the lists may be changed, and are reused for the
//! next round. A failure comes back after the rounds before it were handed out.
Result<void> forEachNumberRound(int fd, const std::string& name, EmptyLines empties,
                                const std::function<void(std::span<NumberList>)>& round,
                                std::size_t blockSize = kNumberFileBlockSize,
                                std::size_t maxEntryBytes = kMaxEntryBytes);

//! The same as appendNumberFile from an open descriptor (a file, a pipe, standard input), read
//! to its end and left open; `name` stands for it in messages.
Result<void> appendNumberStream(int fd, const std::string& name, NumberList& list, EmptyLines empties,
                                std::size_t blockSize = kNumberFileBlockSize,
                                std::size_t maxEntryBytes = kMaxEntryBytes);

}  // namespace vornix
