// The selections: each judges the entries of `from` in order inside one NumberList::moveIf
// pass, counting, reporting and reading the stop flag as its rule says.

#include "lists/list_select.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <absl/strings/str_split.h>

#include <algorithm>
#include <bit>
#include <bitset>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "common/failure_text.h"
#include "lists/compare_numbers.h"
#include "lists/parallel.h"

namespace vornix {
namespace {


enum class Verdict : std::uint8_t {
  Skip,  //!< stays, not counted
  Keep,
  Move,
};

//! Where a selection reports its position and reads the stop flag.
enum class Checkpoint : std::uint8_t {
  BeforeEach,    //!< before each entry, counting every entry
  AfterCounted,  //!< after each entry its rule counts
};

//! Entries whose verdicts are made together, on every thread, before the walk comes to them.
constexpr std::size_t kVerdictBatch = std::size_t{1} << 18;
//! Entries one thread judges at a time.
constexpr std::size_t kVerdictSlice = std::size_t{1} << 12;

//! Walks `from` once, moving the entries judged Move to `to`. A stop leaves the rest unvisited;
//! an exception (out of memory, a sink that throws) ends the pass with the lists exact
//! (NumberList::moveIf) and comes back as the result's error. A judge that keeps no state
//! (`inParallel`) judges a batch of entries at a time on every thread, when the walk reaches
//! the batch (entries from there on are still in place); the walk then only reads its verdicts.
template <Checkpoint When, class Judge>
Result<Selection> runSelection(NumberList& from, NumberList& to, ProgressSink* progress, const StopFlag* stop,
                             std::size_t step, Judge judge, bool inParallel = true) {
  std::vector<Verdict> verdicts;
  std::size_t batchBegin = 0, batchEnd = 0;
  auto verdictOf = [&](std::string_view text, std::size_t i) {
    if (!inParallel) return judge(text);
    if (i >= batchEnd) {
      batchBegin = i;
      batchEnd = std::min(from.size(), i + kVerdictBatch);
      verdicts.resize(batchEnd - batchBegin);
      parallelFor((batchEnd - batchBegin + kVerdictSlice - 1) / kVerdictSlice, [&](std::size_t s) {
        const std::size_t first = batchBegin + s * kVerdictSlice, last = std::min(batchEnd, first + kVerdictSlice);
        for (std::size_t j = first; j < last; ++j) verdicts[j - batchBegin] = judge(from[j]);
      });
    }
    return verdicts[i - batchBegin];
  };
  const std::size_t toBefore = to.size();
  const std::size_t every = step ? step : kSelectionProgressStep;
  std::size_t examined = 0;
  // Counted down instead of examined % every: a division per entry would cost more than the test.
  std::size_t untilCheck = When == Checkpoint::BeforeEach ? 0 : every;
  bool halted = false;
  // At a multiple of the step: false when the stop flag ends the run.
  auto checkpoint = [&] {
    untilCheck = every;
    if (stopRequested(stop)) {
      halted = true;
      return false;
    }
    if (progress && step) progress->position(static_cast<std::int64_t>(examined));
    return true;
  };
  const std::optional<Error> error = failureOf([&] {
    if (progress) progress->start(static_cast<std::int64_t>(from.size()));
    from.moveIf(
        [&](std::string_view text, std::size_t i) {
          if (halted) return false;  // the rest stays, unvisited
          if constexpr (When == Checkpoint::BeforeEach) {
            if (untilCheck == 0 && !checkpoint()) return false;
            --untilCheck;
            ++examined;
            return verdictOf(text, i) == Verdict::Move;
          } else {
            const Verdict verdict = verdictOf(text, i);
            if (verdict == Verdict::Skip) return false;
            ++examined;
            if (--untilCheck == 0) checkpoint();  // this entry is judged: a stop ends the run after it
            return verdict == Verdict::Move;
          }
        },
        to);
    if (!halted && progress) progress->done();
  });
  Selection reached{to.size() - toBefore, examined, false};
  if (error) return Result<Selection>::failedAt(*error, reached);
  if (halted) return Result<Selection>::failedAt(stoppedError(), reached);
  reached.hasResult = !to.empty();
  return reached;
}

//! A run that ends before its first entry.
Result<Selection> failedBeforeStart(Error error) noexcept { return Result<Selection>::failedAt(std::move(error), {}); }
//! The same for the criteria's own complaints, which are literals.
Result<Selection> failedBeforeStart(const char* why) noexcept {
  Error error;
  // Out of memory, the failure is one that needs no allocation.
  if (auto failed = failureOf([&] { error = makeError(why); })) error = std::move(*failed);
  return failedBeforeStart(std::move(error));
}

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// --- Scans that answer as the criteria's expressions do ------------------------------------
// The expressions match digits only, so a scan of the entry's bytes decides them exactly. An
// entry of 8 to 16 bytes (every phone number) is tested a word at a time: bit i of a mask
// stands for byte i, and n marks in a row are found by n - 1 shifts.

//! The bytes of an entry of 8 to 16 bytes in two little-endian words, zero beyond its end.
struct Packed {
  std::uint64_t word[2];
};

bool pack(std::string_view text, Packed& p) {
  const std::size_t n = text.size();
  if (std::endian::native != std::endian::little || n < 8 || n > 16) return false;
  std::uint64_t last;
  std::memcpy(&p.word[0], text.data(), 8);
  std::memcpy(&last, text.data() + n - 8, 8);
  p.word[1] = n == 8 ? 0 : last >> (8 * (16 - n));  // bytes 8 to n - 1 of the entry
  return true;
}

constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = kOnes * 0x80, kLow7 = kOnes * 0x7F;

//! Bit 7 of each byte of the result is set where that byte of x is not zero.
constexpr std::uint64_t nonZeroBytes(std::uint64_t x) { return (((x & kLow7) + kLow7) | x) & kHigh; }
//! Bit 7 of each byte is set where that byte of x is a digit: below 10 once '0' is taken off.
constexpr std::uint64_t digitBytes(std::uint64_t x) {
  const std::uint64_t y = x ^ (kOnes * '0');
  return ~(((y & kLow7) + kOnes * (0x80 - 10)) | y) & kHigh;
}
//! The bit-7 marks of a word's bytes as bits 0 to 7.
constexpr unsigned gather(std::uint64_t marks) {
  return static_cast<unsigned>(((marks >> 7) * 0x0102040810204080ull) >> 56);
}

//! Bit i: bytes i and i + 1 are one digit twice.
unsigned doubledDigits(const Packed& p) {
  const std::uint64_t next0 = (p.word[0] >> 8) | (p.word[1] << 56), next1 = p.word[1] >> 8;
  return gather(digitBytes(p.word[0]) & ~nonZeroBytes(p.word[0] ^ next0)) |
         gather(digitBytes(p.word[1]) & ~nonZeroBytes(p.word[1] ^ next1)) << 8;
}

//! Bit i: byte i is the digit c (never a zero byte, so the padding is not marked).
unsigned bytesEqualTo(const Packed& p, char c) {
  const std::uint64_t all = kOnes * static_cast<unsigned char>(c);
  return gather(~nonZeroBytes(p.word[0] ^ all) & kHigh) | gather(~nonZeroBytes(p.word[1] ^ all) & kHigh) << 8;
}

//! Whether `marks` holds n set bits in a row (n >= 1).
bool marksInARow(unsigned marks, std::size_t n) {
  for (std::size_t k = 1; k < n; ++k) marks &= marks >> 1;  // bit i: bits i to i + k all set
  return marks != 0;
}

//! "([0-9])\1{n-1}" somewhere in `text`: n equal digits in a row.
bool hasRunOfEqualDigits(std::string_view text, std::size_t n) {
  Packed p;
  if (n >= 2 && pack(text, p)) return marksInARow(doubledDigits(p), n - 1);
  std::size_t run = 0;
  char previous = 0;  // no digit
  for (const char c : text) {
    if (!isDigit(c)) {
      run = 0;
      previous = 0;
      continue;
    }
    run = c == previous ? run + 1 : 1;
    if (run >= n) return true;
    previous = c;
  }
  return false;
}

//! "([D])\1{n-1}" somewhere in `text`: n copies of the digit D in a row.
bool hasRunOfDigit(std::string_view text, char digit, std::size_t n) {
  Packed p;
  if (pack(text, p)) return marksInARow(bytesEqualTo(p, digit), n);
  std::size_t run = 0;
  for (const char c : text) {
    run = c == digit ? run + 1 : 0;
    if (run >= n) return true;
  }
  return false;
}

//! "([0-9])\1{n-1}" on the last n characters (the whole of a shorter entry, which cannot hold
//! n of them): the last n are one digit.
template <std::size_t N>
bool endsInOneDigit(std::string_view text) {
  if (text.size() < N) return false;
  const char* tail = text.data() + text.size() - N;
  if (!isDigit(tail[0])) return false;
  for (std::size_t i = 1; i < N; ++i)
    if (tail[i] != tail[0]) return false;
  return true;
}

// --- The same expressions through PCRE2 -------------------------------------------------------

//! A pattern compiled once, with its match data, searched for anywhere in a subject.
class Expression {
public:
  explicit Expression(const std::string& pattern) {
    int code = 0;
    PCRE2_SIZE offset = 0;
    code_.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0, &code, &offset,
                              nullptr));
    if (!code_) throw std::runtime_error("pattern " + pattern + ": " + message(code));
    jit_ = pcre2_jit_compile(code_.get(), PCRE2_JIT_COMPLETE) == 0;
    data_.reset(pcre2_match_data_create_from_pattern(code_.get(), nullptr));
    if (!data_) throw std::bad_alloc();
  }

  bool search(std::string_view subject) const {
    const auto* bytes = reinterpret_cast<PCRE2_SPTR>(subject.data());
    const int rc = jit_ ? pcre2_jit_match(code_.get(), bytes, subject.size(), 0, 0, data_.get(), nullptr)
                        : pcre2_match(code_.get(), bytes, subject.size(), 0, 0, data_.get(), nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    if (rc < 0) throw std::runtime_error("pattern match: " + message(rc));
    return true;
  }

private:
  static std::string message(int code) {
    PCRE2_UCHAR text[256];
    const int n = pcre2_get_error_message(code, text, sizeof text);
    return n < 0 ? "error " + std::to_string(code) : std::string(reinterpret_cast<const char*>(text), n);
  }
  struct FreeCode {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
  };
  struct FreeData {
    void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
  };

  std::unique_ptr<pcre2_code, FreeCode> code_;
  std::unique_ptr<pcre2_match_data, FreeData> data_;
  bool jit_ = false;
};

//! "([class])\1{count-1}": `count` copies of one character of the class in a row.
std::string runExpression(std::string_view characterClass, int count) {
  return "([" + std::string(characterClass) + "])\\1{" + std::to_string(count - 1) + "}";
}

//! The last `n` characters, or the whole of a shorter entry.
std::string_view tailOf(std::string_view text, std::size_t n) {
  return text.size() > n ? text.substr(text.size() - n) : text;
}

// --- Pattern criteria -----------------------------------------------------------------------

//! The n characters at `tail` (n >= 1) are the digits d, d + 1, ..., d + n - 1.
bool isAscending(const char* tail, std::size_t n) {
  if (!isDigit(tail[0]) || static_cast<std::size_t>(tail[0] - '0') + n > 10) return false;
  for (std::size_t i = 1; i < n; ++i)
    if (tail[i] != static_cast<char>(tail[0] + i)) return false;
  return true;
}

//! The last four characters c1 c2 c3 c4 of an entry of at least four.
struct Tail4 {
  char c1, c2, c3, c4;
  explicit Tail4(std::string_view text) {
    const char* t = text.data() + text.size() - 4;
    c1 = t[0], c2 = t[1], c3 = t[2], c4 = t[3];
  }
};

Verdict moveWhen(bool match) { return match ? Verdict::Move : Verdict::Keep; }

//! The selections that count only the entries their rule judges.
template <class Judge>
Result<Selection> runCounted(NumberList& from, NumberList& to, ProgressSink* progress, const StopFlag* stop,
                           std::size_t step, Judge judge, bool inParallel = true) {
  return runSelection<Checkpoint::AfterCounted>(from, to, progress, stop, step, judge, inParallel);
}

//! Run and DigitRun: `count` equal characters of `characterClass` ("0-9" or one digit).
Result<Selection> selectRun(NumberList& from, NumberList& to, ProgressSink* progress, const StopFlag* stop,
                          std::size_t step, PatternEngine engine, std::string_view characterClass, int count) {
  if (engine == PatternEngine::Pcre2) {
    std::unique_ptr<Expression> expression;
    if (auto error =
            failureOf([&] { expression = std::make_unique<Expression>(runExpression(characterClass, count)); }))
    return failedBeforeStart(std::move(*error));
    return runCounted(from, to, progress, stop, step,
                      [&](std::string_view text) { return moveWhen(expression->search(text)); },
                      false);  // one expression's match data
  }
  const auto n = static_cast<std::size_t>(count);
  if (characterClass.size() == 1) {
    const char digit = characterClass[0];
    return runCounted(from, to, progress, stop, step,
                      [=](std::string_view text) { return moveWhen(hasRunOfDigit(text, digit, n)); });
  }
  return runCounted(from, to, progress, stop, step,
                    [n](std::string_view text) { return moveWhen(hasRunOfEqualDigits(text, n)); });
}

//! TailAAAA and TailAAAAA: "([0-9])\1{N-1}" on the last N characters.
template <std::size_t N>
Result<Selection> selectTailRun(NumberList& from, NumberList& to, ProgressSink* progress, const StopFlag* stop,
                              std::size_t step, PatternEngine engine) {
  if (engine == PatternEngine::Pcre2) {
    std::unique_ptr<Expression> expression;
    if (auto error = failureOf([&] {
          expression = std::make_unique<Expression>(runExpression("0-9", static_cast<int>(N)));
        }))
    return failedBeforeStart(std::move(*error));
    return runCounted(from, to, progress, stop, step,
                      [&](std::string_view text) { return moveWhen(expression->search(tailOf(text, N))); },
                      false);
  }
  return runCounted(from, to, progress, stop, step,
                    [](std::string_view text) { return moveWhen(endsInOneDigit<N>(text)); });
}

//! TailABCD to TailABCDEFG: entries shorter than N are skipped.
template <std::size_t N>
Result<Selection> selectAscending(NumberList& from, NumberList& to, ProgressSink* progress, const StopFlag* stop,
                                std::size_t step) {
  return runCounted(from, to, progress, stop, step, [](std::string_view text) {
    return text.size() < N ? Verdict::Skip : moveWhen(isAscending(text.data() + text.size() - N, N));
  });
}

bool validRun(int count) { return count >= 1 && count <= kLongestRun; }

// --- Carrier and range ----------------------------------------------------------------------

//! Entries shorter than three characters stay and are not counted.
constexpr std::size_t kShortestJudged = 3;

//! The carrier items of three bytes, looked up by an entry's first three: triples of digits in
//! a table of all thousand, any others in a sorted list.
class HeadItems {
public:
  explicit HeadItems(const std::vector<std::string>& items) {
    for (const std::string& item : items) {
      if (item.size() != kShortestJudged) continue;  // equals no entry's first three
      if (const int d = digitTriple(item); d >= 0) digits_.set(static_cast<std::size_t>(d));
      else others_.push_back(key(item));
    }
    std::sort(others_.begin(), others_.end());
  }
  //! `text` has at least three bytes.
  bool heads(std::string_view text) const {
    const int d = digitTriple(text);
    return d >= 0 ? digits_.test(static_cast<std::size_t>(d)) : std::binary_search(others_.begin(), others_.end(), key(text));
  }

private:
  static int digitTriple(std::string_view t) {
    const unsigned a = static_cast<unsigned char>(t[0]) - '0', b = static_cast<unsigned char>(t[1]) - '0',
                   c = static_cast<unsigned char>(t[2]) - '0';
    return a < 10 && b < 10 && c < 10 ? static_cast<int>(a * 100 + b * 10 + c) : -1;
  }
  static std::uint32_t key(std::string_view t) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(t[0])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(t[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(t[2]));
  }

  std::bitset<1000> digits_;
  std::vector<std::uint32_t> others_;
};

}  // namespace

std::vector<std::string> maskItems(std::string_view mask) {
  return absl::StrSplit(absl::string_view(mask.data(), mask.size()), ',');
}

namespace {

//! (index into the entry, byte) of every tested position, and whether one of them can equal no
//! character at all.
struct MaskTests {
  std::vector<std::pair<std::size_t, char>> fixed;
  bool impossible = false;
};

Result<Selection> selectByMaskTests(NumberList& from, NumberList& to, MaskTests tests, ProgressSink* progress,
                                  const StopFlag* stop, std::size_t step) {
  // The furthest position first: a short entry fails at once.
  std::sort(tests.fixed.begin(), tests.fixed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  return runSelection<Checkpoint::BeforeEach>(from, to, progress, stop, step, [&](std::string_view text) {
    if (tests.impossible) return Verdict::Keep;
    for (const auto& [at, byte] : tests.fixed)
      if (text.size() <= at || text[at] != byte) return Verdict::Keep;
    return Verdict::Move;
  });
}

}  // namespace

Result<Selection> selectByMask(NumberList& from, NumberList& to, std::string_view mask, const WorkControl& control) {
  ProgressSink* const progress = control.progress;
  const StopFlag* const stop = control.stop;
  const std::size_t step = control.stepOr(kSelectionProgressStep);
  MaskTests tests;
  if (auto error = failureOf([&] {
        const std::vector<std::string> items = maskItems(mask);
        for (std::size_t k = 0; k < items.size(); ++k) {
          if (items[k].size() > 1) tests.impossible = true;
          else if (items[k].size() == 1) tests.fixed.emplace_back(k + 1, items[k][0]);
        }
      }))
    return failedBeforeStart(std::move(*error));
  return selectByMaskTests(from, to, std::move(tests), progress, stop, step);
}

Result<Selection> selectByMaskCells(NumberList& from, NumberList& to, const std::vector<std::string>& cells,
                                    const WorkControl& control) {
  ProgressSink* const progress = control.progress;
  const StopFlag* const stop = control.stop;
  const std::size_t step = control.stepOr(kSelectionProgressStep);
  MaskTests tests;
  if (auto error = failureOf([&] {
        for (std::size_t k = 0; k < cells.size(); ++k) {
          const std::string& cell = cells[k];
          if (cell.empty()) continue;
          if (cell.size() == 1 && cell[0] >= '0' && cell[0] <= '9') tests.fixed.emplace_back(k + 1, cell[0]);
          else tests.impossible = true;
        }
      }))
    return failedBeforeStart(std::move(*error));
  return selectByMaskTests(from, to, std::move(tests), progress, stop, step);
}

bool IsAscendingTail(std::string_view number, std::size_t n) {
  return n != 0 && number.size() >= n && isAscending(number.data() + number.size() - n, n);
}

Result<Selection> selectByPattern(NumberList& from, NumberList& to, const PatternCriteria& criteria,
                                  PatternEngine engine, const WorkControl& control) {
  ProgressSink* const progress = control.progress;
  const StopFlag* const stop = control.stop;
  const std::size_t step = control.stepOr(kSelectionProgressStep);
  const auto first = std::find(criteria.checked.begin(), criteria.checked.end(), true);
  if (first == criteria.checked.end())
    return runCounted(from, to, progress, stop, step, [](std::string_view) { return Verdict::Keep; });
  switch (static_cast<Pattern>(first - criteria.checked.begin())) {
    case Pattern::Contains: {
      const std::string_view search = criteria.searchText;
      const std::boyer_moore_horspool_searcher searcher(search.begin(), search.end());
      return runCounted(from, to, progress, stop, step, [&](std::string_view text) {
        return moveWhen(!search.empty() && text.size() >= search.size() &&
                        std::search(text.begin(), text.end(), searcher) != text.end());
      });
    }
    case Pattern::Run:
      if (!validRun(criteria.runLength)) return failedBeforeStart("run length out of range");
      return selectRun(from, to, progress, stop, step, engine, "0-9", criteria.runLength);
    case Pattern::DigitRun: {
      if (!validRun(criteria.digitCount)) return failedBeforeStart("digit count out of range");
      if (criteria.digit < 0 || criteria.digit > 9) return failedBeforeStart("digit out of range");
      const char digit[] = {static_cast<char>('0' + criteria.digit), 0};
      return selectRun(from, to, progress, stop, step, engine, digit, criteria.digitCount);
    }
    case Pattern::TailAAAA:
      return selectTailRun<4>(from, to, progress, stop, step, engine);
    case Pattern::TailAAAAA:
      return selectTailRun<5>(from, to, progress, stop, step, engine);
    case Pattern::TailAAAAAA:
      return runCounted(from, to, progress, stop, step,
                        [](std::string_view text) { return moveWhen(endsInOneDigit<6>(text)); });
    case Pattern::TailABAB:
      return runCounted(from, to, progress, stop, step, [](std::string_view text) {
        if (text.size() < 4) return Verdict::Skip;
        const Tail4 t(text);
        return moveWhen(t.c1 == t.c3 && t.c2 == t.c4 && t.c1 != t.c2);
      });
    case Pattern::TailAABB:
      return runCounted(from, to, progress, stop, step, [](std::string_view text) {
        if (text.size() < 4) return Verdict::Skip;
        const Tail4 t(text);
        return moveWhen(t.c1 == t.c2 && t.c3 == t.c4 && t.c2 != t.c3);
      });
    case Pattern::TailABCD:
      return selectAscending<4>(from, to, progress, stop, step);
    case Pattern::TailABCDE:
      return selectAscending<5>(from, to, progress, stop, step);
    case Pattern::TailABCDEF:
      return selectAscending<6>(from, to, progress, stop, step);
    case Pattern::TailABCDEFG:
      return selectAscending<7>(from, to, progress, stop, step);
  }
  return failedBeforeStart("unknown pattern");
}

Result<Selection> selectByPrefixes(NumberList& from, NumberList& to, const std::vector<std::string>& prefixItems,
                                   const WorkControl& control) {
  ProgressSink* const progress = control.progress;
  const StopFlag* const stop = control.stop;
  const std::size_t step = control.stepOr(kSelectionProgressStep);
  std::unique_ptr<HeadItems> items;
  if (auto error = failureOf([&] { items = std::make_unique<HeadItems>(prefixItems); }))
    return failedBeforeStart(std::move(*error));
  return runCounted(from, to, progress, stop, step, [&items](std::string_view text) {
    return text.size() < kShortestJudged ? Verdict::Skip : moveWhen(items->heads(text));
  });
}

Result<Selection> selectByRange(NumberList& from, NumberList& to, std::string_view low, std::string_view high,
                                const WorkControl& control) {
  ProgressSink* const progress = control.progress;
  const StopFlag* const stop = control.stop;
  const std::size_t step = control.stepOr(kSelectionProgressStep);
  const std::int64_t lowest = numberValue(low), highest = numberValue(high);
  return runCounted(from, to, progress, stop, step, [=](std::string_view text) {
    if (text.size() < kShortestJudged) return Verdict::Skip;
    const std::int64_t value = numberValue(text);
    return moveWhen(lowest <= value && value <= highest);
  });
}

std::string selectionFailedMessage(const Error& error, std::size_t moved) {
  return workFailureText("挑选未完成", error) + "\n已移动" + std::to_string(moved) + "个号码，其余号码仍在原列表中。";
}

}  // namespace vornix
