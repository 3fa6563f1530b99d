// vornix-cli select: each form's two files, its usage errors and its missing settings.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// The ydhm value mixes a semicolon, quotes and a space, so 13500000000 counts for its carrier only
// if the quoted 135 is read as a plain item. dxhm is present but empty, which must select nothing
// rather than fail or match every entry.
constexpr const char* kSettings = "[config]\r\nhm=13;15;18\r\nydhm=134;\"135\" 139\r\nlthm=130;186\r\ndxhm=\r\n";

// Ten entries, two of them the same number, with an empty line, a two-digit line and letters among
// them. The expected lists and counts below are worked out from exactly these lines, so a change
// here means redoing them; in each case moved and kept add up to 10.
constexpr const char* kInput =
    "13812345768\n13412348888\n13812345678\n13\n\n13500000000\n18612341234\nabc\n13412348888\n13899999999\n";

// Each case runs in a fresh folder and compares both files byte for byte, so a lost duplicate, a
// dropped empty line or a changed order shows up. The counts are compared with the whole of
// standard error, so any extra message fails the case too.
TEST(CliSelect, EachFormWritesMatchesAndRestInListOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> form;
    std::string matched, rest, counts;
    // Set only for the case that leaves out --lf; the input's lines end in LF there too, so the CR
    // LF endings it expects come from the writer.
    bool crlf = false;
  };
  const std::vector<Case> cases = {
      {"mask: second 3, third 8, tenth 6", {"mask", "38......6"}, "13812345768\n",
       "13412348888\n13812345678\n13\n\n13500000000\n18612341234\nabc\n13412348888\n13899999999\n", "1 moved, 9 kept"},
      {"mask: all free moves everything", {"mask", "..."},
       kInput, "", "10 moved, 0 kept"},
      {"pattern contains", {"pattern", "contains", "1234"}, "13812345768\n13412348888\n13812345678\n18612341234\n13412348888\n",
       "13\n\n13500000000\nabc\n13899999999\n", "5 moved, 5 kept"},
      {"pattern run", {"pattern", "run", "6"}, "13500000000\n13899999999\n",
       "13812345768\n13412348888\n13812345678\n13\n\n18612341234\nabc\n13412348888\n", "2 moved, 8 kept"},
      {"pattern digit-run", {"pattern", "digit-run", "4", "8"}, "13412348888\n13412348888\n",
       "13812345768\n13812345678\n13\n\n13500000000\n18612341234\nabc\n13899999999\n", "2 moved, 8 kept"},
      {"pattern tail AAAA", {"pattern", "tail", "AAAA"}, "13412348888\n13500000000\n13412348888\n13899999999\n",
       "13812345768\n13812345678\n13\n\n18612341234\nabc\n", "4 moved, 6 kept"},
      {"pattern tail ABCD; too short stays", {"pattern", "tail", "ABCD"}, "13812345678\n18612341234\n",
       "13812345768\n13412348888\n13\n\n13500000000\nabc\n13412348888\n13899999999\n", "2 moved, 8 kept"},
      {"carrier by ydhm, quoted items included", {"carrier", "移动"}, "13412348888\n13500000000\n13412348888\n",
       "13812345768\n13812345678\n13\n\n18612341234\nabc\n13899999999\n", "3 moved, 7 kept"},
      {"carrier with an empty setting moves nothing", {"carrier", "电信"}, "", kInput, "0 moved, 10 kept"},
      {"range, bounds included; letters count as 0", {"range", "0", "13500000000"}, "13412348888\n13500000000\nabc\n13412348888\n",
       "13812345768\n13812345678\n13\n\n18612341234\n13899999999\n", "4 moved, 6 kept"},
      {"CR LF without --lf", {"pattern", "tail", "ABCD"}, "13812345678\r\n18612341234\r\n",
       "13812345768\r\n13412348888\r\n13\r\n\r\n13500000000\r\nabc\r\n13412348888\r\n13899999999\r\n",
       "2 moved, 8 kept", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    dir.write("pas.dt", kSettings);
    std::vector<std::string> args = {"--appdir", dir.path().string()};
    if (!c.crlf) args.push_back("--lf");
    args.push_back("select");
    args.insert(args.end(), c.form.begin(), c.form.end());
    // MATCHED and REST are not there before the run, and dir.write both creates IN and gives its
    // path, so the three paths land in the order the command line takes them.
    args.insert(args.end(), {dir.write("in.txt", kInput), dir.file("matched.txt"), dir.file("rest.txt")});
    const CliRun run = runCli(dir, args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(test::readFile(dir.file("matched.txt")), c.matched);
    EXPECT_EQ(test::readFile(dir.file("rest.txt")), c.rest);
    EXPECT_EQ(run.err, c.counts + "\n");
  }
}

// Exit status 2 marks a call that is wrong in itself, unlike the 1 that a failing file or missing
// settings give in FailuresLeaveNeitherFile. IN exists and is readable in each case, so the form
// alone is to blame.
TEST(CliSelect, BadFormsAreUsageErrorsThatWriteNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // "@x" stands for the path of x in the folder
    std::string errorPart;
  };
  // The numeric cases sit just outside the limits: a run of 1 or 11, a digit count of 0, a digit
  // of 10. A mask of 12 positions cannot fit an 11-digit number, whose first digit the mask skips.
  const std::vector<Case> cases = {
      {"mask of 12 positions", {"mask", "............"}, "mask"},
      {"mask with a letter", {"mask", "38a"}, "mask"},
      {"mask without its value", {"mask"}, "select"},
      {"run 1", {"pattern", "run", "1"}, "run N"},
      {"run 11", {"pattern", "run", "11"}, "run N"},
      {"run of no number", {"pattern", "run", "3x"}, "run N"},
      {"digit-run count 0", {"pattern", "digit-run", "0", "5"}, "digit-run"},
      {"digit-run digit 10", {"pattern", "digit-run", "2", "10"}, "digit-run"},
      {"unknown tail", {"pattern", "tail", "ABBA"}, "ABBA"},
      {"contains without its text", {"pattern", "contains"}, "pattern"},
      {"unknown carrier", {"carrier", "其他"}, "carrier"},
      {"range of a text", {"range", "135", "high"}, "range"},
      {"range with one bound", {"range", "135"}, "select"},
      {"unknown form", {"frob", "1"}, "frob"},
      {"too few arguments", {}, "select FORM IN MATCHED REST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    dir.write("in.txt", kInput);
    std::vector<std::string> args = {"select"};
    for (const std::string& a : c.args) args.push_back(a[0] == '@' ? dir.file(a.substr(1)) : a);
    // The paths follow the form even when the form lacks a value, so "mask" without one leaves a
    // call that is one argument short. The case with no form at all is rebuilt on the next line
    // with the three paths alone.
    if (!c.args.empty()) args.insert(args.end(), {dir.file("in.txt"), dir.file("matched.txt"), dir.file("rest.txt")});
    if (c.args.empty()) args = {"select", dir.file("in.txt"), dir.file("matched.txt"), dir.file("rest.txt")};
    const CliRun run = runCli(dir, args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
    // IN must be the only file left, which rules out a temporary file as well as either output.
    EXPECT_EQ(test::filesUnder(dir), std::vector<std::string>{dir.file("in.txt")});
  }
}

TEST(CliSelect, MatchedAndRestAreNeverOneFileByAnyNames) {
  // Written both, the second would replace the first and the matches would be lost. "inner" is a
  // link into deep/inner, so "inner/../out.txt" is deep/out.txt; "dangling" leads to out.txt,
  // which is not there yet; "-" is standard output, here a regular file.
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::string matched, rest;  // "@x": x in the folder; otherwise named from within the folder
    bool existing;              // out.txt is there before the run
  };
  // Comparing the names as text would catch only the first pair. Cleaning up "./" and ".." in the
  // text is not enough either: it turns inner/../out.txt into out.txt and misses the clash with
  // deep/out.txt. A hard link has no path in common with its twin, so only the identity of the
  // file itself shows that they are one.
  const std::vector<Case> cases = {
      {"one name twice", "@out.txt", "@out.txt", false},
      {"a name and its ./", "@out.txt", "@./out.txt", false},
      {"a bare name and its ./", "out.txt", "./out.txt", false},
      {"relative and absolute", "out.txt", "@out.txt", false},
      {"relative and absolute, existing", "@out.txt", "out.txt", true},
      {"through sub/..", "@sub/../out.txt", "@out.txt", false},
      {"a dangling link and its target", "@out.txt", "@dangling", false},
      {"a link and its target", "@dangling", "@out.txt", true},
      {"'..' after a link", "@inner/../out.txt", "@deep/out.txt", false},
      {"a hard link", "@out.txt", "@hard", true},
      {"standard output and the file it goes to", "-", "@.stdout", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    dir.write("in.txt", kInput);
    // The file is empty because only its folders matter: they give the link "inner" something to
    // lead to, so that ".." after it climbs into deep.
    dir.write("deep/inner/x", "");
    fs::create_directory(dir.path() / "sub");
    fs::create_symlink(dir.file("out.txt"), dir.path() / "dangling");
    fs::create_symlink("deep/inner", dir.path() / "inner");
    // A hard link needs a file to point at, so "hard" exists only in the cases that create out.txt
    // first. In those cases "dangling" leads to a real file.
    if (c.existing) {
      dir.write("out.txt", "old\n");
      fs::create_hard_link(dir.file("out.txt"), dir.path() / "hard");
    }
    const std::vector<std::string> before = test::filesUnder(dir);
    const auto name = [&](const std::string& a) { return a[0] == '@' ? dir.file(a.substr(1)) : a; };
    // The program runs inside the folder, since bare names such as out.txt and in.txt would
    // otherwise be looked up in the test's own working directory.
    const CliRun run = runCli(dir, {"select", "mask", "3", "in.txt", name(c.matched), name(c.rest)},
                              VORNIX_TEST_CLI_EXE, dir.path().string());
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("same file"), std::string::npos) << run.err;
    // The list was taken after the links were made, so it holds for every setup; the clash must be
    // found before anything is created.
    EXPECT_EQ(test::filesUnder(dir), before) << "nothing written";
    if (c.existing) {
      EXPECT_EQ(test::readFile(dir.file("out.txt")), "old\n");
    }
  }
}

TEST(CliSelect, InMayBeEitherOutputAndStandardOutputTakesBoth) {
  // IN is read whole before either output replaces it; standard output named twice is one
  // stream that takes MATCHED, then REST.
  test::TempDir dir;
  const std::string in = dir.write("in.txt", kInput);
  // IN is also REST here. The run rewrites in.txt with the six entries that do not end in four
  // equal digits, and the next run reads that shorter list.
  const CliRun intoIn = runCli(dir, {"--lf", "select", "pattern", "tail", "AAAA", in, dir.file("matched.txt"), in});
  EXPECT_EQ(intoIn.exitCode, 0) << intoIn.err;
  EXPECT_EQ(test::readFile(dir.file("matched.txt")), "13412348888\n13500000000\n13412348888\n13899999999\n");
  EXPECT_EQ(test::readFile(in), "13812345768\n13812345678\n13\n\n18612341234\nabc\n");
  // The mask ..1 asks for a 1 as fourth character. Of the six entries left, the two starting with
  // 1381 and 18612341234 have it and come out first; 13, the empty line and abc follow as REST.
  const CliRun twice = runCli(dir, {"--lf", "select", "mask", "..1", in, "-", "-"});
  EXPECT_EQ(twice.exitCode, 0) << twice.err;
  EXPECT_EQ(twice.out, "13812345768\n13812345678\n18612341234\n13\n\nabc\n");
}

TEST(CliSelect, FailuresLeaveNeitherFile) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // "@x" stands for the path of x in the folder
    std::string errorPart;
    // False only for the carrier case, which needs pas.dt to know its prefixes; --appdir points at
    // the folder, so the file is looked for there.
    bool settings = true;
  };
  // /dev/full opens normally and fails only when written to, so those cases fail late, when the
  // other list may already be written out. Each output takes a turn as the failing one, because
  // the good one must not appear whichever of them breaks.
  const std::vector<Case> cases = {
      {"carrier without pas.dt", {"carrier", "移动", "@in.txt", "@matched.txt", "@rest.txt"}, "pas.dt", false},
      {"missing input", {"mask", "3", "@missing.txt", "@matched.txt", "@rest.txt"}, "cannot read"},
      {"REST in a missing folder", {"mask", "3", "@in.txt", "@matched.txt", "@none/rest.txt"}, "cannot write"},
      {"REST may not be written", {"mask", "3", "@in.txt", "@matched.txt", "@locked.txt"}, "cannot write"},
      {"REST on a full device", {"mask", "3", "@in.txt", "@matched.txt", "/dev/full"}, "cannot write"},
      {"MATCHED on a full device", {"mask", "3", "@in.txt", "/dev/full", "@rest.txt"}, "cannot write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    dir.write("in.txt", kInput);
    ::chmod(dir.write("locked.txt", "old\n").c_str(), 0444);
    if (c.settings) dir.write("pas.dt", kSettings);
    const std::vector<std::string> before = test::filesUnder(dir);
    std::vector<std::string> args = {"--appdir", dir.path().string(), "select"};
    for (const std::string& a : c.args) args.push_back(a[0] == '@' ? dir.file(a.substr(1)) : a);
    const CliRun run = runCli(dir, args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
    EXPECT_EQ(test::filesUnder(dir), before) << "neither file, no temporary file";
    // Renaming over a file needs write permission on its folder only, so a temporary file moved
    // into place would replace even a read-only file; its content shows that this did not happen.
    EXPECT_EQ(test::readFile(dir.file("locked.txt")), "old\n");
  }
}

TEST(CliSelect, AFileThatCannotBeCompletedLeavesBothAsTheyWere) {
  // The larger file passes the file size limit; the other, smaller, could be written. Both are
  // written out before either is renamed into place, so neither replaces anything.
  struct Case {
    const char* name;
    const char* mask;      // 3......100 moves 1 entry of 301, 3 moves all
    const char* existing;  // the smaller output, there before the run ("" for none)
  };
  // With 3......100 only 13800000100 matches, so MATCHED is 12 bytes and REST 3600. With 3 every
  // entry matches, so MATCHED is 3612 bytes and REST is empty. The limit of 512 bytes thus stops
  // exactly one of the two.
  const std::vector<Case> cases = {
      {"REST fails: a new MATCHED does not appear", "3......100", ""},
      {"REST fails: an existing MATCHED keeps its lines", "3......100", "matched.txt"},
      {"MATCHED fails: an existing REST keeps its lines", "3", "rest.txt"},
  };
  std::string input;
  for (int i = 0; i <= 300; ++i) input += std::to_string(13800000000LL + i) + "\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string in = dir.write("in.txt", input);
    if (*c.existing) dir.write(c.existing, "old\n");
    const std::vector<std::string> before = test::filesUnder(dir);
    // dash counts the limit in blocks of 512 bytes; the ignored SIGXFSZ makes the write fail instead.
    const std::string command = "trap '' XFSZ; ulimit -f 1; exec '" VORNIX_TEST_CLI_EXE "' --lf select mask " +
                                std::string(c.mask) + " '" + in + "' '" + dir.file("matched.txt") + "' '" +
                                dir.file("rest.txt") + "' 2>'" + dir.file("err.txt") + "'";
    // The command quotes with single quotes only, so it can stand inside the double quotes of this
    // outer call. The result is a wait status, hence the macros below.
    const int status = std::system(("sh -c \"" + command + "\"").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    const std::string err = test::readFile(dir.file("err.txt"));
    EXPECT_NE(err.find("File too large"), std::string::npos) << err;
    // The shell created err.txt after the list was taken, so it has to go before the folders are
    // compared.
    std::filesystem::remove(dir.file("err.txt"));
    EXPECT_EQ(test::filesUnder(dir), before) << "neither file, no temporary file";
    if (*c.existing) {
      EXPECT_EQ(test::readFile(dir.file(c.existing)), "old\n");
    }
  }
}

TEST(CliSelect, WritesBothListsIntoOnePipeInOrder) {
  test::TempDir dir;
  // The link leads to the standard output of whichever process opens it: the pipe in the first
  // run, the file that catches the output in the second.
  std::filesystem::create_symlink("/proc/self/fd/1", dir.file("stdout"));
  const std::string call = "'" VORNIX_TEST_CLI_EXE "' --lf select pattern tail AAAA '" + dir.write("in.txt", kInput) +
                           "' '" + dir.file("stdout") + "' '" + dir.file("stdout") + "' 2>/dev/null";
  std::FILE* pipe = ::popen(call.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  // Reading up to the end before pclose lets the program finish writing; closing early could end
  // it with a broken pipe and spoil the exit status checked next.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(out, "13412348888\n13500000000\n13412348888\n13899999999\n"
                 "13812345768\n13812345678\n13\n\n18612341234\nabc\n");

  // Into one regular file the second list would overwrite the first.
  const CliRun intoFile = runCli(dir, {"select", "mask", "3", dir.file("in.txt"), dir.file("stdout"), dir.file("stdout")});
  // Opening the link to a regular file starts again at offset 0, unlike "-" given twice, which
  // shares one stream and is accepted. So the same two names pass for a pipe and are refused here.
  EXPECT_EQ(intoFile.exitCode, 2);
  EXPECT_NE(intoFile.err.find("same file"), std::string::npos) << intoFile.err;
}

TEST(CliSelect, StreamingThroughFilesGivesTheWholeListsResult) {
  // Into two new files IN is selected a round of the reader at a time; into links to files the
  // whole list is read first and selected once. Both give the same bytes, on one thread and on
  // many, for an input of several reading rounds whose lines end every way.
  test::TempDir dir;
  std::string input;
  // The values stay between 13000000000 and 18999999999, always 11 digits; the cast keeps the
  // product, up to about 2.5e13, from overflowing an int. The input comes to about 4.9 MB. A lone
  // CR is followed by a digit, never by LF, so it ends a line of its own.
  for (int i = 0; i < 400000; ++i) {
    input += std::to_string(13000000000LL + (static_cast<long long>(i) * 7919 * 7919) % 6000000000LL);
    input += i % 3 == 0 ? "\r\n" : (i % 3 == 1 ? "\n" : "\r");
  }
  const std::string in = dir.write("in.txt", input);
  // The links lead to files that do not exist yet; the first reference run creates them through
  // the links, and the comparisons below read them by their real names.
  std::filesystem::create_symlink(dir.file("whole-m.txt"), dir.file("link-m"));
  std::filesystem::create_symlink(dir.file("whole-r.txt"), dir.file("link-r"));
  for (const std::vector<std::string>& form : {std::vector<std::string>{"pattern", "run", "3"},
                                               std::vector<std::string>{"mask", "38......6"},
                                               std::vector<std::string>{"range", "13500000000", "15999999999"}}) {
    SCOPED_TRACE(form[0] + " " + form[1]);
    std::vector<std::string> whole = {"select"};
    whole.insert(whole.end(), form.begin(), form.end());
    whole.insert(whole.end(), {in, dir.file("link-m"), dir.file("link-r")});
    const CliRun reference = runCli(dir, whole);
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    for (const char* threads : {"1", "16"}) {
      std::vector<std::string> streamed = {"--threads", threads, "select"};
      streamed.insert(streamed.end(), form.begin(), form.end());
      streamed.insert(streamed.end(), {in, dir.file("m.txt"), dir.file("r.txt")});
      const CliRun run = runCli(dir, streamed);
      ASSERT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(run.err, reference.err) << "the counts";
      // Comparing inside EXPECT_TRUE keeps a failure from printing lists of megabytes; the thread
      // count is enough to find the run.
      EXPECT_TRUE(test::readFile(dir.file("m.txt")) == test::readFile(dir.file("whole-m.txt"))) << threads;
      EXPECT_TRUE(test::readFile(dir.file("r.txt")) == test::readFile(dir.file("whole-r.txt"))) << threads;
    }
  }
}

// Help that was asked for goes to standard output, whereas usage errors are looked for in standard
// error. Only these fragments are fixed, so the wording around them can change freely.
TEST(CliSelect, HelpNamesTheForms) {
  test::TempDir dir;
  const CliRun run = runCli(dir, {"--help"});
  for (const char* part : {"select FORM IN MATCHED REST", "mask MASK", "digit-run COUNT", "tail AAAA", "carrier 移动",
                           "range LOW HIGH"})
    EXPECT_NE(run.out.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace vornix
