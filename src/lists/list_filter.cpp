// The number filter: entries that equal a line of a file are removed.

#include "lists/list_ops.h"
#include "lists/list_work_detail.h"
#include "lists/number_file.h"
#include "lists/text_set.h"

namespace vornix {
namespace {

using detail::failureOf;
using detail::stopRequested;

//! How many entries ahead the filter starts loading a look-up's memory.
constexpr std::size_t kLookAhead = 16;

//! `positionOffset` is what the progress value adds to (entry count after judging i) - i:
//! +1 for the source list's worker, -1 for the target list's gauge.
ListWorkResult filterIn(NumberList& list, const std::string& filterFile, ProgressSink* progress, const StopFlag* stop,
                        std::size_t step, std::int64_t positionOffset) {
  ListWorkResult result;
  NumberList lines;
  std::string readError;
  result.error = failureOf([&] {
    Result<void> read = appendNumberFile(filterFile, lines, EmptyLines::Keep);
    if (!read) readError = read.error();
  });
  if (result.failed()) return result;
  if (!readError.empty()) {
    result.error = std::move(readError);
    return result;
  }

  std::string progressError;
  result.error = failureOf([&] {
    if (progress) progress->start(static_cast<std::int64_t>(lines.size()));
    const TextSet leaveOut(lines);
    lines.clear();
    const std::size_t checkEvery = step ? step : kStopCheckStep;
    bool halted = false;
    // Walking from the last entry to the first, as deleting one entry at a time would; once
    // halted, every entry not yet judged is kept.
    result.removed = list.removeIfBackward([&](std::string_view text, std::size_t i, std::size_t sizeNow) {
      if (halted) return false;
      if (i % checkEvery == 0 && stopRequested(stop)) {
        halted = result.stopped = true;
        return false;
      }
      // Entries below i are as they were, so the look-up a few entries ahead can start now.
      if (i >= kLookAhead) leaveOut.prefetch(list[i - kLookAhead]);
      const bool match = leaveOut.contains(text);
      if (progress && step && i % step == 0) {
        const auto countAfter = static_cast<std::int64_t>(sizeNow) - (match ? 1 : 0);
        // The list must not be left half-compacted, so a failing sink only halts the walk.
        progressError = failureOf([&] { progress->position(countAfter - static_cast<std::int64_t>(i) + positionOffset); });
        halted = !progressError.empty();
      }
      return match;
    });
  });
  if (!result.failed()) result.error = std::move(progressError);
  if (progress) {
    std::string error = failureOf([&] { progress->done(); });
    if (!result.failed()) result.error = std::move(error);
  }
  return result;
}

}  // namespace

ListWorkResult filterNumbers(NumberList& list, const std::string& filterFile, ProgressSink* progress,
                             const StopFlag* stop, std::size_t step) {
  return filterIn(list, filterFile, progress, stop, step, +1);
}

ListWorkResult filterTargetNumbers(NumberList& list, const std::string& filterFile, ProgressSink* gauge,
                                   const StopFlag* stop, std::size_t step) {
  return filterIn(list, filterFile, gauge, stop, step, -1);
}

}  // namespace vornix
