// vornix-cli export: every form's files and the list of them on standard output, usage and data
// errors, a failed write, and the files compared with the core's export written to memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_installation.h"
#include "cli/cli_run.h"
#include "export/export.h"
#include "export/memory_export_writer.h"
#include "support/temp_dir.h"

namespace vornix {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using Texts = std::vector<std::string>;
using Files = std::vector<std::pair<std::string, std::string>>;  // name in out/, bytes

// The prefixes behind the carrier case: 13812345678 goes to 移动号码 through 138 in ydhm, and
// 18912345678 to 电信号码 through 189 in dxhm.
constexpr const char* kSettings = "[config]\r\nhm=13;18\r\nydhm=134;138\r\nlthm=130;186\r\ndxhm=133;189\r\n";
// Area codes of three and four digits for --landline: 02012345678 matches 020 and 075512345678
// matches 0755. 0991 has no row, so the landline case expects it in 其他.
constexpr const char* kRegions = "区号 省份-城市\r\n0755 广东-深圳\r\n020 广东-广州\r\n";
// Seven-digit starts of mobile numbers: 13807551234 falls under 1380755. The 西藏 row has an empty
// city, which the region city case relies on, and no row covers 1300000, which sends 13000001234
// to 其他.
constexpr const char* kSegments = "province,city,number\n广东,深圳,1380755\n广东,广州,1380200\n西藏,,1898900\n";

// Gives each test its own temporary folder with an installation at the top and an empty out/
// inside it. run() puts IN beside out/, so a scan of out/ finds what the program wrote, plus
// whatever a test placed there itself.
class CliExport : public ::testing::Test {
protected:
  void SetUp() override {
    test::writeInstallation(dir, kSettings, kRegions, kSegments);
    // Needed before written() is called: directory_iterator throws on a folder that does not
    // exist, and the usage tests scan out/ after runs that write nothing.
    fs::create_directory(out());
  }
  fs::path out() const { return dir.path() / "out"; }
  // Exported names are built around this one: "list.txt" becomes "list_3条.txt" for all of three
  // entries and "list-2_1条.txt" for a second batch that holds one.
  std::string base() const { return (out() / "list.txt").string(); }
  //! `options`, then export FORM... IN BASE, with IN holding `input`.
  CliRun run(const Texts& options, const Texts& form, const std::string& input) {
    // Options go before the word export, the form after it, then IN and BASE. in.txt is
    // overwritten by each call, so a test can run many inputs in turn.
    Texts args = {"--appdir", dir.path().string()};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("export");
    args.insert(args.end(), form.begin(), form.end());
    args.insert(args.end(), {dir.write("in.txt", input), base()});
    return test::runCli(dir, args);
  }
  //! The files in out/, sorted by name, with their bytes.
  Files written() const {
    Files files;
    for (const auto& e : fs::directory_iterator(out()))
      files.emplace_back(e.path().filename().string(), test::readFile(e.path().string()));
    // Directory iteration has no defined order. Sorting by name makes the result comparable with
    // ==, provided the expected files are sorted too.
    std::sort(files.begin(), files.end());
    return files;
  }
  //! The paths that standard output lists for `names`, one a line.
  std::string listing(const Texts& names) const {
    std::string text;
    // Keeps the order of `names`, so comparing this with the whole standard output checks the
    // order of the files as well as their paths.
    for (const std::string& n : names) text += (out() / n).string() + "\n";
    return text;
  }

  test::TempDir dir;
};

TEST_F(CliExport, EachFormWritesItsFilesAndListsThem) {
  struct Case {
    const char* name;
    Texts options;
    Texts form;
    std::string input;
    // For prefix and region this follows the first entry of each group: 1390 comes before 1380 in
    // the input, so 139 is listed first. The carrier case lists 移动 before 电信 although its input
    // starts with 189.
    Texts order;  // the files as standard output lists them
    Files files;  // in any order
    // Counts entries of IN, not lines written: the repeat case writes three lines but reports 6,
    // because 20 occurs three times, 3 twice and the empty entry once.
    std::string summary;
  };
  // In order: 深圳, 西藏 without a city, an empty entry, a number of no known segment, and 广州. The
  // region forms put the empty entry in no file but the unknown number in 其他, hence 4 exported and
  // 1 in no file.
  const std::string mobile = "13807551234\n18989001234\n\n13000001234\n13802001234\n";
  const std::vector<Case> cases = {
      {"all", {}, {"all"}, "13800000000\n\n13\n", {"list_3条.txt"},
       {{"list_3条.txt", "13800000000\r\n\r\n13\r\n"}}, "1 files, 3 entries exported, 0 in no file\n"},
      {"batches, with LF", {"--lf"}, {"batches", "2"}, "1\n2\n3\n", {"list-1_2条.txt", "list-2_1条.txt"},
       {{"list-1_2条.txt", "1\n2\n"}, {"list-2_1条.txt", "3\n"}}, "2 files, 3 entries exported, 0 in no file\n"},
      {"prefix: shorter and empty entries into none", {}, {"prefix", "3"}, "1390\n13\n1380\n\n1391\n",
       {"list-139_2条.txt", "list-138_1条.txt"},
       {{"list-138_1条.txt", "1380\r\n"}, {"list-139_2条.txt", "1390\r\n1391\r\n"}},
       "2 files, 3 entries exported, 2 in no file\n"},
      {"repeat", {}, {"repeat"}, "20\n3\n20\n\n3\n20\n",
       {"list-重复3次_1条.txt", "list-重复2次_1条.txt", "list-重复1次_1条.txt"},
       {{"list-重复3次_1条.txt", "20\r\n"}, {"list-重复2次_1条.txt", "3\r\n"}, {"list-重复1次_1条.txt", "\r\n"}},
       "3 files, 6 entries exported, 0 in no file\n"},
      {"region province, by the segment database", {}, {"region", "province"}, mobile,
       {"list-广东_2条.txt", "list-西藏_1条.txt", "list-其他_1条.txt"},
       {{"list-其他_1条.txt", "13000001234\r\n"},
        {"list-广东_2条.txt", "13807551234\r\n13802001234\r\n"},
        {"list-西藏_1条.txt", "18989001234\r\n"}},
       "3 files, 4 entries exported, 1 in no file\n"},
      {"region city, an empty city read as the province", {}, {"region", "city"}, mobile,
       {"list-深圳_1条.txt", "list-西藏_1条.txt", "list-其他_1条.txt", "list-广州_1条.txt"},
       {{"list-其他_1条.txt", "13000001234\r\n"},
        {"list-广州_1条.txt", "13802001234\r\n"},
        {"list-深圳_1条.txt", "13807551234\r\n"},
        {"list-西藏_1条.txt", "18989001234\r\n"}},
       "4 files, 4 entries exported, 1 in no file\n"},
      {"region city --landline, by des.dll", {"--landline"}, {"region", "city"}, "075512345678\n02012345678\n0991\n",
       {"list-深圳_1条.txt", "list-广州_1条.txt", "list-其他_1条.txt"},
       {{"list-其他_1条.txt", "0991\r\n"},
        {"list-广州_1条.txt", "02012345678\r\n"},
        {"list-深圳_1条.txt", "075512345678\r\n"}},
       "3 files, 3 entries exported, 0 in no file\n"},
      {"carrier, by pas.dt", {}, {"carrier"}, "18912345678\n13812345678\n\n",
       {"list移动号码_1条.txt", "list电信号码_1条.txt", "list其他_1条.txt"},
       {{"list移动号码_1条.txt", "13812345678\r\n"},
        {"list电信号码_1条.txt", "18912345678\r\n"},
        {"list其他_1条.txt", "\r\n"}},
       "3 files, 3 entries exported, 0 in no file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so a file left by the case before would turn up in written()
    // and break the comparison.
    for (const auto& e : fs::directory_iterator(out())) fs::remove(e.path());
    const CliRun r = run(c.options, c.form, c.input);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, listing(c.order));
    // Compared whole, so an extra warning on standard error fails the case too.
    EXPECT_EQ(r.err, c.summary);
    Files expected = c.files;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(written(), expected);
    EXPECT_EQ(test::readFile(dir.file("in.txt")), c.input);
  }
}

TEST_F(CliExport, BadUsageAndMissingDataWriteNothing) {
  struct Case {
    const char* name;
    Texts options;
    Texts form;
    const char* remove;  // a file of the installation taken away first
    int exitCode;
    std::string errorPart;
  };
  // Exit code 2 stands for a call that is wrong in itself, 1 for a well-formed call whose data is
  // missing. The cases of the second kind are those that name a file to remove.
  const std::vector<Case> cases = {
      {"no kind", {}, {}, nullptr, 2, "usage: vornix-cli export"},
      {"an unknown kind", {}, {"everything"}, nullptr, 2, "usage: vornix-cli export"},
      {"a count missing", {}, {"batches"}, nullptr, 2, "usage: vornix-cli export"},
      {"a batch size of 0", {}, {"batches", "0"}, nullptr, 2, "above 0"},
      {"a prefix length that is no number", {}, {"prefix", "x"}, nullptr, 2, "0 or more"},
      {"an unknown region unit", {}, {"region", "county"}, nullptr, 2, "province or city"},
      {"--landline with another kind", {"--landline"}, {"carrier"}, nullptr, 2, "--landline"},
      {"region without the segment database", {}, {"region", "city"}, "Data", 1, "segment database"},
      {"region --landline without des.dll", {"--landline"}, {"region", "province"}, "des.dll", 1, "des.dll"},
      {"carrier without pas.dt", {}, {"carrier"}, "pas.dt", 1, "pas.dt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all takes a folder such as Data as well as a single file such as pas.dt.
    if (c.remove) fs::remove_all(dir.path() / c.remove);
    const CliRun r = run(c.options, c.form, "13807551234\n");
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_NE(r.err.find(c.errorPart), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(written().empty());
    // Restores what was removed; otherwise the next case would run with two things missing and
    // could fail for the wrong reason.
    if (c.remove) test::writeInstallation(dir, kSettings, kRegions, kSegments);
  }
}

TEST_F(CliExport, AFailedFileStopsTheExportAndIsNamed) {
  // The second batch's name leads to a device that is always full.
  fs::create_symlink("/dev/full", out() / "list-2_1条.txt");
  // Batches of one entry make three files, so one comes before the failing file and one after it.
  const CliRun r = run({}, {"batches", "1"}, "1\n2\n3\n");
  EXPECT_EQ(r.exitCode, 1);
  // The first file is listed although the export fails later: a finished file stays and is
  // reported.
  EXPECT_EQ(r.out, listing({"list-1_1条.txt"}));
  // The message names the path in out/, not the device behind the link, and no summary line
  // follows it.
  EXPECT_EQ(r.err, "vornix-cli: " + (out() / "list-2_1条.txt").string() + ": No space left on device\n");
  EXPECT_FALSE(fs::exists(out() / "list-3_1条.txt"));
}

TEST_F(CliExport, AFileThatWouldReplaceInIsAUsageError) {
  // IN is checked against every file before the first is written. The chosen name itself is
  // never written, so it may be IN.
  struct Case {
    const char* name;
    Texts form;
    std::string in;  // in out/, or "link" for a link there to in.txt beside out/
    int exitCode;
  };
  const std::vector<Case> cases = {
      {"all: IN is the file", {"all"}, "list_3条.txt", 2},
      {"batches: IN is the second file; the first is not written either", {"batches", "2"}, "list-2_1条.txt", 2},
      {"all: the file is a link to IN", {"all"}, "link", 2},
      {"IN is the chosen name", {"all"}, "list.txt", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(out());
    fs::create_directory(out());
    // Three entries fix the names the cases clash with: "all" writes list_3条.txt, and batches of 2
    // write list-1_2条.txt and list-2_1条.txt.
    const std::string input = "13800000000\n13800000001\n13800000002\n";
    std::string in = (out() / c.in).string();
    // Here IN lies outside out/ and the file to be written is a link to it, so the two paths
    // differ as text and the clash shows only when the link is followed.
    if (c.in == "link") {
      in = dir.write("in.txt", input);
      fs::create_symlink(in, out() / "list_3条.txt");
    } else {
      dir.write("out/" + c.in, input);
    }
    // No --appdir is passed, as these forms classify nothing.
    Texts args = {"export"};
    args.insert(args.end(), c.form.begin(), c.form.end());
    args.insert(args.end(), {in, base()});
    const CliRun r = test::runCli(dir, args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    // In the link case this reads the link's target, which a write through the link would have
    // changed.
    EXPECT_EQ(test::readFile(in), input);
    if (c.exitCode == 2) {
      EXPECT_NE(r.err.find("and IN name the same file"), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(written().size(), 1u) << "only IN, or the link to it";
    } else {
      EXPECT_EQ(r.out, listing({"list_3条.txt"}));
    }
  }
}

TEST_F(CliExport, ANearlyFullDiskTakesAsManyWholeFilesAsFit) {
  // A file system of 16 MiB for files of 3 MB: five fit, the sixth does not. Files prepared
  // side by side would share the room and fail together.
  const std::string disk = (out() / "disk").string();
  // Runs `command` with a 16 MiB tmpfs on `disk`, in a mount namespace of its own. Making the
  // mounts private first keeps the tmpfs out of the rest of the system, and it vanishes when the
  // command ends. The script sits inside double quotes, so a $ meant for the inner shell must be
  // escaped, and paths are put in single quotes.
  const auto inNamespace = [&](const std::string& command) {
    const std::string script = "mount --make-rprivate / && mount -t tmpfs -o size=16m tmpfs '" + disk + "' && " + command;
    // Standard error of the whole script is dropped, so a command whose messages matter must
    // redirect them itself.
    const int status = std::system(("unshare -m sh -c \"" + script + "\" 2>/dev/null").c_str());
    // A shell ended by a signal gives -1, which no exit code equals.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  fs::create_directory(disk);
  // Tries the mount with a command that cannot fail, so a system that forbids it skips the test
  // instead of failing it.
  if (inNamespace("true") != 0) GTEST_SKIP() << "no tmpfs can be mounted here";
  std::string input;
  // One file is 250000 * 12 = 3000000 bytes. Five take 15000000 of the 16777216 bytes, and the
  // 1777216 left are too few for a sixth. Eight batches leave two more that must not be tried.
  constexpr int kPerFile = 250000;  // 12 bytes a line with --lf
  for (int i = 0; i < 8 * kPerFile; ++i) input += std::to_string(13000000000LL + i) + "\n";
  const std::string in = dir.write("in.txt", input);
  // These lie outside the tmpfs, because its contents are gone once the namespace ends.
  const std::string listed = dir.file("listed.txt"), err = dir.file("err.txt"), left = dir.file("left.txt");
  const std::string batch = std::to_string(kPerFile);
  // The exit code is saved before ls runs, which would replace it. ls -A also shows names that
  // start with a dot, so a hidden temporary file would be noticed.
  const int status = inNamespace("'" VORNIX_TEST_CLI_EXE "' --lf export batches " + batch + " '" + in + "' '" + disk +
                                 "/list.txt' >'" + listed + "' 2>'" + err + "'; code=\\$?; ls -A '" + disk + "' >'" +
                                 left + "'; exit \\$code");
  EXPECT_EQ(status, 1) << test::readFile(err);
  std::string files, names;
  for (int k = 1; k <= 5; ++k) {
    const std::string name = "list-" + std::to_string(k) + "_" + batch + "条.txt";
    files += disk + "/" + name + "\n";
    names += name + "\n";
  }
  EXPECT_EQ(test::readFile(listed), files);
  EXPECT_EQ(test::readFile(err),
            "vornix-cli: " + disk + "/list-6_" + batch + "条.txt: No space left on device\n");
  EXPECT_EQ(test::readFile(left), names) << "whole files only, no temporary file";
}

TEST_F(CliExport, WritesWhatTheCoreExportWrites) {
  // Numbers with repeats, out of order, of several lengths, with non-numbers and empty lines.
  std::string input;
  NumberList list;
  // A fixed start value makes the sequence the same on each run. x stays below 2^31, so the
  // product with 48271 fits a long long.
  for (long long i = 0, x = 7; i < 20000; ++i) {
    x = x * 48271 % 2147483647;
    // The last form has at most 9000 different values for close to 20000 entries, which makes many
    // of them repeat a few times.
    std::string entry = x % 97 == 0   ? ""
                        : x % 89 == 0 ? std::string("n").append(std::to_string(x % 5))
                                      : std::to_string(13800000000 + x % 9000);
    // Cutting to five characters turns each of those numbers into "13800", as x % 9000 never
    // reaches the fifth digit. That gives one text with a very high count. Empty and "n" entries
    // pass through unchanged.
    if (x % 7 == 0) entry = entry.substr(0, 5);
    input += entry + "\n";
    list.append(entry);
  }
  const CliRun r = run({}, {"repeat"}, input);
  ASSERT_EQ(r.exitCode, 0) << r.err;

  test::MemoryExportWriter memory;
  ExportRequest request;
  // The same form and chosen name as the program's run, so paths and bytes can be compared
  // directly. The classifier gets no prefixes or areas, since counting repeats looks nothing up.
  request.kind = ExportKind::RepeatCount;
  request.chosenName = base();
  const TAreaUnit noAreas;
  const Result<ExportOutcome> core =
      runExport(list, request, Classifier(PrefixTexts{}, NumberMode::Mobile, &noAreas, nullptr), memory);
  ASSERT_TRUE(core) << core.error();
  // Guards against a comparison that passes because hardly anything was exported.
  ASSERT_GT(memory.files.size(), 3u);
  Texts names;
  Files expected;
  // The names are taken in the order the core wrote the files, which the listing must match.
  // `expected` is sorted afterwards, to pair with written().
  for (const auto& [path, bytes] : memory.files) {
    names.push_back(fs::path(path).filename().string());
    expected.emplace_back(names.back(), bytes);
  }
  EXPECT_EQ(r.out, listing(names));
  std::sort(expected.begin(), expected.end());
  // EXPECT_TRUE keeps a failure from printing the full contents of both sides.
  EXPECT_TRUE(written() == expected);
}

}  // namespace
}  // namespace vornix
