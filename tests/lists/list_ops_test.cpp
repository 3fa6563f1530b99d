/*
 * Tests the list commands (de-duplication, sort, filter, shuffle) together with the bucket
 * function and the text set they are checked alongside. Expected results come from fixed tables or
 * from slow, simple reference versions written here, so that a fault in the fast code is not
 * repeated in the expectation. RecordingSink writes down the progress calls and can stop or throw
 * at a chosen one, which lets the tests end a command midway and look at what it left in the list.
 */
#include "lists/list_ops.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include <algorithm>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "lists/compare_numbers.h"
#include "lists/text_set.h"
#include "support/temp_dir.h"

namespace vornix {
namespace {

using Texts = std::vector<std::string>;

Texts contents(const NumberList& list) {
  Texts out;
  for (size_t i = 0; i < list.size(); ++i) out.emplace_back(list[i]);
  return out;
}

NumberList listOf(const Texts& items) {
  NumberList list;
  for (const auto& s : items) list.append(s);
  return list;
}

// Takes a copy, so two lists can be compared for equal contents, repeats included, without regard
// to order.
Texts sortedTexts(Texts t) {
  std::sort(t.begin(), t.end());
  return t;
}

//! Records every call as text ("start 10", "position 501", "done"); can stop or throw at a position.
class RecordingSink : public ProgressSink {
public:
  std::vector<std::string> events;
  StopFlag* stopAt = nullptr;  //!< set at position number `trigger` (1-based)
  bool throwAt = false;
  int trigger = 0;

  void start(std::int64_t total) override { events.push_back("start " + std::to_string(total)); }
  void position(std::int64_t reached) override {
    events.push_back("position " + std::to_string(reached));
    // Counts before comparing, so trigger 1 means the first call, and trigger 0 never fires.
    if (++positions_ == trigger) {
      if (stopAt) stopAt->store(true);
      if (throwAt) throw std::runtime_error("sink failed");
    }
  }
  void done() override { events.push_back("done"); }

private:
  int positions_ = 0;
};

// CRC-8, polynomial 0x07, fed bit by bit: a second way to the same value.
std::uint8_t referenceCrc8(std::string_view bytes) {
  unsigned crc = 0;
  for (unsigned char byte : bytes)
    for (int bit = 7; bit >= 0; --bit) {
      // The highest bit of the CRC meets the next message bit, highest bit first. For the single
      // byte 0x01, seven zero bits leave the CRC at 0 and the last bit gives feedback 1, so the
      // result is 0x07.
      const unsigned feedback = ((crc >> 7) ^ (byte >> bit)) & 1u;
      crc = (crc << 1) & 0xFFu;
      if (feedback) crc ^= 0x07u;
    }
  return static_cast<std::uint8_t>(crc);
}

// The bucket by its definition: the CRC of the bytes a long text is sampled at.
std::uint8_t referenceBucket(const std::string& text) {
  if (text.size() < 32) return referenceCrc8(text);
  std::string taken;
  // The condition p + 1 < size leaves out the last byte even where the stride would hit it. With
  // 64 bytes the stride is 64 / 32 + 1 = 3, and the positions are 0, 3, ... 60; 63 is skipped.
  for (size_t p = 0; p + 1 < text.size(); p += text.size() / 32 + 1) taken += text[p];
  return referenceCrc8(taken);
}

//! Distinct texts by bucket, then bytes (std::string compares bytes as unsigned).
Texts survivorOrder(Texts texts) {
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  // The sort has to be stable: it keeps the byte order made above among texts of the same bucket.
  std::stable_sort(texts.begin(), texts.end(),
                   [](const std::string& a, const std::string& b) { return referenceBucket(a) < referenceBucket(b); });
  return texts;
}

// Makes a text of arbitrary bytes, zeros and bytes above 0x7F included. The generator's sequence
// is fixed by the C++ standard, so the same length and seed give the same text on every run.
std::string patternText(size_t length, unsigned seed) {
  std::mt19937 g(seed);
  std::string s(length, '\0');
  for (char& c : s) c = static_cast<char>(g() & 0xFF);
  return s;
}

// --- Buckets -------------------------------------------------------------------------------

TEST(DuplicateBucket, IsTheCrc8OfShortTexts) {
  // The reference is checked against a known value first, because the comparisons below rest on
  // it.
  EXPECT_EQ(referenceCrc8("123456789"), 0xF4);  // the published check value of this CRC-8
  EXPECT_EQ(duplicateBucket("123456789"), 0xF4);
  // Since 151 is below 158, "1" comes before "2" in the survivor order, and the empty text in
  // bucket 0 comes before both.
  EXPECT_EQ(duplicateBucket("1"), 151);
  EXPECT_EQ(duplicateBucket("2"), 158);
  EXPECT_EQ(duplicateBucket(""), 0);
  for (size_t length = 0; length < 32; ++length)
    for (unsigned seed = 0; seed < 20; ++seed) {
      const std::string text = patternText(length, seed);
      ASSERT_EQ(duplicateBucket(text), referenceCrc8(text)) << "length " << length;
    }
}

TEST(DuplicateBucket, SamplesTextsOf32BytesOrMore) {
  struct Case {
    size_t length;
    size_t stride;     // every stride-th byte enters the CRC...
    size_t lastTaken;  // ...up to this position
    std::vector<size_t> ignored;
  };
  const std::vector<Case> cases = {
      {31, 1, 30, {}},                 // below the sampling length: every byte
      {32, 2, 30, {1, 29, 31}},        // the last byte is never taken
      {64, 3, 60, {1, 2, 61, 62, 63}},
      {100, 4, 96, {3, 97, 98, 99}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.length));
    for (unsigned seed = 0; seed < 10; ++seed) {
      const std::string text = patternText(c.length, seed);
      std::string taken;
      // Takes the positions from the table and not from the stride formula, so a mistake in
      // referenceBucket cannot hide here.
      for (size_t p = 0; p <= c.lastTaken; p += c.stride) taken += text[p];
      EXPECT_EQ(duplicateBucket(text), referenceCrc8(taken));
      for (size_t p : c.ignored) {
        std::string changed = text;
        // XOR with a nonzero value changes the byte whatever it was, so the check cannot pass
        // because nothing changed.
        changed[p] = static_cast<char>(changed[p] ^ 0x5A);
        EXPECT_EQ(duplicateBucket(changed), duplicateBucket(text)) << "byte " << p << " is not sampled";
      }
      std::string changed = text;
      changed[c.lastTaken] = static_cast<char>(changed[c.lastTaken] ^ 0x5A);
      // A change within one byte always changes a CRC-8, so this holds for every seed and not just
      // by luck.
      EXPECT_NE(duplicateBucket(changed), duplicateBucket(text)) << "byte " << c.lastTaken << " is sampled";
    }
  }
}

// --- De-duplication ------------------------------------------------------------------------

// Texts of bucket 151 (the bucket of "1") and of bucket 11, found for these tests.
const std::string kOneLow = "\x01" "6";
// The byte 0xFF sorts last in the bucket when bytes compare as unsigned; compared as signed it
// would be negative and come before "1".
const std::string kOneHigh = "\xFF\xC2";
const std::string kOneA6 = "1\xA6";
const std::string kP12 = "138001380001";           // 12 bytes: stored inline
const std::string kP13 = kP12 + "\xBD";            // 13 bytes: out of line
// One byte longer than kP13 and yet sorted before it: after the common twelve bytes, '1' (0x31) is
// lower than 0xBD. Length decides only when one text is a prefix of the other.
const std::string kP14 = kP12 + "1\x10";
const std::string k40 = std::string(40, '7');
// At 40 bytes the stride is 2, so only even positions are sampled, and the '0' at position 1
// leaves the bucket unchanged. It still puts this text before k40 in byte order.
const std::string k40b = "70" + std::string(38, '7');  // differs from k40 in an unsampled byte

// Guards the constants above: the ordering cases of the next test only show something while these
// texts really fall into the same bucket.
TEST(DuplicateBucket, TestTextsShareTheirBuckets) {
  for (const std::string& t : {kOneLow, kOneHigh, kOneA6, std::string("11J")}) EXPECT_EQ(referenceCrc8(t), 151);
  for (const std::string& t : {kP13, kP14}) EXPECT_EQ(referenceCrc8(t), referenceCrc8(kP12));
  EXPECT_EQ(duplicateBucket(k40), duplicateBucket(k40b));
}

struct DedupCase {
  const char* name;
  Texts input;
  Texts survivors;  // the survivor order (the target list's result)
  size_t removed;
};

TEST(RemoveDuplicates, KeepsOneOfEachInSurvivorOrder) {
  const std::vector<DedupCase> cases = {
      {"the example", {"2", "1", "2"}, {"1", "2"}, 1},
      {"no duplicates", {"2", "1"}, {"1", "2"}, 0},
      {"empty list", {}, {}, 0},
      {"bucket 0 first, then unsigned bytes, prefixes first",
       {kOneHigh, "2", kOneA6, "11J", "1", kOneLow, "", "2", "1", ""},
       {"", kOneLow, "1", "11J", kOneA6, kOneHigh, "2"}, 3},
      {"short and long texts of one bucket", {kP13, kP14, kP12, kP13, kP12}, {kP12, kP14, kP13}, 2},
      {"long texts differing in an unsampled byte", {k40, k40b, k40, k40b, k40}, {k40b, k40}, 3},
      {"blanks make different texts", {"1", " 1", "1 ", "1"}, {}, 1},
  };
  for (const DedupCase& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty survivor list in the table means that the order is computed by survivorOrder. The
    // empty input takes this path as well and gives an empty list.
    const Texts expected = c.survivors.empty() ? survivorOrder(c.input) : c.survivors;

    NumberList target = listOf(c.input);
    const Result<std::size_t> t = removeTargetDuplicates(target);
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(t.value(), c.removed);
    EXPECT_EQ(contents(target), expected);

    // The source list keeps its order when nothing was removed.
    NumberList source = listOf(c.input);
    const Result<std::size_t> s = removeDuplicates(source);
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s.value(), c.removed);
    // For {"2", "1"} the target list becomes {"1", "2"}, while the source list stays as it was.
    // Once something is removed, both end in survivor order.
    EXPECT_EQ(contents(source), c.removed ? expected : c.input);
  }
}

TEST(RemoveDuplicates, MatchesTheDefinitionOnManyTexts) {
  std::mt19937 g(7);
  Texts input;
  for (int i = 0; i < 30000; ++i) {
    // The five kinds mix phone numbers, short texts from a tiny pool, texts with lengths on both
    // sides of the 32-byte sampling limit, arbitrary bytes around the 12-byte inline limit, and
    // short digit strings. The 12 possible texts of kind 1 make repeats certain, so the source
    // list must take the survivor order.
    const int kind = static_cast<int>(g() % 5);
    if (kind == 0) input.push_back(std::to_string(13800000000LL + g() % 9000));
    else if (kind == 4) {  // digits of every length, many of them prefixes of others
      std::string digits(g() % 13, '0');
      for (char& c : digits) c = "019"[g() % 3];
      input.push_back(digits);
    }
    else if (kind == 1) input.push_back(std::string(g() % 4, 'a') + char('0' + g() % 3));
    else if (kind == 2) input.push_back(std::string(30 + g() % 40, 'x') + std::to_string(g() % 50));
    else input.push_back(patternText(g() % 14, g() % 300));
  }
  const Texts expected = survivorOrder(input);
  NumberList list = listOf(input);
  const Result<std::size_t> r = removeDuplicates(list);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value(), input.size() - expected.size());
  EXPECT_EQ(contents(list), expected);
}

TEST(RemoveDuplicates, ReportsProgressAtItsStep) {
  struct Case {
    const char* name;
    size_t entries;
    size_t step;
    std::vector<std::string> events;
  };
  // Positions are one more than a multiple of the step: step 2 over five entries gives 1, 3 and 5.
  // An empty list still gets its start and done, but no position.
  const std::vector<Case> cases = {
      {"45000 entries", 45000, kDuplicateProgressStep, {"start 45000", "position 1", "position 20001", "position 40001", "done"}},
      {"empty list", 0, kDuplicateProgressStep, {"start 0", "done"}},
      {"step 2", 5, 2, {"start 5", "position 1", "position 3", "position 5", "done"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Texts input;
    // Only 1000 different texts occur, so positions up to 40001 show that entries are counted, not
    // distinct texts.
    for (size_t i = 0; i < c.entries; ++i) input.push_back(std::to_string(i % 1000));
    for (bool target : {false, true}) {
      NumberList list = listOf(input);
      RecordingSink sink;
      if (target) (void)removeTargetDuplicates(list, {&sink, nullptr, c.step});
      else (void)removeDuplicates(list, {&sink, nullptr, c.step});
      EXPECT_EQ(sink.events, c.events) << (target ? "target" : "source");
    }
  }
}

TEST(RemoveDuplicates, StopOrFailureLeavesTheListUnchanged) {
  const Texts input = {"3", "1", "3", "2", "1", "2"};
  for (bool throwing : {false, true}) {
    NumberList list = listOf(input);
    StopFlag stop{false};
    RecordingSink sink;
    // At step 2 the second report is position 3 of six entries, so the command ends in the middle
    // of its walk.
    sink.trigger = 2;
    if (throwing) sink.throwAt = true;
    else sink.stopAt = &stop;
    const Result<std::size_t> r = removeTargetDuplicates(list, {&sink, &stop, 2});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.errorKind(), throwing ? ErrorKind::Failed : ErrorKind::Stopped);
    ASSERT_NE(r.reached(), nullptr);
    // The reached count must be present even though it is 0: the list is changed only at the end
    // or not at all.
    EXPECT_EQ(*r.reached(), 0u) << "nothing removed";
    EXPECT_EQ(contents(list), input);
    EXPECT_EQ(sink.events.back(), "done");
  }
}

TEST(RemoveDuplicates, MessageText) {
  EXPECT_EQ(duplicatesRemovedMessage(3), "共清除[3]个重复号码！");
}

// --- Sort ----------------------------------------------------------------------------------

TEST(SortNumbers, OrdersByValue) {
  const std::string digits25 = "1234567890123456789012345";
  // "+7" is read as 7, while the blank in " 8" makes it count as 0, so " 8" comes first. The
  // nineteen nines exceed the largest 64-bit value 9223372036854775807 and count as 0, so they
  // stay behind "0" and "00" in input order.
  const std::vector<std::pair<Texts, Texts>> cases = {
      {{"20", "3", "abc", "100"}, {"abc", "3", "20", "100"}},
      {{"5", digits25, "-1"}, {"-1", digits25, "5"}},                       // out of range counts as 0
      {{"075512345678", "01012345678"}, {"01012345678", "075512345678"}},   // leading zeros do not count
      {{"999", "1000", "+7", " 8"}, {" 8", "+7", "999", "1000"}},
      // Equal values keep their order; digits are written back with their leading zeros.
      {{"000123", "0", "00", "999999999999999999", "9999999999999999999"},
       {"0", "00", "9999999999999999999", "000123", "999999999999999999"}},
      {{"9223372036854775807", "-9223372036854775808", "7", "-7"},          // the whole 64-bit range
       {"-9223372036854775808", "-7", "7", "9223372036854775807"}},
      {{}, {}},
      {{"x"}, {"x"}},
  };
  for (const auto& [input, expected] : cases) {
    NumberList list = listOf(input);
    const Result<void> r = sortNumbers(list);
    EXPECT_TRUE(r);
    EXPECT_EQ(contents(list), expected);
  }
}

TEST(SortNumbers, AgreesWithAStableSortAtEveryRange) {
  struct Case {
    const char* name;
    std::int64_t low, span;  // values low .. low + span - 1 (span 0: any 64-bit value)
  };
  const std::vector<Case> cases = {
      {"one value", 13800138000, 1},
      {"phone numbers", 13000000000, 9000000000},
      {"around zero", -500, 1000},
      {"any value", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937_64 g(11);
    Texts input;
    for (int i = 0; i < 5000; ++i) {
      // The remainder is taken unsigned, so it lies in 0 to span - 1; for low -500 and span 1000
      // the values run from -500 to 499.
      const std::int64_t v = c.span ? c.low + static_cast<std::int64_t>(g() % static_cast<std::uint64_t>(c.span))
                                    : static_cast<std::int64_t>(g());
      // Texts such as "n0" and "n7" all count as 0 but can be told apart, so their order in the
      // result shows whether equal values kept their places.
      input.push_back(i % 7 == 0 ? "n" + std::to_string(i) : std::to_string(v));  // some non-numbers
    }
    Texts expected = input;
    // The expected order uses CompareNumbers itself, so this test ties the sort to that
    // comparison; the comparison has its own tests.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const std::string& a, const std::string& b) { return CompareNumbers(a, b) < 0; });
    NumberList list = listOf(input);
    ASSERT_TRUE(sortNumbers(list));
    EXPECT_EQ(contents(list), expected);
  }
}

TEST(SortNumbers, StopLeavesTheListUnchanged) {
  // Stopped before it starts, while it reads the values (the third look), and while it writes
  // them out (the twelfth look: the second pass begins with the eleventh); for values that share
  // a word with their position and for values too wide for that.
  Texts narrow, wide;
  for (int i = 0; i < 1000; ++i) {
    // 7919 shares no factor with 1000, so each value from 0 to 999 occurs once, in mixed order.
    narrow.push_back(std::to_string((i * 7919) % 1000));
    // The values alternate between both ends of the 64-bit range. They lie about 1.8e19 apart,
    // which takes all 64 bits and leaves none for a position.
    wide.push_back(i % 2 ? std::to_string(-9000000000000000000LL + i) : std::to_string(9000000000000000000LL - i));
  }
  for (const Texts* input : {&narrow, &wide}) {
    for (int trigger : {0, 3, 12}) {
      SCOPED_TRACE(testing::Message() << (input == &narrow ? "narrow" : "wide") << ", stop at look " << trigger);
      NumberList list = listOf(*input);
      StopFlag stop{trigger == 0};
      RecordingSink sink;
      sink.trigger = trigger;
      sink.stopAt = &stop;
      const Result<void> r = sortNumbers(list, {&sink, &stop, 100});
      ASSERT_FALSE(r);
      EXPECT_EQ(r.errorKind(), ErrorKind::Stopped);
      EXPECT_EQ(contents(list), *input);
      // Counts start, the looks and done. Stopping at look 12 gives 14 events; a flag set from the
      // start still gives one look, so 3 events.
      EXPECT_EQ(sink.events.size(), static_cast<size_t>(std::max(trigger, 1) + 2)) << "no look after the stop";
      // The total is twice the 1000 entries, because reading and writing out are two passes; at
      // step 100 each has ten looks.
      EXPECT_EQ(sink.events.front(), "start 2000");
      EXPECT_EQ(sink.events.back(), "done");
    }
  }
}

// --- Filter --------------------------------------------------------------------------------

TEST(FilterNumbers, RemovesExactLinesOfTheFile) {
  struct Case {
    const char* name;
    Texts list;
    std::string file;
    Texts expected;
  };
  // An empty file has no line at all and removes nothing, while an empty line within a file
  // removes empty entries. The last case ends a line with a lone \r and leaves the final line
  // without an ending.
  const std::vector<Case> cases = {
      {"both copies of A go, B changes nothing", {"A", "C", "A"}, "A\r\nB\r\n", {"C"}},
      {"a leading blank is part of the line", {"13800138000"}, " 13800138000\n", {"13800138000"}},
      {"an empty line removes empty entries", {"1", "", "2", ""}, "9\n\n9\n", {"1", "2"}},
      {"an empty file removes nothing", {"1", "", "2"}, "", {"1", "", "2"}},
      {"case and length matter", {"a", "A", "aa", std::string(20, 'z')}, "A\r" + std::string(20, 'z'), {"a", "aa"}},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write("filter.txt", c.file);
    for (bool target : {false, true}) {
      NumberList list = listOf(c.list);
      const Result<std::size_t> r = target ? filterTargetNumbers(list, path) : filterNumbers(list, path);
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(contents(list), c.expected);
      EXPECT_EQ(r.value(), c.list.size() - c.expected.size());
    }
  }
}

TEST(FilterNumbers, ReportsProgress) {
  test::TempDir dir;
  std::string tenLines;
  for (int i = 0; i < 10; ++i) tenLines += "x" + std::to_string(i) + "\r\n";
  Texts thousand;
  for (int i = 0; i < 1000; ++i) thousand.push_back(std::to_string(i));
  struct Case {
    const char* name;
    Texts list;
    std::string file;
    size_t step;
    std::vector<std::string> source, target;
  };
  // The total in start is the number of lines in the file, not of entries. The walk runs from the
  // last entry to the first, and a position is the current list size minus the index, plus 1 for
  // the source list and minus 1 for the target list. At index 500 of 1000 entries that gives 501
  // and 499. In the second case, deleting entry 2 leaves size 2, so the first reports are 1 and
  // -1.
  const std::vector<Case> cases = {
      {"1000 entries, 10 lines matching none", thousand, tenLines, kFilterProgressStep,
       {"start 10", "position 501", "position 1001", "done"},
       {"start 10", "position 499", "position 999", "done"}},
      // The count is taken after entry i was judged (and deleted when it matched).
      {"deletions at the reporting indices", {"A", "B", "A"}, "A\n", 1,
       {"start 1", "position 1", "position 2", "position 2", "done"},
       {"start 1", "position -1", "position 0", "position 0", "done"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write("filter.txt", c.file);
    for (bool target : {false, true}) {
      NumberList list = listOf(c.list);
      RecordingSink sink;
      if (target) (void)filterTargetNumbers(list, path, {&sink, nullptr, c.step});
      else (void)filterNumbers(list, path, {&sink, nullptr, c.step});
      EXPECT_EQ(sink.events, target ? c.target : c.source);
    }
  }
}

TEST(FilterNumbers, AnUnreadableFileChangesAndReportsNothing) {
  test::TempDir dir;
  // The second path is a directory: it exists, but cannot be read as a file of lines.
  for (const std::string& path : {dir.file("missing.txt"), dir.path().string()}) {
    for (bool target : {false, true}) {
      NumberList list = listOf({"1", "2"});
      RecordingSink sink;
      const Result<std::size_t> r =
          target ? filterTargetNumbers(list, path, {.progress = &sink}) : filterNumbers(list, path, {.progress = &sink});
      ASSERT_FALSE(r);
      EXPECT_EQ(r.errorKind(), ErrorKind::Failed);
      // Not even start may be reported, so the file has to be read before progress begins.
      EXPECT_TRUE(sink.events.empty());
      EXPECT_EQ(contents(list), (Texts{"1", "2"}));
    }
  }
}

TEST(FilterNumbers, TheCallerWaitsOnItsOwnThreadWhileTheFileIsRead) {
  // The filter file is a FIFO that is written once the caller's first wait() has come (or,
  // where none comes, after two seconds, so that the filter ends and the test fails). A wait()
  // that throws gives up and leaves the list as it was.
  struct WaitingSink final : ProgressSink {
    std::string fifo;
    bool throws = false;
    std::thread::id caller = std::this_thread::get_id();
    int waits = 0;
    bool otherThread = false;
    std::atomic<bool> written{false};
    std::thread writer;
    void write() {
      // The exchange lets just one of the two threads write. Opening a FIFO for writing blocks
      // until a reader has it open, so a second writer arriving after the filter finished would
      // hang, and so would the join on it.
      if (!written.exchange(true)) std::ofstream(fifo) << "2\n4\n";
    }
    void start(std::int64_t) override {}
    void position(std::int64_t) override {}
    void done() override {}
    void wait() override {
      otherThread = otherThread || std::this_thread::get_id() != caller;
      // Writes from a new thread, because opening the FIFO may block and the caller must get back
      // from wait(). It starts before the throw below, so the filter's reading still gets its text
      // and its end of file.
      if (waits++ == 0) writer = std::thread([this] { write(); });
      if (throws) throw std::runtime_error("the window is closing");
    }
  };
  test::TempDir dir;
  for (bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "wait() throws" : "wait() returns");
    for (bool target : {false, true}) {
      const std::string fifo = dir.file(target ? "target.fifo" : "source.fifo");
      // The outer loop uses the same two names twice, and mkfifo fails on a path that exists.
      std::filesystem::remove(fifo);
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
      NumberList list = listOf({"1", "2", "3", "4"});
      WaitingSink sink;
      sink.fifo = fifo;
      sink.throws = throws;
      std::thread fallback([&sink] {
        for (int i = 0; i < 200 && !sink.written; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sink.write();
      });
      const Result<std::size_t> r =
          target ? filterTargetNumbers(list, fifo, {.progress = &sink}) : filterNumbers(list, fifo, {.progress = &sink});
      // Both threads use the sink by reference and have to end before it is destroyed; destroying
      // a joinable std::thread would also end the program. The writer is not joinable if no wait()
      // came.
      fallback.join();
      if (sink.writer.joinable()) sink.writer.join();
      EXPECT_GE(sink.waits, 1);
      EXPECT_FALSE(sink.otherThread);
      EXPECT_EQ(!r, throws);
      EXPECT_EQ(contents(list), throws ? (Texts{"1", "2", "3", "4"}) : (Texts{"1", "3"}));
    }
  }
}

TEST(FilterNumbers, StopOrAFailingSinkKeepsTheEntriesNotYetJudged) {
  test::TempDir dir;
  const std::string path = dir.write("filter.txt", "m\n");
  for (int mode = 0; mode < 3; ++mode) {  // 0: stopped before, 1: stopped by the sink, 2: sink throws
    SCOPED_TRACE(mode);
    // Every entry matches the file's only line, so the number left shows exactly how far the walk
    // came.
    NumberList list = listOf(Texts(1000, "m"));
    StopFlag stop{mode == 0};
    RecordingSink sink;
    sink.trigger = 1;
    if (mode == 1) sink.stopAt = &stop;
    if (mode == 2) sink.throwAt = true;
    const Result<std::size_t> r = filterNumbers(list, path, {&sink, &stop});
    // The flag is looked at on indices 500 and 0: set from the start, entries 999 to 501 are
    // judged first; set by the sink at index 500, only entry 0 is left. A sink that throws
    // halts the walk at once.
    const size_t kept = mode == 0 ? 501 : (mode == 1 ? 1 : 500);
    EXPECT_EQ(list.size(), kept);
    ASSERT_FALSE(r);
    ASSERT_NE(r.reached(), nullptr);
    EXPECT_EQ(*r.reached(), 1000 - kept) << "the entries removed before it ended";
    EXPECT_EQ(r.errorKind(), mode == 2 ? ErrorKind::Failed : ErrorKind::Stopped);
    EXPECT_EQ(sink.events.back(), "done");
    for (size_t i = 0; i < list.size(); ++i) ASSERT_EQ(list[i], "m");
  }
}

// --- Shuffle -------------------------------------------------------------------------------

TEST(ShuffleNumbers, KeepsTheEntries) {
  Texts input;
  // The input has repeated texts and some of more than twelve bytes, so losing or doubling an
  // entry of either storage form would show in the sorted comparison.
  for (int i = 0; i < 2000; ++i) input.push_back(std::to_string(i % 300) + (i % 5 == 0 ? std::string(20, 'L') : ""));
  NumberList list = listOf(input);
  ASSERT_TRUE(shuffleNumbers(list));
  EXPECT_EQ(sortedTexts(contents(list)), sortedTexts(input));
  // A fair shuffle of 2000 entries could give back the input order, but the chance is negligible.
  EXPECT_NE(contents(list), input);

  for (const Texts& small : {Texts{}, Texts{"only"}}) {
    NumberList one = listOf(small);
    ASSERT_TRUE(shuffleNumbers(one, 5));
    EXPECT_EQ(contents(one), small);
  }
}

TEST(ShuffleNumbers, OneSeedOneOrder) {
  Texts input;
  for (int i = 0; i < 100; ++i) input.push_back(std::to_string(i));
  NumberList a = listOf(input), b = listOf(input), c = listOf(input);
  (void)shuffleNumbers(a, 42);
  (void)shuffleNumbers(b, 42);
  (void)shuffleNumbers(c, 43);
  EXPECT_EQ(contents(a), contents(b));
  EXPECT_NE(contents(a), contents(c));
}

TEST(ShuffleNumbers, EveryOrderIsEquallyLikely) {
  // Exchanging each place with one drawn from the whole list would make some of the six
  // orders of three entries come up 5/27 of the time and others 4/27 instead of 1/6.
  std::map<Texts, int> seen;
  const int runs = 27000;
  for (int seed = 0; seed < runs; ++seed) {
    NumberList list = listOf({"a", "b", "c"});
    (void)shuffleNumbers(list, static_cast<std::uint64_t>(seed));
    ++seen[contents(list)];
  }
  // Checked on its own, because the loop below visits only orders that occurred and would miss an
  // absent one.
  ASSERT_EQ(seen.size(), 6u);
  // The fair count is 27000 / 6 = 4500, with a standard deviation of about 61, so 250 is roughly
  // four deviations. The biased method would give 5000 or 4000, well outside. The seeds are fixed,
  // so the counts do not vary from run to run.
  for (const auto& [order, count] : seen) EXPECT_NEAR(count, runs / 6, 250) << order[0] << order[1] << order[2];
}

TEST(ShuffleNumbers, StopLeavesAPermutation) {
  Texts input;
  for (int i = 0; i < 1000; ++i) input.push_back(std::to_string(i));
  for (int trigger : {0, 4}) {
    SCOPED_TRACE(trigger);
    NumberList list = listOf(input);
    StopFlag stop{trigger == 0};
    RecordingSink sink;
    sink.trigger = trigger;
    sink.stopAt = &stop;
    // The chunk size is passed only because the work control comes after it in the argument list.
    const Result<void> r = shuffleNumbers(list, 7, kShuffleChunk, {&sink, &stop, 100});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.errorKind(), ErrorKind::Stopped);
    const Texts after = contents(list);
    // Unlike a stopped sort, a stopped shuffle does not restore the old order; it only promises
    // that no entry is lost or doubled.
    EXPECT_EQ(sortedTexts(after), sortedTexts(input));
    // Stopped at the fourth look, 300 exchanges were made: the last 300 places are drawn,
    // the first 700 are not final yet.
    EXPECT_EQ(after == input, trigger == 0);
    EXPECT_EQ(sink.events.size(), static_cast<size_t>(std::max(trigger, 1) + 2)) << "no look after the stop";
  }
}

// --- TextSet -------------------------------------------------------------------------------

TEST(TextSet, ComparesWholeTextsExactly) {
  const std::string longText = std::string(30, 'q');
  // Texts of every kind: digits (and the empty text), other short texts, long texts.
  const Texts in = {"a", "", longText, "a", std::string("z\0z", 3), "13800138000", "138001380001", "1380013800012",
                    "0", "00", "1380013800012"};
  // Near misses: other case, an added blank, one digit more or less, a changed last digit. "z" is
  // what "z\0z" would become if it were cut at its zero byte, and "0\0" differs from "0" only by
  // such a byte.
  const Texts out = {"A", "a ", longText + "q", "z", "1380013800", "13800138000 ", "138001380002", "1380013800013",
                     "000", std::string("0\0", 2), "\xFF"};
  // The list is a temporary that ends with this statement, so the lookups below need the set to
  // keep its texts by itself.
  TextSet set(listOf(in));
  // Eleven texts go in, but "a" and "1380013800012" occur twice, which leaves 9.
  EXPECT_EQ(set.size(), 9u);
  for (const std::string& t : in) EXPECT_TRUE(set.contains(t)) << t;
  for (const std::string& t : out) EXPECT_FALSE(set.contains(t)) << t;
  EXPECT_TRUE(set.insert("A"));
  EXPECT_FALSE(set.insert("A"));
  EXPECT_TRUE(set.contains("A"));
  set.clear();
  EXPECT_TRUE(set.empty());
  EXPECT_FALSE(set.contains("a"));
  // Inserting "a" must succeed as new: clear has to forget the old texts and leave the set ready
  // for use.
  EXPECT_TRUE(set.insert("a"));
}

}  // namespace
}  // namespace vornix
