// vornix-cli --progress beyond memory: a tiny --memory makes a small IN go through temporary
// files, where one bar runs through the whole command (the spill, the partitions' work) to
// 100 %, and a failure ends the bar's line before its error.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_installation.h"
#include "cli/cli_run.h"
#include "support/temp_dir.h"

namespace vornix {
namespace {

using test::CliRun;
using test::runCli;

//! The lines of standard error that are bars (drawn after a carriage return) and the others.
struct ErrLines {
  // A bar redraws itself after carriage returns without a line feed, so all its frames up to the
  // next "\n" make one element of bars, and the size of bars counts the bars drawn.
  std::vector<std::string> bars, others;
};

ErrLines splitErr(const std::string& err) {
  ErrLines lines;
  std::istringstream in(err);
  // Lines split at "\n" alone, so the "\r" that begins a frame stays in the line and tells a bar
  // from a message. A message written before the bar's line was ended would disappear into that
  // bar's element and be missing from others.
  for (std::string line; std::getline(in, line);) (line.starts_with("\r") ? lines.bars : lines.others).push_back(line);
  return lines;
}

//! The percentages a bar's line drew, in order; -1 for a frame without one ("...").
std::vector<int> percentsOf(const std::string& bar) {
  std::vector<int> percents;
  std::istringstream in(bar);
  for (std::string frame; std::getline(in, frame, '\r');) {
    // The bar's line begins with "\r", so the first piece is empty and is no frame.
    if (frame.empty()) continue;
    // The percentage takes the last four characters, padded on the left: "  7%" gives "  7", which
    // stoi reads as 7 past its blanks, and "100%" gives "100".
    percents.push_back(frame.ends_with("...") ? -1 : std::stoi(frame.substr(frame.size() - 4, 3)));
  }
  return percents;
}

class CliSpillProgress : public testing::Test {
protected:
  void SetUp() override {
    test::writeInstallation(dir, "[config]\r\nhm=13;18\r\nydhm=138\r\nlthm=130\r\ndxhm=133;189\r\n",
                            "区号 省份-城市\r\n010 北京-北京\r\n", "province,city,number\n广东,深圳,1380755\n");
    std::string lines, some;
    for (int i = 0; i < 3000; ++i) {
      // 7919 and 1501 have no common factor, so i from 0 to 1500 gives each of the 1501 remainders
      // once, and the other 1499 lines repeat earlier ones. The expected "1499" of dedup and
      // "distinct 1501" of stats come from here.
      const std::string text = std::to_string(13800000000LL + i * 7919 % 1501);
      lines += text + "\n";
      // Each third line goes to the filter file too, 1000 of the 3000.
      if (i % 3 == 0) some += text + "\n";
    }
    in = dir.write("in.txt", lines);
    filterFile = dir.write("some.txt", some);
  }
  //! vornix-cli with --memory 16K and `args`, IN through a pipe where `piped`.
  CliRun run(const std::string& args, bool piped) {
    const std::string cli = std::string("'") + VORNIX_TEST_CLI_EXE + "' --appdir '" + dir.path().string() +
                            "' --memory 16K " + args;
    // Both ways go through the shell, as the command is one quoted string. In the piped one the
    // exit status is that of vornix-cli, the last command of the pipe, and not that of cat.
    return runCli(dir, {"-c", piped ? "cat '" + in + "' | " + cli : cli}, "/bin/sh");
  }

  test::TempDir dir;
  std::string in, filterFile;
};

TEST_F(CliSpillProgress, OneBarRunsThroughTheWholeCommandTo100Percent) {
  const std::string out = "'" + dir.file("out.txt") + "'";
  const struct {
    const char* label;
    std::string args;  //!< IN stands as @
    std::vector<std::string> messages;
  } cases[] = {{"dedup", "dedup @ " + out, {"共清除[1499]个重复号码！"}},
               {"sort", "sort @ " + out, {}},
               {"filter", "filter @ '" + filterFile + "' " + out, {}},
               {"stats", "stats @", {"entries 3000, empty 0, mobile 3000, landline 0, distinct 1501"}}};
  for (const auto& c : cases) {
    for (const bool piped : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.label << (piped ? ", piped" : ", a file"));
      std::string args = c.args;
      // Only the first "@" is replaced. IN stands before the other paths in args, so an "@" inside
      // a folder's name cannot be taken for it.
      args.replace(args.find('@'), 1, piped ? "-" : "'" + in + "'");
      const CliRun shown = run("--progress " + args, piped);
      ASSERT_EQ(shown.exitCode, 0) << shown.err;
      const ErrLines err = splitErr(shown.err);
      // The whole list is compared, so sort and filter, with no messages here, must leave nothing
      // on standard error but the bar.
      EXPECT_EQ(err.others, c.messages) << "the messages on lines of their own";
      ASSERT_EQ(err.bars.size(), 1u) << shown.err;
      EXPECT_TRUE(err.bars[0].starts_with(std::string("\r") + c.label)) << err.bars[0];
      const std::vector<int> percents = percentsOf(err.bars[0]);
      std::set<int> between;
      // Starting at -1 lets frames with "..." pass before the first percentage. After one has been
      // drawn, another "..." frame counts as going back and fails.
      int last = -1;
      for (const int p : percents) {
        EXPECT_GE(p, last) << "the bar never goes back";
        last = p;
        if (p > 0 && p < 100) between.insert(p);
      }
      EXPECT_EQ(last, 100);
      EXPECT_GE(between.size(), 3u) << "the bar moves on the way";
      // upper_bound(50) finds a drawn value from 51 to 99, so a bar that jumps from the first half
      // straight to 100 fails.
      EXPECT_TRUE(between.upper_bound(50) != between.end()) << "also while the partitions are worked: " << err.bars[0];
    }
  }
}

TEST_F(CliSpillProgress, AFailureEndsTheBarsLineBeforeItsError) {
  const std::string missing = "'" + dir.file("nowhere") + "'";
  // The folder "nowhere" is not created by the test, so it serves both as a --temp that cannot
  // hold a temporary folder and as a filter file that cannot be opened.
  const struct {
    const char* name;
    std::string args;
    bool piped;
    const char* error;
  } cases[] = {
      {"no temporary folder for a file", "--temp " + missing + " dedup '" + in + "' '" + dir.file("out.txt") + "'",
       false, "vornix-cli: cannot make a temporary folder: "},
      {"no temporary folder for a stream", "--temp " + missing + " stats -", true,
       "vornix-cli: cannot make a temporary folder: "},
      {"an unreadable filter file", "filter '" + in + "' " + missing + " '" + dir.file("out.txt") + "'", false,
       "vornix-cli: cannot filter: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun shown = run("--progress " + c.args, c.piped);
    EXPECT_EQ(shown.exitCode, 1) << shown.err;
    // The error must come after some output and directly behind a "\n": the bar has been drawn,
    // its line was ended, and the message starts at the left edge.
    const std::size_t at = shown.err.find(c.error);
    ASSERT_NE(at, std::string::npos) << shown.err;
    EXPECT_GT(at, 0u) << "the bar was drawn first";
    EXPECT_EQ(shown.err[at - 1], '\n') << shown.err;
    // A command that failed must not have shown a finished bar.
    EXPECT_EQ(shown.err.find("100%"), std::string::npos) << shown.err;
  }
}

}  // namespace
}  // namespace vornix
