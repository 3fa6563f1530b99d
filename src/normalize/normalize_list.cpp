#include "normalize/normalize_list.h"

#include <algorithm>
#include <cstring>

#include "common/failure_text.h"
#include "lists/parallel.h"

namespace vornix {
namespace {

//! Entries one thread judges at a time: large enough that a slice of canonical entries (a few
//! nanoseconds each) outlasts waking a thread, small enough that entries the library reads
//! (tens of microseconds each) spread over every thread.
constexpr std::size_t kSlice = std::size_t{1} << 14;

struct Rewrite {
  std::size_t index;
  std::uint8_t length;
  char text[kMaxCanonicalBytes];
};

struct SliceVerdicts {
  std::vector<Rewrite> rewrites;
  std::vector<NormalizeRejection> rejected;
  std::size_t canonical = 0, blank = 0;
};

void judgeSlice(const NumberList& list, std::size_t first, std::size_t last, SliceVerdicts& out) {
  Normalizer normalizer;
  for (std::size_t i = first; i < last; ++i) {
    const Normalized n = normalizer.normalize(list[i]);
    switch (n.outcome) {
      case NormalizeOutcome::Canonical: ++out.canonical; break;
      case NormalizeOutcome::Blank: ++out.blank; break;
      case NormalizeOutcome::Refused: out.rejected.push_back({i, n.reason}); break;
      case NormalizeOutcome::Rewritten: {
        Rewrite& r = out.rewrites.emplace_back();
        r.index = i;
        r.length = static_cast<std::uint8_t>(n.text.size());
        std::memcpy(r.text, n.text.data(), n.text.size());
        break;
      }
    }
  }
}

}  // namespace

Result<ListNormalization> normalizeList(NumberList& list, const WorkControl& control) {
  ListNormalization result;
  ProgressSink* const progress = control.progress;
  try {
    const std::size_t n = list.size();
    const std::size_t every = std::max<std::size_t>(control.stepOr(kNormalizeBatch), 1);
    // Each slice's rewrites stay its own, to be applied on every thread once all are judged.
    std::vector<std::vector<Rewrite>> rewrites;
    std::vector<SliceVerdicts> slices;
    if (progress) progress->start(static_cast<std::int64_t>(n));
    for (std::size_t begin = 0; begin < n; begin += every) {
      if (control.stopRequested()) return stoppedError();
      const std::size_t end = std::min(n, begin + every);
      slices.assign((end - begin + kSlice - 1) / kSlice, SliceVerdicts{});
      parallelFor(slices.size(), [&](std::size_t s) {
        judgeSlice(list, begin + s * kSlice, std::min(end, begin + (s + 1) * kSlice), slices[s]);
      });
      for (SliceVerdicts& s : slices) {
        result.rewritten += s.rewrites.size();
        if (!s.rewrites.empty()) rewrites.push_back(std::move(s.rewrites));
        result.rejected.insert(result.rejected.end(), s.rejected.begin(), s.rejected.end());
        result.canonical += s.canonical;
        result.blank += s.blank;
      }
      if (progress) progress->position(static_cast<std::int64_t>(end));
    }
    if (progress) progress->done();
    // Every entry is judged: only now does the list change. setShort allocates nothing, and the
    // slices' entries are apart, so the threads share no record.
    prepareWorkerThreads();
    parallelFor(rewrites.size(), [&](std::size_t s) {
      for (const Rewrite& r : rewrites[s]) list.setShort(r.index, std::string_view(r.text, r.length));
    });
  } catch (...) {
    return currentError();
  }
  return result;
}

}  // namespace vornix
