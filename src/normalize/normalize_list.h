#pragma once
// Normalising a whole list in place, on every core: each entry that reads as a number becomes
// its canonical text; the others (and blank entries) stay exactly as they are, so nothing is
// dropped and the order is kept.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lists/number_list.h"
#include "lists/progress.h"
#include "normalize/normalizer.h"
#include "platform/result.h"

namespace vornix {

//! Entries judged together, on every thread, between two progress reports and stop looks.
inline constexpr std::size_t kNormalizeBatch = std::size_t{1} << 20;

//! An entry that holds no number the normaliser can give.
struct NormalizeRejection {
  std::size_t index;  //!< in the list, from 0
  NormalizeReason reason;
};

struct ListNormalization {
  std::size_t rewritten = 0;  //!< entries replaced by their canonical text
  std::size_t canonical = 0;  //!< entries that were canonical already
  std::size_t blank = 0;      //!< empty or blank entries, left alone
  std::vector<NormalizeRejection> rejected;  //!< in list order
};

//! Judges every entry first and changes the list only once all are judged, so that a stop
//! (Stopped) or a failure (OutOfMemory) leaves it as it was. Progress: start(size),
//! position(judged) after each step of entries (control.step, else kNormalizeBatch), done().
//! Never throws.
Result<ListNormalization> normalizeList(NumberList& list, const WorkControl& control = {});

}  // namespace vornix
