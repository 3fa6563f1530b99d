#pragma once
// vornix-cli export of an IN that does not fit in the memory allowed: streamed into its files.

#include <functional>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "export/export.h"
#include "export/export_stream.h"
#include "lists/number_list.h"

namespace vornix::cli {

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
