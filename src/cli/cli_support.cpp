#include "cli/cli_support.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "cli/progress_bar.h"
#include "lists/number_file.h"
#include "platform/atomic_file.h"

namespace vornix::cli {
namespace {

//! Bytes gathered before one write: the output goes out in large blocks, not line by line.
constexpr std::size_t kWriteBlock = std::size_t{1} << 20;
//! Entries between two updates of the writing bar.
constexpr std::size_t kWriteProgressStep = std::size_t{1} << 16;

template <class EntryAt>
bool writeEntries(const std::string& path, std::size_t count, EntryAt&& entryAt, const Options& options) {
  platform::AtomicFile file;
  if (Result<void> opened = file.open(path); !opened) {
    reportError("cannot write " + opened.error());
    return false;
  }
  const std::string_view lineEnd = options.lineFeedOnly ? std::string_view("\n") : std::string_view("\r\n");
  ProgressBar bar(options.progress, "writing");
  bar.start(static_cast<std::int64_t>(count));
  std::vector<char> block(kWriteBlock);
  std::size_t used = 0;
  bool ok = true;
  for (std::size_t k = 0; k < count && ok; ++k) {
    if (k % kWriteProgressStep == 0) bar.position(static_cast<std::int64_t>(k));
    const std::string_view entry = entryAt(k);
    const std::size_t need = entry.size() + lineEnd.size();
    if (used + need > block.size()) {
      ok = file.write(std::string_view(block.data(), used));
      used = 0;
    }
    if (need > block.size()) {  // an entry longer than a block goes out on its own
      ok = ok && file.write(entry) && file.write(lineEnd);
      continue;
    }
    std::memcpy(block.data() + used, entry.data(), entry.size());
    std::memcpy(block.data() + used + entry.size(), lineEnd.data(), lineEnd.size());
    used += need;
  }
  if (ok && used) file.write(std::string_view(block.data(), used));
  // commit() reports the first failed write, and removes the temporary file on any failure.
  if (Result<void> committed = file.commit(); !committed) {
    bar.abandon();
    reportError("cannot write " + committed.error());
    return false;
  }
  bar.done();
  return true;
}

}  // namespace

void reportError(std::string_view text) {
  std::fprintf(stderr, "vornix-cli: %.*s\n", static_cast<int>(text.size()), text.data());
}

void reportMessage(std::string_view text) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

bool readNumbers(const std::string& path, NumberList& list, const Options& options) {
  ProgressBar bar(options.progress, "reading");
  bar.start(0);
  if (Result<void> read = appendNumberFile(path, list, EmptyLines::Keep); !read) {
    bar.abandon();
    reportError("cannot read " + read.error());
    return false;
  }
  bar.done();
  return true;
}

bool writeNumbers(const std::string& path, const NumberList& list, const Options& options) {
  return writeEntries(path, list.size(), [&](std::size_t k) { return list[k]; }, options);
}

bool writeNumbers(const std::string& path, const NumberList& list, std::span<const std::uint32_t> order,
                  const Options& options) {
  return writeEntries(path, order.size(), [&](std::size_t k) { return list[order[k]]; }, options);
}

}  // namespace vornix::cli
