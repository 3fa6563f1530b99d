#pragma once
// The two commands that clean a list of entries that cannot be numbers of the current kind:
// "清除非手机号" (keep mobile numbers) and "滤除非固定号" (keep landline numbers). Empty entries
// stay. The walk runs from the last entry to the first, as one stable pass over the list.

#include <cstddef>
#include <string>

#include "classify/classification.h"
#include "lists/number_list.h"
#include "lists/progress.h"
#include "platform/result.h"

namespace vornix {

//! Entries that reach the digit test between two steps of a removal.
inline constexpr std::size_t kRemovalStep = 500;

//! Removes every non-empty entry that is not a mobile number; the value is how many. A step is
//! taken for an entry that reached the digit test when its index is a multiple of the step
//! (kRemovalStep): the progress, start(entries - 1) first, is set to the number of entries left
//! at that moment minus index minus 1 (never below 0), and the stop flag is read; done() at the
//! end. A window's progress lets pending events run in position(); the list is mid-pass then:
//! nothing may read or change it. A stop, or a progress that throws, ends the walk (an Error
//! that tells how many were removed by then): entries not yet visited stay.
Result<std::size_t> removeNonMobile(NumberList& list, const Classifier& classifier, const WorkControl& control = {});
//! The same for entries that are not landline numbers (by the classifier's mode).
Result<std::size_t> removeNonLandline(NumberList& list, const Classifier& classifier,
                                      const WorkControl& control = {});

//! Why "清除非手机号" removes nothing when the classifier cannot judge a number as mobile
//! (the mobile prefixes of the settings are empty): removing everything then would be a guess.
inline constexpr const char* kMobilePrefixesEmptyMessage =
    "“系统设置”中的手机号码前两位为空，无法判断哪些是手机号码，未清除任何号码！";
//! The same for "滤除非固定号" when the region table holds no area code.
inline constexpr const char* kRegionTableEmptyMessage =
    "地区表（des.dll）中没有区号，无法判断哪些是固话号码，未清除任何号码！";

//! "共清除[%d]个非手机号码！" with the count.
std::string nonMobileRemovedMessage(std::size_t count);
//! "共清除[%d]个非固话号码！" with the count.
std::string nonLandlineRemovedMessage(std::size_t count);

}  // namespace vornix
