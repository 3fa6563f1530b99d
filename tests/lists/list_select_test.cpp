/*
 * Checks the selections that move entries from one number list into another, by digit mask,
 * pattern, three-character prefix or value range. A case table names the entries, the ones that
 * must move and how many the rule judged; most tables go through one helper that runs the
 * selection and compares both lists and the counts. A recording progress sink supplies the order
 * of events, and can raise a stop flag or an allocation failure in the middle of a run. The
 * pattern expressions are also compared with grep over generated lines, so their expected results
 * don't rest on hand-written tables alone.
 */
#include "lists/list_select.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "failing_allocation.h"
#include "support/number_lists.h"
#include "support/temp_dir.h"

namespace vornix {
namespace {

using test::contents;
using Texts = std::vector<std::string>;

// Keeps order and duplicates, since the tests compare whole sequences and several of them hold
// equal entries.
NumberList listOf(const Texts& items) {
  NumberList list;
  for (const auto& s : items) list.append(s);
  return list;
}

//! Records every call ("start 6", "position 2", "done"); sets a stop flag or makes the next
//! allocation fail at the position report number `trigger` (1-based).
class RecordingSink : public ProgressSink {
public:
  std::vector<std::string> events;
  StopFlag* stopAt = nullptr;
  bool failAllocation = false;
  // At 0 neither effect fires, because the first report is already number 1. It counts reports and
  // not the reported value: with step 2 the mask's second report is "position 2", the pattern's is
  // "position 4".
  int trigger = 0;

  void start(std::int64_t total) override { events.push_back("start " + std::to_string(total)); }
  void position(std::int64_t reached) override {
    events.push_back("position " + std::to_string(reached));
    // The event is stored before the effects, so the report that triggers them still shows in
    // `events`.
    if (++positions_ != trigger) return;
    if (stopAt) stopAt->store(true);
    // This has to come after the push_back above: armed earlier, the failure could strike the
    // sink's own vector or string instead of the selection under test.
    if (failAllocation) test::failNextAllocation();
  }
  void done() override { events.push_back("done"); }

private:
  int positions_ = 0;
};

// The other fields keep their defaults; a test that needs a text, length or digit sets it on the
// returned copy.
PatternCriteria only(Pattern p) {
  PatternCriteria c;
  c.checked[static_cast<size_t>(p)] = true;
  return c;
}

//! The entries of `all` that `moved` does not name, in order: what a selection leaves in `from`.
Texts without(const Texts& all, const Texts& moved) {
  // A multiset, so that each moved copy takes out one copy only: {"1","1","2"} without {"1"} keeps
  // {"1","2"}. With equal entries the earliest copies are the ones dropped, which makes no
  // difference when equal entries get the same verdict.
  std::multiset<std::string> out(moved.begin(), moved.end());
  Texts kept;
  for (const std::string& s : all) {
    if (auto it = out.find(s); it != out.end()) out.erase(it);
    else kept.push_back(s);
  }
  return kept;
}

using SelectionRun = std::function<Result<Selection>(NumberList& from, NumberList& to)>;

//! Runs `select` from a list of `entries` into an empty one: it must move `moved`, in order,
//! leave the others in their order, count `examined` and complete.
void expectMoves(const SelectionRun& select, const Texts& entries, const Texts& moved, size_t examined) {
  // Both lists are new for each call, so a table case can't see what an earlier case or engine
  // moved.
  NumberList from = listOf(entries), to;
  const Result<Selection> r = select(from, to);
  // A failed assertion leaves this helper only; the caller goes on with its next case, and
  // SCOPED_TRACE tells which case failed.
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(contents(to), moved);
  EXPECT_EQ(contents(from), without(entries, moved));
  EXPECT_EQ(r.value().moved, moved.size());
  EXPECT_EQ(r.value().examined, examined);
  // Holds because `to` began empty. With a target that already held entries, hasResult can be true
  // although nothing moved.
  EXPECT_EQ(r.value().hasResult, !moved.empty());
}

// --- Digit mask ----------------------------------------------------------------------------

TEST(MaskItems, SplitsAtEveryComma) {
  // No text still makes one empty item, and a comma at the end opens another empty one: n commas
  // give n + 1 items, as in the last check, where 10 commas give 11.
  EXPECT_EQ(maskItems(""), Texts{""});
  EXPECT_EQ(maskItems("3,8"), (Texts{"3", "8"}));
  EXPECT_EQ(maskItems(",,5,"), (Texts{"", "", "5", ""}));
  EXPECT_EQ(maskItems("3,8,,,,,,,6,,").size(), 11u);
}

// Item i, counted from 0, is compared with the character at index i + 1, and an empty item tests
// nothing. In "3,8,,,,,,,6,," the items 0, 1 and 8 are set, so "13812345768" moves for its '3',
// '8' and '6' at indexes 1, 2 and 9, while "13812345678" has '7' at index 9 and stays.
TEST(SelectByMask, MovesTheEntriesWhosePositionsHoldTheItems) {
  struct Case {
    const char* name;
    std::string mask;
    Texts entries;
    Texts moved;
  };
  // An entry that ends before a tested position doesn't match, but with no position tested even
  // the empty entry moves. Twelve commas before the 5 make it item 12, which asks for index 13 and
  // so for at least 14 characters.
  const std::vector<Case> cases = {
      {"second and third character, tenth",
       "3,8,,,,,,,6,,",
       {"13812345768", "13812345678", "13912345768", "23800000060"},
       {"13812345768", "23800000060"}},
      {"the first character is never tested", "3,,,,,,,,,,", {"13", "93", "3", "x3y"}, {"13", "93", "x3y"}},
      {"the last position needs all twelve characters",
       ",,,,,,,,,,9",
       {"12345678909", "123456789019", "1234567890129"},
       {"123456789019"}},
      {"an entry too short for a fixed position stays", ",,,,,,,,,,9", {"1", "", "19"}, {}},
      {"all empty moves every entry, the empty one too", ",,,,,,,,,,", {"", "1", "abc"}, {"", "1", "abc"}},
      {"the empty mask is all empty", "", {"", "1"}, {"", "1"}},
      {"a non-digit item is compared as it is", "a,,,,,,,,,,", {"1a", "1b", "1A"}, {"1a"}},
      {"bytes are compared exactly", "\xD6,,,,,,,,,,", {"1\xD6", "1\xD7"}, {"1\xD6"}},
      {"an item of two characters equals none", "38,,,,,,,,,,", {"138", "1388", "13"}, {}},
      {"items past the eleventh count as well", ",,,,,,,,,,,,5", {"12345678901235", "1234567890123"}, {"12345678901235"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The mask counts each entry it looks at, however short, so `examined` is the size of the
    // list.
    expectMoves([&](NumberList& f, NumberList& t) { return selectByMask(f, t, c.mask); }, c.entries, c.moved,
                c.entries.size());
  }
}

// Unlike the text mask, where "a" matches the character 'a', a cell that is neither empty nor one
// digit lets no entry through. {"", "", "5"} tests index 3: "13450000000" has '5' there and moves,
// "13005000000" has it at index 4 and stays, and "135" is too short. Fewer than eleven cells are
// accepted, and the positions they don't reach are not tested.
TEST(SelectByMaskCells, EachCellKeepsItsPositionAndOnlyADigitOrNothingIsATest) {
  struct Case {
    const char* name;
    Texts cells;
    Texts entries;
    Texts moved;
  };
  // Joined at "," and split again, {",", "", "5"} would test "5" at the fifth character and drop
  // the first cell: "13005000000" would move.
  const std::vector<Case> cases = {
      {"a digit tests its own position", {"", "", "5"}, {"13450000000", "13005000000", "135"}, {"13450000000"}},
      {"a pasted comma matches nothing and shifts nothing", {",", "", "5"}, {"13450000000", "13005000000", "1,45"}, {}},
      {"a letter matches nothing, not even itself", {"a"}, {"1a", "1b"}, {}},
      {"a wide character matches nothing", {"\xE4\xB8\xAD"}, {"1\xE4\xB8\xAD"}, {}},
      {"two characters match nothing", {"38"}, {"138", "1388"}, {}},
      {"the eleventh cell is the twelfth character", {"", "", "", "", "", "", "", "", "", "", "9"},
       {"12345678909", "123456789019"}, {"123456789019"}},
      {"all empty moves every entry", {"", ""}, {"", "x"}, {"", "x"}},
      {"no cells move every entry", {}, {"", "x"}, {"", "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectMoves([&](NumberList& f, NumberList& t) { return selectByMaskCells(f, t, c.cells); }, c.entries, c.moved,
                c.entries.size());
  }
}

// --- Patterns -------------------------------------------------------------------------------

TEST(SelectByPattern, EachCriterionMovesItsMatchesAndLeavesTheNearMisses) {
  struct Case {
    const char* name;
    PatternCriteria criteria;
    Texts entries;
    Texts moved;
    // The AAAA to AAAAAA tails count short entries too, while ABAB, AABB and the ascending tails
    // skip them. With ABAB, "121" and "" are passed over, so six entries give 4.
    size_t examined;  // entries too short for a tail test that skips are not counted
  };
  // Starts from a single checked pattern and lets the callback fill in its parameters, so each
  // table row can hold its criteria in one expression.
  auto with = [](Pattern p, auto&& set) {
    PatternCriteria c = only(p);
    set(c);
    return c;
  };
  // The near misses fix where each rule ends. ABAB and AABB need two different characters, so
  // "1111" matches neither, but they take letters, as "abab" and "xxyy" show. The AAAA tail takes
  // digits alone: "1aaaa" stays. A run may be longer than asked for and may stand anywhere in the
  // entry.
  const std::vector<Case> cases = {
      {"contains", with(Pattern::Contains, [](auto& c) { c.searchText = "520"; }),
       {"13852013140", "13850213140", "520", "52"}, {"13852013140", "520"}, 4},
      {"contains an empty text: nowhere", only(Pattern::Contains), {"", "1"}, {}, 2},
      {"run of 3", with(Pattern::Run, [](auto& c) { c.runLength = 3; }),
       {"13800012345", "13800123456", "11123456789", "12345678999", "1x11", "99a9"},
       {"13800012345", "11123456789", "12345678999"}, 6},
      {"run of 10 in an entry of 12", with(Pattern::Run, [](auto& c) { c.runLength = 10; }),
       {"155555555559", "15555555559", "555555555", "5555555555"}, {"155555555559", "5555555555"}, 4},
      {"run across the eighth and ninth character", with(Pattern::Run, [](auto& c) { c.runLength = 4; }),
       {"13456777789", "13456778789", "1234567777777777", "12345678900000000"},
       {"13456777789", "1234567777777777", "12345678900000000"}, 4},
      {"digit run: count copies of the digit", with(Pattern::DigitRun, [](auto& c) { c.digitCount = 3, c.digit = 8; }),
       {"13888123456", "13881234568", "13777123456", "888"}, {"13888123456", "888"}, 4},
      {"digit run of 1: contains the digit", with(Pattern::DigitRun, [](auto& c) { c.digitCount = 1, c.digit = 0; }),
       {"13912345678", "13012345678", "abc"}, {"13012345678"}, 3},
      {"tail AAAA", only(Pattern::TailAAAA),
       {"13812348888", "13812388889", "13888881234", "8888", "888", "1aaaa"}, {"13812348888", "8888"}, 6},
      {"tail AAAAA", only(Pattern::TailAAAAA),
       {"13812399999", "13812349999", "99999", "9999"}, {"13812399999", "99999"}, 4},
      {"tail AAAAAA: counted also when shorter", only(Pattern::TailAAAAAA),
       {"13800000000", "13800000001", "000000", "00000", ""}, {"13800000000", "000000"}, 5},
      {"tail ABAB", only(Pattern::TailABAB),
       {"13812341212", "13812341111", "13812341221", "abab", "121", ""}, {"13812341212", "abab"}, 4},
      {"tail AABB", only(Pattern::TailAABB),
       {"13812341122", "13812341111", "13812341212", "xxyy", "112"}, {"13812341122", "xxyy"}, 4},
      {"tail ABCD", only(Pattern::TailABCD),
       {"13812341234", "13812346789", "13812347890", "13812344321", "0123", "123"},
       {"13812341234", "13812346789", "0123"}, 5},
      {"tail ABCDE", only(Pattern::TailABCDE), {"13812345678", "13812356789", "13812367890", "1234"},
       {"13812345678", "13812356789"}, 3},
      {"tail ABCDEF", only(Pattern::TailABCDEF), {"13812345678", "13812456789", "13812456788", "12345"},
       {"13812345678", "13812456789"}, 3},
      {"tail ABCDEFG", only(Pattern::TailABCDEFG), {"13812345678", "13823456789", "13834567890", "123456"},
       {"13812345678", "13823456789"}, 3},
      {"the first checked criterion alone applies",
       [] {
         PatternCriteria c = only(Pattern::TailABCD);
         // Set after TailABCD and still the one that applies, so the order of checking has no
         // influence. "13812341234" would move under TailABCD and has to stay here.
         c.checked[static_cast<size_t>(Pattern::TailAAAA)] = true;
         return c;
       }(),
       {"13812341234", "13812348888"}, {"13812348888"}, 2},
      {"none checked: nothing moves", PatternCriteria{}, {"13812348888", ""}, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both engines must give the same lists and the same `examined`; a row that held for just one
    // of them would make the choice of engine visible to callers.
    for (PatternEngine engine : {PatternEngine::Scan, PatternEngine::Pcre2})
      expectMoves([&](NumberList& f, NumberList& t) {
        return selectByPattern(f, t, c.criteria, engine);
      }, c.entries, c.moved, c.examined);
  }
}

// A refused criterion must leave no trace: no progress event, not even "start", and the entry
// still in `from`. The result still carries a reached state with nothing examined, so a caller can
// read the counts after this failure as after any other.
TEST(SelectByPattern, RefusesCountsThePatternCannotExpress) {
  struct Case {
    const char* name;
    Pattern pattern;
    int runLength, digitCount, digit;
  };
  // Each row breaks one limit and keeps the values its pattern uses otherwise in range, so the
  // refusal can have no other cause. A digit must lie in 0 to 9, and a count must be at least 1.
  const std::vector<Case> cases = {
      {"run of 0", Pattern::Run, 0, 2, 0},
      {"run longer than a repeat can be", Pattern::Run, kLongestRun + 1, 2, 0},
      {"digit count of 0", Pattern::DigitRun, 2, 0, 5},
      {"digit 10", Pattern::DigitRun, 2, 2, 10},
      {"digit -1", Pattern::DigitRun, 2, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PatternCriteria criteria = only(c.pattern);
    criteria.runLength = c.runLength, criteria.digitCount = c.digitCount, criteria.digit = c.digit;
    NumberList from = listOf({"13800000000"}), to;
    RecordingSink sink;
    const Result<Selection> r = selectByPattern(from, to, criteria, PatternEngine::Scan, {.progress = &sink});
    ASSERT_FALSE(r);
    EXPECT_NE(r.error(), "");
    ASSERT_NE(r.reached(), nullptr);
    EXPECT_EQ(r.reached()->examined, 0u);
    EXPECT_TRUE(sink.events.empty());
    EXPECT_EQ(from.size(), 1u);
  }
  // The longest run is expressible.
  PatternCriteria longest = only(Pattern::Run);
  // The limit itself is included: of the two entries, the one of kLongestRun sevens moves and the
  // one that is a single seven shorter stays.
  longest.runLength = kLongestRun;
  NumberList from = listOf({std::string(kLongestRun, '7'), std::string(kLongestRun - 1, '7')}), to;
  for (PatternEngine engine : {PatternEngine::Scan, PatternEngine::Pcre2}) {
    // A selection takes entries out of its source, so each engine works on its own copy of `from`.
    NumberList f = from, t;
    const Result<Selection> r = selectByPattern(f, t, longest, engine);
    EXPECT_TRUE(r) << r.error();
    EXPECT_EQ(t.size(), 1u);
  }
}

// Looks at the last n characters, each of which must be a digit one above the digit before it. For
// "1383456789" and 7 these are "3456789", which passes; for "13834567890" they are "4567890",
// where 0 follows 9 and fails. A number shorter than n fails, one digit alone passes, and n = 0 is
// false.
TEST(IsAscendingTail, EndsInConsecutiveDigitsUpToNine) {
  struct Case {
    std::string number;
    size_t n;
    bool ascending;
  };
  const std::vector<Case> cases = {
      {"13812341234", 4, true},  {"13812346789", 4, true},  {"13812347890", 4, false},  // no wrap after 9
      {"13812344321", 4, false}, {"13812341235", 4, false}, {"1234", 4, true},
      {"123", 4, false},         {"13812345678", 7, true},  {"13823456789", 7, true},
      {"1383456789", 7, true},   {"13834567890", 7, false}, {"abcd", 4, false},
      {"13812340123", 4, true},  {"5", 1, true},            {"5", 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAscendingTail(c.number, c.n), c.ascending) << c.number << " " << c.n;
}

// The criteria that are expressions against grep -P applying the same expressions to the same
// generated lines: short and long entries, digits in long runs, letters, bytes next to the
// digits' ('/' and ':') and above 127.
TEST(SelectByPattern, ExpressionsAgreeWithGrepOverGeneratedLines) {
  test::TempDir dir;
  // A fixed seed, and remainders below in place of a standard distribution, whose results may
  // differ between libraries: the same lines come out on each run and a mismatch can be repeated.
  std::mt19937 random(20240607);
  // Digits are repeated to make them likelier than the other characters. It holds no newline,
  // which would split an entry into two lines of the file and shift the line numbers that serve as
  // indexes.
  const std::string alphabet = "0123456789012345670000099999/:a\xB0\xB9";
  Texts lines;
  // Lengths run from 0 to 21, so empty lines occur as well; they are written to the files too and
  // keep line numbers and indexes in step.
  for (int i = 0; i < 20000; ++i) {
    const size_t length = random() % 22;
    std::string line;
    for (size_t k = 0; k < length; ++k) {
      // Mostly repeat the previous character, so that runs of every length occur.
      if (!line.empty() && random() % 3 != 0) line += line.back();
      else line += alphabet[random() % alphabet.size()];
    }
    lines.push_back(line);
  }
  auto writeLines = [&](const char* name, auto&& transform) {
    std::string text;
    for (const std::string& l : lines) text += transform(l) + "\n";
    return dir.write(name, text);
  };
  const std::string whole = writeLines("lines.txt", [](const std::string& l) { return l; });
  // Cutting each line to its last four characters ties the expression to the tail without an
  // anchor: four equal digits can only be found there if they are the whole rest. Shorter lines
  // stay as they are and can't match.
  const std::string tails4 = writeLines("tails4.txt", [](const std::string& l) { return l.size() > 4 ? l.substr(l.size() - 4) : l; });
  const std::string tails5 = writeLines("tails5.txt", [](const std::string& l) { return l.size() > 5 ? l.substr(l.size() - 5) : l; });

  // The numbers of the lines grep -P finds the expression in.
  auto grepLines = [&](const std::string& expression, const std::string& file) {
    // LC_ALL=C makes grep work on bytes, and -a makes it print lines although some hold bytes
    // above 127. With -n each line starts with its number and a colon, so the first field is the
    // number even if the entry itself contains ':'.
    const std::string command = "LC_ALL=C grep -a -n -P '" + expression + "' '" + file + "' | cut -d: -f1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    // An EXPECT, because a gtest ASSERT returns without a value and this lambda returns a set. If
    // the pipe can't be opened, the set stays empty and the caller's assertion stops the test.
    EXPECT_NE(pipe, nullptr);
    std::set<size_t> found;
    char buffer[64];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) found.insert(std::strtoul(buffer, nullptr, 10) - 1);
    if (pipe) ::pclose(pipe);
    return found;
  };
  struct Case {
    std::string expression;
    const std::string* file;
    PatternCriteria criteria;
  };
  std::vector<Case> cases;
  for (int n = 2; n <= 10; ++n) {
    PatternCriteria c = only(Pattern::Run);
    c.runLength = n;
    // The group takes the first digit and the back-reference the other n - 1: a run of 4 becomes
    // ([0-9])\1{3}, which also finds four equal digits inside a longer run.
    cases.push_back({"([0-9])\\1{" + std::to_string(n - 1) + "}", &whole, c});
  }
  // A count of 1 gives \1{0}, so the expression then asks only whether the digit occurs.
  for (int count = 1; count <= 10; ++count)
    for (int digit : {0, 7, 9}) {
      PatternCriteria c = only(Pattern::DigitRun);
      c.digitCount = count, c.digit = digit;
      cases.push_back({"([" + std::to_string(digit) + "])\\1{" + std::to_string(count - 1) + "}", &whole, c});
    }
  cases.push_back({"([0-9])\\1{3}", &tails4, only(Pattern::TailAAAA)});
  cases.push_back({"([0-9])\\1{4}", &tails5, only(Pattern::TailAAAAA)});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    const std::set<size_t> expected = grepLines(c.expression, *c.file);
    ASSERT_FALSE(expected.empty()) << "the lines hold no match: the comparison would prove nothing";
    for (PatternEngine engine : {PatternEngine::Scan, PatternEngine::Pcre2}) {
      NumberList from = listOf(lines), to;
      ASSERT_TRUE(selectByPattern(from, to, c.criteria, engine));
      // The moves keep the lines' order, and equal lines get the same verdict: walking both
      // tells the moved lines apart.
      std::set<size_t> moved;
      for (size_t i = 0, j = 0; i < lines.size() && j < to.size(); ++i)
        if (lines[i] == to[j]) moved.insert(i), ++j;
      // Equal sizes mean that the walk used up `to` completely. An entry out of order or not among
      // the lines would stop `j` early, and the indexes compared next would be incomplete.
      EXPECT_EQ(moved.size(), to.size());
      EXPECT_EQ(moved, expected) << (engine == PatternEngine::Scan ? "scan" : "PCRE2");
    }
  }
}

// --- Carrier and range ----------------------------------------------------------------------

TEST(SelectByPrefixes, MovesEntriesThatBeginWithAnItem) {
  // An entry's first three characters are looked up as a whole. "13" and "1345" are items of
  // another length and so match nothing: "1351" stays although it begins with "13". Entries under
  // three characters are skipped and not counted, with or without items.
  struct Case {
    const char* name;
    Texts items;
    Texts entries;
    Texts moved;
    size_t examined;
  };
  // The literals with \xB9 are split before "1" because a hex escape takes in all hex digits that
  // follow it; unsplit, the '1' would become part of the escape.
  const std::vector<Case> cases = {
      {"two carrier prefixes", {"134", "135"}, {"13412345678", "13512345678", "13612345678", "13"},
       {"13412345678", "13512345678"}, 3},
      {"an item must be the first three exactly", {"13", "1345", "134"}, {"1341", "1351", "134"}, {"1341", "134"}, 3},
      {"letters and bytes as they are", {"abc", "\xD6\xD0\xB9"}, {"abcd", "ABCD", "\xD6\xD0\xB9" "1", "ab"},
       {"abcd", "\xD6\xD0\xB9" "1"}, 3},
      {"items that are no digits, given out of order", {"xyz", "abc"}, {"abcd", "xyz1", "abz"}, {"abcd", "xyz1"}, 3},
      {"no items: nothing moves", {}, {"13412345678", ""}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectMoves([&](NumberList& f, NumberList& t) { return selectByPrefixes(f, t, c.items); }, c.entries, c.moved,
                c.examined);
  }
}

// Entries and bounds are compared as signed 64-bit values, and what doesn't read as such a number
// counts as 0. Entries under three characters are skipped as with the prefixes, so "12" isn't
// counted although its value lies within the bounds.
TEST(SelectByRange, MovesEntriesWhoseValueLiesWithinTheBounds) {
  struct Case {
    const char* name;
    std::string low, high;
    Texts entries;
    Texts moved;
    size_t examined;
  };
  // In the text row "1.5" counts as 0 and moves, while "-12" is read as -12 and falls below the
  // low bound. In the last row the twenty nines overflow to 0 and move, but 9223372036854775807,
  // the largest value that fits, keeps its value and stays.
  const std::vector<Case> cases = {
      {"one segment's numbers, bounds included", "13500000000", "13599999999",
       {"13500000000", "13512345678", "13599999999", "13600000000", "13499999999"},
       {"13500000000", "13512345678", "13599999999"}, 5},
      {"leading zeros are no part of the value", "1012345678", "1012345678", {"01012345678", "1012345678"},
       {"01012345678", "1012345678"}, 2},
      {"texts count as 0", "0", "13599999999", {"abc", "13512345678", "12", "1.5", "-12"},
       {"abc", "13512345678", "1.5"}, 4},
      {"bounds that are texts count as 0", "x", "y", {"000", "abc", "001"}, {"000", "abc"}, 3},
      {"negative values", "-200", "-100", {"-150", "-99", "-200"}, {"-150", "-200"}, 3},
      {"low above high: nothing", "20", "10", {"150"}, {}, 1},
      {"out of 64 bits counts as 0", "0", "0", {"99999999999999999999", "9223372036854775807"},
       {"99999999999999999999"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectMoves([&](NumberList& f, NumberList& t) { return selectByRange(f, t, c.low, c.high); }, c.entries, c.moved,
                c.examined);
  }
}

// --- What every selection shares ------------------------------------------------------------

TEST(Selections, MoveInListOrderBehindWhatTheTargetHeld) {
  // Three equal entries stand among others, so both a lost duplicate and a changed order would
  // show. The long entry has 34 characters and must arrive whole.
  const Texts entries = {"13812348888", "1", "13812348888", std::string(30, '8') + "8888", "13812341234", "13812348888"};
  NumberList from = listOf(entries), to = listOf({"old"});
  const Result<Selection> r = selectByPattern(from, to, only(Pattern::TailAAAA));
  ASSERT_TRUE(r);
  EXPECT_EQ(contents(to), (Texts{"old", "13812348888", "13812348888", std::string(30, '8') + "8888", "13812348888"}));
  EXPECT_EQ(contents(from), (Texts{"1", "13812341234"}));
  EXPECT_EQ(r.value().moved, 4u);
  EXPECT_TRUE(r.value().hasResult);

  // A run that moves nothing still has a result while the target holds entries.
  NumberList none = listOf({"1"});
  EXPECT_TRUE(selectByPattern(none, to, only(Pattern::TailAAAA)).value().hasResult);
  NumberList empty;
  // The run completes without a match and the target is still empty: success with hasResult false,
  // which callers must keep apart from a failure.
  const Result<Selection> nothing = selectByPattern(none, empty, only(Pattern::TailAAAA));
  ASSERT_TRUE(nothing) << "a complete run";
  EXPECT_FALSE(nothing.value().hasResult);
}

TEST(Selections, ReportProgressAtTheirStep) {
  // Step 2. The mask counts every entry and reports before it; the others count only the entries
  // their rule judges and report after them.
  const Texts entries = {"1212", "12", "3434", "5678", "1", "9090", "1313"};
  // "start" gives the size of the list, skipped entries included, while positions follow the
  // judged count. TailABAB skips "12" and "1", so a start of 7 is followed by positions 2 and 4,
  // and the fifth judged entry ends the run between two steps.
  struct Case {
    const char* name;
    std::function<Result<Selection>(NumberList&, NumberList&, ProgressSink*)> select;
    std::vector<std::string> events;
    size_t examined;
  };
  const std::vector<Case> cases = {
      {"mask", [](NumberList& f, NumberList& t, ProgressSink* p) { return selectByMask(f, t, "", {p, nullptr, 2}); },
       {"start 7", "position 0", "position 2", "position 4", "position 6", "done"}, 7},
      {"pattern skipping the short ones",
       [](NumberList& f, NumberList& t, ProgressSink* p) {
         return selectByPattern(f, t, only(Pattern::TailABAB), PatternEngine::Scan, {p, nullptr, 2});
       },
       {"start 7", "position 2", "position 4", "done"}, 5},
      {"carrier", [](NumberList& f, NumberList& t, ProgressSink* p) { return selectByPrefixes(f, t, {"343"}, {p, nullptr, 2}); },
       {"start 7", "position 2", "position 4", "done"}, 5},
      {"range", [](NumberList& f, NumberList& t, ProgressSink* p) { return selectByRange(f, t, "0", "9999", {p, nullptr, 2}); },
       {"start 7", "position 2", "position 4", "done"}, 5},
      {"step 0 reports none", [](NumberList& f, NumberList& t, ProgressSink* p) { return selectByMask(f, t, "", {p, nullptr, 0}); },
       {"start 7", "done"}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NumberList from = listOf(entries), to;
    RecordingSink sink;
    const Result<Selection> r = c.select(from, to, &sink);
    ASSERT_TRUE(r);
    EXPECT_EQ(sink.events, c.events);
    EXPECT_EQ(r.value().examined, c.examined);
  }
  // With no entry there is no position to report, not even the mask's "position 0", but start and
  // done still come as a pair.
  NumberList from, to;
  RecordingSink sink;
  ASSERT_TRUE(selectByMask(from, to, "", {.progress = &sink}));
  EXPECT_EQ(sink.events, (std::vector<std::string>{"start 0", "done"}));
}

TEST(Selections, AStopOrAFailureEndsTheRunWithExactLists) {
  // Step 2. The stop flag is set, or memory runs out, at the second position report: the run
  // sees the stop at its next report (before entry 4 for the mask, which reports before each
  // entry; after entry 5 for the pattern, which reports after), and the failure strikes the
  // next move, the first that has to grow the target.
  const Texts entries = {"1111", "1234", "2222", "2345", "3333", "3456", "4444", "4567"};
  auto mask = [](NumberList& f, NumberList& t, ProgressSink* p, const StopFlag* s) {
    return selectByMask(f, t, ",,,", {p, s, 2});  // every entry matches
  };
  auto tail = [](NumberList& f, NumberList& t, ProgressSink* p, const StopFlag* s) {
    return selectByPattern(f, t, only(Pattern::TailAAAA), PatternEngine::Scan, {p, s, 2});
  };
  struct Case {
    const char* name;
    std::function<Result<Selection>(NumberList&, NumberList&, ProgressSink*, const StopFlag*)> select;
    bool stop;  // else memory runs out
    Texts moved;
    Texts events;
    // An entry is counted before it is moved, so the one whose move fails is included: the mask
    // fails on its third entry with 2 moved and 3 examined.
    size_t examined;
  };
  // The pattern judges "3333" and "3456" after the flag is set at "position 4" and ends at the
  // next step, with 6 examined. "position 6" is missing from its events because the stop is seen
  // before that report would go out.
  const std::vector<Case> cases = {
      {"mask stopped", mask, true, {"1111", "1234", "2222", "2345"}, {"start 8", "position 0", "position 2"}, 4},
      {"pattern stopped", tail, true, {"1111", "2222", "3333"}, {"start 8", "position 2", "position 4"}, 6},
      {"mask without memory", mask, false, {"1111", "1234"}, {"start 8", "position 0", "position 2"}, 3},
      {"pattern without memory", tail, false, {"1111", "2222"}, {"start 8", "position 2", "position 4"}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NumberList from = listOf(entries), to;
    // Room for exactly the expected moves: they need no growth of the target, so the armed failure
    // meets the move after them. Without the reserve, the place where the target grows would
    // depend on how its storage expands.
    to.reserve(c.moved.size());
    StopFlag stop{false};
    RecordingSink sink;
    sink.trigger = 2;
    if (c.stop) sink.stopAt = &stop;
    else sink.failAllocation = true;
    const Result<Selection> r = c.select(from, to, &sink, &stop);
    EXPECT_EQ(contents(to), c.moved);
    // An entry leaves `from` only once it has arrived in `to`; the one whose move failed must
    // still be here, neither lost nor doubled.
    EXPECT_EQ(contents(from), without(entries, c.moved));
    EXPECT_EQ(sink.events, c.events) << "no done()";
    ASSERT_FALSE(r) << "no complete run";
    EXPECT_EQ(r.failure(), c.stop ? stoppedError() : outOfMemoryError());
    ASSERT_NE(r.reached(), nullptr);
    EXPECT_EQ(r.reached()->moved, c.moved.size());
    EXPECT_EQ(r.reached()->examined, c.examined);
    // False although `to` holds moved entries, since the run did not complete; what was moved must
    // be read from `moved`.
    EXPECT_FALSE(r.reached()->hasResult);
  }
}

TEST(Selections, AFailurePartWayIsToldWithWhatMoved) {
  // The first line of the message gives the cause, the second the number moved and that the rest
  // are still in the original list. The count is told even when it is 0.
  const struct {
    Error error;
    std::size_t moved;
    const char* message;
  } cases[] = {
      {outOfMemoryError(), 3, "挑选未完成：内存不足\n已移动3个号码，其余号码仍在原列表中。"},
      // An engine's own words stay, behind a Chinese cause.
      {makeError("pattern match: JIT stack limit reached"), 0,
       "挑选未完成：发生错误（pattern match: JIT stack limit reached）\n已移动0个号码，其余号码仍在原列表中。"},
  };
  for (const auto& c : cases) EXPECT_EQ(selectionFailedMessage(c.error, c.moved), c.message);
}

}  // namespace
}  // namespace vornix
