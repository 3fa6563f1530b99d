// The export by repeat count beyond memory: IN spilled by ranges of value, each distinct text
// counted and appended to its count's temporary file in ascending order of value, the counts'
// files then copied into the export's files, highest count first.

#include "cli/cli_support.h"
#include "cli/export_beyond_memory.h"
#include "cli/range_spill.h"
#include "export/repeat_count_spill.h"

namespace vornix::cli {

std::optional<int> exportRepeatBeyondMemory(const std::string& in, const ExportRequest& request, const Options& options,
                                            ExportFileWriter& writer, const ReportExport& report, NumberList& list,
                                            bool& streamRead) {
  const auto work = [&](RangeSpill& spill) -> int {
    Result<std::vector<CountedTexts>> counted =
        countSpilledTexts(spill.parts(), spill.ranges(), memoryOf(options), spill.folder());
    if (!counted) {
      // A count's file that could not be written, or a range that did not fit after all.
      reportError(counted.errorKind() == ErrorKind::OutOfMemory ? counted.error()
                                                                : "cannot write temporary files: " + counted.error());
      return kExitFailed;
    }
    const CheckExportPaths check = [&](const std::vector<std::string>& paths) { return writer.checkPaths(paths); };
    return report(writeCountedFiles(counted.value(), request.chosenName, options.lineFeedOnly ? "\n" : "\r\n", check));
  };
  // The repeat export beyond memory draws no bar yet.
  StagedBar bar(false, "export");
  return throughValueRanges(in, request.chosenName, options, list, streamRead, bar, work);
}

}  // namespace vornix::cli
