// The selections against a slow model: entries from the input, one of the mask, the twelve
// patterns (the four expression patterns by both engines), the carrier prefixes and the range,
// with a random progress step, a stop at a random checkpoint and a target that may already
// hold entries. The model walks the entries one at a time and judges each by the criterion's
// words; lists, counts, flags and the progress calls must all agree with it.

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "lists/list_select.h"

using namespace vornix;
using vornix::fuzz::check;
using vornix::fuzz::shown;

namespace {

// Skip leaves an entry in the source uncounted, Keep leaves it there but counts it as examined,
// and Move counts it and sends it to the target. Only the walk that judges before counting tells
// Skip from Keep.
enum class Verdict { Skip, Keep, Move };
using Judge = std::function<Verdict(const std::string&)>;

// Serves as both a stop count and a checkpoint number. The counters compared with it start at 0
// and only grow, so -1 is never met.
constexpr std::int64_t kNever = -1;

// Writes the progress calls down as text in the form the model uses, and raises the stop flag from
// inside a position call, so a stop arrives in mid-run at a repeatable place.
class Recorder final : public ProgressSink {
public:
  Recorder(StopFlag& stop, std::int64_t stopAfter) : stop_(stop), stopAfter_(stopAfter) {}
  void start(std::int64_t total) override { events.push_back("start " + std::to_string(total)); }
  void position(std::int64_t reached) override {
    events.push_back("position " + std::to_string(reached));
    // Counted before the comparison, so stopAfter 1 means the first position call. A stopAfter of
    // 0 never matches here; that stop is set before the run.
    if (++positions_ == stopAfter_) stop_.store(true);
  }
  void done() override { events.push_back("done"); }
  std::vector<std::string> events;

private:
  // A reference to the flag the selection itself polls; it must outlive the recorder.
  StopFlag& stop_;
  std::int64_t stopAfter_;
  std::int64_t positions_ = 0;
};

//! How a run ended, in one shape for the model and the selection: its counts (the value, or how
//! far a failed run got, which every failed selection tells) and its error.
struct Ended {
  Selection counts;
  std::optional<Error> error;
};

// Everything one run leaves behind: both lists, the progress calls in order and the result. The
// model and the real run each fill one, and compare() sets them side by side.
struct Outcome {
  std::vector<std::string> from, to, events;
  Ended result;
};

Ended endOf(const Result<Selection>& r) {
  if (r) return {r.value(), std::nullopt};
  check(r.reached() != nullptr, "a failed run tells nothing of how far it got");
  return {r.reached() ? *r.reached() : Selection{}, r.failure()};
}

//! The walk as the selections define it. `beforeEach`: every entry is counted and the
//! checkpoint comes before an entry whenever the count is a multiple of the step; otherwise the
//! checkpoint comes after a counted entry that makes the count a multiple. The stop is seen at
//! checkpoint number `haltAt` (from 0).
Outcome model(const std::vector<std::string>& entries, const std::vector<std::string>& toBefore, const Judge& judge,
              bool beforeEach, std::size_t step, std::int64_t haltAt) {
  Outcome o;
  o.to = toBefore;
  o.events.push_back("start " + std::to_string(entries.size()));
  // With step 0 the checkpoints still happen, at the default distance, because a stop must be seen
  // even when no position is reported.
  const std::size_t every = step ? step : kSelectionProgressStep;
  std::size_t examined = 0;
  std::int64_t checkpoints = 0;
  bool halted = false;
  auto checkpoint = [&] {
    // The comma expression sets halted and returns false. The halting checkpoint records no
    // position, and a haltAt of kNever matches no checkpoint.
    if (checkpoints++ == haltAt) return halted = true, false;
    if (step) o.events.push_back("position " + std::to_string(examined));
    return true;
  };
  for (const std::string& entry : entries) {
    // After a halt the remaining entries stay in the source in their order, neither judged nor
    // counted.
    if (halted) {
      o.from.push_back(entry);
      continue;
    }
    Verdict v;
    if (beforeEach) {
      // The count is 0 before the first entry, so this walk opens with a checkpoint at position 0.
      // An entry refused here stays in the source and is not counted.
      if (examined % every == 0 && !checkpoint()) {
        o.from.push_back(entry);
        continue;
      }
      ++examined;
      v = judge(entry);
    } else {
      v = judge(entry);
      if (v != Verdict::Skip) {
        ++examined;
        // The return value is not needed: the entry that completes the step is already judged and
        // counted, so it is still placed below, and the halt takes effect from the next one.
        if (examined % every == 0) checkpoint();
      }
    }
    (v == Verdict::Move ? o.to : o.from).push_back(entry);
  }
  if (!halted) o.events.push_back("done");
  // The result flag looks at the whole target, not at what was moved: a finished run that moves
  // nothing still has a result when the target held an entry before.
  o.result.counts = {o.to.size() - toBefore.size(), examined, !halted && !o.to.empty()};
  if (halted) o.result.error = stoppedError();
  return o;
}

// The outcome of a parameter that is refused: both lists untouched, an error, and no progress
// calls at all, not even the start.
Outcome failedModel(const std::vector<std::string>& entries, const std::vector<std::string>& toBefore, std::string error) {
  Outcome o;
  o.from = entries;
  o.to = toBefore;
  o.result.error = makeError(std::move(error));
  return o;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Only the first character is tested against the class; the others must equal it. With n = 3 and
// digits, "a777" has a run and "a789" has none. Callers pass n of at least 1.
bool hasRun(const std::string& s, std::size_t n, const std::function<bool(char)>& ofClass) {
  for (std::size_t i = 0; i + n <= s.size(); ++i) {
    bool run = ofClass(s[i]);
    for (std::size_t k = 1; run && k < n; ++k) run = s[i + k] == s[i];
    if (run) return true;
  }
  return false;
}

bool tailOneDigit(const std::string& s, std::size_t n) {
  // An entry that is too short is no match, so it is kept and counted, unlike the later tail
  // patterns, which skip it.
  if (s.size() < n) return false;
  const std::string tail = s.substr(s.size() - n);
  return isDigit(tail[0]) && tail.find_first_not_of(tail[0]) == std::string::npos;
}

// Needs s.size() >= n, or the start position wraps and substr throws. Each character must be its
// index above the first, so "3456" passes and "8901" fails at the 0. An n of 0 gives true.
bool ascendingTail(const std::string& s, std::size_t n) {
  const std::string tail = s.substr(s.size() - n);
  for (std::size_t i = 0; i < n; ++i)
    if (!isDigit(tail[i]) || tail[i] - tail[0] != static_cast<int>(i)) return false;
  return true;
}

//! A signed decimal integer of 64 bits: one optional sign, then digits only; otherwise 0.
std::int64_t value(const std::string& s) {
  std::size_t i = 0;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) negative = s[0] == '-', i = 1;
  if (i == s.size()) return 0;
  // The negative side reaches one further: 2^63 against 2^63 - 1.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  std::uint64_t v = 0;
  for (; i < s.size(); ++i) {
    if (!isDigit(s[i])) return 0;
    const auto d = static_cast<std::uint64_t>(s[i] - '0');
    // Tests before multiplying, so v never passes the limit. At v = 922337203685477580 a positive
    // number may still take the digit 7, but 8 gives 0; after a minus sign 8 is still accepted.
    if (v > (limit - d) / 10) return 0;
    v = v * 10 + d;
  }
  if (!negative) return static_cast<std::int64_t>(v);
  // The smallest value is returned on its own because its magnitude does not fit the signed type
  // and could not be negated there.
  return v == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(v);
}

// Gives one part more than there are separators, so an empty text is one empty part and a final
// line break adds an empty entry at the end.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (c == separator) parts.emplace_back();
    else parts.back() += c;
  }
  return parts;
}

Verdict moveWhen(bool match) { return match ? Verdict::Move : Verdict::Keep; }

// The full count, but only the first six items, to keep a failure message short.
std::string describe(const std::vector<std::string>& v) {
  std::string out = std::to_string(v.size()) + ":";
  for (std::size_t i = 0; i < v.size() && i < 6; ++i) out += " " + shown(v[i]);
  return out;
}

// The lists come first, so a failure is reported by the entries that differ before the counts,
// flags, error or progress calls that follow from them.
void compare(const Outcome& got, const Outcome& want, const std::string& what) {
  check(got.from == want.from, what + ": from holds " + describe(got.from) + ", the model " + describe(want.from));
  check(got.to == want.to, what + ": to holds " + describe(got.to) + ", the model " + describe(want.to));
  const Selection &g = got.result.counts, &w = want.result.counts;
  check(g.moved == w.moved && g.examined == w.examined, what + ": moved " + std::to_string(g.moved) + " examined " +
                                                            std::to_string(g.examined) + ", the model " +
                                                            std::to_string(w.moved) + " " + std::to_string(w.examined));
  check(g.hasResult == w.hasResult && got.result.error.has_value() == want.result.error.has_value(), what + ": flags");
  const auto errorText = [](const Ended& e) { return e.error ? e.error->message : std::string(); };
  check(got.result.error == want.result.error,
        what + ": error " + shown(errorText(got.result)) + ", the model " + shown(errorText(want.result)));
  check(got.events == want.events, what + ": progress " + describe(got.events) + ", the model " + describe(want.events));
}

}  // namespace

// Parameters are taken from the input first and the entries from what remains. The expected
// outcome is worked out once, then each engine runs on fresh lists and is compared with it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  const std::uint8_t kind = in.byte() % 4;
  const std::size_t steps[] = {0, 1, 2, 3, 7, kSelectionProgressStep};
  const std::size_t step = steps[in.byte() % 6];
  const std::uint8_t stopChoice = in.byte() % 12;
  const std::int64_t stopAfter = stopChoice < 8 ? stopChoice : kNever;  // 0: set before the run
  // A stop raised in position call n is noticed at the checkpoint after it, which is number n
  // counted from 0. With stopAfter 2 and step 3 in the counting-after walk, positions 3 and 6 are
  // reported and the ninth counted entry halts the run. With step 0 there are no position calls,
  // so only a stop set beforehand can be seen.
  const std::int64_t haltAt = stopAfter == 0 ? 0 : (step && stopAfter != kNever ? stopAfter : kNever);
  std::vector<std::string> toBefore;
  if (in.flag()) toBefore.push_back("held");

  // The criterion's parameters, then the entries, one a line.
  std::string mask, search, low, high;
  std::vector<std::string> prefixItems;
  PatternCriteria criteria;
  int pattern = -1;
  switch (kind) {
    case 0: mask = in.until('\n'); break;
    case 1:
      pattern = static_cast<int>(in.byte() % (kPatternCount + 1)) - 1;  // -1: none checked
      // Patterns above the chosen one are checked at random too. With the lower ones cleared
      // below, `pattern` is the lowest checked one, and the model expects that one alone to
      // decide.
      for (std::size_t i = 0; i < kPatternCount; ++i) criteria.checked[i] = pattern >= 0 && (in.byte() & 3) == 0;
      if (pattern >= 0) {
        criteria.checked[static_cast<std::size_t>(pattern)] = true;
        for (int i = 0; i < pattern; ++i) criteria.checked[static_cast<std::size_t>(i)] = false;
      }
      criteria.searchText = std::string(in.until('\n'));
      criteria.runLength = static_cast<int>(in.byte() % 24) - 1;  // -1 and 0 are out of range
      criteria.digitCount = static_cast<int>(in.byte() % 24) - 1;
      criteria.digit = static_cast<int>(in.byte() % 12) - 1;
      // One value just past the upper limit, which the small random lengths may not reach.
      if (in.byte() == 255) criteria.runLength = kLongestRun + 1;
      break;
    case 2: prefixItems = split(in.until('\n'), ';'); break;
    case 3:
      low = in.until('\n');
      high = in.until('\n');
      break;
  }
  const std::vector<std::string> entries = split(in.rest(), '\n');

  Judge judge;
  bool beforeEach = false;
  std::string error;
  switch (kind) {
    case 0: {
      beforeEach = true;
      const std::vector<std::string> items = split(mask, ',');
      // Item k is compared with character k + 1, so an entry's first character is never looked at.
      // An empty item accepts anything, even a missing character, while an item longer than one
      // character matches nothing. The mask "3,,5" moves "1385": 3 at index 1, 5 at index 3.
      judge = [items](const std::string& e) {
        for (std::size_t k = 0; k < items.size(); ++k) {
          if (items[k].empty()) continue;
          if (items[k].size() > 1 || e.size() <= k + 1 || e[k + 1] != items[k][0]) return Verdict::Keep;
        }
        return Verdict::Move;
      };
      break;
    }
    case 1: {
      const std::string s = criteria.searchText;
      // A negative parameter wraps to a huge length here, which does no harm: the range checks
      // below set an error for the pattern that uses it, and then the judge is never called.
      const auto n = static_cast<std::size_t>(criteria.runLength), count = static_cast<std::size_t>(criteria.digitCount);
      const char digit = static_cast<char>('0' + criteria.digit);
      const auto inRange = [](int v) { return v >= 1 && v <= kLongestRun; };
      switch (pattern) {
        case -1: judge = [](const std::string&) { return Verdict::Keep; }; break;
        // An empty search text moves nothing; the test is needed because find would report it in
        // every entry.
        case 0: judge = [s](const std::string& e) { return moveWhen(!s.empty() && e.find(s) != std::string::npos); }; break;
        case 1:
          if (!inRange(criteria.runLength)) error = "run length out of range";
          judge = [n](const std::string& e) { return moveWhen(hasRun(e, n, isDigit)); };
          break;
        case 2:
          if (!inRange(criteria.digitCount)) error = "digit count out of range";
          else if (criteria.digit < 0 || criteria.digit > 9) error = "digit out of range";
          judge = [count, digit](const std::string& e) {
            return moveWhen(hasRun(e, count, [digit](char c) { return c == digit; }));
          };
          break;
        case 3: case 4: case 5: {
          // Patterns 3, 4 and 5 ask for the last 4, 5 and 6 characters to be one digit.
          const std::size_t tail = static_cast<std::size_t>(pattern) + 1;
          judge = [tail](const std::string& e) { return moveWhen(tailOneDigit(e, tail)); };
          break;
        }
        case 6: case 7: {
          const bool abab = pattern == 6;
          judge = [abab](const std::string& e) {
            if (e.size() < 4) return Verdict::Skip;
            const char *t = e.data() + e.size() - 4;
            // "1212" fits the first form and "1122" the second; "1111" fits neither because the
            // two characters must differ. Nothing here asks for digits.
            return moveWhen(abab ? t[0] == t[2] && t[1] == t[3] && t[0] != t[1] : t[0] == t[1] && t[2] == t[3] && t[1] != t[2]);
          };
          break;
        }
        default: {
          const std::size_t tail = static_cast<std::size_t>(pattern) - 4;  // 4 to 7
          // The length is tested first because ascendingTail relies on it.
          judge = [tail](const std::string& e) { return e.size() < tail ? Verdict::Skip : moveWhen(ascendingTail(e, tail)); };
          break;
        }
      }
      break;
    }
    case 2:
      // Exactly three characters are compared, so an item of any other length never matches.
      judge = [prefixItems](const std::string& e) {
        if (e.size() < 3) return Verdict::Skip;
        for (const std::string& item : prefixItems)
          if (item == e.substr(0, 3)) return Verdict::Move;
        return Verdict::Keep;
      };
      break;
    case 3: {
      // Bounds and entries go through the same reading: text that is no number counts as 0 and
      // falls within a range that includes 0. A low bound above the high one moves nothing.
      const std::int64_t lo = value(low), hi = value(high);
      judge = [lo, hi](const std::string& e) {
        if (e.size() < 3) return Verdict::Skip;
        const std::int64_t v = value(e);
        return moveWhen(lo <= v && v <= hi);
      };
      break;
    }
  }
  // A refused parameter comes before a stop: even with the flag set in advance, the parameter's
  // error is expected.
  const Outcome want = error.empty() ? model(entries, toBefore, judge, beforeEach, step, haltAt)
                                     : failedModel(entries, toBefore, error);

  const bool twoEngines = kind == 1 && pattern >= 1 && pattern <= 4;
  for (const PatternEngine engine : {PatternEngine::Scan, PatternEngine::Pcre2}) {
    // Scan comes first in the list, so leaving here still gives every input one run.
    if (engine == PatternEngine::Pcre2 && !twoEngines) break;
    NumberList from, to;
    // Built anew for each engine, since a run changes both lists.
    for (const std::string& e : entries) from.append(e);
    for (const std::string& e : toBefore) to.append(e);
    StopFlag stop(stopAfter == 0);
    Recorder recorder(stop, stopAfter);
    Outcome got;
    switch (kind) {
      case 0: got.result = endOf(selectByMask(from, to, mask, {&recorder, &stop, step})); break;
      case 1: got.result = endOf(selectByPattern(from, to, criteria, engine, {&recorder, &stop, step})); break;
      case 2: got.result = endOf(selectByPrefixes(from, to, prefixItems, {&recorder, &stop, step})); break;
      case 3: got.result = endOf(selectByRange(from, to, low, high, {&recorder, &stop, step})); break;
    }
    for (std::size_t i = 0; i < from.size(); ++i) got.from.emplace_back(from[i]);
    for (std::size_t i = 0; i < to.size(); ++i) got.to.emplace_back(to[i]);
    got.events = recorder.events;
    compare(got, want, std::string(kind == 0 ? "mask" : kind == 1 ? "pattern " + std::to_string(pattern) : kind == 2 ? "carrier" : "range") +
                           (engine == PatternEngine::Pcre2 ? " (PCRE2)" : ""));
  }
  // Checks the exported tail test directly, whatever the kind of selection, with lengths from 0 to
  // 8 and so beyond the 4 to 7 the patterns use. The conditions before ascendingTail keep its
  // precondition and make length 0 false.
  for (const std::string& e : entries)
    for (std::size_t n = 0; n <= 8; ++n)
      check(IsAscendingTail(e, n) == (n != 0 && e.size() >= n && ascendingTail(e, n)), "IsAscendingTail(" + shown(e) + ")");
  return 0;
}
