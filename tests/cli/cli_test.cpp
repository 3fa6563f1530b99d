/*
 * Runs the vornix-cli program as a separate process and judges it by what a caller can see: exit
 * status, both output streams and the bytes and names of the files left behind. A test makes its
 * inputs in a temporary folder, starts the program, mostly through runCli, and compares the result
 * with a fixed text or with another run of the program. Where capture in files would hide the
 * behaviour, as with pipes, signals and memory limits, the tests start it through popen,
 * std::system or fork instead. The failure tests expect status 1 for work that could not be done
 * and 2 for a call that makes no sense.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/cli_run.h"
#include "support/temp_dir.h"

namespace vornix {
namespace {

using test::CliRun;
using test::runCli;

// Names directly in the folder only, so a change inside a subfolder goes unnoticed here. runCli
// removes its capture files before it returns, so lists taken before and after a run can be
// compared.
std::vector<std::string> filesIn(const test::TempDir& dir) { return test::namesIn(dir.path().string()); }

// Each row runs in a folder of its own, and the output is compared byte by byte, so line ends
// count: CR LF unless --lf is given, also after a last line that had none in the input.
TEST(Cli, CommandsWriteTheWindowsResult) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string command;
    std::string input;
    std::string filter;  // only for "filter"
    std::string output;
    // The whole of standard error, so an unexpected warning fails the row too. It is not compared
    // for a row with --progress.
    std::string message;
  };
  // Some rows differ by a single rule. 007, 7 and 07 all have the value 7, so they stay in input
  // order between 0 and 8. In the filter rows " B" survives the filter line "B", and 22 survives
  // "22x", because only the exact text of a line counts, without its line end.
  const std::vector<Case> cases = {
      {"dedup in survivor order", {}, "dedup", "2\n1\n2\n", "", "1\r\n2\r\n", "共清除[1]个重复号码！\n"},
      {"dedup without duplicates keeps the order", {}, "dedup", "2\r\n1", "", "2\r\n1\r\n", "共清除[0]个重复号码！\n"},
      {"sort by value", {}, "sort", "20\n3\nabc\n100\n", "", "abc\r\n3\r\n20\r\n100\r\n", ""},
      {"--lf", {"--lf"}, "sort", "20\r\n3\r\nabc\r\n100\r\n", "", "abc\n3\n20\n100\n", ""},
      {"empty lines are entries", {}, "sort", "5\r\n\r\n3", "", "\r\n3\r\n5\r\n", ""},
      {"equal values keep their order", {}, "sort", "8\n007\n7\n07\n0\n", "", "0\r\n007\r\n7\r\n07\r\n8\r\n", ""},
      // Buckets 171 and 250.
      {"bytes as stored", {"--progress"}, "dedup", "\xD6\xD0\n\xEF\xBB\xBF" "1\n\xD6\xD0\n", "",
       "\xEF\xBB\xBF" "1\r\n\xD6\xD0\r\n", ""},
      {"filter by exact lines", {}, "filter", "A\nC\nA\n B\n", "A\r\nB\r\n", "C\r\n B\r\n", ""},
      {"filter of digit lines", {}, "filter", "1\n22\n\n1\r\n333", "1\r\n22x\r\n", "22\r\n\r\n333\r\n", ""},
      {"empty input", {}, "dedup", "", "", "", "共清除[0]个重复号码！\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    std::vector<std::string> args = c.options;
    args.push_back(c.command);
    args.push_back(dir.write("in.txt", c.input));
    // The filter file has to be added between IN and OUT, as the command takes them in that order.
    if (c.command == "filter") args.push_back(dir.write("filter.txt", c.filter));
    args.push_back(dir.file("out.txt"));
    const CliRun run = runCli(dir, args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(test::readFile(dir.file("out.txt")), c.output);
    // Progress text depends on the run, so only its final 100% is looked for.
    if (std::find(c.options.begin(), c.options.end(), "--progress") == c.options.end()) EXPECT_EQ(run.err, c.message);
    else EXPECT_NE(run.err.find("100%"), std::string::npos);
  }
}

TEST(Cli, WritesEntriesOfEveryLengthAsTheyCame) {
  // Entries of 0 to 40 bytes (short ones stored whole, long ones apart) after one another, over
  // several slices of lines made at once; the filter removes none, so OUT is IN again.
  test::TempDir dir;
  std::string input, crlf;
  // The length repeats after 41 entries and the digit after 10, so the pairs repeat only after
  // 410. Entry 45, for example, has length 45 % 41 = 4 and digit 5: "5555". Entries 0, 41, 82 and
  // so on are empty lines, which must survive as well.
  for (int i = 0; i < 40000; ++i) {
    const std::string entry = std::string(static_cast<std::size_t>(i % 41), static_cast<char>('0' + i % 10));
    input += entry + "\n";
    crlf += entry + "\r\n";
  }
  const std::string in = dir.write("in.txt", input);
  const std::string none = dir.write("none.txt", "");
  for (const bool lf : {true, false}) {
    std::vector<std::string> args;
    if (lf) args.push_back("--lf");
    for (const std::string& a : {std::string("filter"), in, none, dir.file("out.txt")}) args.push_back(a);
    const CliRun run = runCli(dir, args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // EXPECT_TRUE on the comparison keeps a failure from printing two texts of some 800 KB, which
    // EXPECT_EQ would do.
    EXPECT_TRUE(test::readFile(dir.file("out.txt")) == (lf ? input : crlf)) << (lf ? "LF" : "CR LF");
  }
}

// The output is compared with the input twice: as it came, to see that the order changed, and
// sorted, to see that no line was lost, added or altered.
TEST(Cli, ShuffleKeepsEveryLine) {
  test::TempDir dir;
  std::string input;
  std::vector<std::string> lines;
  for (int i = 0; i < 500; ++i) {
    // i % 250 gives 250 different numbers, each twice, so a shuffle that also dropped duplicates
    // would be caught.
    lines.push_back(std::to_string(13800000000LL + i % 250));
    input += lines.back() + "\n";
  }
  const CliRun run = runCli(dir, {"--lf", "shuffle", dir.write("in.txt", input), dir.file("out.txt")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> written;
  const std::string out = test::readFile(dir.file("out.txt"));
  // Takes only text that ends in a line feed: a last line without one would be missing from the
  // list and fail the comparison below.
  for (size_t p = 0, q; (q = out.find('\n', p)) != std::string::npos; p = q + 1) written.push_back(out.substr(p, q - p));
  // This must come before the sorting, which destroys the order. A random order of 500 lines could
  // equal the old one, but the chance is too small to matter.
  EXPECT_NE(written, lines);
  std::sort(written.begin(), written.end());
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(written, lines);
}

TEST(Cli, FailuresExitNonZeroAndLeaveNoOutput) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // "@x" stands for the path of x in the folder
    // 1 when a file cannot be read or written, 2 when the call itself is wrong.
    int exitCode;
    std::string errorPart;
  };
  // In the row "no thread count" the option stands after the file names, so it also shows that
  // options are recognised there and not taken for another file.
  const std::vector<Case> cases = {
      {"missing input", {"dedup", "@missing.txt", "@out.txt"}, 1, "cannot read"},
      {"input is a folder", {"sort", "@sub", "@out.txt"}, 1, "cannot read"},
      {"missing filter file", {"filter", "@in.txt", "@missing.txt", "@out.txt"}, 1, "missing.txt"},
      {"output is a folder", {"sort", "@in.txt", "@sub"}, 1, "cannot write"},
      {"output in a missing folder", {"shuffle", "@in.txt", "@none/out.txt"}, 1, "cannot write"},
      {"unknown command", {"frob", "@in.txt", "@out.txt"}, 2, "unknown command"},
      {"too few arguments", {"filter", "@in.txt", "@out.txt"}, 2, "filter IN FILTERFILE OUT"},
      {"unknown option", {"--fast", "sort", "@in.txt", "@out.txt"}, 2, "--fast"},
      {"no command", {}, 2, "no command"},
      {"no thread count", {"sort", "@in.txt", "@out.txt", "--threads"}, 2, "--threads needs a count"},
      {"thread count 0", {"--threads", "0", "sort", "@in.txt", "@out.txt"}, 2, "--threads needs a count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    dir.write("in.txt", "2\n1\n2\n");
    std::filesystem::create_directory(dir.file("sub"));
    dir.write("sub/keep.txt", "x");
    // Taken after the setup and right before the run, so any name the program adds or removes
    // shows up as a difference.
    const std::vector<std::string> before = filesIn(dir);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(a[0] == '@' ? dir.file(a.substr(1)) : a);
    const CliRun run = runCli(dir, args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
    EXPECT_EQ(filesIn(dir), before) << "no output and no temporary file";
    // filesIn does not look into sub, so its content is checked on its own; it matters most for
    // the row that names sub as the output.
    EXPECT_EQ(test::readFile(dir.file("sub/keep.txt")), "x");
  }
}

TEST(Cli, AFailedRunLeavesAnExistingOutputAlone) {
  test::TempDir dir;
  const std::string out = dir.write("out.txt", "old\r\n");
  const CliRun run = runCli(dir, {"filter", dir.write("in.txt", "1\n"), dir.file("missing.txt"), out});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(test::readFile(out), "old\r\n");

  // A file without write permission is refused, also for root.
  ::chmod(out.c_str(), 0444);
  // in.txt is still there from the first run, so the output is the only thing that can be refused.
  const CliRun refused = runCli(dir, {"sort", dir.file("in.txt"), out});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("cannot write " + out), std::string::npos) << refused.err;
  EXPECT_EQ(test::readFile(out), "old\r\n");
}

TEST(Cli, AnInputIsReadWholeBeforeAnOutputOfTheSameNameReplacesIt) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // "@x" stands for the path of x in the folder
    std::string in;                 // IN (the second argument) afterwards
  };
  // dedup uses its own order once it has removed something, here 1, 3, 2 for the input 2, 1, 3, 2.
  // Without duplicates the order of the input stays. "@./in.txt" is the same file under another
  // spelling.
  const std::vector<Case> cases = {
      {"sort", {"--lf", "sort", "@in.txt", "@in.txt"}, "1\n2\n2\n3\n"},
      {"dedup", {"--lf", "dedup", "@in.txt", "@./in.txt"}, "1\n3\n2\n"},
      // It writes IN again in its own order, reading it a second time.
      {"dedup that removes nothing", {"--lf", "dedup", "@once.txt", "@once.txt"}, "3\n1\n2\n"},
      {"filter", {"--lf", "filter", "@in.txt", "@filter.txt", "@in.txt"}, "3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    dir.write("in.txt", "2\n1\n3\n2\n");
    // Written with CR LF while the run uses --lf: had the program left the file untouched because
    // nothing was removed, the comparison would fail.
    dir.write("once.txt", "3\r\n1\r\n2\r\n");
    dir.write("filter.txt", "1\n2\n");
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(a[0] == '@' ? dir.file(a.substr(1)) : a);
    const CliRun run = runCli(dir, args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // In each row args[0] is --lf and args[1] the command, so args[2] is IN. A new row has to keep
    // that layout.
    EXPECT_EQ(test::readFile(args[2]), c.in);
  }
}

TEST(Cli, TheFilterFileIsNeverTheOutputByAnyName) {
  // Replaced by the filtered list, the filter file would be lost to the next run.
  namespace fs = std::filesystem;
  test::TempDir dir;
  dir.write("in.txt", "2\n1\n3\n");
  const std::string filter = dir.write("filter.txt", "1\n");
  fs::create_directory(dir.path() / "sub");
  fs::create_symlink(filter, dir.path() / "link");
  fs::create_hard_link(filter, dir.path() / "hard");
  // The same file by its own path, by two detours, through a symbolic and a hard link and relative
  // to the working folder. sub must exist for "sub/.." to resolve. A hard link has a path of its
  // own that leads nowhere else, so comparing resolved paths would not find it. The relative name
  // works because runCli gets no cwd and the program inherits the folder of the tests.
  for (const std::string& out : {filter, dir.file("./filter.txt"), dir.file("sub/../filter.txt"), dir.file("link"),
                                 dir.file("hard"), fs::relative(filter).string()}) {
    SCOPED_TRACE(out);
    const CliRun run = runCli(dir, {"filter", dir.file("in.txt"), filter, out});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("FILTERFILE and OUT name the same file"), std::string::npos) << run.err;
    EXPECT_EQ(test::readFile(filter), "1\n");
    // The refusal must come before anything is put in the place of the link.
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link"));
  }
}

TEST(Cli, RunningOutOfMemoryIsSaidInWords) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory does not start under a memory limit";
#else
  // A limit the program starts under but four million entries do not fit into.
  test::TempDir dir;
  // ulimit -v counts KiB, so 65536 is 64 MiB of address space. exec puts the program in the place
  // of the shell that set the limit. The text is placed between double quotes below, so it may
  // hold single quotes but no double ones.
  const std::string limited = "ulimit -v 65536; exec '" VORNIX_TEST_CLI_EXE "' --threads 1 sort - - >/dev/null 2>'" +
                              dir.file("err.txt") + "'";
  // A pipeline has the status of its last command, here the program. The braces run in a process
  // of their own there, so the limit does not reach the command that makes the input.
  const auto status = [&](const std::string& input) {
    const int raw = std::system(("sh -c \"" + input + " | { " + limited + "; }\"").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  };
  // A trial with empty input separates a program that cannot even start under the limit from one
  // that fails on the data.
  if (status("true") != 0) GTEST_SKIP() << "the program does not start under the limit: " << test::readFile(dir.file("err.txt"));
  // Four million lines of 12 bytes are 48 MB of text alone, which leaves too little of the 64 MiB
  // for the program and its bookkeeping.
  EXPECT_EQ(status("seq 13000000000 13003999999"), 1);
  const std::string err = test::readFile(dir.file("err.txt"));
  EXPECT_NE(err.find("out of memory"), std::string::npos) << err;
  EXPECT_EQ(err.find("bad_alloc"), std::string::npos) << err;
#endif
}

TEST(Cli, WritesThroughLinksAndKeepsTheOutputsPermissions) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<std::string(const test::TempDir&)> prepare;  // returns OUT
    std::string output;  // of the file `written` names ("" for standard output)
    // A null pointer means OUT itself and "" means standard output; other names are relative to
    // the folder. Null therefore has to be tested before the first character is read.
    const char* written;
  };
  // 255 bytes is the longest file name that common Linux file systems take, so a temporary name
  // made by adding to the name of OUT could not be created.
  const std::vector<Case> cases = {
      {"a link to standard output",
       [](const test::TempDir& d) {
         // /proc/self is resolved by the process that opens it, so the link leads to the standard
         // output of vornix-cli, which runCli captures.
         fs::create_symlink("/proc/self/fd/1", d.file("stdout"));
         return d.file("stdout");
       },
       "1\r\n2\r\n", ""},
      {"a link to a private file",
       [](const test::TempDir& d) {
         ::chmod(d.write("private/list.txt", "old\r\n").c_str(), 0600);
         // A relative target counts from the folder of the link, not from the working folder.
         fs::create_symlink("private/list.txt", d.file("link.txt"));
         return d.file("link.txt");
       },
       "1\r\n2\r\n", "private/list.txt"},
      {"a name of 255 bytes", [](const test::TempDir& d) { return d.file(std::string(255, 'n')); }, "1\r\n2\r\n",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string out = c.prepare(dir);
    // Noted before the run, so that a link replaced by a plain file is found afterwards.
    const bool link = fs::is_symlink(out);
    const CliRun run = runCli(dir, {"sort", dir.write("in.txt", "2\n1\n"), out});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    if (c.written && !*c.written) {
      EXPECT_EQ(run.out, c.output);
    } else {
      const std::string written = c.written ? dir.file(c.written) : out;
      EXPECT_EQ(test::readFile(written), c.output);
      struct stat st {};
      ASSERT_EQ(::stat(written.c_str(), &st), 0);
      // Only the file that existed before has known permissions; those of a new one depend on the
      // umask.
      if (c.written) {
        EXPECT_EQ(st.st_mode & 0777, 0600u);
      }
    }
    EXPECT_EQ(fs::is_symlink(out), link) << "a link stays a link";
  }
}

TEST(Cli, WritesAPipeAsItWritesAFile) {
  // What went into a pipe cannot be taken back: dedup, which puts a list without duplicates
  // back into its own order, must not send the survivors first. Inputs of several write blocks.
  test::TempDir dir;
  std::string distinct, repeated;
  // 7919 is prime and divides neither modulus, so the steps visit each remainder once before any
  // repeats: 120000 different numbers in the first list, 90000 and then 30000 repeats in the
  // second. The largest product, 119999 * 7919, is about 950 million and still fits an int.
  for (int i = 0; i < 120000; ++i) {
    distinct += std::to_string(13800000000LL + (i * 7919) % 120000) + "\n";
    repeated += std::to_string(13800000000LL + (i * 7919) % 90000) + "\n";
  }
  std::filesystem::create_symlink("/proc/self/fd/1", dir.file("stdout"));
  const std::pair<const char*, const std::string&> inputs[] = {{"no duplicates", distinct}, {"duplicates", repeated}};
  for (const auto& [name, input] : inputs) {
    for (const char* command : {"dedup", "sort"}) {
      SCOPED_TRACE(std::string(command) + ", " + name);
      const std::string in = dir.write("in.txt", input);
      // The result written to a file is the reference for the pipe run below.
      ASSERT_EQ(runCli(dir, {command, in, dir.file("out.txt")}).exitCode, 0);
      const std::string call =
          "'" VORNIX_TEST_CLI_EXE "' " + std::string(command) + " '" + in + "' '" + dir.file("stdout") + "' 2>/dev/null";
      std::FILE* pipe = ::popen(call.c_str(), "r");
      ASSERT_NE(pipe, nullptr);
      std::string out;
      char buffer[1 << 16];
      // Reads to the end before pclose: closing earlier would make the program fail on a broken
      // pipe.
      for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
      EXPECT_EQ(::pclose(pipe), 0);
      EXPECT_TRUE(out == test::readFile(dir.file("out.txt"))) << out.size() << " bytes";
    }
  }
}

TEST(Cli, ASignalLeavesNoTemporaryFileBehind) {
  // The temporary file lives while the entries are sorted and written: wait for it to appear,
  // end the program, and look again. Where a run ends before that, a larger input is tried.
  test::TempDir dir;
  std::string lines;
  for (long long i = 0; i < 500000; ++i) lines += std::to_string(13800000000LL + (i * 7919) % 500000) + "\n";
  std::string input;
  bool ended = false;
  for (int attempt = 0; attempt < 5 && !ended; ++attempt) {
    // The input grows by 500000 lines, 6 MB, with each attempt, up to 30 MB in the fifth.
    input += lines;
    const std::string in = dir.write("in.txt", input);
    // The output of an attempt that ran to its end would otherwise count as the second file below
    // and end the wait at once.
    std::filesystem::remove(dir.file("out.txt"));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::execl(VORNIX_TEST_CLI_EXE, "vornix-cli", "sort", in.c_str(), dir.file("out.txt").c_str(), nullptr);
      ::_exit(127);
    }
    int status = 0;
    bool seen = false;
    // With WNOHANG, waitpid returns 0 while the program runs. Once it has ended, the call collects
    // it and fills status, and seen stays false, so it is neither signalled nor waited for again.
    while (!seen && ::waitpid(pid, &status, WNOHANG) == 0) {
      // in.txt is one name; a second one shows that the program has started to write.
      seen = filesIn(dir).size() > 1;
      if (!seen) ::usleep(1000);
    }
    if (seen) {
      ::kill(pid, SIGTERM);
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    }
    // False when the program finished before the signal took effect; the next attempt then uses
    // more lines.
    ended = WIFSIGNALED(status);
    if (ended) {
      EXPECT_EQ(WTERMSIG(status), SIGTERM);
      EXPECT_EQ(filesIn(dir), std::vector<std::string>{"in.txt"}) << "no temporary file";
    }
  }
  EXPECT_TRUE(ended) << "every run ended before its temporary file was seen";
}

//! The exit status of `command` run by bash, with its standard output in `out`.
int shell(const std::string& command, std::string* out = nullptr) {
  // The command is put between single quotes and so must not contain any. They also keep the outer
  // sh from expanding $ signs meant for bash.
  std::FILE* pipe = ::popen(("bash -c '" + command + "'").c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[1 << 16];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  const int status = ::pclose(pipe);
  if (out) *out = std::move(text);
  // Without pipefail, a pipeline gives the status of its last command only. -1 stands for a start
  // that failed or an end by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Cli, ADashIsStandardInputAndOutputInPipelines) {
  // dedup - - < a | filter - f OUT, and the other commands through standard input and output,
  // write what they write through files, on one thread and on many.
  test::TempDir dir;
  std::string input, leaveOut;
  for (int i = 0; i < 150000; ++i) {
    // 90000 different numbers, the first 60000 of them in this order coming twice, with CR LF
    // after every third line and LF after the others.
    input += std::to_string(13800000000LL + (i * 7919) % 90000) + (i % 3 ? "\n" : "\r\n");
    if (i % 7 == 0) leaveOut += std::to_string(13800000000LL + i % 90000) + "\n";
  }
  const std::string in = dir.write("in.txt", input), filter = dir.write("filter.txt", leaveOut);
  ASSERT_EQ(runCli(dir, {"dedup", in, dir.file("dedup.txt")}).exitCode, 0);
  ASSERT_EQ(runCli(dir, {"filter", dir.file("dedup.txt"), filter, dir.file("both.txt")}).exitCode, 0);
  ASSERT_EQ(runCli(dir, {"sort", in, dir.file("sorted.txt")}).exitCode, 0);
  const std::string cli = VORNIX_TEST_CLI_EXE;
  for (const char* threads : {"1", "16"}) {
    SCOPED_TRACE(std::string(threads) + " threads");
    const std::string t = " --threads " + std::string(threads) + " ";
    // The paths stand without quotes, as shell adds single ones around the whole, so they must not
    // contain spaces. The status checked is that of filter; a failure of dedup would show in the
    // comparison of the files.
    EXPECT_EQ(shell(cli + t + "dedup - - < " + in + " 2>/dev/null | " + cli + t + "filter - " + filter + " " +
                    dir.file("piped.txt")),
              0);
    EXPECT_TRUE(test::readFile(dir.file("piped.txt")) == test::readFile(dir.file("both.txt")));
    std::string out;
    EXPECT_EQ(shell("cat " + in + " | " + cli + t + "sort - -", &out), 0);
    EXPECT_TRUE(out == test::readFile(dir.file("sorted.txt")));
    // The order after shuffle is random, but sorting undoes it completely: lines of equal value
    // here are also equal text, so their order among themselves cannot show.
    EXPECT_EQ(shell(cli + t + "shuffle - - < " + in + " | " + cli + t + "sort - -", &out), 0);
    EXPECT_TRUE(out == test::readFile(dir.file("sorted.txt"))) << "shuffled, then sorted again";
  }
}

TEST(Cli, AClosedPipeOnStandardOutputIsReported) {
  // The reader stops after a few bytes: the write fails (EPIPE), which ends the command with
  // its message and exit status 1 instead of a silent signal.
  test::TempDir dir;
  std::string input;
  // 3.6 MB is far more than a pipe holds, so the program is still writing when head goes away. LL
  // is needed because 299999 * 7919 exceeds the range of a 32-bit int.
  for (int i = 0; i < 300000; ++i) input += std::to_string(13800000000LL + (i * 7919LL) % 300000) + "\n";
  const std::string in = dir.write("in.txt", input);
  for (const char* command : {"sort", "dedup", "shuffle"}) {
    SCOPED_TRACE(command);
    std::string status;
    // The value returned by shell is that of echo; the status of vornix-cli is the first entry of
    // PIPESTATUS and comes back as text.
    ASSERT_EQ(shell(std::string(VORNIX_TEST_CLI_EXE) + " " + command + " " + in + " - 2>" + dir.file("err.txt") +
                        " | head -c 10 >/dev/null; echo ${PIPESTATUS[0]}",
                    &status),
              0);
    // An end by SIGPIPE would read 141 here, which is 128 + 13.
    EXPECT_EQ(status, "1\n");
    EXPECT_NE(test::readFile(dir.file("err.txt")).find("cannot write standard output: Broken pipe"), std::string::npos)
        << test::readFile(dir.file("err.txt"));
  }
}

TEST(Cli, HelpListsTheCommands) {
  test::TempDir dir;
  const CliRun run = runCli(dir, {"--help"});
  EXPECT_EQ(run.exitCode, 0);
  for (const char* line : {"sort IN OUT", "dedup IN OUT", "shuffle IN OUT", "filter IN FILTERFILE OUT", "--lf", "--progress",
                           "--threads N", "An IN of - is standard input"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line;
}

//! The terminal columns of `text`: a Chinese character (the help's only non-ASCII) takes two.
std::size_t columnsOf(std::string_view text) {
  std::size_t columns = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // In UTF-8 a byte below 0x80 is a whole character, one from 0xC0 on starts a longer one, and
    // those between continue it and add nothing. Two Chinese characters are six bytes and give 4
    // columns.
    columns += byte < 0x80 ? 1 : byte >= 0xC0 ? 2 : 0;
  }
  return columns;
}

TEST(Cli, HelpTablesKeepOneColumnForTheirTexts) {
  // Every row of the tables of commands and options has its text from column 29 on: beside a
  // call that fits the 26 columns before it (Chinese characters two columns wide), or on the
  // lines under a call that does not.
  test::TempDir dir;
  const CliRun run = runCli(dir, {"--help"});
  ASSERT_EQ(run.exitCode, 0);
  const std::size_t tables = run.out.find("Commands:\n"), end = run.out.find("\nIN is read");
  ASSERT_NE(tables, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::vector<std::string> lines;
  // end is the position of a line feed, so the search from any p below it succeeds and q needs no
  // check.
  for (std::size_t p = tables, q; p < end; p = q + 1) {
    q = run.out.find('\n', p);
    lines.push_back(run.out.substr(p, q - p));
  }
  const std::string under(29, ' ');
  std::size_t rows = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // Skips blank lines, headings and the continued texts; what is left must be a row of a table.
    if (line.empty() || line.back() == ':' || line.starts_with(under)) continue;
    SCOPED_TRACE(line);
    ++rows;
    ASSERT_TRUE(line.starts_with("  ") && line[2] != ' ');
    // Starts behind the indentation, whose own two spaces would match otherwise.
    const std::size_t gap = line.find("  ", 2);
    if (gap == std::string::npos) {  // a call wider than its column: the text under it
      EXPECT_GT(columnsOf(line), 28u);
      // Stops the test before the next line is read if there is none.
      ASSERT_LT(i + 1, lines.size());
      EXPECT_TRUE(lines[i + 1].starts_with(under) && lines[i + 1][29] != ' ') << lines[i + 1];
      continue;
    }
    const std::size_t text = line.find_first_not_of(' ', gap);
    ASSERT_NE(text, std::string::npos);
    // Counts columns and not bytes: after a call of four Chinese characters the text starts at
    // byte 2 + 12 + 19 = 33 but at column 2 + 8 + 19 = 29.
    EXPECT_EQ(columnsOf(std::string_view(line).substr(0, text)), 29u);
  }
  // Guards against rows that the loop skipped or never saw. A new command or option in the help
  // has to be added to these numbers.
  EXPECT_EQ(rows, 13u + 18u);  // the commands and the options
}

}  // namespace
}  // namespace vornix
