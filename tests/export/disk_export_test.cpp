// DiskExportWriter and runExport on real files in a temporary folder: the bytes on disk, a
// replaced file's mode, a disk that fills up, a folder that may not be written, and a region
// name that would lead into a folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "export/export.h"
#include "export/memory_export_writer.h"
#include "support/system_calls.h"
#include "support/temp_dir.h"

namespace vornix {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

//! Every path under `dir`, sorted.
Texts filesUnder(const test::TempDir& dir) {
  Texts names;
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) names.push_back(e.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

Classifier mobileClassifier(std::shared_ptr<SegmentRegionMap> segments) {
  static const TAreaUnit noAreas;
  return Classifier(PrefixTexts{"13", "138", "130", "133"}, NumberMode::Mobile, &noAreas, std::move(segments));
}

ExportRequest batchesOf(std::int64_t size, std::string chosenName) {
  ExportRequest r;
  r.kind = ExportKind::Batches;
  r.batchSize = size;
  r.chosenName = std::move(chosenName);
  return r;
}

TEST(DiskExport, WritesWhatTheExportHandsIt) {
  const std::string big(3 << 20, '7');  // longer than a write block
  NumberList list;
  for (const std::string& e : {std::string("13800000000"), std::string(), big, std::string("1")}) list.append(e);
  const Classifier classifier = mobileClassifier(std::make_shared<SegmentRegionMap>());
  for (const char* lineEnd : {"\r\n", "\n"}) {
    SCOPED_TRACE(lineEnd[0] == '\r' ? "CR LF" : "LF");
    test::TempDir dir;
    // An existing file of the same name is replaced and keeps its mode.
    const std::string second = dir.write("list-2_2条.txt", "old");
    ASSERT_EQ(::chmod(second.c_str(), 0640), 0);
    DiskExportWriter disk(lineEnd);
    const Result<ExportOutcome> exported = runExport(list, batchesOf(2, dir.file("list.txt")), classifier, disk);
    const ExportOutcome outcome = test::outcomeOf(exported);
    ASSERT_TRUE(exported) << test::errorOf(exported);
    ASSERT_EQ(outcome.files, (Texts{dir.file("list-1_2条.txt"), second}));
    const std::string end = lineEnd;
    EXPECT_EQ(test::readFile(outcome.files[0]), "13800000000" + end + end);
    EXPECT_TRUE(test::readFile(second) == big + end + "1" + end);
    struct stat st {};
    ASSERT_EQ(::stat(second.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(filesUnder(dir), outcome.files);  // no temporary file left
  }
}

TEST(DiskExport, AFullDiskStopsAtTheFileItHitsAndLeavesTheOthers) {
  test::TempDir dir;
  // The second file's name leads to a device that is always full.
  fs::create_symlink("/dev/full", dir.file("list-2_2条.txt"));
  NumberList list;
  for (int i = 0; i < 6; ++i) list.append(std::to_string(13800000000 + i));
  DiskExportWriter disk;
  const Result<ExportOutcome> exported =
      runExport(list, batchesOf(2, dir.file("list.txt")), mobileClassifier(std::make_shared<SegmentRegionMap>()), disk);
  const ExportOutcome outcome = test::outcomeOf(exported);
  EXPECT_EQ(test::errorOf(exported), dir.file("list-2_2条.txt") + ": No space left on device");
  EXPECT_EQ(outcome.files, Texts{dir.file("list-1_2条.txt")});
  EXPECT_EQ(test::readFile(dir.file("list-1_2条.txt")), "13800000000\r\n13800000001\r\n");
  EXPECT_EQ(filesUnder(dir), (Texts{dir.file("list-1_2条.txt"), dir.file("list-2_2条.txt")}));
}

//! The disk writer with each file synced on its own, one after another: what files synced
//! together must equal.
class OneByOneDisk final : public ExportFileWriter {
public:
  Result<void> writeFile(const std::string& path, const ExportEntries& entries) override {
    return disk_.writeFile(path, entries);
  }

private:
  DiskExportWriter disk_;
};

//! Every file under `dir` with its bytes, by name within the folder.
std::vector<std::pair<std::string, std::string>> contentsUnder(const test::TempDir& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& path : filesUnder(dir))
    files.emplace_back(fs::path(path).filename().string(), test::readFile(path));
  return files;
}

std::size_t count(const std::vector<test::SystemCall>& calls, test::SystemCall::Kind kind, const char* from) {
  return static_cast<std::size_t>(std::count_if(calls.begin(), calls.end(), [&](const test::SystemCall& c) {
    return c.kind == kind && (from == nullptr || c.from == from);
  }));
}

TEST(DiskExport, FilesSyncedTogetherAreTheFilesSyncedOneByOne) {
  NumberList list;
  for (int i = 0; i < 23; ++i) list.append(std::to_string(13800000000 + i * 7));
  const Classifier classifier = mobileClassifier(std::make_shared<SegmentRegionMap>());
  test::TempDir one, together;
  OneByOneDisk single;
  ASSERT_TRUE(runExport(list, batchesOf(2, one.file("list.txt")), classifier, single));
  // Twelve files, synced three at a time (the last batch of three holds the last file alone
  // after three full ones).
  DiskExportWriter disk("\r\n", 3);
  test::SystemCallRecorder recorder;
  const Result<ExportOutcome> exported = runExport(list, batchesOf(2, together.file("list.txt")), classifier, disk);
  const std::vector<test::SystemCall> calls = recorder.calls();
  ASSERT_TRUE(exported) << test::errorOf(exported);
  EXPECT_EQ(exported.value().files.size(), 12u);
  EXPECT_EQ(contentsUnder(together), contentsUnder(one)) << "the same files, the same bytes, no temporary file";
  EXPECT_EQ(test::renamesWithoutSync(calls), "") << "each file durable before its name appears";
  EXPECT_EQ(count(calls, test::SystemCall::Kind::Rename, nullptr), 12u);
  // One file-system sync a batch; the other syncs are the folder's, one a batch.
  const std::size_t syncs = count(calls, test::SystemCall::Kind::Sync, nullptr);
  const std::size_t fileSystemSyncs = count(calls, test::SystemCall::Kind::Sync, "syncfs");
  EXPECT_LE(syncs - fileSystemSyncs, 4u) << "no sync of its own for any file";
}

TEST(DiskExport, AFailedSyncOfABatchPublishesNoneOfItsFiles) {
  NumberList list;
  for (int i = 0; i < 8; ++i) list.append(std::to_string(13800000000 + i));
  test::TempDir dir;
  DiskExportWriter disk("\r\n", 4);
  test::FailingSyncs failing(EIO);
  const Result<ExportOutcome> exported =
      runExport(list, batchesOf(2, dir.file("list.txt")), mobileClassifier(std::make_shared<SegmentRegionMap>()), disk);
  ASSERT_FALSE(exported);
  // Tried again one file at a time, each with a sync of its own, which names the file.
  EXPECT_EQ(test::errorOf(exported), dir.file("list-1_2条.txt") + ": Input/output error");
  EXPECT_TRUE(filesUnder(dir).empty()) << "nothing in place, no temporary file";
}

TEST(DiskExport, ACrashBetweenTheSyncAndTheRenamesLeavesOnlyCompleteFilesUnderTheirNames) {
  NumberList list;
  for (int i = 0; i < 20; ++i) list.append(std::to_string(13800000000 + i));
  test::TempDir dir;
  // The crash comes at the sixth rename: the second batch of four is synced, one of its files
  // renamed.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    test::crashAtRename(".vx-", 6, 3);
    DiskExportWriter disk("\r\n", 4);
    static_cast<void>(
        runExport(list, batchesOf(2, dir.file("list.txt")), mobileClassifier(std::make_shared<SegmentRegionMap>()), disk));
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "the crash came";
  std::size_t named = 0;
  for (const auto& [name, bytes] : contentsUnder(dir)) {
    if (name.rfind(".vx-", 0) == 0) continue;  // a crash leaves its temporary files
    ++named;
    const std::size_t k = std::stoul(name.substr(5)) - 1;  // "list-K_2条.txt"
    EXPECT_EQ(bytes, std::to_string(13800000000 + 2 * k) + "\r\n" + std::to_string(13800000001 + 2 * k) + "\r\n")
        << name;
  }
  EXPECT_EQ(named, 5u) << "the files before the crash, in order";
}

TEST(DiskExport, AFolderThatMayNotBeWrittenFailsWithoutAFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  test::TempDir dir;
  const fs::path folder = dir.path() / "locked";
  fs::create_directory(folder);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  NumberList list;
  list.append("13800000000");
  DiskExportWriter disk;
  ExportRequest request = batchesOf(1, (folder / "list.txt").string());
  const Result<ExportOutcome> exported = runExport(list, request, mobileClassifier(std::make_shared<SegmentRegionMap>()), disk);
  const ExportOutcome outcome = test::outcomeOf(exported);
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(test::errorOf(exported), (folder / "list-1_1条.txt").string() + ": Permission denied");
  EXPECT_TRUE(fs::is_empty(folder));
}

// "list-", the prefix and "_1条.txt" (14 bytes): a name of 255 bytes is one the file system
// takes; one of 256 fails with the system's own words, and no file is made.
TEST(DiskExport, AFileNameOfTheLongestLengthIsWrittenAndOneByteMoreFails) {
  const struct {
    std::size_t nameBytes;
    bool written;
  } cases[] = {{255, true}, {256, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nameBytes);
    test::TempDir dir;
    const std::string entry(c.nameBytes - 14, '1');
    NumberList list;
    list.append(entry);
    ExportRequest request;
    request.kind = ExportKind::Prefix;
    request.prefixLength = static_cast<std::int32_t>(entry.size());
    request.chosenName = dir.file("list.txt");
    DiskExportWriter disk;
    const Result<ExportOutcome> exported = runExport(list, request, mobileClassifier(std::make_shared<SegmentRegionMap>()), disk);
    const ExportOutcome outcome = test::outcomeOf(exported);
    const std::string name = "list-" + entry + "_1条.txt";
    ASSERT_EQ(name.size(), c.nameBytes);
    if (c.written) {
      ASSERT_TRUE(exported) << test::errorOf(exported);
      EXPECT_EQ(outcome.files, Texts{dir.file(name)});
      EXPECT_EQ(test::readFile(dir.file(name)), entry + "\r\n");
    } else {
      EXPECT_EQ(test::errorOf(exported), dir.file(name) + ": File name too long");
      EXPECT_TRUE(fs::is_empty(dir.path()));
    }
  }
}

TEST(DiskExport, ARegionNameWithASlashWritesNothingElsewhere) {
  test::TempDir dir;
  // A folder where "list-广/东_1条.txt" would land if the name were taken as a path.
  fs::create_directory(dir.path() / "list-广");
  auto segments = std::make_shared<SegmentRegionMap>();
  segments->insert("1380755", "北京", "北京");
  segments->insert("1380200", "广/东", "广州");
  NumberList list;
  for (const char* e : {"13807551234", "13802001234", "13807550000"}) list.append(e);
  ExportRequest request;
  request.kind = ExportKind::Region;
  request.chosenName = dir.file("list.txt");
  DiskExportWriter disk;
  const Result<ExportOutcome> exported = runExport(list, request, mobileClassifier(segments), disk);
  const ExportOutcome outcome = test::outcomeOf(exported);
  EXPECT_EQ(test::errorOf(exported), dir.file("list-广/东_1条.txt") + ": not a file name here (\"/\" in it)");
  EXPECT_EQ(outcome.files, Texts{dir.file("list-北京_2条.txt")});
  EXPECT_EQ(filesUnder(dir), (Texts{dir.file("list-北京_2条.txt"), dir.file("list-广")}));
}

}  // namespace
}  // namespace vornix
