// vornix-cli shuffle IN OUT: the entries in random order.

#include <cstdint>
#include <random>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/number_input.h"
#include "cli/progress_bar.h"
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
  NumberInput input;
  if (!input.read(in, LineWord::Text, invocation.options, RandomRuns{runSeed, kShuffleBucketWords}))
    return kExitFailed;
  ProgressBar bar(invocation.options.progress, "shuffle");
  bar.start(0);
  if (Result<void> r = input.shuffle(orderSeed); !r) {
    bar.abandon();
    reportError("shuffle failed: " + r.error());
    return kExitFailed;
  }
  bar.done();
  return input.write(out, invocation.options) ? kExitOk : kExitFailed;
}

}  // namespace vornix::cli
