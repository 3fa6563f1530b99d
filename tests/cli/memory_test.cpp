// vornix-cli beyond memory: a tiny --memory makes small inputs go through temporary files,
// which must give the bytes of the work in memory, leave no temporary file behind, and fail
// clearly, OUT untouched, when their disk is full or a signal ends the program.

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
#include <vector>

#include "cli/cli_installation.h"
#include "cli/cli_run.h"
#include "cli/small_disk.h"
#include "support/temp_dir.h"

namespace vornix {
namespace {

using test::CliRun;
using test::runCli;

using test::namesIn;

//! A few thousand lines: numbers of which about half repeat, empty lines, letters and texts
//! longer than an entry holds inline; or numbers that never repeat.
std::string inputOf(bool repeats);

//! The lines of inputOf(true) with one number between them, again and again: its bucket alone
//! is many times the memory of a --memory 16K.
std::string skewedInput() {
  std::string lines;
  const std::string mixed = inputOf(true);
  for (std::size_t at = 0, next; at < mixed.size(); at = next + 1) {
    next = mixed.find('\n', at);
    lines.append(mixed, at, next + 1 - at).append("13812345678\n");
  }
  return lines;
}

std::string inputOf(bool repeats) {
  std::string lines;
  for (int i = 0; i < 6000; ++i) {
    const int k = i * 7919 % 3001;
    if (!repeats) lines += std::to_string(13900000000LL + 7LL * i);
    else if (i % 97 == 0) lines += "";
    else if (i % 89 == 0) lines += "ab" + std::to_string(k % 30);
    else if (i % 83 == 0) lines += std::string(30, 'x') + std::to_string(k % 20);
    else lines += std::to_string(13800000000LL + k);
    lines += i % 5 ? "\n" : "\r\n";
  }
  return lines;
}

TEST(CliMemory, DedupThroughTemporaryFilesGivesTheBytesOfDedupInMemory) {
  // IN a file or a pipe, OUT a file or standard output; a list without repeats keeps its order.
  // One number that fills its bucket many times over the memory, piped or not, on one thread or
  // four.
  enum Input { Repeats, NoRepeats, Skewed };
  const struct {
    Input input;
    const char* threads;
    bool piped, toStandardOutput;
  } cases[] = {{Repeats, "1", false, false},  {Repeats, "4", false, false},  {Repeats, "4", true, true},
               {Repeats, "4", false, true},   {Repeats, "4", true, false},   {NoRepeats, "4", false, false},
               {NoRepeats, "4", true, true},  {Skewed, "1", false, false},   {Skewed, "4", true, false}};
  test::TempDir dir;
  for (const auto& c : cases) {
    const char* input = c.input == Repeats ? "repeats, " : c.input == Skewed ? "skewed, " : "no repeats, ";
    SCOPED_TRACE(testing::Message() << input << c.threads << " threads" << (c.piped ? ", piped" : "")
                                    << (c.toStandardOutput ? ", to standard output" : ""));
    const std::string in = dir.write("in.txt", c.input == Skewed ? skewedInput() : inputOf(c.input == Repeats));
    const CliRun inMemory = runCli(dir, {"dedup", in, dir.file("want.txt")});
    ASSERT_EQ(inMemory.exitCode, 0) << inMemory.err;
    std::string command = std::string("'") + VORNIX_TEST_CLI_EXE + "' --threads " + c.threads + " --memory 16K dedup " +
                          (c.piped ? "-" : "'" + in + "'") + " " +
                          (c.toStandardOutput ? "- >'" + dir.file("got.txt") + "'" : "'" + dir.file("got.txt") + "'");
    if (c.piped) command = "cat '" + in + "' | " + command;
    const CliRun run = runCli(dir, {"-c", command}, "/bin/sh");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, inMemory.err);
    EXPECT_TRUE(test::readFile(dir.file("got.txt")) == test::readFile(dir.file("want.txt")));
    EXPECT_EQ(namesIn(dir.path().string()), (std::vector<std::string>{"got.txt", "in.txt", "want.txt"}))
        << "no temporary folder left beside OUT";
  }
}

//! The cases of a command through temporary files: IN a file or a pipe, OUT a file or standard
//! output, one thread or four.
struct SpillCase {
  const char* threads;
  bool piped, toStandardOutput;
};
constexpr SpillCase kSpillCases[] = {{"1", false, false}, {"4", false, false}, {"4", true, true}, {"4", false, true},
                                     {"4", true, false}};

//! Runs `command` (e.g. "sort") on `in`, with `more` between IN and OUT (e.g. FILTERFILE), in
//! memory and then with a --memory of 16K in every case, and expects the same bytes, messages and
//! exit status, and no temporary folder left beside OUT.
void expectSpilledLikeInMemory(test::TempDir& dir, const std::string& command, const std::string& in,
                               const std::string& more) {
  const std::string cli = std::string("'") + VORNIX_TEST_CLI_EXE + "' ";
  const CliRun inMemory =
      runCli(dir, {"-c", cli + command + " '" + in + "' " + more + " '" + dir.file("want.txt") + "'"}, "/bin/sh");
  ASSERT_EQ(inMemory.exitCode, 0) << inMemory.err;
  for (const SpillCase& c : kSpillCases) {
    SCOPED_TRACE(testing::Message() << command << ", " << c.threads << " threads" << (c.piped ? ", piped" : "")
                                    << (c.toStandardOutput ? ", to standard output" : ""));
    std::string spilled = cli + "--threads " + c.threads + " --memory 16K " + command + " " +
                          (c.piped ? "-" : "'" + in + "'") + " " + more + " " +
                          (c.toStandardOutput ? "- >'" + dir.file("got.txt") + "'" : "'" + dir.file("got.txt") + "'");
    if (c.piped) spilled = "cat '" + in + "' | " + spilled;
    const CliRun run = runCli(dir, {"-c", spilled}, "/bin/sh");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, inMemory.err);
    EXPECT_TRUE(test::readFile(dir.file("got.txt")) == test::readFile(dir.file("want.txt")));
    const std::vector<std::string> names = namesIn(dir.path().string());
    EXPECT_TRUE(std::none_of(names.begin(), names.end(), [](const std::string& n) { return n.starts_with(".vx-"); }))
        << "no temporary folder left";
  }
}

TEST(CliMemory, SortThroughTemporaryFilesGivesTheBytesOfSortInMemory) {
  // Equal values keep their order: texts that are no number count as 0 beside "0" and "000";
  // one value that fills ranges of its own; values beyond the numbers and below 0; an IN in
  // descending order, whose first lines tell nothing of the rest (a pipe's ranges are drawn from
  // them); one value that fills a range many times over the memory.
  std::string mixed = inputOf(true), descending, skewed = skewedInput();
  for (int i = 0; i < 3000; ++i) {
    const char* extra[] = {"13800000042", "0", "000", "-17", "9223372036854775807", "99999999999999999999", " 5"};
    mixed += std::string(extra[i % 7]) + (i % 3 ? "\n" : "\r\n");
    descending += std::to_string(19900000000LL - 3LL * i) + "\n";
  }
  test::TempDir dir;
  for (const std::string* lines : {&mixed, &descending, &skewed}) {
    const std::string in = dir.write("in.txt", *lines);
    expectSpilledLikeInMemory(dir, "sort", in, "");
  }
}

TEST(CliMemory, FilterThroughTemporaryFilesGivesTheBytesOfFilterInMemory) {
  // IN with repeats, empty lines, letters and long texts, a FILTERFILE of some of each (and of
  // lines IN lacks); a FILTERFILE larger than IN alone spills too.
  std::string lines, few, many;
  for (int i = 0; i < 3000; ++i) {
    const int k = i * 7919 % 3001;
    const std::string text = i % 50 == 0   ? ""
                             : i % 41 == 0 ? "ab" + std::to_string(k % 30)
                             : i % 37 == 0 ? std::string(30, 'x') + std::to_string(k % 20)
                                           : std::to_string(13800000000LL + k);
    if (i % 3 == 0) few += text + "\r\n";
    many += text + "\n" + std::to_string(15000000000LL + i) + "\n";
  }
  test::TempDir dir;
  const std::string in = dir.write("in.txt", inputOf(true));
  const std::string small = dir.write("few.txt", few), large = dir.write("many.txt", many);
  for (const std::string* filterFile : {&small, &large})
    expectSpilledLikeInMemory(dir, "filter", in, "'" + *filterFile + "'");
}

TEST(CliMemory, StatsThroughTemporaryFilesGiveTheFiguresOfStatsInMemory) {
  test::TempDir dir;
  test::writeInstallation(dir, "[config]\r\nhm=13;18\r\nydhm=138\r\nlthm=130\r\ndxhm=133;189\r\n",
                          "区号 省份-城市\r\n010 北京-北京\r\n0755 广东-深圳\r\n",
                          "province,city,number\n广东,深圳,1380755\n西藏,,1898900\n");
  // The mixed lines by carrier and by city, and by carrier the lines with one number that fills
  // its bucket many times over the memory.
  const std::string mixed = dir.write("in.txt", inputOf(true)), skewed = dir.write("skewed.txt", skewedInput());
  for (const auto& [by, in] : {std::pair{"carrier", mixed}, std::pair{"city", mixed}, std::pair{"carrier", skewed}}) {
    SCOPED_TRACE(testing::Message() << by << ", " << in);
    const std::string stats = std::string("'") + VORNIX_TEST_CLI_EXE + "' --appdir '" + dir.path().string() +
                              "' --by " + by + " --temp '" + dir.path().string() + "'";
    const CliRun inMemory = runCli(dir, {"-c", stats + " stats '" + in + "'"}, "/bin/sh");
    ASSERT_EQ(inMemory.exitCode, 0) << inMemory.err;
    for (const bool piped : {false, true}) {
      const CliRun run = runCli(
          dir, {"-c", piped ? "cat '" + in + "' | " + stats + " --memory 16K stats -" : stats + " --memory 16K stats '" + in + "'"},
          "/bin/sh");
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(run.out, inMemory.out) << (piped ? "piped" : "a file");
      EXPECT_EQ(run.err, inMemory.err) << (piped ? "piped" : "a file");
      const std::vector<std::string> names = namesIn(dir.path().string());
      EXPECT_TRUE(std::none_of(names.begin(), names.end(), [](const std::string& n) { return n.starts_with(".vx-"); }))
          << "no temporary folder left";
    }
  }
}

TEST(CliMemory, AFullTemporaryDiskIsAClearErrorAndLeavesOutAlone) {
  test::TempDir dir;
  const std::string disk = dir.file("disk");
  std::filesystem::create_directory(disk);
  const auto inNamespace = [&](const std::string& command) { return test::onSmallDisk(disk, command); };
  if (inNamespace("true") != 0) GTEST_SKIP() << "no tmpfs can be mounted here";
  std::string lines;
  for (int i = 0; i < 20000; ++i) lines += std::to_string(13800000000LL + i % 9000) + "\n";
  const std::string in = dir.write("in.txt", lines), out = dir.write("out.txt", "old\n");
  const std::string err = dir.file("err.txt"), left = dir.file("left.txt");
  const int status = inNamespace("'" VORNIX_TEST_CLI_EXE "' --memory 32K --temp '" + disk + "' dedup '" + in + "' '" +
                                 out + "' 2>'" + err + "'; code=\\$?; ls -A '" + disk + "' >'" + left + "'; exit \\$code");
  EXPECT_EQ(status, 1);
  EXPECT_NE(test::readFile(err).find("cannot write temporary files: "), std::string::npos) << test::readFile(err);
  EXPECT_NE(test::readFile(err).find("No space left on device"), std::string::npos) << test::readFile(err);
  EXPECT_EQ(test::readFile(out), "old\n");
  EXPECT_EQ(test::readFile(left), "") << "the temporary files removed";
}

TEST(CliMemory, ASignalDuringTheSpillRemovesTheTemporaryFiles) {
  // IN is a FIFO that is never closed: past the memory the lines go to temporary files, and
  // the program then waits for more.
  test::TempDir dir;
  const std::string fifo = dir.file("in.fifo"), out = dir.file("out.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::execl(VORNIX_TEST_CLI_EXE, "vornix-cli", "--memory", "16K", "dedup", fifo.c_str(), out.c_str(), nullptr);
    ::_exit(127);
  }
  const int writeEnd = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(writeEnd, 0);
  std::string lines;
  for (int i = 0; i < 5000; ++i) lines += std::to_string(13800000000LL + i) + "\n";
  ASSERT_EQ(::write(writeEnd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  auto spilling = [&] {
    const std::vector<std::string> names = namesIn(dir.path().string());
    return std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.rfind(".vx-spill-", 0) == 0; });
  };
  int status = 0;
  while (!spilling() && ::waitpid(pid, &status, WNOHANG) == 0) ::usleep(1000);
  ASSERT_TRUE(spilling()) << "the program ended before it spilled";
  ::kill(pid, SIGTERM);
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(writeEnd);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(namesIn(dir.path().string()), std::vector<std::string>{"in.fifo"}) << "no temporary file or folder";
}

}  // namespace
}  // namespace vornix
