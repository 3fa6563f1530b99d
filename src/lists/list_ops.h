#pragma once
// The list commands that may run long: sort, de-duplication, the number filter and shuffle.
// Plain functions of the worker shape: a list in, a Result out, a WorkControl (progress, stop
// flag, step) last. They never throw; a failure (out of memory at any allocation, an unreadable
// file) comes back as the Result's Error and leaves the list as it was; a sink that threw leaves
// it whole; a stop is an Error of the kind Stopped (see each command for what was done). A
// command that counts entries tells, after a failure or a stop, those removed by then as the
// Result's reached(). The
// source-list forms are the workers' work; the "target" forms are the variants the window runs
// on its own thread, where the sink's position() is also the moment to let pending window
// events run.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lists/number_list.h"
#include "lists/progress.h"
#include "platform/result.h"

namespace vornix {

//! Progress step of de-duplication, in entries.
inline constexpr std::size_t kDuplicateProgressStep = 20000;
//! Progress step of the number filter, in entries.
inline constexpr std::size_t kFilterProgressStep = 500;
//! Entries between two looks at the stop flag in the sort and the shuffle (which the window
//! shows with its busy gauge; a caller may still watch them through a progress sink).
inline constexpr std::size_t kStopCheckStep = std::size_t{1} << 16;

//! Receives texts one at a time, in order; a view is valid only during the call.
class TextSink {
public:
  virtual ~TextSink() = default;
  virtual void put(std::string_view text) = 0;
  //! Every entry of `texts`, in order, as put() of each would.
  virtual void putAll(const NumberList& texts) {
    for (std::size_t i = 0; i < texts.size(); ++i) put(texts[i]);
  }
  //! For a sink that writes each text as a line, the end of every line; empty for other sinks.
  //! Work that makes its texts on several threads then makes their lines there too and hands
  //! them to putLines() in order.
  virtual std::string_view lineEnd() const { return {}; }
  //! Whole lines, each text followed by lineEnd(), as put() of each text would write them
  //! (called only when lineEnd() is not empty). The sink may take the bytes: `lines` is then
  //! left empty, perhaps with room of the sink's own.
  virtual void putLines(std::string& lines) { (void)lines; }
};

//! A sink that appends every text to a list.
class ListAppender final : public TextSink {
public:
  explicit ListAppender(NumberList& list) : list_(list) {}
  void put(std::string_view text) override { list_.append(text); }
  void putAll(const NumberList& texts) override { list_.append(texts); }

private:
  NumberList& list_;
};

//! A sink that keeps nothing: for a pass whose value (the texts left out) is all that is wanted.
class DiscardingSink final : public TextSink {
public:
  void put(std::string_view) override {}
  void putAll(const NumberList&) override {}
};

// --- Sort ----------------------------------------------------------------------------------

//! Hands every entry of `list` to `out` in ascending order of CompareNumbers; entries of equal
//! value keep their relative order. Each entry's value is read once. The stop flag is read
//! every step (kStopCheckStep) entries of the pass that reads the values and of the pass that
//! writes them out, and each such look reports start(2n) first, then position(entries passed +
//! 1) (the writing pass counting from n), and done() at the end. Stopped or failed: `out` may
//! have had part of the entries.
Result<void> forEachInNumberOrder(const NumberList& list, TextSink& out, const WorkControl& control = {});

//! Sorts `list` in place into the order of forEachInNumberOrder, with its stop flag and
//! progress. Stopped or failed: unchanged.
Result<void> sortNumbers(NumberList& list, const WorkControl& control = {});

// --- De-duplication --------------------------------------------------------------------------

//! The bucket that orders survivors: the CRC-8 (polynomial 0x07, initial value 0, no final
//! exclusive-or) of the text's bytes; a text of 32 bytes or more enters only with its bytes at
//! positions 0, k, 2k, ... below its length - 1, where k = length / 32 + 1.
std::uint8_t duplicateBucket(std::string_view text);

//! The order in which de-duplication keeps distinct texts: by bucket, then by ascending unsigned
//! bytes, a text before any longer text that begins with it.
bool survivesBefore(std::string_view a, std::string_view b);

//! Hands one copy of every distinct text of `list` to `out`, in survivor order; the value is the
//! number of copies left out. Reports start(n), then position(c + 1) for every c % step == 0
//! among the entries judged so far (the step kDuplicateProgressStep; the stop flag is read at
//! the same moments, every kStopCheckStep entries when the step is 0, which reports none), and
//! leaves done() to the caller. Stopped or failed: `out` may have had part of the texts.
Result<std::size_t> forEachDistinct(const NumberList& list, TextSink& out, const WorkControl& control = {});

//! The source-list de-duplication: keeps one copy of every distinct text, in survivor order;
//! a list without duplicates is left exactly as it was. The value is the entries removed.
//! Progress as forEachDistinct, then done(). Stopped or failed: the list is unchanged.
Result<std::size_t> removeDuplicates(NumberList& list, const WorkControl& control = {});

//! The target-list de-duplication: as removeDuplicates, but the list is put into survivor
//! order also when nothing was removed. The window's gauge gets the same calls: start(n) sets
//! its maximum, position(i + 1) its value, done() hides it.
Result<std::size_t> removeTargetDuplicates(NumberList& list, const WorkControl& control = {});

//! The message that reports a de-duplication: "共清除[N]个重复号码！" (UTF-8).
std::string duplicatesRemovedMessage(std::size_t removed);

// --- Number filter ---------------------------------------------------------------------------

//! The source-list filter: removes every entry whose whole text equals a line of the file at
//! `filterFile` (read by the import line rules, empty lines included); the value is the entries
//! removed. Progress: start(the file's line count), then, walking the list from its last entry
//! to its first, at every index i with i % step == 0 (kFilterProgressStep): position(the list's
//! entry count once entry i has been judged and, if it matched, deleted, minus i, plus 1), and
//! done() at the end. A file that cannot be read reports nothing, leaves the list unchanged and
//! comes back as an error. A stop keeps every entry not yet judged: those from the index where
//! the flag was seen down to the first.
Result<std::size_t> filterNumbers(NumberList& list, const std::string& filterFile, const WorkControl& control = {});

//! The target-list filter: as filterNumbers, but the gauge's value at index i is the entry
//! count once entry i has been judged, minus i, minus 1 (it may be -1; the gauge clamps).
Result<std::size_t> filterTargetNumbers(NumberList& list, const std::string& filterFile,
                                        const WorkControl& control = {});

// --- Shuffle ---------------------------------------------------------------------------------

//! Entries that the shuffle puts into random order on one thread before it merges them.
inline constexpr std::size_t kShuffleChunk = std::size_t{1} << 15;

//! Puts the entries into a uniformly random order, with 64-bit Mersenne twisters seeded from the
//! system's random source: a list of up to `chunk` entries by Fisher-Yates; a longer one halved
//! until its parts hold at most `chunk` entries, each part shuffled so on its own, and the halves
//! merged back by fair coins into uniformly shuffled wholes, level by level, on every thread
//! (MergeShuffle). The stop flag is read every step (kStopCheckStep) exchanges of the first stage
//! (a batch of parts at a time) and between the merging levels, each look of the first kind
//! reported as position(exchanges done + 1) after start(n), and done() at the end. A stop leaves
//! some permutation of the entries; a failure, the list as it was.
Result<void> shuffleNumbers(NumberList& list, const WorkControl& control = {});
//! The same with a fixed seed: one seed, one order, whatever the number of threads (for tests
//! and benchmarks; tests shrink `chunk` to reach the merges with a few entries).
Result<void> shuffleNumbers(NumberList& list, std::uint64_t seed, std::size_t chunk = kShuffleChunk,
                            const WorkControl& control = {});

}  // namespace vornix
