// vornix-cli export table IN OUT.csv|OUT.xlsx: IN's entries as a classified table (号码, 运营商,
// 省份, 城市, as classify names them), CSV with a byte-order mark or XLSX by OUT's ending; IN is
// left as it is.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "classify/classification.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/installation.h"
#include "cli/progress_bar.h"
#include "tables/table_export.h"

namespace vornix::cli {

int runExportTable(const Invocation& invocation) {
  const Options& options = invocation.options;
  const auto& args = invocation.arguments;
  if (args.size() != 3) return reportUsageError("usage: vornix-cli export table IN OUT.csv|OUT.xlsx");
  const std::string& in = args[1];
  const std::string& out = args[2];
  if (sameFile(in, FileRole::In, out, FileRole::Out)) return reportUsageError("export: " + out + " and IN name the same file");
  const std::optional<ClassifyingTables> tables = loadClassifyingTables(options);
  if (!tables) return kExitFailed;
  NumberList list;
  if (!readNumbers(in, list, options)) return kExitFailed;

  const Classifier classifier = tables->classifier();
  ProgressBar bar(options.progress, "export");
  const Result<void> written = exportClassifiedTable(list, classifier, out, tableFormatOf(out), {}, {.progress = &bar});
  if (!written) {
    bar.abandon();
    reportError(written.error());
    return kExitFailed;
  }
  bar.done();
  std::printf("%s\n", out.c_str());
  std::fflush(stdout);
  std::fprintf(stderr, "%zu entries exported\n", list.size());
  return kExitOk;
}

}  // namespace vornix::cli
