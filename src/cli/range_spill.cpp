/*
 * Decides whether an input fits in memory and, when it does not, spreads its lines over temporary
 * files by range of value before handing them to the caller's work. The ranges come from a sample
 * that must exist before RangeSpill is made: a file is sampled in a read of its own, a stream from
 * the entries already held. Either way start() comes before adding lines, and finish() before the
 * work.
 */
#include "cli/range_spill.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "cli/cli_support.h"
#include "lists/compare_numbers.h"

namespace vornix::cli {
namespace {

//! Values in the sample the ranges are drawn from, about.
constexpr std::uint64_t kSampleValues = std::uint64_t{1} << 16;

int spillFile(const std::string& in, const std::string& out, const Options& options, StagedBar& bar,
              const std::function<int(RangeSpill&)>& work) {
  // The sample is read at spread places; the spilling read and the work on the ranges then take
  // about IN's bytes each.
  std::vector<std::int64_t> sample;
  auto keep = [&](std::string_view line) { sample.push_back(numberValue(line)); };
  if (Result<void> sampled = sampleLines(in, kSampleValues, keep); !sampled) {
    reportError("cannot read " + sampled.error());
    return kExitFailed;
  }
  const std::uint64_t size = fileBytes(in);
  bar.begin(2 * size);
  RangeSpill spill(options, std::move(sample));
  if (!spill.start(out)) return kExitFailed;
  bar.stage(size);
  if (!forEachRound(in, [&](std::span<NumberList> pieces) { spill.addPieces(pieces); }, &bar)) return kExitFailed;
  if (!spill.finish()) return kExitFailed;
  bar.stage(size);
  return work(spill);
}

}  // namespace

bool RangeSpill::start(const std::string& out) { return startSpill(folder_, {&parts_}, options_, out); }

bool RangeSpill::finish() { return finishSpill({&parts_}); }

std::optional<int> throughValueRanges(const std::string& in, const std::string& out, const Options& options,
                                      NumberList& list, bool& streamRead, StagedBar& bar,
                                      const std::function<int(RangeSpill&)>& work) {
  streamRead = false;
  if (fileBeyondMemory(in, options)) return spillFile(in, out, options, bar, work);
  if (!isStream(in)) return std::nullopt;
  std::unique_ptr<RangeSpill> spill;
  auto overflow = [&](const NumberList& head) {
    std::vector<std::int64_t> sample;
    // A head of 200000 entries gives a step of 3 and 66667 samples. The lower bound of 1 matters
    // for a head shorter than kSampleValues: a step of 0 would never end the loop.
    const std::size_t every = std::max<std::size_t>(1, head.size() / kSampleValues);
    for (std::size_t i = 0; i < head.size(); i += every) sample.push_back(numberValue(head[i]));
    spill = std::make_unique<RangeSpill>(options, std::move(sample));
    bar.begin(0);  // a stream's size is known once it is read
    return spill->start(out);
  };
  // overflow has to run before the first add, since it makes the spill that the line callback
  // dereferences.
  if (!readStreamWithin(in, memoryOf(options) / 3, list, overflow, [&](std::string_view line) { spill->add(line); }))
    return kExitFailed;
  // Without a spill the list holds the whole stream, and streamRead tells the caller not to read
  // it again.
  if (!spill) {
    streamRead = true;
    return std::nullopt;
  }
  if (!spill->finish()) return kExitFailed;
  bar.beginOne();
  return work(*spill);
}

}  // namespace vornix::cli
