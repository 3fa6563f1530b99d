#pragma once
// The export by repeat count of more texts than memory holds: the texts spilled by ranges of
// value (lists/spill_sort.h) are counted a group of neighbouring ranges at a time, and each
// distinct text goes, in ascending order of value, to a temporary file of its occurrence count;
// the export's files are then copied from those, highest count first. The files and their bytes
// are those of runExport's repeat count (equal values may come in another order, as there).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "export/export.h"
#include "lists/spill.h"
#include "lists/spill_sort.h"
#include "platform/result.h"

namespace vornix {

//! The distinct texts that occur `count` times, waiting in a temporary file (one text a line,
//! LF) in ascending order of value.
struct CountedTexts {
  std::uint64_t count = 0;
  std::uint64_t texts = 0;
  const std::string* path = nullptr;  //!< a file of the SpillFolder
};

//! Counts every text put into `parts` by the ranges of `ranges`. Neighbouring ranges are read
//! back together as many as fit in `memoryBytes` (at least one), each range counted on its own
//! thread; a range of one value is counted as it is read, holding only its distinct texts; a
//! range of many values that alone does not fit is read for a sample of its own and spilled
//! again by the ranges drawn from it (twice at most, then read whole). The files of the counts
//! are made in `folder` as the counts come up, one open at a time. The counts' files, highest
//! count first; an error names the file and the cause.
Result<std::vector<CountedTexts>> countSpilledTexts(const SpillPartitions& parts, const ValueRanges& ranges,
                                                    std::uint64_t memoryBytes, SpillFolder& folder);

//! Asked with the path of every file about to be written, before the first (a failure ends the
//! export there, nothing written).
using CheckExportPaths = std::function<Result<void>(const std::vector<std::string>&)>;

//! Writes the export's files of `counted` in its order, named after `chosenName` as runExport's
//! repeat count names them, each text followed by `lineEnd`: up to `filesSyncedTogether` files
//! written under temporary names, synced together (one syncfs), renamed in order and their
//! folder synced, as DiskExportWriter does. A failure ends it at the failing file: the files
//! before it are in place (reached()), none after it is begun.
Result<ExportOutcome> writeCountedFiles(const std::vector<CountedTexts>& counted, const std::string& chosenName,
                                        std::string_view lineEnd, const CheckExportPaths& checkPaths,
                                        std::size_t filesSyncedTogether = kFilesSyncedTogether);

}  // namespace vornix
