// vornix-cli generate on a small installation folder: which segments the options choose, the
// bytes written, the checks of a segment file, and what happens without the data.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/cli_installation.h"
#include "cli/cli_run.h"
#include "support/temp_dir.h"

namespace vornix {
namespace {

using test::CliRun;
using test::runCli;
using Segments = std::vector<std::string>;

// A segment needs a prefix of one of the carriers, not just one from hm: 1390013 starts with 13
// but is refused, because 139 is in none of ydhm, lthm and dxhm.
constexpr const char* kSettings =
    "[config]\r\nhm=13;15;18\r\nydhm=134;138\r\nlthm=130;186\r\ndxhm=133;189\r\n";
// 0991 comes after the end marker: no area code.
constexpr const char* kRegions =
    "区号 省份-城市\r\n010 北京-北京\r\n0755 广东-深圳\r\n020 广东-广州\r\n**** 手机号段********\r\n"
    "0991 新疆-乌鲁木齐\r\n";
// Out of order; twelve segments make more than one write block.
constexpr const char* kRows =
    "province,city,number\n"
    "广东,深圳,1380755\n"
    "广东,深圳,1330755\n"
    "广东,深圳,1891234\n"
    "广东,深圳,1341234\n"
    "广东,广州,1860200\n"
    "广东,,1390000\n"
    "北京,北京,1391000\n"
    "北京,,1301000\n"
    "浙江,杭州,1355710\n"
    "浙江,杭州,1300571\n"
    "浙江,宁波,1335740\n"
    "西藏,,1898900\n";

//! The numbers of the segments as an export writes them, made the plain way.
std::string numbersOf(const Segments& segments, const char* lineEnd) {
  // Each segment gives the 10000 numbers from 0000 to 9999 in order: 1891234 starts at 18912340000
  // and ends at 18912349999. A segment given twice is written twice.
  std::string text;
  // Room for the longest line: 8 digits of a landline segment, 4 of the counter, CR LF and the
  // closing zero make 15 bytes.
  char line[32];
  for (const std::string& segment : segments)
    for (int n = 0; n < 10000; ++n)
      text.append(line, std::snprintf(line, sizeof line, "%s%04d%s", segment.c_str(), n, lineEnd));
  return text;
}

std::string summaryOf(std::size_t segments) {
  // Two segments read "2 segments, 20000 numbers". The wording stays the same for 0 and 1.
  return std::to_string(segments) + " segments, " + std::to_string(segments * 10000) + " numbers\n";
}

// Holds an installation of the settings, area codes and segments above, rebuilt for each test.
// Tests that loop over cases share it and write to the same out.txt, so each run must replace the
// output of the one before.
class CliGenerate : public ::testing::Test {
protected:
  void SetUp() override { test::writeInstallation(dir, kSettings, kRegions, kRows); }
  //! `args` with "@x" standing for the path of x in the folder, after --appdir.
  CliRun generate(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--appdir", dir.path().string()};
    // The folder's path is known only at run time, so the case tables write "@out.txt" for it. The
    // check for an empty text comes first because one case passes an empty region name.
    for (const std::string& a : args) all.push_back(!a.empty() && a[0] == '@' ? dir.file(a.substr(1)) : a);
    return runCli(dir, all);
  }

  test::TempDir dir;
};

TEST_F(CliGenerate, TheOptionsChooseTheSegmentsOfThePickersQuery) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    Segments segments;
  };
  // kRows is out of order, so the expected lists also check the sorting. A province selects its
  // rows without a city: 广东省 gives 1390000 and none of the 深圳 or 广州 rows. 北京市 gives both 北京 rows,
  // with and without a city. 电信 selects by the prefixes 133 and 189, whatever the region.
  const std::vector<Case> cases = {
      {"no options: every segment, ascending",
       {},
       {"1300571", "1301000", "1330755", "1335740", "1341234", "1355710", "1380755", "1390000", "1391000", "1860200",
        "1891234", "1898900"}},
      {"a city", {"--region", "深圳"}, {"1330755", "1341234", "1380755", "1891234"}},
      {"a province named with 省: its rows without a city", {"--region", "广东省"}, {"1390000"}},
      {"a municipality named with 市", {"--region", "北京市"}, {"1301000", "1391000"}},
      {"a carrier", {"--carrier", "电信"}, {"1330755", "1335740", "1891234", "1898900"}},
      {"a region and a carrier", {"--region", "深圳", "--carrier", "移动"}, {"1341234", "1380755"}},
      {"a range, both bounds included",
       {"--range", "1335740", "1380755"},
       {"1335740", "1341234", "1355710", "1380755"}},
      {"a region and a range", {"--region", "杭州", "--range", "1300000", "1310000"}, {"1300571"}},
      {"a region without segments", {"--region", "上海"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.options;
    // The options come before the command here; UsageErrors also places some after it.
    args.insert(args.end(), {"generate", "@out.txt"});
    const CliRun run = generate(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // EXPECT_TRUE avoids printing the texts on failure: all twelve segments make 120000 lines of
    // 13 bytes, about 1.5 MB. For 上海 the file must be empty, although the case before filled it.
    EXPECT_TRUE(test::readFile(dir.file("out.txt")) == numbersOf(c.segments, "\r\n"));
    EXPECT_EQ(run.out, "");
    // An empty selection is no error: it exits with 0 and reports "0 segments, 0 numbers".
    EXPECT_EQ(run.err, summaryOf(c.segments.size()));
  }
}

TEST_F(CliGenerate, LineEndsAndProgress) {
  const CliRun lf = generate({"--lf", "--region", "北京", "generate", "@out.txt"});
  EXPECT_EQ(lf.exitCode, 0) << lf.err;
  EXPECT_TRUE(test::readFile(dir.file("out.txt")) == numbersOf({"1301000", "1391000"}, "\n"));

  const CliRun bar = generate({"--progress", "--region", "北京", "generate", "@out.txt"});
  EXPECT_EQ(bar.exitCode, 0) << bar.err;
  // The progress bar shares standard error with the summary, so both are searched for rather than
  // compared whole.
  EXPECT_NE(bar.err.find("100%"), std::string::npos) << bar.err;
  EXPECT_NE(bar.err.find(summaryOf(2)), std::string::npos) << bar.err;
}

TEST_F(CliGenerate, TheSegmentsOfAFileInTheirOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string file;
    Segments segments;
  };
  // The first file ends its lines with CR LF, LF, CR and nothing at all, and each must end a
  // segment. The output follows the file: 1891234 comes twice and 1300000 last, with no sorting.
  // The landline segments are an area code and four more digits: 0755 and 1234 make 8 digits, 010
  // and 1234 make 7.
  const std::vector<Case> cases = {
      {"every line end, repeats kept, segments the database does not hold",
       {},
       "1891234\r\n1380013\n1891234\r1300000",
       {"1891234", "1380013", "1891234", "1300000"}},
      {"landline segments of 7 and 8 digits", {"--landline", "--lf"}, "07551234\n0101234\n", {"07551234", "0101234"}},
      {"an empty file", {}, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.options;
    dir.write("segments.txt", c.file);
    args.insert(args.end(), {"--segments", "@segments.txt", "generate", "@out.txt"});
    const CliRun run = generate(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Looks at the last option alone, so a case that wants LF must put --lf at the end of its
    // options.
    const bool lf = !c.options.empty() && c.options.back() == "--lf";
    EXPECT_TRUE(test::readFile(dir.file("out.txt")) == numbersOf(c.segments, lf ? "\n" : "\r\n"));
    EXPECT_EQ(run.err, summaryOf(c.segments.size()));
  }
}

TEST_F(CliGenerate, TheFirstBadLineOfASegmentFileIsNamed) {
  struct Case {
    const char* name;
    bool landline;
    std::string file;
    std::string error;  // after "vornix-cli: <file>: "
  };
  // Length is checked before content: "138ab13" and "0755 12" have seven characters, so they get
  // past the length check and fail as invalid values, while "12" is reported for its length. 0991
  // stands in kRegions after the end marker and so counts as unknown. A line end at the very end
  // of the file adds no empty line; a second one does.
  const std::vector<Case> cases = {
      {"too short", false, "1380013\n138001\n", "line 2 \"138001\": 号段必须为7位数"},
      {"too long", false, "13800130\n", "line 1 \"13800130\": 号段必须为7位数"},
      {"no carrier prefix", false, "1380013\n1390013\n", "line 2 \"1390013\": 输入的号码段不是一个有效的值！"},
      {"letters after a carrier prefix", false, "1380013\n138ab13\n", "line 2 \"138ab13\": 输入的号码段不是一个有效的值！"},
      {"a space in a landline segment", true, "0755 12\n", "line 1 \"0755 12\": 输入的号码段不是一个有效的值！"},
      {"only the first of several", false, "1380013\r\n12\r\n1390013\r\n", "line 2 \"12\": 号段必须为7位数"},
      {"an empty line", false, "1380013\n\n1380014\n", "line 2 is empty"},
      {"an empty last line", false, "1380013\r\n\r\n", "line 2 is empty"},
      {"a landline segment too long", true, "075512345\n", "line 1 \"075512345\": 号段必须为7-8位数"},
      {"no area code", true, "0755123\n0991123\n", "line 2 \"0991123\": 输入的号码段不是一个有效的值！"},
      {"a mobile segment in landline mode", true, "1380013\n", "line 1 \"1380013\": 输入的号码段不是一个有效的值！"},
      {"a line longer than any segment", false, "1380013\n" + std::string(5000, '1') + "\n",
       "line 2 is longer than 1024 bytes"},
  };
  // An output file from earlier must keep its bytes when the segment file is refused, so checking
  // has to be over before OUT is opened for writing.
  const std::string out = dir.write("out.txt", "old\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.write("segments.txt", c.file);
    // Taken after segments.txt is written, so that the later comparison shows changes made by the
    // program alone.
    const std::vector<std::string> before = test::filesUnder(dir);
    std::vector<std::string> args = {"--segments", "@segments.txt", "generate", "@out.txt"};
    if (c.landline) args.insert(args.begin(), "--landline");
    const CliRun run = generate(args);
    EXPECT_EQ(run.exitCode, 1);
    // The message is searched for with the file's path before it and a line end after it, which
    // pins down its full text from the path on.
    EXPECT_NE(run.err.find(file + ": " + c.error + "\n"), std::string::npos) << run.err;
    EXPECT_EQ(test::readFile(out), "old\r\n");
    EXPECT_EQ(test::filesUnder(dir), before) << "nothing written";
  }
}

TEST(CliGenerateData, ReadsWhatTheSegmentsComeFromAndRefusesItMissing) {
  namespace fs = std::filesystem;
  using Spoil = std::function<void(const test::TempDir&)>;
  // Both helpers return a function that a case runs on its installation. They capture the name
  // pointers by value, which stays valid because string literals are passed.
  const auto gone = [](const char* name) { return [=](const test::TempDir& d) { fs::remove_all(d.file(name)); }; };
  const auto holding = [](const char* name, const char* text) {
    return [=](const test::TempDir& d) { d.write(name, text); };
  };
  struct Case {
    const char* name;
    Spoil spoil;
    std::vector<std::string> options;
    int exitCode;
    std::string errorPart;
  };
  // The two files of segments differ in what they need: mobile ones are checked against the
  // prefixes in pas.dt, landline ones against the area codes in des.dll, and neither asks for the
  // database.
  const std::vector<std::string> mobileFile = {"--segments", "@mobile.txt"};
  const std::vector<std::string> landlineFile = {"--landline", "--segments", "@landline.txt"};
  // Each source of data is spoiled once for a command that needs it, with exit code 1, and several
  // once for a command that does not, with exit code 0. Together they show that data is read just
  // when the options call for it.
  const std::vector<Case> cases = {
      {"no database", gone("Data/data.db"), {}, 1, "segment database"},
      {"no Data folder", gone("Data"), {"--region", "深圳"}, 1, "segment database"},
      {"not a database", holding("Data/data.db", "not a database"), {}, 1, "segment database"},
      {"a carrier without pas.dt", gone("pas.dt"), {"--carrier", "移动"}, 1, "pas.dt"},
      // The picker would then list every carrier's segments.
      {"a carrier whose setting is empty", holding("pas.dt", "[config]\r\nydhm=\r\nlthm=130\r\n"),
       {"--carrier", "移动"}, 1, "ydhm"},
      {"the query without a carrier needs no pas.dt", gone("pas.dt"), {"--region", "北京"}, 0, ""},
      {"a file of segments without pas.dt", gone("pas.dt"), mobileFile, 1, "pas.dt"},
      {"a file of segments, no carrier prefix", holding("pas.dt", "[config]\r\nhm=13\r\n"), mobileFile, 1,
       "carrier prefixes"},
      {"a file of segments needs no database", gone("Data"), mobileFile, 0, ""},
      {"landline segments without des.dll", gone("des.dll"), landlineFile, 1, "des.dll"},
      {"landline segments, no area code", holding("des.dll", ""), landlineFile, 1, "area code"},
      {"landline segments need no pas.dt", gone("pas.dt"), landlineFile, 0, ""},
      {"a missing file of segments", gone("mobile.txt"), mobileFile, 1, "cannot read"},
      {"a missing installation folder", [](const test::TempDir& d) { fs::remove_all(d.path()); }, {}, 1,
       "installation folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets new folders, because spoiling may delete the whole installation. The output
    // goes to a folder of its own, which makes it easy to see that nothing was written.
    test::TempDir app, work;
    test::writeInstallation(app, kSettings, kRegions, kRows);
    app.write("mobile.txt", "1380013\n");
    app.write("landline.txt", "0755123\n");
    // Must come after the segment files are written, as one case deletes mobile.txt.
    c.spoil(app);
    std::vector<std::string> args = {"--appdir", app.path().string()};
    // The options name files of the installation folder, so "@" leads to `app` here and not to
    // `work`. No option in these cases is empty, so the first character can be read directly.
    for (const std::string& a : c.options) args.push_back(a[0] == '@' ? app.file(a.substr(1)) : a);
    args.insert(args.end(), {"generate", work.file("out.txt")});
    const CliRun run = runCli(work, args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    if (c.exitCode == 0) {
      EXPECT_FALSE(test::readFile(work.file("out.txt")).empty());
    } else {
      EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
      // Covers temporary files as well as out.txt: a refused run must leave the folder as it found
      // it.
      EXPECT_TRUE(fs::is_empty(work.path())) << "nothing written";
    }
  }
}

TEST_F(CliGenerate, AFailedWriteIsAnError) {
  // Writing to /dev/full fails with a full disk's error, which reaches the program after the
  // segments were chosen without trouble.
  const CliRun run = generate({"generate", "/dev/full"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("cannot write /dev/full"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("segments,"), std::string::npos) << "no counts after a failure";
}

TEST_F(CliGenerate, UsageErrors) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string errorPart;
  };
  dir.write("segments.txt", "1380013\n");
  // A second path to the file of segments, so that comparing the two paths as text would miss that
  // OUT is the same file.
  std::filesystem::create_symlink(dir.file("segments.txt"), dir.path() / "link");
  // The cases with a missing value put that option last, so no later argument can be taken for the
  // value. 省 or 市 alone leaves no name once the ending is taken off, unlike 广东省, which selects 广东.
  // The carrier 其他 is refused although the exports use it as a group name.
  const std::vector<Case> cases = {
      {"a carrier and a range",
       {"--carrier", "移动", "--range", "1", "2", "generate", "@out.txt"},
       "exclude each other"},
      {"an unknown carrier", {"--carrier", "其他", "generate", "@out.txt"}, "--carrier"},
      {"a file of segments and a region", {"--segments", "@segments.txt", "--region", "深圳", "generate", "@out.txt"},
       "--segments"},
      {"a file of segments and a range", {"--range", "1", "2", "--segments", "@segments.txt", "generate", "@out.txt"},
       "--segments"},
      {"landline without a file of segments", {"--landline", "generate", "@out.txt"}, "--landline"},
      {"a range with one bound", {"generate", "@out.txt", "--range", "1"}, "--range needs START and END"},
      {"a region without a name", {"generate", "@out.txt", "--region"}, "--region needs"},
      {"an empty region", {"--region", "", "generate", "@out.txt"}, "--region needs"},
      {"a region of 省 alone", {"--region", "省", "generate", "@out.txt"}, "names no province or city"},
      {"a region of 市 alone", {"--region", "市", "generate", "@out.txt"}, "names no province or city"},
      {"the file of segments as OUT", {"--segments", "@segments.txt", "generate", "@segments.txt"}, "same file"},
      {"the file of segments as OUT by a link", {"--segments", "@segments.txt", "generate", "@link"}, "same file"},
      {"no OUT", {"generate"}, "generate OUT"},
      {"two files", {"generate", "@out.txt", "@more.txt"}, "generate OUT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken anew for each case, so a file that one run leaves behind is reported for that case
    // alone.
    const std::vector<std::string> before = test::filesUnder(dir);
    const CliRun run = generate(c.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
    EXPECT_EQ(test::filesUnder(dir), before) << "nothing written";
    // The list of files would not show a changed content, so the bytes are checked too; this
    // matters where OUT is segments.txt or the link to it.
    EXPECT_EQ(test::readFile(dir.file("segments.txt")), "1380013\n");
  }
}

TEST(CliGenerateHelp, ShowsTheCommandAndItsOptions) {
  test::TempDir dir;
  // No installation is passed: help must work without one, and it goes to standard output with
  // exit code 0, while usage errors go to standard error.
  const CliRun run = runCli(dir, {"--help"});
  EXPECT_EQ(run.exitCode, 0);
  for (const char* part :
       {"generate OUT", "--region NAME", "--carrier 移动|联通|电信", "--range START END", "--segments FILE"})
    EXPECT_NE(run.out.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace vornix
