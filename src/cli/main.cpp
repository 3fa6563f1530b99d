// vornix-cli: the options and the command table read into a run of one command, the help made
// of both, and a last guard against exceptions.

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "lists/parallel.h"
#include "platform/atomic_file.h"

namespace vornix::cli {
namespace {

// Writes the whole help to the given stream. The command and option rows come from the same tables
// that run() looks words up in, so a new entry shows up by itself; the long text after them is
// fixed and has to be edited by hand when a command's behaviour changes.
void printUsage(std::FILE* to) {
  std::fputs("Usage: vornix-cli [OPTIONS] COMMAND ARGUMENTS...\n\nCommands:\n", to);
  for (const Command& c : commands()) printHelpRow(to, std::string(c.name) + " " + std::string(c.arguments), c.summary);
  std::fputs("\nOptions:\n", to);
  printOptionHelp(to);
  std::fputs(
      "\nIN is read like an import into an empty list: one entry per line (lines end at CR, LF or\n"
      "CR LF; a zero byte ends the text), bytes unchanged, empty lines included. OUT is written\n"
      "beside itself under a temporary name and renamed into place when complete, keeping the\n"
      "mode of the file it replaces; a link is followed, a device or FIFO is written into.\n"
      "An IN of - is standard input, an OUT (or MATCHED, REST) of - standard output, written as it\n"
      "comes, so commands chain in pipelines:\n"
      "  vornix-cli dedup - - < a.txt | vornix-cli filter - f.txt out.txt\n"
      "A write to standard output that fails (a closed pipe) ends the command with exit status 1\n"
      "and a message; what went out before stays out. IN may be OUT (it is read whole first), but\n"
      "an OUT that is, by any name (a link, .., a hard link), a file still needed is a usage error:\n"
      "filter's FILTERFILE, generate's --segments FILE, a file of export that would be IN.\n"
      "classify\n"
      "writes one line per entry: the entry as stored, TAB, carrier (移动, 联通, 电信 or 其他), TAB,\n"
      "province, TAB, city; names are UTF-8, \"其他\" where none is known. strip-* remove nothing\n"
      "and exit 1 when the data cannot tell any number's kind (hm empty, no area code in des.dll).\n"
      "generate writes each segment followed by 0000 to 9999, segment after segment: the\n"
      "database's segments in ascending order (all of them without --region, --carrier and\n"
      "--range), or the lines of --segments FILE in their order, each checked as a typed segment\n"
      "(7 digits and a carrier prefix; with --landline 7 or 8 and an area code of des.dll):\n"
      "the first bad or empty line is an error that names it, and nothing is written. The counts\n"
      "go to standard error.\n"
      "stats writes a table to standard output: a header line, then one line per group (group,\n"
      "count, share of the non-empty entries; TAB-separated, UTF-8), the largest group first and\n"
      "groups of equal count by name; the totals (entries, empty, mobile, landline, distinct) go\n"
      "to standard error. It reads pas.dt and des.dll, and the database for mobile regions.\n"
      "export KIND IN BASE (KIND: all, batches N, prefix L, repeat, region province|city, carrier)\n"
      "writes the window's export of IN to files named after BASE without its extension\n"
      "(BASE_N条.txt, BASE-1_N条.txt, ...), each written like OUT, and lists them on standard\n"
      "output. Entries that go into no file (by prefix: shorter than L; by prefix or region: empty)\n"
      "are counted on standard error; IN is left as it is. region reads the segment database\n"
      "(--landline: des.dll), carrier pas.dt. On a full disk the files that fit are written whole\n"
      "and the first that did not is named.\n"
      "export table IN OUT.csv|OUT.xlsx writes IN as a table of four columns, 号码, 运营商, 省份,\n"
      "城市, named as classify names them (--landline: by area code): a CSV in UTF-8 with a\n"
      "byte-order mark, or, for a name ending in .xlsx, a workbook whose cells are all text,\n"
      "1,048,575 rows a sheet and further sheets after. It is written like OUT; IN is left as is.\n"
      "normalize IN OUT writes every entry of IN in order: where it reads as one Chinese number\n"
      "(full-width digits, spaces, -, ., /, brackets, +86, 0086, 86, a number amid other text),\n"
      "its canonical digits (a landline with its area code and 0: 01012345678), else the entry as\n"
      "it was. import TABLE OUT writes the cells of one column of a CSV table (\",\" \";\" or TAB,\n"
      "UTF-8 or GBK) or of a sheet of an XLSX workbook, empty cells left out, in the same way with\n"
      "--normalize. --rejects FILE lists what reads as no number; OUT and FILE are both written or\n"
      "neither, and may not be one file.\n"
      "Exit status: 0 done, 1 a file (or the installation's data) could not be read or written,\n"
      "2 bad usage.\n"
      "\nselect FORM IN MATCHED REST moves what the window's move bar would move from IN into an\n"
      "empty list and writes it to MATCHED, the entries left to REST, both in list order; both are\n"
      "written or neither (both are complete before either is renamed into place), and\n"
      "\"N moved, M kept\" goes to standard error. MATCHED and REST may not name one file by any\n"
      "names (links, .., a new name and a link to it): a usage error. FORM is one of\n"
      "  mask MASK                  the number from its second character: a digit where it is\n"
      "                             fixed, '.' where free, up to 11 (38......6)\n"
      "  pattern contains TEXT | run N (2-10) | digit-run COUNT (1-10) DIGIT\n"
      "  pattern tail AAAA|AAAAA|AAAAAA|ABAB|AABB|ABCD|ABCDE|ABCDEF|ABCDEFG\n"
      "  carrier 移动|联通|电信     the first three characters are an item of ydhm, lthm or dxhm\n"
      "                             of pas.dt (--appdir)\n"
      "  range LOW HIGH             the entry's value within LOW to HIGH (-- before a negative)\n"
      "Entries shorter than the test (3 for carrier and range, the tail of ABAB to ABCDEFG) stay.\n",
      to);
}

// Sorts the words into options and positionals in one pass, then runs the command named by the
// first positional and returns its exit status. Options may stand anywhere: "import --normalize
// t.csv out.txt" leaves import, t.csv and out.txt as positionals, just as it would with
// --normalize at the end. No command starts until every word has been accepted.
int run(const std::vector<std::string>& args) {
  Options options;
  std::vector<std::string> positional;
  // Once set, it stays set for the rest of the words, so that values with a leading dash can be
  // given as arguments.
  bool optionsEnded = false;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& a = args[k];
    // The length test lets a lone "-" through as a positional, since it stands for a standard
    // stream; an empty word passes the same way. A negative number does not: "-5" is looked up as
    // an option unless "--" came earlier, as in "select range -- -5 10 a.txt m.txt r.txt".
    if (optionsEnded || a.size() < 2 || a[0] != '-') {
      positional.push_back(a);
    } else if (a == "--") {
      // The marker itself is not kept. A second "--" is an ordinary positional, because the flag
      // is tested before the word is compared.
      optionsEnded = true;
    } else if (const Option* option = findOption(a); !option) {
      return reportUsageError("unknown option " + a);
    } else if (!option->take) {
      // An option without a take function asks for the help. It wins over whatever follows, even a
      // wrong word or no command at all, but a wrong option before it has already ended the run
      // with a usage error.
      printUsage(stdout);
      return kExitOk;
    } else {
      OptionValues values(args, k);
      // take stores its result in options and returns an empty text on success; otherwise the text
      // is the usage error, and the first one ends the run.
      if (const std::string wrong = option->take(values, options); !wrong.empty()) return reportUsageError(wrong);
    }
  }
  // Tested only after the whole pass, so a wrong option is reported ahead of a missing command.
  // From here on positional[0] exists.
  if (positional.empty()) return reportUsageError("no command given");
  // Set before the dispatch, so the thread count is in place when the command begins its work.
  setWorkerThreads(options.threads);

  for (const Command& c : commands()) {
    // Names have to match in full; abbreviations are not recognised.
    if (positional[0] != c.name) continue;
    // The commands index their arguments without checking the count, as runImport and runNormalize
    // do with [0] and [1], so this test is what keeps those reads in range. The command's own name
    // is not counted: "normalize a.txt" has two positionals but one argument, and is refused. A
    // count of kFormArguments skips the test, which leaves the checking to the command.
    if (c.argumentCount != kFormArguments && positional.size() - 1 != c.argumentCount)
      return reportUsageError("usage: vornix-cli " + std::string(c.name) + " " + std::string(c.arguments));
    // The command's name is dropped here, so arguments[0] is the first word after it.
    Invocation invocation{options, std::vector<std::string>(positional.begin() + 1, positional.end())};
    return c.run(invocation);
  }
  // Reached only when no name in the table matched, since a match returns from inside the loop.
  return reportUsageError("unknown command " + positional[0]);
}

}  // namespace
}  // namespace vornix::cli

// Sets up the handling of signals before any command can open a file or write output, then turns
// whatever run() throws into a message and a failure status.
int main(int argc, char** argv) {
  // An interrupted run leaves no half-written OUT under its temporary name.
  vornix::platform::removeTemporaryFilesOnTermination();
  // A closed pipe on standard output is a failed write (EPIPE) that is reported, not a signal
  // that ends the program without a word.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    // argv + 1 leaves out the program's own name. The vector is built inside the try, so running
    // out of memory while copying the words is reported too.
    return vornix::cli::run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::bad_alloc&) {
    vornix::cli::reportError("out of memory");  // what() would say "std::bad_alloc"
  } catch (const std::exception& e) {
    // Has to come after the bad_alloc handler: bad_alloc derives from std::exception, and the
    // first handler that fits is taken.
    vornix::cli::reportError(e.what());
  } catch (...) {
    // Something thrown that is no std::exception carries no text to show, hence the bare word.
    vornix::cli::reportError("failed");
  }
  // Each handler falls through to here, so an exception ends with the same status as a file that
  // could not be read.
  return vornix::cli::kExitFailed;
}
