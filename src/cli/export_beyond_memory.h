#pragma once
// vornix-cli export of an IN larger than the memory allowed, through temporary files.

#include <functional>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "export/export.h"
#include "lists/number_list.h"

namespace vornix::cli {

//! What the command makes of an export's result: the files written printed, the summary or the
//! error; the exit status.
using ReportExport = std::function<int(const Result<ExportOutcome>&)>;

//! The export by repeat count of an IN that does not fit (a regular file larger than the memory
//! allowed, a stream past a third of it): spilled by ranges of value, counted a group of ranges
//! at a time, the files copied from each count's temporary file; `writer` is asked about the
//! paths only (checkPaths). The exit status (`report`'s once the files are begun); no value
//! when IN fits: a stream was then read whole into `list` (`streamRead`), a file not at all.
std::optional<int> exportRepeatBeyondMemory(const std::string& in, const ExportRequest& request, const Options& options,
                                            ExportFileWriter& writer, const ReportExport& report, NumberList& list,
                                            bool& streamRead);

}  // namespace vornix::cli
