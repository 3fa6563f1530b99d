// vornix-cli stats on a small installation folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_installation.h"
#include "cli/cli_run.h"
#include "support/temp_dir.h"

namespace vornix {
namespace {

using test::CliRun;
using test::runCli;

// The digits after each key are prefixes of one carrier: 138 under ydhm counts as 移动, 130 under
// lthm as 联通, 133 and 189 under dxhm as 电信 in the tables below.
constexpr const char* kSettings = "[config]\r\nhm=13;18\r\nydhm=138\r\nlthm=130\r\ndxhm=133;189\r\n";
constexpr const char* kRegions = "区号 省份-城市\r\n010 北京-北京\r\n0755 广东-深圳\r\n";
constexpr const char* kSegments = "province,city,number\n广东,深圳,1380755\n西藏,,1898900\n";
// Seven lines, one of them empty. The shares are taken of the six others, so two numbers make
// 33.33% and one makes 16.67%. "abc" is neither mobile nor landline but still counts as an entry.
constexpr const char* kList = "13807551234\n13807551235\n18989001234\n13012345678\n\nabc\n075512345678\n";

TEST(CliStats, CountsByEachGrouping) {
  test::TempDir dir;
  test::writeInstallation(dir, kSettings, kRegions, kSegments);
  const std::string in = dir.write("in.txt", kList);
  // Without --landline the number 075512345678 falls under 其他, as in the first two tables. With it
  // the area code 0755 names 深圳, while the mobile numbers go to 其他. Groups come by falling count,
  // with 其他 first here because it is the largest.
  const struct {
    std::vector<std::string> options;
    std::string table;
  } cases[] = {
      {{}, "分组\t数量\t占比\n其他\t2\t33.33%\n移动\t2\t33.33%\n电信\t1\t16.67%\n联通\t1\t16.67%\n"},
      {{"--by", "province"}, "分组\t数量\t占比\n其他\t3\t50.00%\n广东\t2\t33.33%\n西藏\t1\t16.67%\n"},
      {{"--by", "city", "--landline"}, "分组\t数量\t占比\n其他\t5\t83.33%\n深圳\t1\t16.67%\n"},
      {{"--by", "prefix", "2"}, "分组\t数量\t占比\n13\t3\t50.00%\n07\t1\t16.67%\n18\t1\t16.67%\nab\t1\t16.67%\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--lf", "--appdir", dir.path().string(), "stats", in});
    const CliRun run = runCli(dir, args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, c.table);
    // The totals on standard error do not depend on the grouping, so one text serves all four
    // cases.
    EXPECT_EQ(run.err, "entries 7, empty 1, mobile 4, landline 1, distinct 7\n");
  }
}

TEST(CliStats, AFileOfNumbersAndAPipeCountAlikeOnEveryThreadCount) {
  // A file of phone numbers is counted as words by their buckets (each distinct text once,
  // with its copies), a pipe as a list: with enough lines for several counters, both give one
  // thread's figures, by every grouping and mode.
  test::TempDir dir;
  test::writeInstallation(dir, kSettings, kRegions, kSegments);
  std::string lines;
  for (std::size_t i = 0; i < 40000; ++i) {
    // The multiplication scatters the values, and k starts over after 25013 lines, so equal texts
    // lie far apart in the file.
    const std::size_t k = i * 7919 % 25013;
    if (i % 101 == 0) {
    } else if (i % 7 == 3) {
      // Area code and seven digits, 1000000 to 1003000: at most 2 * 3001 = 6002 different landline
      // texts.
      lines += (k % 2 ? "0755" : "010") + std::to_string(1000000 + k % 3001);
    } else {
      // Seven digits of segment and four of tail, 1000 to 9999, give 11. As 9000 is a multiple of
      // 4, the tail also fixes the segment, so there are at most 9000 different mobile texts and
      // many lines are copies.
      lines += (k % 4 ? "1380755" : "1898900") + std::to_string(1000 + k % 9000);
    }
    lines += '\n';
  }
  const std::string in = dir.write("in.txt", lines);
  const std::vector<std::vector<std::string>> groupings = {{"--by", "carrier"},
                                                           {"--by", "prefix", "6"},
                                                           {"--by", "province"},
                                                           {"--by", "city", "--landline"}};
  for (const std::vector<std::string>& by : groupings) {
    SCOPED_TRACE(testing::PrintToString(by));
    // The figures that all runs of this grouping must match: the input through "-" on one thread,
    // which is the first round of the loop below.
    CliRun one;
    for (const char* threads : {"1", "4"}) {
      SCOPED_TRACE(threads);
      std::vector<std::string> args = by;
      args.insert(args.end(), {"--threads", threads, "--lf", "--appdir", dir.path().string(), "stats"});
      std::string piped = std::string("'") + VORNIX_TEST_CLI_EXE + "'";
      // The shell command is built before IN joins args, since this run names "-" instead and gets
      // the same file on standard input.
      for (const std::string& a : args) piped += " '" + a + "'";
      args.push_back(in);
      const CliRun file = runCli(dir, args);
      const CliRun pipe = runCli(dir, {"-c", piped + " - <'" + in + "'"}, "/bin/sh");
      EXPECT_EQ(file.exitCode, 0) << file.err;
      if (one.out.empty()) one = pipe;
      EXPECT_EQ(pipe.out, one.out);
      EXPECT_EQ(pipe.err, one.err);
      EXPECT_EQ(file.out, one.out);
      EXPECT_EQ(file.err, one.err);
    }
    // Line i is empty when 101 divides i, that is for 0, 101, ... up to 39996 = 396 * 101, which
    // makes 397. The check also keeps the comparisons above from passing on runs that agree but
    // counted nothing.
    EXPECT_NE(one.err.find("entries 40000, empty 397"), std::string::npos) << one.err;
  }
}

TEST(CliStats, MissingDataAndBadUsage) {
  test::TempDir dir;
  test::writeInstallation(dir, kSettings, kRegions, kSegments);
  const std::string in = dir.write("in.txt", kList);
  // The file goes after the installation was written, so it alone is missing. The run must fail
  // with its name in the message and print no partial table.
  std::filesystem::remove(dir.path() / "des.dll");
  CliRun run = runCli(dir, {"--appdir", dir.path().string(), "stats", in});
  EXPECT_EQ(run.exitCode, 1) << "the landline total needs the area codes";
  EXPECT_NE(run.err.find("des.dll"), std::string::npos);
  EXPECT_EQ(run.out, "");
  // A missing IN, an unknown grouping and a prefix length that is no number are usage errors with
  // status 2, apart from the 1 of a run that failed on its data.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--by", "carrier", "stats"}, {"--by", "colour", "stats", in}, {"--by", "prefix", "x", "stats", in}}) {
    run = runCli(dir, args);
    EXPECT_EQ(run.exitCode, 2) << testing::PrintToString(args);
  }
}

}  // namespace
}  // namespace vornix
