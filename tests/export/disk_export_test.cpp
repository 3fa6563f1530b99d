// DiskExportWriter and runExport on real files in a temporary folder: the bytes on disk, a
// replaced file's mode, a disk that fills up, a folder that may not be written, and a region
// name that would lead into a folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "export/export.h"
#include "export/memory_export_writer.h"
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
