// vornix-cli classify IN: every entry with its carrier class, province and city, as the window
// names them, on standard output.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "classify/classification.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/installation.h"
#include "cli/progress_bar.h"

namespace vornix::cli {
namespace {

//! Bytes gathered before one write to standard output.
constexpr std::size_t kOutputBlock = std::size_t{1} << 20;
//! Entries between two updates of the bar.
constexpr std::size_t kProgressStep = std::size_t{1} << 16;

class StandardOutput {
public:
  void put(std::string_view text) {
    block_ += text;
    if (block_.size() >= kOutputBlock) flush();
  }
  //! Reports a failure (of any write so far) and returns false.
  bool finish() {
    flush();
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || !ok_) {
      reportError("cannot write to standard output");
      return false;
    }
    return true;
  }

private:
  void flush() {
    if (ok_ && !block_.empty()) ok_ = std::fwrite(block_.data(), 1, block_.size(), stdout) == block_.size();
    block_.clear();
  }

  std::string block_;
  bool ok_ = true;
};

}  // namespace

int runClassify(const Invocation& invocation) {
  const Options& options = invocation.options;
  const std::optional<ClassifyingTables> tables = loadClassifyingTables(options);
  if (!tables) return kExitFailed;
  NumberList list;
  if (!readNumbers(invocation.arguments[0], list, options)) return kExitFailed;

  const Classifier classifier = tables->classifier();
  const std::string_view lineEnd = options.lineFeedOnly ? "\n" : "\r\n";
  StandardOutput out;
  ProgressBar bar(options.progress, "classify");
  bar.start(static_cast<std::int64_t>(list.size()));
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (k % kProgressStep == 0) bar.position(static_cast<std::int64_t>(k));
    const std::string_view entry = list[k];
    out.put(entry);
    out.put("\t");
    out.put(carrierName(classifier.CarrierOf(entry)));
    out.put("\t");
    out.put(classifier.RegionOf(entry, RegionUnit::Province));
    out.put("\t");
    out.put(classifier.RegionOf(entry, RegionUnit::City));
    out.put(lineEnd);
  }
  if (!out.finish()) {
    bar.abandon();
    return kExitFailed;
  }
  bar.done();
  return kExitOk;
}

}  // namespace vornix::cli
