// vornix-cli export beyond memory: a tiny --memory makes a small IN go through temporary files,
// which must give the files, names and bytes of the export in memory, leave no temporary file
// behind, and end at a full disk with a clear error and no incomplete file.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "cli/small_disk.h"
#include "support/temp_dir.h"

namespace vornix {
namespace {

using test::CliRun;
using test::runCli;

const std::string kCli = std::string("'") + VORNIX_TEST_CLI_EXE + "' ";

//! Every file of `folder` (temporary ones too) by name, with its bytes.
std::map<std::string, std::string> filesIn(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    files[e.path().filename().string()] = e.is_regular_file() ? test::readFile(e.path().string()) : "(a folder)";
  return files;
}

//! `lines` with every "FROM" replaced by "TO".
std::string replaced(std::string lines, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = lines.find(from, at)) != std::string::npos; at += to.size()) lines.replace(at, from.size(), to);
  return lines;
}

//! 3000 lines of numbers that repeat from 1 to 77 times (20 counts), one number 1000 times beside the same
//! value written with a leading 0 (a range of one value, two texts; 5 times), an empty entry (4
//! times) and a text that is no number (twice). No two texts of equal value share a count, so the
//! order within each file is the one the export in memory gives, whatever it does with ties.
std::string repeatingInput() {
  std::string lines;
  for (int i = 0; i < 3000; ++i) {
    const int k = i * 7919 % 1009;
    if (i % 3 == 0) lines += "13800000042";
    else if (i % 401 == 0) lines += "013800000042";
    else if (i % 599 == 0) lines += "";
    else if (i % 997 == 0) lines += "abc";
    else lines += std::to_string(13900000000LL + 11LL * (k * k / 1500));
    lines += i % 5 ? "\n" : "\r\n";
  }
  return lines;
}

//! The lines of repeatingInput() in ascending order of value: piped, the first lines read (the
//! ranges' sample) tell nothing of the rest, which lands in one range that must be cut again.
std::string ascending(const std::string& lines) {
  std::vector<std::string> texts;
  for (std::size_t at = 0, end; (end = lines.find('\n', at)) != std::string::npos; at = end + 1)
    texts.push_back(lines.substr(at, end - at + 1));
  std::stable_sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
    const auto value = [](const std::string& t) { return t[0] >= '0' && t[0] <= '9' ? std::stoll(t) : 0; };
    return value(a) < value(b);
  });
  std::string sorted;
  for (const std::string& t : texts) sorted += t;
  return sorted;
}

TEST(CliExportMemory, RepeatThroughTemporaryFilesGivesTheFilesOfTheExportInMemory) {
  // IN a file or a pipe, one thread or four, CR LF or LF; IN in ascending order.
  const struct {
    const char* threads;
    bool piped, ascending;
    const char* more;
  } cases[] = {{"1", false, false, ""},    {"4", false, false, ""},    {"4", true, false, ""},
               {"4", false, false, "--lf "}, {"1", true, false, "--lf "}, {"4", true, true, ""}};
  test::TempDir dir;
  // The export in memory, with either line end: the order of IN does not change its files.
  std::map<std::string, CliRun> inMemory;
  for (const char* more : {"", "--lf "}) {
    const std::string in = dir.write("in.txt", repeatingInput()), want = dir.file(*more ? "want-lf" : "want");
    std::filesystem::create_directory(want);
    inMemory[more] = runCli(dir, {"-c", kCli + more + "export repeat '" + in + "' '" + want + "/out.txt'"}, "/bin/sh");
    ASSERT_EQ(inMemory[more].exitCode, 0) << inMemory[more].err;
    ASSERT_EQ(filesIn(want).size(), 20u);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads" << (c.piped ? ", piped " : " ")
                                    << (c.ascending ? "ascending " : "") << c.more);
    const std::string in = dir.write("in.txt", c.ascending ? ascending(repeatingInput()) : repeatingInput());
    const std::string want = dir.file(*c.more ? "want-lf" : "want"), got = dir.file("got");
    std::filesystem::remove_all(got);
    std::filesystem::create_directory(got);
    std::string spilled = kCli + "--threads " + c.threads + " --memory 16K " + c.more + "export repeat " +
                          (c.piped ? "- " : "'" + in + "' ") + "'" + got + "/out.txt'";
    if (c.piped) spilled = "cat '" + in + "' | " + spilled;
    const CliRun run = runCli(dir, {"-c", spilled}, "/bin/sh");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, inMemory[c.more].err);
    EXPECT_EQ(run.out, replaced(inMemory[c.more].out, want + "/", got + "/")) << "the files in the same order";
    EXPECT_TRUE(filesIn(got) == filesIn(want)) << "the same names and bytes, no temporary file left";
  }
}

TEST(CliExportMemory, AFullDiskEndsTheRepeatExportClearlyWithNoIncompleteFile) {
  // A tmpfs of 64 KiB holds neither the export's two files (39 KB and 26 KB: the first fits) nor
  // the temporary ones (about 100 KB).
  test::TempDir dir;
  const std::string disk = dir.file("disk"), copy = dir.file("copy"), want = dir.file("want");
  for (const std::string& folder : {disk, copy, want}) std::filesystem::create_directory(folder);
  const auto inNamespace = [&](const std::string& command) { return test::onSmallDisk(disk, command); };
  if (inNamespace("true") != 0) GTEST_SKIP() << "no tmpfs can be mounted here";
  std::string lines;
  for (int i = 0; i < 8000; ++i) lines += std::to_string(13800000000LL + 3LL * (i % 5000)) + "\n";
  const std::string in = dir.write("in.txt", lines);
  ASSERT_EQ(runCli(dir, {"export", "repeat", in, want + "/out.txt"}).exitCode, 0);
  const struct {
    bool temporaryOnDisk;
    std::string error, placed;
  } cases[] = {{false, "vornix-cli: " + disk + "/out-重复1次_2000条.txt: No space left on device", "out-重复2次_3000条.txt"},
               {true, "vornix-cli: cannot write temporary files: " + disk + "/.vx-spill-", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.temporaryOnDisk ? "the temporary files on the full disk" : "the export's files on the full disk");
    std::filesystem::remove_all(copy);
    std::filesystem::create_directory(copy);
    const std::string out = c.temporaryOnDisk ? dir.file("out") : disk;
    std::filesystem::create_directories(dir.file("out"));
    const std::string err = dir.file("err.txt"), printed = dir.file("printed.txt");
    const int status = inNamespace(kCli + "--memory 32K --temp '" + (c.temporaryOnDisk ? disk : dir.path().string()) +
                                   "' export repeat '" + in + "' '" + out + "/out.txt' >'" + printed + "' 2>'" + err +
                                   "'; code=\\$?; cp -a '" + disk + "/.' '" + copy + "'; exit \\$code");
    EXPECT_EQ(status, 1);
    const std::string error = test::readFile(err);
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    EXPECT_NE(error.find("No space left on device\n"), std::string::npos) << error;
    // What is there is complete and was printed: the files before the failing one.
    const std::map<std::string, std::string> wanted = filesIn(want);
    std::string listed, names;
    for (const auto& [name, bytes] : filesIn(c.temporaryOnDisk ? dir.file("out") : copy)) {
      EXPECT_TRUE(wanted.count(name) && wanted.at(name) == bytes) << name << " is complete";
      listed += out + "/" + name + "\n";
      names += name;
    }
    EXPECT_EQ(names, c.placed) << "the file that fits is in place";
    if (c.temporaryOnDisk) {
      EXPECT_TRUE(filesIn(copy).empty()) << "the temporary files removed";
    }
    std::string sortedPrinted = test::readFile(printed);
    std::vector<std::string> printedLines;
    for (std::size_t at = 0, end; (end = sortedPrinted.find('\n', at)) != std::string::npos; at = end + 1)
      printedLines.push_back(sortedPrinted.substr(at, end - at + 1));
    std::sort(printedLines.begin(), printedLines.end());
    std::string joined;
    for (const std::string& n : printedLines) joined += n;
    EXPECT_EQ(joined, listed) << "every file there printed, and no other";
  }
}

TEST(CliExportMemory, ARepeatExportThatWouldReplaceInIsRefusedAsInMemory) {
  // 300 numbers that never repeat go to one file "x-重复1次_300条.txt": IN itself.
  test::TempDir dir;
  std::string lines;
  for (int i = 0; i < 300; ++i) lines += std::to_string(13800000000LL + i) + "\n";
  const std::string in = dir.write("x-重复1次_300条.txt", lines), chosen = dir.file("x.txt");
  const CliRun inMemory = runCli(dir, {"export", "repeat", in, chosen});
  EXPECT_NE(inMemory.exitCode, 0);
  const CliRun run = runCli(dir, {"--memory", "1K", "export", "repeat", in, chosen});
  EXPECT_EQ(run.exitCode, inMemory.exitCode);
  EXPECT_EQ(run.err, inMemory.err);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(test::readFile(in), lines);
  EXPECT_EQ(filesIn(dir.path().string()).size(), 1u) << "IN alone, no temporary file";
}

}  // namespace
}  // namespace vornix
