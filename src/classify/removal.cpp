#include "classify/removal.h"

#include <cstdint>

namespace vornix {
namespace {

template <class Reaches>
std::size_t removeBackward(NumberList& list, const RemovalFeedback& feedback, Reaches&& reachesDigitTest) {
  const std::size_t step = feedback.step ? feedback.step : 1;
  const std::size_t n = list.size();
  if (feedback.gauge) feedback.gauge->start(n ? static_cast<std::int64_t>(n - 1) : 0);
  bool failed = false;
  const std::size_t removed = list.removeIfBackward([&](std::string_view entry, std::size_t i, std::size_t sizeNow) {
    if (failed || entry.empty()) return false;
    if (!reachesDigitTest(entry)) return true;
    const bool remove = !IsAllDigits(entry);
    if (i % step == 0) {
      // An exception must not escape into the pass over the list: it ends the walk instead.
      try {
        if (feedback.gauge) {
          const auto entriesNow = static_cast<std::int64_t>(sizeNow - (remove ? 1 : 0));
          const std::int64_t value = entriesNow - static_cast<std::int64_t>(i) - 1;
          feedback.gauge->position(value < 0 ? 0 : value);
        }
      } catch (...) {
        failed = true;
      }
    }
    return remove;
  });
  if (feedback.gauge) {
    try {
      feedback.gauge->done();
    } catch (...) {
    }
  }
  return removed;
}

}  // namespace

std::size_t removeNonMobile(NumberList& list, const Classifier& classifier, const RemovalFeedback& feedback) {
  return removeBackward(list, feedback,
                        [&](std::string_view entry) { return classifier.reachesMobileDigitTest(entry); });
}

std::size_t removeNonLandline(NumberList& list, const Classifier& classifier, const RemovalFeedback& feedback) {
  return removeBackward(list, feedback,
                        [&](std::string_view entry) { return classifier.reachesLandlineDigitTest(entry); });
}

std::string nonMobileRemovedMessage(std::size_t count) {
  return "共清除[" + std::to_string(count) + "]个非手机号码！";
}

std::string nonLandlineRemovedMessage(std::size_t count) {
  return "共清除[" + std::to_string(count) + "]个非固话号码！";
}

}  // namespace vornix
