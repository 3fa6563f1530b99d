// vornix-cli shuffle IN OUT: the entries in random order.

#include <cstdint>
#include <random>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/progress_bar.h"
#include "lists/list_ops.h"
#include "lists/words/word_ops.h"

namespace vornix::cli {

int runShuffle(const Invocation& invocation) {
  const std::string& in = invocation.arguments[0];
  const std::string& out = invocation.arguments[1];
  // A file of phone numbers is shuffled as words, half the memory of a list, scattered into
  // random runs as it is read.
  std::random_device device;
  auto draw = [&] { return std::uint64_t{device()} << 32 | device(); };
  const std::uint64_t runSeed = draw(), orderSeed = draw();
  std::optional<WordFile> words;
  if (!readWords(in, LineWord::Text, words, invocation.options, RandomRuns{runSeed, kShuffleBucketWords}))
    return kExitFailed;
  NumberList list;
  if (!words && !readNumbers(in, list, invocation.options)) return kExitFailed;
  ProgressBar bar(invocation.options.progress, "shuffle");
  bar.start(0);
  if (ListWorkResult r = words ? shuffleRuns(*words, orderSeed) : shuffleNumbers(list); r.failed()) {
    bar.abandon();
    reportError("shuffle failed: " + r.error);
    return kExitFailed;
  }
  bar.done();
  if (words) return writeWords(out, *words, invocation.options) ? kExitOk : kExitFailed;
  return writeNumbers(out, list, invocation.options) ? kExitOk : kExitFailed;
}

}  // namespace vornix::cli
