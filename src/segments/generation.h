#pragma once
// Numbers from segments: a segment stands for the 10000 numbers that begin with it, the
// segment followed by "0000" to "9999" in ascending order. Mobile segments have seven digits,
// landline ones (an area code and the first digits of the local number) seven or eight.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "classify/classification.h"
#include "classify/number_mode.h"
#include "lists/number_list.h"
#include "lists/progress.h"
#include "platform/result.h"

namespace vornix {

inline constexpr int kNumbersPerSegment = 10000;

//! The decimal text of n (0 to 9999) padded with "0" to four characters.
std::string PadSuffix(int n);

//! Appends the 10000 numbers of `segment` to `list`, in ascending order, in one reservation.
void AppendSegmentNumbers(NumberList& list, std::string_view segment);

//! Segments between two progress reports of generateSegmentNumbers.
inline constexpr std::size_t kGenerationProgressStep = 100;

//! A new list of the 10000 numbers of each segment, segment by segment, in one reservation.
//! Progress: start(the segments), position(i + 1) before segment i at every `step`-th
//! (kGenerationProgressStep), done() at the end; the stop flag is read before every segment.
//! Stopped or out of memory: an Error of that kind, and no list.
Result<NumberList> generateSegmentNumbers(const std::vector<std::string>& segments, const WorkControl& control = {});

//! Appends the 10000 numbers of `segment` to `out` as lines, each followed by `lineEnd`: the
//! bytes an export of those numbers would write.
void appendSegmentLines(std::string& out, std::string_view segment, std::string_view lineEnd);

//! How a typed segment fares in the check of the typed segment entry.
enum class SegmentCheck {
  Ok,
  TooShort,       //!< at most 6 characters
  TooLong,        //!< more than the mode takes (7 mobile, 8 landline)
  UnknownPrefix,  //!< not all digits, or no carrier prefix (mobile) or area code (landline) begins it
};

//! The typed segment entry's check: length by the mode, then digits only, then
//! HasKnownPrefix by the mode. A text with anything but digits ("138ab13", pasted) is refused
//! like an unknown prefix, with kInvalidSegmentMessage.
SegmentCheck checkTypedSegment(std::string_view segment, NumberMode mode, const Classifier& classifier);
//! "号段必须为7位数" (mobile) or "号段必须为7-8位数" (landline).
std::string_view segmentLengthMessage(NumberMode mode);
inline constexpr std::string_view kInvalidSegmentMessage = "输入的号码段不是一个有效的值！";
//! The longest segment the entry takes in `mode`.
constexpr int maxSegmentLength(NumberMode mode) { return mode == NumberMode::Mobile ? 7 : 8; }

}  // namespace vornix
