// The number filter: entries that equal a line of a file are removed.

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "common/failure_text.h"
#include "lists/list_ops.h"
#include "lists/list_work_detail.h"
#include "lists/number_file.h"
#include "lists/parallel.h"
#include "lists/text_set.h"

namespace vornix {
namespace {

using detail::runWaiting;

//! How many entries ahead the filter starts loading a look-up's memory.
constexpr std::size_t kLookAhead = 16;
//! Entries whose look-ups are made together, on every thread, before the walk judges them; the
//! first batch is smaller, so that the first progress report comes soon after the set is made.
constexpr std::size_t kLookupBatch = std::size_t{1} << 18;
constexpr std::size_t kFirstLookupBatch = std::size_t{1} << 13;
//! Entries one thread looks up at a time.
constexpr std::size_t kLookupSlice = std::size_t{1} << 13;

//! `positionOffset` is what the progress value adds to (entry count after judging i) - i:
//! +1 for the source list's worker, -1 for the target list's gauge.
Result<std::size_t> filterIn(NumberList& list, const std::string& filterFile, const WorkControl& control,
                             std::int64_t positionOffset) {
  ProgressSink* const progress = control.progress;
  const StopFlag* const stop = control.stop;
  const std::size_t step = control.stepOr(kFilterProgressStep);
  detail::WorkState result;
  // The file is read and its set made beside a caller that keeps its thread for its events
  // (the target list's filter runs on the window's thread).
  std::size_t lineCount = 0;
  std::optional<TextSet> made;
  std::optional<Error> readError;
  result.error = failureOf([&] {
    runWaiting(progress, [&] {
      NumberList lines;
      Result<void> read = appendNumberFile(filterFile, lines, EmptyLines::Keep);
      if (!read) {
        readError = read.failure();
        return;
      }
      lineCount = lines.size();
      made.emplace(lines);
    });
  });
  if (result.failed()) return result.counted();
  if (readError) return *readError;

  std::optional<Error> progressError;
  result.error = failureOf([&] {
    if (progress) progress->start(static_cast<std::int64_t>(lineCount));
    const TextSet& leaveOut = *made;
    const std::size_t checkEvery = step ? step : kStopCheckStep;
    bool halted = false;
    // Whether entry i matches, for i in [batchBegin, batchBegin + kLookupBatch), looked up a
    // batch at a time as the walk comes down to it.
    std::vector<unsigned char> matches(std::min(kLookupBatch, list.size()));
    std::size_t batchBegin = list.size(), batchSize = kFirstLookupBatch;
    auto lookUpBatchBelow = [&](std::size_t end) {
      batchBegin = end > batchSize ? end - batchSize : 0;
      batchSize = std::min(kLookupBatch, batchSize * 2);
      const std::size_t slices = (end - batchBegin + kLookupSlice - 1) / kLookupSlice;
      parallelFor(slices, [&](std::size_t s) {
        const std::size_t first = batchBegin + s * kLookupSlice, last = std::min(end, first + kLookupSlice);
        for (std::size_t j = first; j < last; ++j) {
          if (j + kLookAhead < last) leaveOut.prefetch(list[j + kLookAhead]);
          matches[j - batchBegin] = leaveOut.contains(list[j]);
        }
      });
    };
    // Walking from the last entry to the first, as deleting one entry at a time would; once
    // halted, every entry not yet judged is kept.
    result.removed = list.removeIfBackward([&](std::string_view, std::size_t i, std::size_t sizeNow) {
      if (halted) return false;
      if (i % checkEvery == 0 && stopRequested(stop)) {
        halted = result.stopped = true;
        return false;
      }
      // Entries below i are as they were, so the batch below can be looked up now.
      if (i < batchBegin) lookUpBatchBelow(i + 1);
      const bool match = matches[i - batchBegin] != 0;
      if (progress && step && i % step == 0) {
        const auto countAfter = static_cast<std::int64_t>(sizeNow) - (match ? 1 : 0);
        // The list must not be left half-compacted, so a failing sink only halts the walk.
        progressError = failureOf([&] { progress->position(countAfter - static_cast<std::int64_t>(i) + positionOffset); });
        halted = progressError.has_value();
      }
      return match;
    });
  });
  if (!result.failed()) result.error = std::move(progressError);
  if (progress) {
    auto error = failureOf([&] { progress->done(); });
    if (!result.failed()) result.error = std::move(error);
  }
  return result.counted();
}

}  // namespace

Result<std::size_t> filterNumbers(NumberList& list, const std::string& filterFile, const WorkControl& control) {
  return filterIn(list, filterFile, control, +1);
}

Result<std::size_t> filterTargetNumbers(NumberList& list, const std::string& filterFile, const WorkControl& control) {
  return filterIn(list, filterFile, control, -1);
}

}  // namespace vornix
