// The six exports through runExport, written to memory: the files' names, order and bytes,
// the entries that go into no file, progress and stop, and failures part of the way.

#include "export/export.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "export/memory_export_writer.h"
#include "lists/compare_numbers.h"
#include "lists/parallel.h"
#include "support/number_lists.h"

namespace vornix {
namespace {

using test::contents;
using test::MemoryExportWriter;

//! What a classifier reads, kept alive for it: carrier prefixes, a region table, a segment map.
class Installation {
public:
  // Segment keys are the first seven digits of a mobile number: 13807551234 is looked up as
  // 1380755 and gives 广东 and 深圳. 1300000 is left out on purpose of the cases below, where
  // 13000001234 must land under 其他.
  Installation()
      : areas_(TAreaUnit::fromText("区号 省份-城市\n010 北京-北京\n0755 广东-深圳\n020 广东-广州\n")),
        segments_(std::make_shared<SegmentRegionMap>()) {
    segments_->insert("1380755", "广东", "深圳");
    segments_->insert("1380200", "广东", "广州");
    segments_->insert("1898900", "西藏", "");  // a whole province: its city reads as the province
  }
  // The area table is passed by address, so the installation has to outlive the classifiers made
  // from it. In the carrier cases 13412345678 matches "134" in the second text and goes to 移动, 130
  // in the third leads to 联通, and 133 or 189 in the fourth to 电信.
  Classifier classifier(NumberMode mode = NumberMode::Mobile) const {
    return Classifier(PrefixTexts{"13;18", "134;135;138", "130;186", "133;189"}, mode, &areas_, segments_);
  }

private:
  TAreaUnit areas_;
  std::shared_ptr<SegmentRegionMap> segments_;
};

using Texts = std::vector<std::string>;

// An expected file. The entries carry no line ends; `bytesOf` adds them for the comparison.
struct File {
  std::string name;
  Texts entries;
};

NumberList listOf(const Texts& texts) {
  NumberList list;
  for (const std::string& t : texts) list.append(t);
  return list;
}

// Each entry ends in CR LF, the last one too, so an empty entry is a bare line end: "2", "", "1"
// become "2\r\n\r\n1\r\n".
std::string bytesOf(const Texts& entries) {
  std::string bytes;
  for (const std::string& e : entries) bytes += e + "\r\n";
  return bytes;
}

//! count numbers 13800000000, 13800000001, ...
Texts numbered(std::size_t count) {
  Texts texts;
  // The results have eleven digits for every count used here, so a line takes 13 bytes with its CR
  // LF. The disk-space tests below calculate with that.
  for (std::size_t i = 0; i < count; ++i) texts.push_back(std::to_string(13800000000 + i));
  return texts;
}

// Nothing is clamped: `first + count` must not exceed the size of `texts`.
Texts slice(const Texts& texts, std::size_t first, std::size_t count) {
  return Texts(texts.begin() + static_cast<std::ptrdiff_t>(first),
               texts.begin() + static_cast<std::ptrdiff_t>(first + count));
}

// The chosen name is only a pattern: the exports drop its extension and add a group and an entry
// count, so "/out/list.txt" becomes "/out/list_3条.txt" for three entries.
ExportRequest requestOf(ExportKind kind, std::string chosenName = "/out/list.txt") {
  ExportRequest r;
  r.kind = kind;
  r.chosenName = std::move(chosenName);
  return r;
}
// Passes the size on unchecked, which lets a test hand 0 or -1 to `runExport` and see it refused.
ExportRequest batches(std::int64_t size) {
  ExportRequest r = requestOf(ExportKind::Batches);
  r.batchSize = size;
  return r;
}
ExportRequest prefix(std::int32_t length) {
  ExportRequest r = requestOf(ExportKind::Prefix);
  r.prefixLength = length;
  return r;
}
ExportRequest region(RegionUnit unit) {
  ExportRequest r = requestOf(ExportKind::Region);
  r.regionUnit = unit;
  return r;
}

// Each case gives a list and a request and states the complete result: the files in writing order,
// their bytes, and the entries handed back.
TEST(Export, WritesEachExportsFilesAndHandsBackWhatWentIntoNone) {
  struct Case {
    const char* name;
    Texts list;
    ExportRequest request;
    NumberMode mode;
    std::vector<File> files;  // in the order written
    // Entries that went into no file, in list order. Short entries in a prefix export and empty
    // ones in a region export end up here.
    Texts remaining;
  };
  // 12345 entries at 5000 a file give 5000, 5000 and 2345; 10000 give exactly two full files.
  const Texts n12345 = numbered(12345), n10000 = numbered(10000);
  // Two entries of segment 1380755 and one each of 1898900, 1300000 and 1380200, plus an empty
  // one. By province that makes 3 + 1 + 1 written entries and one handed back.
  const Texts mobile = {"13807551234", "18989001234", "", "13000001234", "13802001234", "13807559999"};
  // Area codes differ in length: 0755 has four digits and 020 has three. 0991 is in no table row,
  // so its number goes under 其他.
  const Texts landline = {"075512345678", "", "02012345678", "09911234567", "075587654321"};
  // In the first prefix case 1360 opens group 136, and 1350 opens 135, which later takes 1351 and
  // also 135 itself, since an entry as long as the prefix belongs to it. In the second repeat case
  // the empty text, 3, 20 and 100 occur twice and 7 once, giving one file of four lines and one of
  // a single line.
  const std::vector<Case> cases = {
      {"all: every entry in list order, empty lines kept", {"2", "", "1"}, requestOf(ExportKind::All),
       NumberMode::Mobile, {{"/out/list_3条.txt", {"2", "", "1"}}}, {}},
      {"only the last extension goes", {"1"}, requestOf(ExportKind::All, "/out/a.b.txt"), NumberMode::Mobile,
       {{"/out/a.b_1条.txt", {"1"}}}, {}},
      {"a name without extension is kept whole", {"1"}, requestOf(ExportKind::All, "/out/list"),
       NumberMode::Mobile, {{"/out/list_1条.txt", {"1"}}}, {}},
      {"a dot in a folder's name is no extension", {"1"}, requestOf(ExportKind::All, "/out/v1.2/list"),
       NumberMode::Mobile, {{"/out/v1.2/list_1条.txt", {"1"}}}, {}},
      {"an empty list writes no file", {}, requestOf(ExportKind::All), NumberMode::Mobile, {}, {}},
      {"batches: the last holds the rest", n12345, batches(5000), NumberMode::Mobile,
       {{"/out/list-1_5000条.txt", slice(n12345, 0, 5000)},
        {"/out/list-2_5000条.txt", slice(n12345, 5000, 5000)},
        {"/out/list-3_2345条.txt", slice(n12345, 10000, 2345)}},
       {}},
      {"batches: a multiple of the size gives no empty file", n10000, batches(5000), NumberMode::Mobile,
       {{"/out/list-1_5000条.txt", slice(n10000, 0, 5000)}, {"/out/list-2_5000条.txt", slice(n10000, 5000, 5000)}},
       {}},
      {"batches: empty entries are lines like any other", {"", "1", ""}, batches(2), NumberMode::Mobile,
       {{"/out/list-1_2条.txt", {"", "1"}}, {"/out/list-2_1条.txt", {""}}}, {}},
      {"prefix: groups by first appearance, each in list order; shorter entries go into none",
       {"1360", "1350", "13", "a13", "1351", "", "135"}, prefix(3), NumberMode::Mobile,
       {{"/out/list-136_1条.txt", {"1360"}},
        {"/out/list-135_3条.txt", {"1350", "1351", "135"}},
        {"/out/list-a13_1条.txt", {"a13"}}},
       {"13", ""}},
      {"prefix 0: one file of every entry, nothing between - and _", {"2", "", "1"}, prefix(0),
       NumberMode::Mobile, {{"/out/list-_3条.txt", {"2", "", "1"}}}, {}},
      {"repeat count: by descending count", {"A", "B", "A", "C", "A", "B"}, requestOf(ExportKind::RepeatCount),
       NumberMode::Mobile,
       {{"/out/list-重复3次_1条.txt", {"A"}}, {"/out/list-重复2次_1条.txt", {"B"}},
        {"/out/list-重复1次_1条.txt", {"C"}}},
       {}},
      {"repeat count: each number once, by value; the empty entry counts as 0",
       {"100", "20", "", "7", "3", "20", "100", "3", ""}, requestOf(ExportKind::RepeatCount), NumberMode::Mobile,
       {{"/out/list-重复2次_4条.txt", {"", "3", "20", "100"}}, {"/out/list-重复1次_1条.txt", {"7"}}}, {}},
      {"region, mobile provinces: unknown segments under 其他, empty entries into none", mobile,
       region(RegionUnit::Province), NumberMode::Mobile,
       {{"/out/list-广东_3条.txt", {"13807551234", "13802001234", "13807559999"}},
        {"/out/list-西藏_1条.txt", {"18989001234"}},
        {"/out/list-其他_1条.txt", {"13000001234"}}},
       {""}},
      {"region, mobile cities: an empty city goes to its province", mobile, region(RegionUnit::City),
       NumberMode::Mobile,
       {{"/out/list-深圳_2条.txt", {"13807551234", "13807559999"}},
        {"/out/list-西藏_1条.txt", {"18989001234"}},
        {"/out/list-其他_1条.txt", {"13000001234"}},
        {"/out/list-广州_1条.txt", {"13802001234"}}},
       {""}},
      {"region, landline provinces by area code", landline, region(RegionUnit::Province), NumberMode::Landline,
       {{"/out/list-广东_3条.txt", {"075512345678", "02012345678", "075587654321"}},
        {"/out/list-其他_1条.txt", {"09911234567"}}},
       {""}},
      {"region, landline cities", landline, region(RegionUnit::City), NumberMode::Landline,
       {{"/out/list-深圳_2条.txt", {"075512345678", "075587654321"}},
        {"/out/list-广州_1条.txt", {"02012345678"}},
        {"/out/list-其他_1条.txt", {"09911234567"}}},
       {""}},
      {"carrier: in the order 移动 联通 电信 其他, empty entries under 其他",
       {"13012345678", "", "13412345678", "abc", "18912345678", "13512345678"}, requestOf(ExportKind::Carrier),
       NumberMode::Mobile,
       {{"/out/list移动号码_2条.txt", {"13412345678", "13512345678"}},
        {"/out/list联通号码_1条.txt", {"13012345678"}},
        {"/out/list电信号码_1条.txt", {"18912345678"}},
        {"/out/list其他_2条.txt", {"", "abc"}}},
       {}},
      {"carrier: only the classes that have entries", {"13312345678", "18912345678"},
       requestOf(ExportKind::Carrier), NumberMode::Mobile,
       {{"/out/list电信号码_2条.txt", {"13312345678", "18912345678"}}}, {}},
  };
  const Installation installation;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NumberList list = listOf(c.list);
    // A new writer for each case, because it collects the files of every export made through it.
    MemoryExportWriter writer;
    const Result<ExportOutcome> exported = runExport(list, c.request, installation.classifier(c.mode), writer);
    const ExportOutcome outcome = test::outcomeOf(exported);
    ASSERT_TRUE(exported) << test::errorOf(exported);
    std::vector<std::pair<std::string, std::string>> expected;
    Texts names;
    for (const File& f : c.files) {
      expected.emplace_back(f.name, bytesOf(f.entries));
      names.push_back(f.name);
    }
    // Both sides are sequences, so a right file in the wrong place fails too.
    EXPECT_EQ(writer.files, expected);
    EXPECT_EQ(outcome.files, names);
    EXPECT_EQ(contents(outcome.remaining), c.remaining);
    // Counts list entries, not lines written. Nine entries with four texts occurring twice and one
    // once leave only five lines in the files, yet `exported` is 9.
    EXPECT_EQ(outcome.exported, c.list.size() - c.remaining.size());
  }
}

TEST(Export, RepeatCountCountsEveryDistinctTextOnceInValueOrder) {
  // Enough entries to be counted in several partitions; numbers of every length with repeats,
  // leading zeros and signs, texts that are no number, longer ones, and the empty text.
  Texts list;
  // An independent tally of each exact text, so "7" and "07" are different keys even where their
  // values agree.
  std::map<std::string, std::size_t> reference;
  // A multiplicative generator with a fixed seed, so every run builds the same list. The product
  // stays below 2^31 * 48271, well within `long long`.
  for (long long i = 0, x = 11; i < 60000; ++i) {
    x = x * 48271 % 2147483647;
    const long long v = x % 20000;
    // The remainder by 5 picks the shape of the text. The first step gives x = 530981 with
    // remainder 1 and v = 10981, so the text is "981"; a smaller v in that branch gives a negative
    // number.
    std::string text = x % 5 == 0   ? std::to_string(13800000000 + v)
                       : x % 5 == 1 ? std::to_string(v - 10000)
                       : x % 5 == 2 ? std::string("0").append(std::to_string(v % 300))
                       : x % 5 == 3 ? std::string(v % 2 ? "a" : "").append(std::to_string(v % 50))
                                    : std::string("138000000000").append(std::to_string(v % 1000));  // over 12 digits
    list.push_back(text);
    ++reference[text];
  }
  MemoryExportWriter writer;
  const Installation installation;
  const Result<ExportOutcome> exported =
      runExport(listOf(list), requestOf(ExportKind::RepeatCount), installation.classifier(), writer);
  const ExportOutcome outcome = test::outcomeOf(exported);
  ASSERT_TRUE(exported) << test::errorOf(exported);
  EXPECT_EQ(outcome.exported, list.size());
  // Filled from the files: each text with the count its file name claims. It must equal the
  // reference in the end, which catches missing, extra and wrongly counted texts together.
  std::map<std::string, std::size_t> seen;
  // The largest value lets the first file pass the strict comparison below.
  std::size_t previousCount = SIZE_MAX;
  for (const auto& [name, bytes] : writer.files) {
    SCOPED_TRACE(name);
    std::size_t count = 0, entries = 0;
    // Reads both numbers back out of the name: "/out/list-重复3次_1条.txt" gives a count of 3 and 1
    // entry.
    ASSERT_EQ(std::sscanf(name.c_str(), "/out/list-重复%zu次_%zu条.txt", &count, &entries), 2);
    EXPECT_LT(count, previousCount);  // descending, each count once
    previousCount = count;
    // Starts afresh for each file, because values ascend only within one repeat count.
    std::int64_t previousValue = INT64_MIN;
    std::size_t lines = 0;
    // Each pass takes the text up to the next CR LF and moves two bytes past it, so `lines` counts
    // line ends and can be held against the number in the name.
    for (std::size_t at = 0; at < bytes.size(); ++lines) {
      const std::size_t end = bytes.find("\r\n", at);
      const std::string text = bytes.substr(at, end - at);
      // Equal neighbours are allowed, since different texts can share a value: the empty text
      // counts as 0, just as "0" does.
      EXPECT_LE(previousValue, numberValue(text)) << text;
      previousValue = numberValue(text);
      EXPECT_TRUE(seen.emplace(text, count).second) << text << " written twice";
      at = end + 2;
    }
    EXPECT_EQ(lines, entries);
  }
  EXPECT_TRUE(seen == reference);
}

// Writes down each progress call as text, so that a test can compare the whole sequence at once,
// and can ask for a stop from inside a call, as a user would in the middle of an export.
class RecordingProgress final : public ProgressSink {
public:
  std::vector<std::string> calls;
  // Null means that the export is never asked to stop.
  StopFlag* stopAtSecondPosition = nullptr;
  void start(std::int64_t total) override { calls.push_back("start " + std::to_string(total)); }
  void position(std::int64_t reached) override {
    calls.push_back(std::to_string(reached));
    // The size is read after the push: the start and two positions make three. The flag is thus
    // raised at a known point of the export, and the next position must not come.
    if (stopAtSecondPosition && calls.size() == 3) stopAtSecondPosition->store(true);
  }
  void done() override { calls.push_back("done"); }
};

// Runs each case twice, first to its end and then with a stop request, to show which calls still
// arrive after a stop.
TEST(Export, ProgressStepsAndStop) {
  struct Case {
    const char* name;
    ExportRequest request;
    std::size_t entries;
    Texts calls;
  };
  // The entry counts are one more than a multiple of the step, so the last entry reports as well.
  // For repeat count the indexes 0, 500 and 1000 are reported as 1, 501 and 1001; region reports
  // 0, 2000 and 4000 as they are.
  const std::vector<Case> cases = {
      {"repeat count: position(i + 1) every 500 entries", requestOf(ExportKind::RepeatCount), 1001,
       {"start 1001", "1", "501", "1001", "done"}},
      {"region: position(i) every 2000 entries", region(RegionUnit::Province), 4001,
       {"start 4001", "0", "2000", "4000", "done"}},
      {"the other exports report nothing", batches(10), 4001, {}},
  };
  const Installation installation;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NumberList list = listOf(numbered(c.entries));
    RecordingProgress progress;
    MemoryExportWriter writer;
    const Result<ExportOutcome> exported = runExport(list, c.request, installation.classifier(), writer, {.progress = &progress});
    const ExportOutcome outcome = test::outcomeOf(exported);
    EXPECT_TRUE(exported) << test::errorOf(exported);
    EXPECT_EQ(progress.calls, c.calls);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("stopped: ") + c.name);
    const NumberList list = listOf(numbered(c.entries));
    StopFlag stop{false};
    RecordingProgress progress;
    progress.stopAtSecondPosition = &stop;
    // These exports make no progress call that could raise the flag, so it is up before they
    // start.
    if (c.calls.empty()) stop = true;  // read before each file
    MemoryExportWriter writer;
    const Result<ExportOutcome> exported = runExport(list, c.request, installation.classifier(), writer, {&progress, &stop});
    const ExportOutcome outcome = test::outcomeOf(exported);
    // A stop has an error of its own, which lets a caller tell it from a failed write.
    EXPECT_EQ(exported.failure(), stoppedError());
    // The flag goes up while entries are still being counted or grouped, before the first file is
    // written.
    EXPECT_TRUE(writer.files.empty());
    EXPECT_TRUE(outcome.files.empty());
    if (!c.calls.empty()) {
      // `done` follows a stop too, so a sink can rely on it to close what `start` opened. For
      // repeat count the calls are "start 1001", "1", "501", "done".
      EXPECT_EQ(progress.calls, (Texts{c.calls[0], c.calls[1], c.calls[2], "done"}));
    }
  }
}

TEST(Export, TheFirstFailingFileStopsTheExport) {
  struct Case {
    const char* name;
    ExportRequest request;
    // Index of the file whose write fails, counted from 0, so 1 is the second file. `SIZE_MAX`
    // switches this off.
    std::size_t failAtFile;
    // Room for all files together. The first file takes 4 * 13 = 52 bytes; a limit of 72 leaves 20
    // and one of 53 leaves a single byte, both too few for the 52 bytes of the second.
    std::size_t byteLimit;
  };
  // 12 entries of 13 bytes a line; by prefix 4 they make three groups of four.
  const std::vector<Case> cases = {
      {"batches, the second file fails", batches(4), 1, SIZE_MAX},
      {"batches, the disk fills up within the second file", batches(4), SIZE_MAX, 4 * 13 + 20},
      {"prefix, the second file fails; no entry is handed back", prefix(4), 1, SIZE_MAX},
      {"prefix, the disk fills up within the second file", prefix(4), SIZE_MAX, 4 * 13 + 1},
  };
  // Groups follow first appearance, so the prefixes come as 1380, 1390, 1370 and the second file
  // is the one for 1390. Batches of four cut the list at the same places.
  Texts texts = numbered(4);
  for (const char* head : {"1390000000", "1370000000"})
    for (int i = 0; i < 4; ++i) texts.push_back(head + std::to_string(i));
  texts.push_back("13");  // into no file by prefix
  const NumberList list = listOf(texts);
  const Installation installation;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryExportWriter writer;
    writer.failAtFile = c.failAtFile;
    writer.byteLimit = c.byteLimit;
    const Result<ExportOutcome> exported = runExport(list, c.request, installation.classifier(), writer);
    const ExportOutcome outcome = test::outcomeOf(exported);
    const bool byBatch = c.request.kind == ExportKind::Batches;
    const std::string second = byBatch ? "/out/list-2_4条.txt" : "/out/list-1390_4条.txt";
    // Tells the two kinds of failure apart: a write made to fail reports an input/output error, a
    // used-up byte limit reports missing space.
    const std::string cause = c.failAtFile == 1 ? ": Input/output error" : ": No space left on device";
    EXPECT_EQ(test::errorOf(exported), second + cause);
    // The third group is never tried, and nothing of the second remains.
    ASSERT_EQ(writer.files.size(), 1u);
    EXPECT_EQ(writer.files[0].second, bytesOf(slice(texts, 0, 4)));
    EXPECT_EQ(outcome.files, Texts{writer.files[0].first});
    // Only the entries of the finished file count, not those of the file that failed.
    EXPECT_EQ(outcome.exported, 4u);
    EXPECT_TRUE(outcome.remaining.empty());  // the caller keeps its list as it was
  }
}

//! A disk of `room` bytes for files prepared side by side: a file takes its bytes while it is
//! prepared, or fails with "No space left on device" when they do not fit; one dropped before it
//! is put in place gives them back. The first try of the first file waits until every other file
//! has been tried, so that they take the room first, as threads racing on a real disk may (at
//! most a few seconds, should the export try the files strictly one after another).
class SharedDisk final : public ExportFileWriter {
public:
  // `files` must be the exact number of files the export will prepare, and at least 1: the first
  // file waits for `files - 1` others, and the subtraction is unsigned.
  SharedDisk(std::size_t room, std::string firstPath, std::size_t files)
      : room_(room), firstPath_(std::move(firstPath)), others_(files - 1) {}
  // An error, so that an export which goes round `prepareFile` fails the test instead of passing
  // unnoticed.
  Result<void> writeFile(const std::string&, const ExportEntries&) override { return makeError("not used"); }
  bool concurrent() const override { return true; }
  Result<std::unique_ptr<Pending>> prepareFile(const std::string& path, const ExportEntries& entries) override {
    std::size_t bytes = 0;
    // Two more bytes for each entry's CR LF.
    for (std::size_t k = 0; k < entries.count; ++k) bytes += entries.at(k).size() + 2;
    std::unique_lock lock(mutex_);
    // Only the first try waits. A second try of the same file goes straight to the room check,
    // otherwise it could sit out the whole time limit again.
    if (path == firstPath_ && !firstTried_) {
      firstTried_ = true;
      // Waiting releases the mutex, without which the other files could not get in to take the
      // room.
      changed_.wait_for(lock, std::chrono::seconds(5), [&] { return othersTried_ == others_; });
    } else if (path != firstPath_) {
      // Counted before the room check, so a file that finds no room has been tried as well and the
      // first file still wakes up.
      ++othersTried_;
      changed_.notify_all();
    }
    // The difference can't wrap below zero: bytes are added only after they were found to fit, and
    // both steps happen under one lock.
    if (bytes > room_ - used_) return makeError(path + ": No space left on device");
    used_ += bytes;
    // From here on the returned object owns the reserved bytes. It refers back to this disk and
    // must be gone before the disk is.
    return std::unique_ptr<Pending>(std::make_unique<File>(*this, path, bytes));
  }
  std::size_t used() {
    // Locked because files may be prepared or dropped on other threads.
    std::lock_guard lock(mutex_);
    return used_;
  }
  // Paths in the order they were put in place. `publish` adds to it under the mutex; the test
  // reads it without one, after the export has returned.
  std::vector<std::string> placed;

private:
  // A reservation of room: it lasts until the object is destroyed, or for good once the file is
  // published.
  struct File final : Pending {
    File(SharedDisk& disk, std::string path, std::size_t bytes) : disk(disk), path(std::move(path)), bytes(bytes) {}
    // Takes the disk's mutex, which is not recursive, so no `File` may be destroyed by code that
    // already holds it.
    ~File() override {
      std::lock_guard lock(disk.mutex_);
      // A published file keeps its bytes on the disk; any other gives them back for a later try.
      if (!published) disk.used_ -= bytes;
    }
    Result<void> publish() override {
      std::lock_guard lock(disk.mutex_);
      disk.placed.push_back(path);
      published = true;
      return {};
    }
    SharedDisk& disk;
    std::string path;
    std::size_t bytes;
    bool published = false;
  };
  // Guards the used bytes, the placed paths, the counters of tries and each file's `published`
  // mark.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t room_, used_ = 0;
  std::string firstPath_;
  std::size_t others_, othersTried_ = 0;
  bool firstTried_ = false;
};

// The later files take the room first, so the export has to drop prepared files and try earlier
// ones again to end with files 1 to 15.
TEST(Export, ANearlyFullDiskTakesAsManyWholeFilesAsFit) {
  // 20 batches of 10 lines of 13 bytes; room for 15 of them and a part of the 16th.
  const NumberList list = listOf(numbered(200));
  constexpr std::size_t kFileBytes = 10 * 13;
  // 15 * 130 + 60 = 2010 bytes. Nineteen files race for them while the first waits: fifteen fit,
  // and the remaining 60 bytes are too few for another 130.
  SharedDisk disk(15 * kFileBytes + 60, "/out/list-1_10条.txt", 20);
  const Installation installation;
  const Result<ExportOutcome> exported = runExport(list, batches(10), installation.classifier(), disk);
  const ExportOutcome outcome = test::outcomeOf(exported);
  // Names the first file in export order that doesn't fit, not the one that happened to fail
  // first.
  EXPECT_EQ(test::errorOf(exported), "/out/list-16_10条.txt: No space left on device");
  Texts fitting;
  for (int k = 1; k <= 15; ++k) fitting.push_back("/out/list-" + std::to_string(k) + "_10条.txt");
  EXPECT_EQ(outcome.files, fitting);
  EXPECT_EQ(disk.placed, fitting);
  EXPECT_EQ(outcome.exported, 150u);
  EXPECT_EQ(disk.used(), 15 * kFileBytes) << "the files prepared beyond the failure are dropped";
}

TEST(Export, AGroupThatCannotBeAFileNameFailsLikeAWrite) {
  struct Case {
    const char* name;
    Texts list;
    ExportRequest request;
    std::string error;
  };
  // "list-" and "_1条.txt" add 14 bytes, 条 alone taking three, which makes a name of 264 bytes.
  const std::string longName(250, '1');
  // The zero byte's literal is split in two so that the digits after "\0" aren't read as part of
  // the escape, and its length of 4 is given because the text would otherwise end at the zero
  // byte.
  const std::vector<Case> cases = {
      {"a / in a prefix", {"1350", "1/20", "1360"}, prefix(2),
       "/out/list-1/_1条.txt: not a file name here (\"/\" in it)"},
      {"a zero byte in a prefix", {"1350", std::string("1\0" "20", 4)}, prefix(2),
       "/out/list-1" + std::string(1, '\0') + "_1条.txt: not a file name here (a zero byte in it)"},
      {"a file name over 255 bytes", {"1350", longName}, prefix(250),
       "/out/list-" + longName + "_1条.txt: File name too long"},
  };
  const Installation installation;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryExportWriter writer;
    const Result<ExportOutcome> exported = runExport(listOf(c.list), c.request, installation.classifier(), writer);
    const ExportOutcome outcome = test::outcomeOf(exported);
    EXPECT_EQ(test::errorOf(exported), c.error);
    EXPECT_EQ(outcome.files.size(), writer.files.size());
    // With prefix length 2, 1350 opens group 13, which is written before the bad one. With length
    // 250 it is too short for any group, so the long name comes first and no file precedes it.
    EXPECT_EQ(writer.files.size(), c.request.prefixLength == 2 ? 1u : 0u);  // the groups before it
  }
}

// The count foretold for a request has to match what the export then writes, whatever the number
// of threads.
TEST(Export, TheFileCountBeforeAnExportIsTheFilesItWrites) {
  // Enough entries for the prefixes to be counted in several parts: numbers, short and empty
  // entries, letters.
  const Installation installation;
  NumberList list;
  for (std::size_t i = 0; i < 50000; ++i) {
    // Scatters the numbers over the list, so equal prefixes lie far apart and turn up in different
    // parts of a divided count.
    const std::size_t k = i * 7919 % 30011;
    if (i % 50 == 0) list.append("");
    else if (i % 37 == 0) list.append(std::to_string(k % 1000));
    else if (i % 29 == 0) list.append("ab" + std::to_string(k % 300));
    else list.append(std::to_string(13800000000 + k));
  }
  for (const unsigned threads : {1u, 4u}) {
    setWorkerThreads(threads);
    // 50000 entries at 7000 a file make eight files, the last with 1000. Prefix 0 gives a single
    // file, and prefix 9 up to 301 groups of numbers, as k / 100 runs from 0 to 300.
    for (const ExportRequest& request : {prefix(0), prefix(3), prefix(9), batches(7000)}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, batches " << request.batchSize << ", prefix "
                                      << request.prefixLength);
      MemoryExportWriter writer;
      ASSERT_TRUE(runExport(list, request, installation.classifier(), writer));
      EXPECT_EQ(exportFileCount(list, request), writer.files.size());
    }
    // Sets the count back to 0, so the one chosen here doesn't carry over into later tests.
    setWorkerThreads(0);
  }
  // A default request has no count at all instead of 1, so a caller must check for a value before
  // using it.
  EXPECT_EQ(exportFileCount(list, ExportRequest{}), std::nullopt) << "all: one file";
  EXPECT_EQ(manyExportFilesQuestion(12345), "将生成约12345个文件，继续吗？");
}

TEST(Export, RefusesABadRequestBeforeAnyFile) {
  const Installation installation;
  const NumberList list = listOf({"1", "2"});
  // A batch needs at least one entry, whereas a prefix may have length 0, as the cases above show;
  // only a negative length is refused.
  for (const ExportRequest& request : {batches(0), batches(-1), prefix(-1)}) {
    MemoryExportWriter writer;
    const Result<ExportOutcome> exported = runExport(list, request, installation.classifier(), writer);
    EXPECT_FALSE(exported);
    // A refused export still hands back an outcome, so a caller can read its file list without a
    // special case.
    EXPECT_TRUE(test::outcomeOf(exported).files.empty()) << "it tells no file written";
    EXPECT_TRUE(writer.files.empty());
  }
}

}  // namespace
}  // namespace vornix
