// vornix-cli: options, the command table, and a last guard against exceptions.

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
#include "common/text.h"
#include "lists/parallel.h"
#include "platform/atomic_file.h"

namespace vornix::cli {
namespace {

void printUsage(std::FILE* to) {
  std::fputs("Usage: vornix-cli [OPTIONS] COMMAND ARGUMENTS...\n\nCommands:\n", to);
  for (const Command& c : commands()) {
    const std::string call = std::string(c.name) + " " + std::string(c.arguments);
    std::fprintf(to, "  %-26s %.*s\n", call.c_str(), static_cast<int>(c.summary.size()), c.summary.data());
  }
  std::fputs(
      "\nOptions:\n"
      "  --lf                       end written lines with LF instead of CR LF\n"
      "  --progress                 draw progress bars on standard error\n"
      "  --threads N                threads for reading, writing and the list work (1 to 1024);\n"
      "                             default every core this process may run on. The result is\n"
      "                             the same for every N\n"
      "  --landline                 classify: name provinces and cities by area code (des.dll);\n"
      "                             generate --segments: check landline segments\n"
      "  --appdir DIR               the installation folder with pas.dt, des.dll and Data/data.db\n"
      "                             (classify, strip-*, generate, export); default: the program's own\n"
      "                             folder. A file there that the command needs is missing or\n"
      "                             unreadable: an error (exit 1), nothing is written\n"
      "  --region NAME              generate: the segments of a province or city, named as in the\n"
      "                             segment tree (a final 省 or 市 is dropped; 省 or 市 alone names\n"
      "                             nothing: a usage error)\n"
      "  --carrier 移动|联通|电信   generate: the segments that begin with a prefix of the carrier\n"
      "                             (ydhm, lthm or dxhm of pas.dt); not with --range\n"
      "  --range START END          generate: the segments from START to END, both included\n"
      "  --segments FILE            generate: the segments of FILE (one per line) instead of the\n"
      "                             database's; not with --region, --carrier or --range\n"
      "  --by carrier|province|city|prefix N\n"
      "                             stats: what the entries are counted by (default carrier);\n"
      "                             province and city by segment, or with --landline by area code\n"
      "  --help                     show this help\n"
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

int run(const std::vector<std::string>& args) {
  Options options;
  std::vector<std::string> positional;
  bool optionsEnded = false;
  std::size_t k = 0;
  // The next argument, taken as the value of the current option; null when there is none.
  auto value = [&]() -> const std::string* {
    if (k + 1 == args.size() || args[k + 1].empty()) return nullptr;
    return &args[++k];
  };
  for (; k < args.size(); ++k) {
    const std::string& a = args[k];
    if (optionsEnded || a.size() < 2 || a[0] != '-') positional.push_back(a);
    else if (a == "--") optionsEnded = true;
    else if (a == "--lf") options.lineFeedOnly = true;
    else if (a == "--progress") options.progress = true;
    else if (a == "--landline") options.landline = true;
    else if (a == "--threads") {
      const std::string* n = value();
      const long long count = n ? parseInteger(*n, -1) : -1;
      if (count < 1 || count > 1024) return reportUsageError("--threads needs a count from 1 to 1024");
      options.threads = static_cast<unsigned>(count);
    }
    else if (a == "--appdir") {
      const std::string* folder = value();
      if (!folder) return reportUsageError("--appdir needs a folder");
      options.appDir = WithTrailingBackslash(*folder);
    } else if (a == "--region") {
      const std::string* name = value();
      if (!name) return reportUsageError("--region needs a name");
      options.region = *name;
    } else if (a == "--carrier") {
      const std::string* name = value();
      if (!name) return reportUsageError("--carrier needs 移动, 联通 or 电信");
      options.carrier = *name;
    } else if (a == "--range") {
      const std::string* start = value();
      const std::string* end = start ? value() : nullptr;
      if (!end) return reportUsageError("--range needs START and END");
      options.range = std::pair{*start, *end};
    } else if (a == "--segments") {
      const std::string* file = value();
      if (!file) return reportUsageError("--segments needs a file");
      options.segmentsFile = *file;
    } else if (a == "--by") {
      const std::string* by = value();
      if (!by) return reportUsageError("--by needs carrier, province, city or prefix N");
      options.statsBy = *by;
      if (*by == "prefix") {
        const std::string* n = value();
        const long long length = n ? parseInteger(*n, -1) : -1;
        if (length < 0 || length > 64) return reportUsageError("--by prefix needs a length from 0 to 64");
        options.statsPrefix = static_cast<std::size_t>(length);
      }
    } else if (a == "--help" || a == "-h") {
      printUsage(stdout);
      return kExitOk;
    } else return reportUsageError("unknown option " + a);
  }
  if (positional.empty()) return reportUsageError("no command given");
  setWorkerThreads(options.threads);

  for (const Command& c : commands()) {
    if (positional[0] != c.name) continue;
    if (c.argumentCount != kFormArguments && positional.size() - 1 != c.argumentCount)
      return reportUsageError("usage: vornix-cli " + std::string(c.name) + " " + std::string(c.arguments));
    Invocation invocation{options, std::vector<std::string>(positional.begin() + 1, positional.end())};
    return c.run(invocation);
  }
  return reportUsageError("unknown command " + positional[0]);
}

}  // namespace
}  // namespace vornix::cli

int main(int argc, char** argv) {
  // An interrupted run leaves no half-written OUT under its temporary name.
  vornix::platform::removeTemporaryFilesOnTermination();
  // A closed pipe on standard output is a failed write (EPIPE) that is reported, not a signal
  // that ends the program without a word.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    return vornix::cli::run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::bad_alloc&) {
    vornix::cli::reportError("out of memory");  // what() would say "std::bad_alloc"
  } catch (const std::exception& e) {
    vornix::cli::reportError(e.what());
  } catch (...) {
    vornix::cli::reportError("failed");
  }
  return vornix::cli::kExitFailed;
}
