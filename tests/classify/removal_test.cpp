/*
 * Checks the in-place removal of entries that are not mobile or not landline numbers, the count it
 * returns and the progress calls it makes. A table of cases runs both commands and compares what
 * is left in the list. The remaining walks use a recording gauge that can also throw or set a stop
 * flag at a chosen call, which shows that entries are visited from the last index down and that an
 * early end still reports the removals made so far.
 */
#include "classify/removal.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace vornix {
namespace {

NumberList listOf(const std::vector<std::string>& items) {
  NumberList list;
  for (const auto& s : items) list.append(s);
  return list;
}

std::vector<std::string> contents(const NumberList& list) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < list.size(); ++i) out.emplace_back(list[i]);
  return out;
}

// Records the calls as text, so that one comparison covers their order and values. It can also
// break off a walk from inside a position call.
class RecordingGauge : public ProgressSink {
public:
  std::vector<std::string> calls;
  int failAtPosition = 0;  //!< the position call (from 1) that throws, as a closing window's gauge does; 0: none
  StopFlag* stopAt = nullptr;  //!< set at that call instead, when given
  void start(std::int64_t total) override { calls.push_back("start " + std::to_string(total)); }
  void position(std::int64_t p) override {
    calls.push_back("position " + std::to_string(p));
    // The counter is raised before the comparison, so the first call is number 1 and a
    // failAtPosition of 0 never matches.
    if (++positions != failAtPosition) return;
    if (stopAt) stopAt->store(true);
    else throw std::runtime_error("window gone");
  }
  void done() override { calls.push_back("done"); }

private:
  int positions = 0;
};

// The table is static because classifiers are handed its address; it outlives every test that uses
// it.
const TAreaUnit& regionTable() {
  static const TAreaUnit t = TAreaUnit::fromText("h\n010 北京-北京\n0755 广东-深圳\n");
  return t;
}

enum class Command { NonMobile, NonLandline };

struct RemovalCase {
  const char* name;
  Command command;
  const char* hm;
  std::vector<std::string> entries, kept;
};

// Removal never touches an empty entry, whichever command runs. In the landline case 09991234567
// goes as well: it is all digits with a leading 0, but 0999 is not in the region table.
const std::vector<RemovalCase> kRemovalCases = {
    {"mobile: only the well-formed number and the empty entry stay", Command::NonMobile, "13;15",
     {"13812345678", "1381234567", "16612345678", "1381234567a", ""},
     {"13812345678", ""}},
    {"mobile: an empty hm removes every non-empty entry", Command::NonMobile, "",
     {"13812345678", "", "15012345678"},
     {""}},
    {"mobile: a byte-order mark makes the first entry not mobile", Command::NonMobile, "13",
     {"\xEF\xBB\xBF" "13812345678", "13812345678"},
     {"13812345678"}},
    {"landline: too long, no leading 0 and a letter go; a known 12-digit number stays", Command::NonLandline, "13",
     {"0101234567890", "1012345678", "010123456789", "01012345678a", "", "09991234567", "075512345678"},
     {"010123456789", "", "075512345678"}},
    {"an empty list", Command::NonMobile, "13", {}, {}},
    {"an empty list (landline)", Command::NonLandline, "13", {}, {}},
};

TEST(Removal, KeepsExactlyTheNumbersOfTheKind) {
  for (const RemovalCase& c : kRemovalCases) {
    SCOPED_TRACE(c.name);
    // The removal edits the list itself, so each case needs a fresh one.
    NumberList list = listOf(c.entries);
    const NumberMode mode = c.command == Command::NonMobile ? NumberMode::Mobile : NumberMode::Landline;
    const Classifier classifier(PrefixTexts{c.hm, "134;135", "130", "189"}, mode, &regionTable(), nullptr);
    const Result<std::size_t> removed = c.command == Command::NonMobile ? removeNonMobile(list, classifier)
                                                                        : removeNonLandline(list, classifier);
    EXPECT_EQ(contents(list), c.kept);
    ASSERT_TRUE(removed) << removed.error();
    EXPECT_EQ(removed.value(), c.entries.size() - c.kept.size());
  }
}

TEST(Removal, StepsOnlyForEntriesThatReachedTheDigitTest) {
  // Walked from index 4 down: 4 kept (step: 5 entries - 4 - 1 = 0), 3 deleted (odd index),
  // 2 rejected on its length (no step although even), 1 odd, 0 kept (3 entries left - 0 - 1 = 2).
  NumberList list = listOf({"13800000000", "13800000001", "x", "1380000000a", "13800000002"});
  // Neither a region table nor a segment map is given: the mobile test needs just the hm prefixes.
  const Classifier classifier(PrefixTexts{"13", "", "", ""}, NumberMode::Mobile, nullptr, nullptr);
  RecordingGauge gauge;
  EXPECT_EQ(removeNonMobile(list, classifier, {.progress = &gauge, .step = 2}).value(), 2u);
  // The total announced is the last index, 5 - 1 = 4, not the number of entries.
  EXPECT_EQ(gauge.calls, (std::vector<std::string>{"start 4", "position 0", "position 2", "done"}));
  EXPECT_EQ(contents(list), (std::vector<std::string>{"13800000000", "13800000001", "13800000002"}));

  // A deleted last entry would set the gauge below zero.
  NumberList single = listOf({"1380000000a"});
  RecordingGauge g2;
  // After the deletion no entries are left, so the formula gives 0 - 0 - 1 = -1; the recorded
  // position is 0.
  EXPECT_EQ(removeNonMobile(single, classifier, {.progress = &g2}).value(), 1u);
  EXPECT_EQ(g2.calls, (std::vector<std::string>{"start 0", "position 0", "done"}));
}

TEST(Removal, AStopOrAGaugeThatFailsEndsTheWalkWithTheCountSoFar) {
  const Classifier classifier(PrefixTexts{"13", "", "", ""}, NumberMode::Mobile, nullptr, nullptr);
  for (const bool stops : {false, true}) {
    SCOPED_TRACE(stops ? "stopped" : "the gauge fails");
    // The walk never gets down to 0a, so it must survive although it is no mobile number.
    NumberList list = listOf({"0a", "1380000000a", "1380000000b", "1380000000c", "1380000000d"});
    StopFlag stop{false};
    RecordingGauge gauge;
    gauge.failAtPosition = 2;
    // With stopAt set the second position call raises the flag and returns normally; without it
    // the same call throws.
    if (stops) gauge.stopAt = &stop;
    // Index 4 is removed with a step, index 3 is removed and its step ends the walk: the rest stays.
    const Result<std::size_t> removed = removeNonMobile(list, classifier, {&gauge, &stop, 1});
    ASSERT_FALSE(removed);
    // The exception does not leave removeNonMobile: its text becomes the error of the result.
    EXPECT_EQ(removed.failure(), stops ? stoppedError() : makeError("window gone"));
    // A failed result still carries the count, here 2, because those entries are already gone from
    // the list.
    ASSERT_NE(removed.reached(), nullptr);
    EXPECT_EQ(*removed.reached(), 2u);
    EXPECT_EQ(contents(list), (std::vector<std::string>{"0a", "1380000000a", "1380000000b"}));
    // The gauge is closed with done even when its own position call threw.
    EXPECT_EQ(gauge.calls.back(), "done");
  }
}

TEST(Removal, Messages) {
  EXPECT_EQ(nonMobileRemovedMessage(3), "共清除[3]个非手机号码！");
  EXPECT_EQ(nonLandlineRemovedMessage(0), "共清除[0]个非固话号码！");
}

}  // namespace
}  // namespace vornix
