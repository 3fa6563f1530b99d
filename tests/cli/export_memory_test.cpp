// vornix-cli export beyond memory: with a tiny --memory, IN (a file or a pipe) is streamed into the
// files, which must be the files of the export in memory, under the same names and with the same
// bytes, and a full disk must leave no temporary and no incomplete file behind.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_installation.h"
#include "cli/cli_run.h"
#include "cli/small_disk.h"
#include "support/temp_dir.h"

namespace vornix {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using Files = std::vector<std::pair<std::string, std::string>>;  // name, bytes

constexpr const char* kSettings = "[config]\r\nhm=13;18\r\nydhm=134;138\r\nlthm=130;186\r\ndxhm=133;189\r\n";
constexpr const char* kRegions = "区号 省份-城市\r\n0755 广东-深圳\r\n020 广东-广州\r\n";
constexpr const char* kSegments = "province,city,number\n广东,深圳,1380755\n广东,广州,1380200\n西藏,,1898900\n";

//! `count` lines (12 bytes each on average, far beyond 16K): numbers of every carrier and region, landline
//! numbers, texts that are no number, empty lines, CR LF and LF.
std::string mixedInput(int count) {
  const char* heads[] = {"1380755", "1380200", "1898900", "1300000", "1860000", "1330000", "0755", "020", "ab"};
  std::string lines;
  for (int i = 0; i < count; ++i) {
    if (i % 101 == 0) lines += "";
    else lines += std::string(heads[i * 7 % 9]) + std::to_string(1000 + i * 37 % 9000);
    lines += i % 3 ? "\n" : "\r\n";
  }
  return lines;
}

//! The files in `folder`, sorted by name, with their bytes.
Files filesIn(const fs::path& folder) {
  Files files;
  for (const auto& e : fs::directory_iterator(folder))
    files.emplace_back(e.path().filename().string(), test::readFile(e.path().string()));
  std::sort(files.begin(), files.end());
  return files;
}

//! Standard output with `folder` taken off each line's start.
std::string relative(std::string listing, const std::string& folder) {
  for (std::size_t at = 0; (at = listing.find(folder, at)) != std::string::npos;) listing.erase(at, folder.size());
  return listing;
}

std::vector<std::string> sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(CliExportMemory, BeyondMemoryWritesTheFilesOfTheExportInMemory) {
  test::TempDir dir;
  test::writeInstallation(dir, kSettings, kRegions, kSegments);
  const std::string in = dir.write("in.txt", mixedInput(2000));
  const std::string cli = "'" VORNIX_TEST_CLI_EXE "' --appdir '" + dir.path().string() + "' ";
  const std::vector<std::string> forms = {"all",         "--lf export batches 700",           "export carrier",
                                          "export region province", "--lf --landline export region city",
                                          "export prefix 4", "export prefix 0"};
  for (const std::string& form : forms) {
    const std::string command = form == "all" ? "export all" : form;
    const fs::path want = dir.path() / "want", got = dir.path() / "got";
    fs::remove_all(want);
    fs::create_directory(want);
    const CliRun inMemory = test::runCli(dir, {"-c", cli + command + " '" + in + "' '" + want.string() + "/list.txt'"},
                                         "/bin/sh");
    ASSERT_EQ(inMemory.exitCode, 0) << form << ": " << inMemory.err;
    ASSERT_GT(filesIn(want).size(), 0u);
    for (const bool piped : {false, true}) {
      SCOPED_TRACE(form + (piped ? ", piped" : ", a file"));
      fs::remove_all(got);
      fs::create_directory(got);
      std::string streamed = cli + "--memory 16K " + command + (piped ? " -" : " '" + in + "'") + " '" + got.string() +
                             "/list.txt'";
      if (piped) streamed = "cat '" + in + "' | " + streamed;
      const CliRun run = test::runCli(dir, {"-c", streamed}, "/bin/sh");
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(run.err, inMemory.err);
      // By prefix, the files may come in another order; standard output lists them as written.
      EXPECT_EQ(sortedLines(relative(run.out, got.string())), sortedLines(relative(inMemory.out, want.string())));
      if (form.find("prefix") == std::string::npos) {
        EXPECT_EQ(relative(run.out, got.string()), relative(inMemory.out, want.string()));
      }
      EXPECT_TRUE(filesIn(got) == filesIn(want)) << "the same names and bytes, and no temporary file";
    }
  }
}

TEST(CliExportMemory, AFileThatWouldReplaceInIsRefusedBeforeAnyIsWritten) {
  // IN is the last file of the export (the others would come first; by batches of 2, more than
  // are put in place together): every name is known and checked before the first file, as in
  // memory.
  test::TempDir dir;
  test::writeInstallation(dir, kSettings, kRegions, kSegments);
  const std::string input = mixedInput(2100);
  for (const std::string form : {"batches 2", "prefix 4", "region province"}) {
    SCOPED_TRACE(form);
    const fs::path want = dir.path() / "want", out = dir.path() / "out";
    fs::remove_all(want);
    fs::remove_all(out);
    fs::create_directory(want);
    fs::create_directory(out);
    const std::string cli = "'" VORNIX_TEST_CLI_EXE "' --appdir '" + dir.path().string() + "' ";
    const CliRun inMemory = test::runCli(dir, {"-c", cli + "export " + form + " '" + dir.write("in.txt", input) + "' '" +
                                                     want.string() + "/list.txt'"}, "/bin/sh");
    ASSERT_EQ(inMemory.exitCode, 0) << inMemory.err;
    const std::string last = fs::path(inMemory.out.substr(inMemory.out.rfind('\n', inMemory.out.size() - 2) + 1)).filename().string();
    const std::string in = dir.write("out/" + last.substr(0, last.size() - 1), input);
    const CliRun run = test::runCli(
        dir, {"-c", cli + "--memory 16K export " + form + " '" + in + "' '" + out.string() + "/list.txt'"}, "/bin/sh");
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("and IN name the same file"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(filesIn(out).size(), 1u) << "only IN";
    EXPECT_EQ(test::readFile(in), input);
  }
}

TEST(CliExportMemory, AFullDiskLeavesNoTemporaryAndNoIncompleteFile) {
  // A file system of 64 KiB for 150 KB of files: the export fails on the way. The files of a
  // batch export put in place before stay, each whole; the others are written together and
  // put in place only at the end, so none is.
  test::TempDir dir;
  test::writeInstallation(dir, kSettings, kRegions, kSegments);
  const std::string disk = dir.file("disk");
  fs::create_directory(disk);
  const auto inNamespace = [&](const std::string& command) { return test::onSmallDisk(disk, command); };
  if (inNamespace("true") != 0) GTEST_SKIP() << "no tmpfs can be mounted here";
  const std::string in = dir.write("in.txt", mixedInput(12000));
  const std::string want = dir.file("want");
  fs::create_directory(want);
  const CliRun whole = test::runCli(dir, {"--appdir", dir.path().string(), "export", "batches", "500", in, want + "/list.txt"});
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  const Files complete = filesIn(want);
  const std::string err = dir.file("err.txt"), left = dir.file("left");
  for (const char* form : {"all", "carrier", "region province", "batches 500", "prefix 3"}) {
    SCOPED_TRACE(form);
    const int status = inNamespace("'" VORNIX_TEST_CLI_EXE "' --appdir '" + dir.path().string() + "' --memory 16K export " +
                                   form + " '" + in + "' '" + disk + "/list.txt' >/dev/null 2>'" + err +
                                   "'; code=\\$?; mkdir '" + left + "' && cp -a '" + disk + "'/. '" + left +
                                   "'; exit \\$code");
    EXPECT_EQ(status, 1);
    EXPECT_NE(test::readFile(err).find("No space left on device"), std::string::npos) << test::readFile(err);
    const Files written = filesIn(left);
    // Fewer files than a batch synced together: none was put in place before the disk filled.
    EXPECT_TRUE(written.empty()) << written.size() << " files left";
    for (const auto& file : written)
      EXPECT_NE(std::find(complete.begin(), complete.end(), file), complete.end()) << file.first << " is not whole";
    fs::remove_all(left);
  }
}

TEST(CliExportMemory, ASignalWhileStreamingRemovesTheTemporaryFiles) {
  // IN is a FIFO that is never closed: past the memory the entries go into the files (by prefix,
  // into the spill), and the program then waits for more.
  for (const char* form : {"all", "prefix"}) {
    SCOPED_TRACE(form);
    test::TempDir dir;
    const std::string fifo = dir.file("in.fifo"), base = dir.file("list.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (std::string(form) == "all")
        ::execl(VORNIX_TEST_CLI_EXE, "vornix-cli", "--memory", "16K", "export", "all", fifo.c_str(), base.c_str(), nullptr);
      else
        ::execl(VORNIX_TEST_CLI_EXE, "vornix-cli", "--memory", "16K", "export", "prefix", "3", fifo.c_str(), base.c_str(),
                nullptr);
      ::_exit(127);
    }
    const int writeEnd = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writeEnd, 0);
    const std::string lines = mixedInput(6000);
    ASSERT_EQ(::write(writeEnd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    auto writing = [&] {
      for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().starts_with(".vx-")) return true;
      return false;
    };
    int status = 0;
    while (!writing() && ::waitpid(pid, &status, WNOHANG) == 0) ::usleep(1000);
    ASSERT_TRUE(writing()) << "the program ended before it wrote";
    ::kill(pid, SIGTERM);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(writeEnd);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    const auto names = fs::directory_iterator(dir.path());
    EXPECT_EQ(std::distance(fs::begin(names), fs::end(names)), 1) << "the FIFO only: no temporary file or folder";
  }
}

}  // namespace
}  // namespace vornix
