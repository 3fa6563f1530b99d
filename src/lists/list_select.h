#pragma once
// The three selections of the move bar: every entry of `from` that meets a condition is moved to
// the end of `to`, in `from`'s order (duplicates included); the rest keep their order in `from`.
// One stable pass (NumberList::moveIf), the result exactly that of walking `from` and moving
// one entry at a time. Plain functions of the worker shape: lists in, a Result out, a
// WorkControl last; they never throw.
//
// Progress, as each selection defines it: start(the entries of `from`), position(examined) at
// the selection's step (kSelectionProgressStep), done(examined) at the end of a complete run
// (done() carries no value: the count is the Selection's `examined`). The stop flag is read
// where a position is due (with a step of 0, which reports none, at the same moments of
// kSelectionProgressStep). A stop or a failure (memory exhausted while `to` grows, a sink that
// throws) ends the run at that entry and posts no done(): the entries moved so far are in `to`
// and gone from `from`, every other entry is once in `from`, in its order; the Error's Result
// tells how far the run got (reached()), as every failed selection does.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lists/list_ops.h"
#include "lists/number_list.h"
#include "lists/progress.h"
#include "platform/result.h"

namespace vornix {

//! Progress step of the selections, in examined entries.
inline constexpr std::size_t kSelectionProgressStep = 500;

//! A run of a selection: what it moved and examined.
struct Selection {
  std::size_t moved = 0;     //!< entries moved to `to`
  std::size_t examined = 0;  //!< entries counted (the selection's skip rule leaves some out)
  bool hasResult = false;    //!< the run was complete and `to` holds an entry (whether or not this run moved any)
};

//! The message of a selection that failed part-way, with the entries it had moved by then:
//! "挑选未完成：CAUSE\n已移动N个号码，其余号码仍在原列表中。" (CAUSE as workFailureText gives it).
std::string selectionFailedMessage(const Error& error, std::size_t moved);

// --- Digit mask ----------------------------------------------------------------------------

//! The mask's items: the text split at "," (an empty item between two commas or after the last
//! one counts). Item K (from 1) stands for character position K + 1 of a number.
std::vector<std::string> maskItems(std::string_view mask);

//! Moves every entry whose character at position K + 1 equals item K for every non-empty item
//! (the entry needs at least K + 1 characters; its first character is never tested; bytes are
//! compared exactly; an item of more than one byte equals no character). An all-empty mask
//! moves every entry. Every entry is counted. Progress: position(examined) before each entry
//! whose count so far is a multiple of `step` (0 included), done at the end.
Result<Selection> selectByMask(NumberList& from, NumberList& to, std::string_view mask,
                               const WorkControl& control = {});

//! The same with the mask as the dialog's cells, one per position (cell K, from 1, for character
//! position K + 1), never joined into a text: an empty cell is not tested, a cell of one digit
//! "0" to "9" must equal that character, and any other cell (a pasted "," or letter, a wider
//! text) equals no character, so the cells after it keep their positions.
Result<Selection> selectByMaskCells(NumberList& from, NumberList& to, const std::vector<std::string>& cells,
                                    const WorkControl& control = {});

// --- Patterns -------------------------------------------------------------------------------

//! The pattern dialog's twelve criteria, in the order of its check boxes; the first checked one
//! alone applies, none checked moves nothing.
enum class Pattern : std::uint8_t {
  Contains = 0,   //!< SearchText occurs in the entry (an empty SearchText occurs nowhere)
  Run,            //!< RunLength equal digits in a row: "([0-9])\1{RunLength-1}"
  DigitRun,       //!< DigitCount copies of Digit in a row: "([Digit])\1{DigitCount-1}"
  TailAAAA,       //!< the last four one digit: "([0-9])\1{3}" on the tail
  TailAAAAA,      //!< "([0-9])\1{4}" on the tail
  TailAAAAAA,     //!< the last six one digit
  TailABAB,       //!< c1 = c3, c2 = c4, c1 != c2 (skip when shorter than 4)
  TailAABB,       //!< c1 = c2, c3 = c4, c2 != c3 (skip when shorter than 4)
  TailABCD,       //!< IsAscendingTail(4) (skip when shorter than 4)
  TailABCDE,      //!< IsAscendingTail(5) (skip when shorter than 5)
  TailABCDEF,     //!< IsAscendingTail(6) (skip when shorter than 6)
  TailABCDEFG,    //!< IsAscendingTail(7) (skip when shorter than 7)
};
inline constexpr std::size_t kPatternCount = 12;

struct PatternCriteria {
  std::array<bool, kPatternCount> checked{};  //!< the check boxes chk1 ... chk12
  std::string searchText;                     //!< sp1
  int runLength = 2;                          //!< sp2 (2 to 10)
  int digitCount = 2;                         //!< sp31 (1 to 10)
  int digit = 0;                              //!< sp32 (0 to 9)
};

//! How Run, DigitRun, TailAAAA and TailAAAAA are judged: by a scan of the entry that gives the
//! expression's answer (the default, several times faster), or by the expression itself,
//! compiled once per run by PCRE2 (JIT where available).
enum class PatternEngine : std::uint8_t { Scan, Pcre2 };

//! The longest run a Run or DigitRun criterion can ask for: PCRE2 repeats at most 65535 times.
inline constexpr int kLongestRun = 65536;

//! The last n characters of `number` are the decimal texts of d, d + 1, ..., d + n - 1 for the
//! digit d they begin with (ascending endings stop at 9).
bool IsAscendingTail(std::string_view number, std::size_t n);

//! Moves every entry that meets the first checked criterion. A skipped entry (a tail test on
//! an entry too short for it, where the criterion says skip) stays and is not counted.
//! Progress: position(examined) after each counted entry when examined is a multiple of `step`.
//! A run length or digit count outside 1 to kLongestRun, or a digit outside 0 to 9, in the
//! criterion that applies is a failure before anything is judged (no progress).
Result<Selection> selectByPattern(NumberList& from, NumberList& to, const PatternCriteria& criteria,
                                  PatternEngine engine = PatternEngine::Scan, const WorkControl& control = {});

// --- Carrier and range ----------------------------------------------------------------------

//! Moves every entry of at least 3 characters whose first three characters equal one of
//! `prefixItems` exactly (the carrier setting read by the item reading, empty items dropped;
//! no items move nothing). Shorter entries stay and are not counted. Progress: position(examined)
//! after each counted entry when examined is a multiple of `step`.
Result<Selection> selectByPrefixes(NumberList& from, NumberList& to, const std::vector<std::string>& prefixItems,
                                   const WorkControl& control = {});

//! The same with the range test: the entry read as a signed 64-bit decimal integer (0 when it is
//! not one) lies within [low, high], both read the same way.
Result<Selection> selectByRange(NumberList& from, NumberList& to, std::string_view low, std::string_view high,
                                const WorkControl& control = {});

}  // namespace vornix
