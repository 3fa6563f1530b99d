/*
 * Removes the entries that are not numbers of the wanted kind, in one backward pass over the list.
 * The two public functions differ only in the classifier test they pass in: an entry that fails it
 * goes at once, one that passes it must still be all digits. Progress and the stop flag are
 * handled inside the pass, so a stop or an exception is remembered and returned once the pass has
 * ended.
 */
#include "classify/removal.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "common/failure_text.h"

namespace vornix {
namespace {

template <class Reaches>
Result<std::size_t> removeBackward(NumberList& list, const WorkControl& control, Reaches&& reachesDigitTest) {
  // At least 1, because the index is taken modulo the step.
  const std::size_t step = std::max<std::size_t>(control.stepOr(kRemovalStep), 1);
  ProgressSink* const gauge = control.progress;
  const std::size_t n = list.size();
  std::optional<Error> ended;  // a stop, or what the gauge threw
  try {
    if (gauge) gauge->start(n ? static_cast<std::int64_t>(n - 1) : 0);
  } catch (...) {
    return currentError();
  }
  const std::size_t removed = list.removeIfBackward([&](std::string_view entry, std::size_t i, std::size_t sizeNow) {
    // Once the walk has ended, the pass still visits the remaining entries, but each is kept.
    if (ended || entry.empty()) return false;
    if (!reachesDigitTest(entry)) return true;
    const bool remove = !IsAllDigits(entry);
    if (i % step == 0) {
      // An exception must not escape into the pass over the list: it ends the walk instead.
      try {
        if (gauge) {
          const auto entriesNow = static_cast<std::int64_t>(sizeNow - (remove ? 1 : 0));
          // With 1001 entries and none removed, index 500 gives 1001 - 500 - 1 = 500; with all 501
          // visited ones removed it gives -1, shown as 0.
          const std::int64_t value = entriesNow - static_cast<std::int64_t>(i) - 1;
          gauge->position(value < 0 ? 0 : value);
        }
        if (control.stopRequested()) ended = stoppedError();
      } catch (...) {
        ended = currentError();
      }
    }
    return remove;
  });
  if (gauge) {
    try {
      gauge->done();
    } catch (...) {
    }
  }
  if (ended) return Result<std::size_t>::failedAt(std::move(*ended), removed);
  return removed;
}

}  // namespace

Result<std::size_t> removeNonMobile(NumberList& list, const Classifier& classifier, const WorkControl& control) {
  return removeBackward(list, control,
                        [&](std::string_view entry) { return classifier.reachesMobileDigitTest(entry); });
}

Result<std::size_t> removeNonLandline(NumberList& list, const Classifier& classifier, const WorkControl& control) {
  return removeBackward(list, control,
                        [&](std::string_view entry) { return classifier.reachesLandlineDigitTest(entry); });
}

std::string nonMobileRemovedMessage(std::size_t count) {
  return "共清除[" + std::to_string(count) + "]个非手机号码！";
}

std::string nonLandlineRemovedMessage(std::size_t count) {
  return "共清除[" + std::to_string(count) + "]个非固话号码！";
}

}  // namespace vornix
