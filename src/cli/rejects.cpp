/*
 * Formats the entries that could not be normalised, checks that their file collides with neither
 * input nor output, and writes both outputs together. Without a rejects file the check passes and
 * the numbers are written alone. Otherwise both files are opened before anything is written, and a
 * failure of either fails the whole write.
 */
#include "cli/rejects.h"

#include <cstdint>

#include "cli/cli_support.h"
#include "cli/progress_bar.h"

namespace vornix::cli {

std::string rejectLine(std::size_t where, NormalizeReason reason, std::string_view entry) {
  std::string line = std::to_string(where);
  line.append("\t").append(normalizeReasonText(reason)).append("\t").append(entry);
  return line;
}

std::string rejectsClash(std::string_view command, const std::string& in, const std::string& out,
                         const Options& options) {
  if (!options.rejectsFile) return {};
  if (spoilEachOther(out, *options.rejectsFile)) return std::string(command) + ": OUT and --rejects name the same file";
  if (sameFile(in, FileRole::In, *options.rejectsFile, FileRole::Out))
    return std::string(command) + ": --rejects names the input";
  return {};
}

bool writeNumbersAndRejects(const std::string& out, const NumberList& list, const std::vector<std::string>& rejects,
                            const Options& options) {
  if (!options.rejectsFile) return writeNumbers(out, list, options);
  NumberFileWriter numbersOut(options), rejectsOut(options);
  if (!numbersOut.open(out) || !rejectsOut.open(*options.rejectsFile)) return false;
  const bool numbersInPlace = numbersOut.writesInPlace(), rejectsInPlace = rejectsOut.writesInPlace();
  ProgressBar bar(options.progress, "writing");
  // Counts the numbers alone; the reject lines are written without moving the bar.
  bar.start(static_cast<std::int64_t>(list.size()));
  putNumbers(numbersOut.lines(), list, 0, {.progress = &bar});
  // What goes into a device or FIFO is sent at once, so that one stream takes both in order.
  bool ok = !numbersInPlace || numbersOut.commit();
  if (ok) {
    for (const std::string& line : rejects) rejectsOut.put(line);
    // A rejects device or FIFO is committed first, and commitBoth is reached only if that
    // succeeded; the two flags tell it which outputs are written in place.
    ok = (!rejectsInPlace || rejectsOut.commit()) &&
         commitBoth(numbersOut, out, numbersInPlace, rejectsOut, *options.rejectsFile, rejectsInPlace);
  }
  if (!ok) {
    bar.abandon();
    return false;
  }
  bar.done();
  return true;
}

}  // namespace vornix::cli
