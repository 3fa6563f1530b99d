#pragma once
// vornix-cli export of an IN that does not fit in the memory allowed: through temporary files
// (repeat, prefix) or streamed straight into its files (the others).

#include <functional>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "export/export.h"
#include "export/export_stream.h"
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

//! Exports the IN that does not fit in the memory allowed (--memory): a regular file larger than
//! it, a stream whose list would pass a third of it. Nothing when IN fits (a stream is then read
//! whole into `list`) or the export is not one that streams; else the exit status, from `report`
//! of what the export did (a failure reported already gives kExitFailed). `paths` checks the
//! files' paths.
std::optional<int> exportBeyondMemory(const std::string& in, const ExportRequest& request, const Classifier& classifier,
                                      ExportFileWriter& paths, const Options& options, NumberList& list,
                                      const std::function<int(const Result<StreamedExport>&)>& report);

//! The same for export prefix: IN spilled into temporary files by prefix, beside BASE or in
//! --temp (export_prefix_spill.cpp).
std::optional<int> exportPrefixBeyondMemory(const std::string& in, const ExportRequest& request,
                                            const Classifier& classifier, ExportFileWriter& paths,
                                            const Options& options, NumberList& list,
                                            const std::function<int(const Result<StreamedExport>&)>& report);

}  // namespace vornix::cli
