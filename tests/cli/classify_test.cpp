// vornix-cli classify, strip-nonmobile and strip-nonlandline on a small installation folder.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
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

// 135 stands in both ydhm and lthm, to show which list wins. 13, 15 and 18 in hm decide what
// counts as a mobile number at all.
constexpr const char* kSettings =
    "[config]\r\nhm=13;15;18\r\nydhm=134;135;138\r\nlthm=130;135;186\r\ndxhm=133;189\r\n";
// 0571 comes after a separator line and is loaded; 0991 comes after the end marker and is not.
constexpr const char* kRegions =
    "区号 省份-城市\r\n010 北京-北京\r\n0755 广东-深圳\r\n020 广东-广州\r\n**** *************\r\n"
    "0571 浙江-杭州\r\n**** 手机号段********\r\n0991 新疆-乌鲁木齐\r\n";
// 1898900 has no city.
constexpr const char* kSegments = "province,city,number\n广东,深圳,1380755\n西藏,,1898900\n浙江,杭州,1355710\n";

void writeInstallation(const test::TempDir& dir) { test::writeInstallation(dir, kSettings, kRegions, kSegments); }

// One temporary folder serves as the installation and as the place for the input and output files
// of a test.
class CliInstallation : public ::testing::Test {
protected:
  void SetUp() override { writeInstallation(dir); }
  std::string folder() const { return dir.path().string(); }

  test::TempDir dir;
};

TEST_F(CliInstallation, ClassifyNamesCarrierProvinceAndCity) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string input;
    std::string output;
  };
  // Carrier and region are found independently. 138075 is one digit short of a segment, so it has
  // a carrier but no region, while 1380755 alone has both. In landline mode 13807551234 still gets
  // its carrier, but its region is looked up in the region table and not found. Lines end in CR LF
  // unless --lf is given, and an empty input line still yields a row.
  const std::vector<Case> cases = {
      {"mobile, by the segment database",
       {},
       "13807551234\n18989001234\n13557101234\n13000001234\n\n1380755\n138075\n\xD6\xD0\n",
       "13807551234\t移动\t广东\t深圳\r\n"
       "18989001234\t电信\t西藏\t西藏\r\n"  // an empty city reads as the province
       "13557101234\t移动\t浙江\t杭州\r\n"  // 135 is in ydhm and lthm: the first list wins
       "13000001234\t联通\t其他\t其他\r\n"  // a segment the database does not hold
       "\t其他\t其他\t其他\r\n"
       "1380755\t移动\t广东\t深圳\r\n"
       "138075\t移动\t其他\t其他\r\n"
       "\xD6\xD0\t其他\t其他\t其他\r\n"},
      {"landline, by the region table",
       {"--landline", "--lf"},
       "075512345678\r\n02012345678\r\n01012345678\r\n05711234567\r\n09911234567\r\n13807551234\r\n",
       "075512345678\t其他\t广东\t深圳\n"
       "02012345678\t其他\t广东\t广州\n"
       "01012345678\t其他\t北京\t北京\n"
       "05711234567\t其他\t浙江\t杭州\n"
       "09911234567\t其他\t其他\t其他\n"
       "13807551234\t移动\t其他\t其他\n"},
      {"empty input", {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.options;
    // Options come before the command and the input file after it; the landline case thus also
    // covers options placed ahead of --appdir.
    args.insert(args.end(), {"--appdir", folder(), "classify", dir.write("in.txt", c.input)});
    const CliRun run = runCli(dir, args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The comparison is on raw bytes, so the two bytes that are not valid UTF-8 must come out as
    // they went in.
    EXPECT_EQ(run.out, c.output);
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(CliInstallation, ClassifyUsesTheProgramsOwnFolderByDefault) {
  const std::string exe = dir.file("vornix-cli");
  // The program is copied into the installation folder, so that its own folder holds the data and
  // --appdir can be left out.
  std::filesystem::copy_file(VORNIX_TEST_CLI_EXE, exe);
  const CliRun run = runCli(dir, {"classify", dir.write("in.txt", "18989001234\n")}, exe);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "18989001234\t电信\t西藏\t西藏\r\n");
}

TEST(CliClassify, FailsWithoutTheDataItReads) {
  struct Case {
    const char* name;
    const char* remove;       // a file or folder of the installation taken away first
    const char* replaceWith;  // when set, `remove` comes back holding these bytes
    std::vector<std::string> options;
    int exitCode;
    std::string output;
    std::string errorPart;
  };
  // Missing data ends the run with exit code 1 and no output, so a user never gets a table full of
  // 其他 that looks like a result. Only the data a mode reads is required: landline runs work
  // without the Data folder. In the last case the damaged 010 line is dropped and the 020 line
  // after it still answers.
  const std::vector<Case> cases = {
      {"no Data folder", "Data", nullptr, {}, 1, "", "segment database"},
      {"no database file", "Data/data.db", nullptr, {}, 1, "", "segment database"},
      {"not a database", "Data/data.db", "not a database", {}, 1, "", "segment database"},
      // Every carrier would read 其他.
      {"no settings", "pas.dt", nullptr, {}, 1, "", "pas.dt"},
      {"landline needs no database", "Data", nullptr, {"--landline"}, 0,
       "02012345678\t其他\t广东\t广州\r\n13807551234\t移动\t其他\t其他\r\n", ""},
      {"no region file", "des.dll", nullptr, {"--landline"}, 1, "", "des.dll"},
      {"a record line that is not GBK costs only itself", "des.dll",
       "head\r\n010 \xFF\xFF-x\r\n020 \xB9\xE3\xB6\xAB-\xB9\xE3\xD6\xDD\r\n", {"--landline"}, 0,
       "02012345678\t其他\t广东\t广州\r\n13807551234\t移动\t其他\t其他\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages its installation, so each one gets a new folder.
    test::TempDir dir;
    writeInstallation(dir);
    // remove_all takes a file as well as a whole folder, and it must run before the replacement is
    // written under the same name.
    std::filesystem::remove_all(dir.path() / c.remove);
    if (c.replaceWith) dir.write(c.remove, c.replaceWith);
    std::vector<std::string> args = c.options;
    // A folder named with its trailing separator works as one named without.
    args.insert(args.end(),
                {"--appdir", dir.path().string() + "/", "classify", dir.write("in.txt", "02012345678\n13807551234\n")});
    const CliRun run = runCli(dir, args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.out, c.output);
    // An empty errorPart asks for silence on the error stream. It needs its own branch, because
    // searching for an empty text succeeds in any output.
    if (c.errorPart.empty()) EXPECT_EQ(run.err, "");
    else EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
  }
}

TEST_F(CliInstallation, RemovalCommandsKeepTheNumbersOfTheirKind) {
  struct Case {
    const char* name;
    const char* settings;  // pas.dt; null: none
    std::vector<std::string> options;
    std::string command;
    std::string input;
    std::string output;
    std::string message;
  };
  // In the non-landline case four entries go: one of 13 digits, one without a leading 0, one with
  // a letter, and 09911234567, whose code stands after the end marker of the region file. The
  // empty line is kept and not counted.
  const std::vector<Case> cases = {
      {"non-mobile", "[config]\r\nhm=13;15\r\n", {}, "strip-nonmobile",
       "13812345678\n1381234567\n16612345678\n1381234567x\n\n", "13812345678\r\n\r\n", "共清除[3]个非手机号码！\n"},
      {"non-mobile, a byte-order mark makes an entry no number", "[config]\r\nhm=13;15\r\n", {"--lf"},
       "strip-nonmobile", "\xEF\xBB\xBF" "13812345678\n15912345678\n", "15912345678\n", "共清除[1]个非手机号码！\n"},
      {"non-mobile, empty list", kSettings, {}, "strip-nonmobile", "", "", "共清除[0]个非手机号码！\n"},
      {"non-landline", kSettings, {"--progress"}, "strip-nonlandline",
       "0101234567890\n1012345678\n010123456789\n01012345678a\n\n09911234567\n05711234567\n",
       "010123456789\r\n\r\n05711234567\r\n", "共清除[4]个非固话号码！\n"},
      {"non-landline, empty list", kSettings, {}, "strip-nonlandline", "", "", "共清除[0]个非固话号码！\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp has already written a pas.dt; it is taken away so that the case alone decides which
    // settings are read.
    std::filesystem::remove(dir.file("pas.dt"));
    if (c.settings) dir.write("pas.dt", c.settings);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--appdir", folder(), c.command, dir.write("in.txt", c.input), dir.file("out.txt")});
    const CliRun run = runCli(dir, args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(test::readFile(dir.file("out.txt")), c.output);
    // With --progress the error stream holds more than the message, so there the message is only
    // searched for.
    if (c.options.empty() || c.options[0] != "--progress") EXPECT_EQ(run.err, c.message);
    else EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(test::readFile(dir.file("in.txt")), c.input) << "IN stays as it was";
  }
}

TEST(CliRemoval, WithoutItsDataRemovesNothing) {
  namespace fs = std::filesystem;
  using Maker = std::function<void(const test::TempDir&, const char*)>;
  // Builds a step that first removes the named file and then lets the given maker put something
  // else in its place. The lambda copies the name's pointer, which is fine for the string literals
  // passed here.
  const auto replace = [](const char* name, Maker by) {
    return [=](const test::TempDir& d) {
      fs::remove(d.file(name));
      by(d, name);
    };
  };
  // Puts nothing back, so the file is simply missing.
  const Maker nothing = [](const test::TempDir&, const char*) {};
  const Maker folder = [](const test::TempDir& d, const char* name) { fs::create_directory(d.file(name)); };
  // Reading the memory of the reading process at address 0 fails with an I/O error.
  const Maker readError = [](const test::TempDir& d, const char* name) {
    // The link is resolved by whichever process opens it, so the program under test meets its own
    // memory, not that of the test.
    fs::create_symlink("/proc/self/mem", d.file(name));
  };
  const auto withText = [](const char* text) -> Maker {
    return [=](const test::TempDir& d, const char* name) { d.write(name, text); };
  };
  const std::vector<std::string> both = {"strip-nonmobile", "strip-nonlandline"};
  struct Case {
    const char* name;
    std::vector<std::string> commands;
    std::string appdir;  // "@x": x in the installation; "": none, the program is copied there
    std::function<void(const test::TempDir&)> spoil;
    std::string errorPart;
    bool unlessRoot = false;  // root reads a file of any mode
  };
  // With no usable hm every number would count as not mobile, and with an empty region table every
  // number as not landline. removeNonMobile itself does clear the list for an empty hm, so the
  // command has to refuse before it calls it. The cases cover that refusal along with data files
  // that are missing, unreadable or of the wrong kind.
  const std::vector<Case> cases = {
      {"a missing folder", both, "@none", nullptr, "none/"},
      {"a file for the folder", both, "@des.dll", nullptr, "des.dll/"},
      {"blanks for the folder", both, "  ", nullptr, "installation folder"},
      {"the program's own folder without pas.dt", both, "", replace("pas.dt", nothing), "pas.dt"},
      {"pas.dt is a folder", both, "@", replace("pas.dt", folder), "pas.dt"},
      {"pas.dt gives a read error", both, "@", replace("pas.dt", readError), "pas.dt"},
      {"pas.dt without permission", both, "@",
       [](const test::TempDir& d) { ::chmod(d.file("pas.dt").c_str(), 0); }, "pas.dt", true},
      {"hm empty", {"strip-nonmobile"}, "@", replace("pas.dt", withText("[config]\r\nhm=\r\nydhm=134\r\n")),
       "无法判断哪些是手机号码，未清除任何号码！"},
      {"hm without two digits", {"strip-nonmobile"}, "@", replace("pas.dt", withText("[config]\r\nhm=1;a1;\r\n")),
       "无法判断哪些是手机号码，未清除任何号码！"},
      {"no des.dll", {"strip-nonlandline"}, "@", replace("des.dll", nothing), "des.dll"},
      {"des.dll is a folder", {"strip-nonlandline"}, "@", replace("des.dll", folder), "des.dll"},
      {"des.dll gives a read error", {"strip-nonlandline"}, "@", replace("des.dll", readError), "des.dll"},
      {"des.dll empty", {"strip-nonlandline"}, "@", replace("des.dll", withText("")),
       "无法判断哪些是固话号码，未清除任何号码！"},
  };
  // The list holds a mobile number, a landline number, a word and an empty entry, so a removal by
  // either command would change it.
  const std::string input = "13812345678\n02012345678\nabc\n\n";
  for (const Case& c : cases) {
    // Root can read a file of mode 0, so the run would succeed and the case would prove nothing.
    if (c.unlessRoot && ::geteuid() == 0) continue;
    for (const std::string& command : c.commands) {
      SCOPED_TRACE(std::string(c.name) + ", " + command);
      test::TempDir dir;
      writeInstallation(dir);
      std::string exe = VORNIX_TEST_CLI_EXE;
      std::vector<std::string> args;
      // Without --appdir the program looks in its own folder, so it has to be copied into the
      // installation that is about to be damaged.
      if (c.appdir.empty()) {
        exe = dir.file("vornix-cli");
        fs::copy_file(VORNIX_TEST_CLI_EXE, exe);
      } else {
        // A bare @ leaves an empty name and so means the installation folder itself; the blanks
        // are passed on unchanged. Reading the first character is valid because the empty text was
        // handled above.
        args = {"--appdir", c.appdir[0] == '@' ? dir.file(c.appdir.substr(1)) : c.appdir};
      }
      // Cases without a spoil function leave the installation whole: what is wrong there is the
      // folder given to --appdir.
      if (c.spoil) c.spoil(dir);
      // IN is OUT: a run that removed everything would lose the list.
      const std::string list = dir.write("list.txt", input);
      args.insert(args.end(), {command, list, list});
      // Taken after the list, the copied program and the damage are in place, so any difference
      // afterwards comes from the run.
      const std::vector<std::string> before = test::filesUnder(dir);
      const CliRun run = runCli(dir, args, exe);
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
      // The closing message must not appear either, or a refused run would look like one that
      // removed entries.
      EXPECT_EQ(run.err.find("共清除"), std::string::npos) << run.err;
      EXPECT_EQ(test::readFile(list), input);
      EXPECT_EQ(test::filesUnder(dir), before) << "nothing written";
      ::chmod(dir.file("pas.dt").c_str(), 0644);
    }
  }
}

// Exit code 1 stands for data that cannot be read or written, 2 for a command line that is itself
// wrong.
TEST_F(CliInstallation, FailuresExitNonZeroAndWriteNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // "@x" stands for the path of x in the folder
    int exitCode;
    std::string errorPart;
  };
  // A folder named des.dll exists but cannot be read as a file, which makes the region table fail
  // to load.
  std::filesystem::create_directory(dir.file("bad"));
  std::filesystem::create_directory(dir.file("bad/des.dll"));
  const std::vector<Case> cases = {
      {"classify, missing input", {"--appdir", "@", "classify", "@missing.txt"}, 1, "cannot read"},
      {"strip-nonmobile, missing input", {"--appdir", "@", "strip-nonmobile", "@missing.txt", "@out.txt"}, 1,
       "cannot read"},
      {"strip-nonlandline, unreadable region file",
       {"--appdir", "@bad", "strip-nonlandline", "@in.txt", "@out.txt"}, 1, "region table"},
      {"strip-nonmobile, output in a missing folder",
       {"--appdir", "@", "strip-nonmobile", "@in.txt", "@none/out.txt"}, 1, "cannot write"},
      {"--appdir without a folder", {"classify", "@in.txt", "--appdir"}, 2, "--appdir"},
      {"classify takes one file", {"--appdir", "@", "classify", "@in.txt", "@out.txt"}, 2, "classify IN"},
  };
  dir.write("in.txt", "13812345678\n");
  dir.write("bad/pas.dt", kSettings);  // only its region table is bad
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args;
    // Replaces a leading @ by a path in the temporary folder, as in "@none/out.txt"; other
    // arguments pass through unchanged.
    for (const std::string& a : c.args) args.push_back(a[0] == '@' ? dir.file(a.substr(1)) : a);
    const CliRun run = runCli(dir, args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
    // Even where the input was readable, no output file may be left behind by the failed run.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.txt")));
  }
}

TEST(CliHelp, ListsTheClassifyingCommandsAndTheirOptions) {
  test::TempDir dir;
  // The folder is empty, so help has to work without any installation.
  const CliRun run = runCli(dir, {"--help"});
  EXPECT_EQ(run.exitCode, 0);
  for (const char* line : {"classify IN", "strip-nonmobile IN OUT", "strip-nonlandline IN OUT", "--landline", "--appdir DIR"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line;
}

}  // namespace
}  // namespace vornix
