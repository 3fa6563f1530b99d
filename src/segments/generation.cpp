/*
 * Expands number segments into full numbers by putting each four-digit suffix behind them, either
 * into a number list or as lines of text, and checks a typed segment before use. Both expanders
 * copy from one shared suffix table, so numbers come out in rising order without being formatted
 * one by one. The run over many segments adds progress reports and a stop check between segments.
 */
#include "segments/generation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "common/failure_text.h"

namespace vornix {
namespace {

//! "0000" to "9999", four bytes each, made once.
const std::array<char, kNumbersPerSegment * 4>& suffixes() {
  static const auto table = [] {
    std::array<char, kNumbersPerSegment * 4> t{};
    for (int n = 0; n < kNumbersPerSegment; ++n) {
      // For n = 4207 the four lines give '4', '2', '0' and '7'.
      t[n * 4 + 0] = static_cast<char>('0' + n / 1000);
      t[n * 4 + 1] = static_cast<char>('0' + n / 100 % 10);
      t[n * 4 + 2] = static_cast<char>('0' + n / 10 % 10);
      t[n * 4 + 3] = static_cast<char>('0' + n % 10);
    }
    return t;
  }();
  return table;
}

}  // namespace

// Pads 7 to "0007"; a number of more than four digits stays as it is.
std::string PadSuffix(int n) {
  std::string text = std::to_string(n);
  while (text.size() < 4) text.insert(text.begin(), '0');
  return text;
}

void AppendSegmentNumbers(NumberList& list, std::string_view segment) {
  list.reserve(list.size() + kNumbersPerSegment);
  std::string number(segment);
  number.append(4, '0');
  // Points into the buffer of number, so the string must not change its size inside the loop.
  char* tail = number.data() + segment.size();
  const char* suffix = suffixes().data();
  for (int n = 0; n < kNumbersPerSegment; ++n, suffix += 4) {
    std::memcpy(tail, suffix, 4);
    list.append(number);
  }
}

Result<NumberList> generateSegmentNumbers(const std::vector<std::string>& segments, const WorkControl& control) {
  // At least 1, because a step of 0 would divide by zero in i % step below.
  const std::size_t step = std::max<std::size_t>(control.stepOr(kGenerationProgressStep), 1);
  try {
    if (control.progress) control.progress->start(static_cast<std::int64_t>(segments.size()));
    NumberList generated;
    generated.reserve(segments.size() * kNumbersPerSegment);
    for (std::size_t i = 0; i < segments.size(); ++i) {
      // Looked at once per segment; a stop discards the numbers made so far.
      if (control.stopRequested()) return stoppedError();
      // Positions count from 1: a step of 100 reports 1, 101, 201 and so on.
      if (control.progress && i % step == 0) control.progress->position(static_cast<std::int64_t>(i + 1));
      AppendSegmentNumbers(generated, segments[i]);
    }
    if (control.progress) control.progress->done();
    return generated;
  } catch (...) {
    // Exceptions, such as running out of memory in the reserve above, leave as an error result.
    return currentError();
  }
}

void appendSegmentLines(std::string& out, std::string_view segment, std::string_view lineEnd) {
  const std::size_t lineSize = segment.size() + 4 + lineEnd.size();
  const std::size_t start = out.size();
  // Grown once for the whole segment: 7 digits with "\r\n" take 13 bytes a line. This may move the
  // buffer, so the write pointer is taken afterwards and segment and lineEnd must not point into
  // out.
  out.resize(start + lineSize * kNumbersPerSegment);
  char* at = out.data() + start;
  const char* suffix = suffixes().data();
  for (int n = 0; n < kNumbersPerSegment; ++n, suffix += 4, at += lineSize) {
    std::memcpy(at, segment.data(), segment.size());
    std::memcpy(at + segment.size(), suffix, 4);
    std::memcpy(at + segment.size() + 4, lineEnd.data(), lineEnd.size());
  }
}

SegmentCheck checkTypedSegment(std::string_view segment, NumberMode mode, const Classifier& classifier) {
  // Length is judged before content, so a short text with letters is TooShort, not UnknownPrefix.
  // Seven characters is the least in either mode; only the upper limit depends on it.
  if (segment.size() <= 6) return SegmentCheck::TooShort;
  if (segment.size() > static_cast<std::size_t>(maxSegmentLength(mode))) return SegmentCheck::TooLong;
  // A pasted text may hold other characters; it would make numbers that are none.
  if (!IsAllDigits(segment)) return SegmentCheck::UnknownPrefix;
  // The classifier's own mode decides what "known prefix" means; the entry asks by its mode.
  const bool known = mode == NumberMode::Mobile ? classifier.IsCarrierPrefix(segment)
                                                : classifier.areas().HasAreaCode(segment);
  return known ? SegmentCheck::Ok : SegmentCheck::UnknownPrefix;
}

std::string_view segmentLengthMessage(NumberMode mode) {
  return mode == NumberMode::Mobile ? "号段必须为7位数" : "号段必须为7-8位数";
}

}  // namespace vornix
