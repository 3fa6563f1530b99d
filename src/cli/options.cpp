/*
 * Holds the command-line options as a constant table and serves it in two ways: looking a name up
 * for the parser and printing the rows as help. A row's take function pulls its arguments through
 * OptionValues, writes the result into Options and returns an empty string, or the text of a usage
 * error. Since next() yields null for an absent or an empty argument, both end in the same error.
 * The help printer measures text in terminal columns, not bytes, so that rows with Chinese words
 * still line up.
 */
#include "cli/options.h"

#include <algorithm>
#include <array>

#include "common/text.h"
#include "lists/spill.h"

namespace vornix::cli {
namespace {

//! The width of the first column of a help row, and where the second begins.
constexpr std::size_t kCallColumn = 26;
constexpr std::size_t kHelpColumn = 2 + kCallColumn + 1;

//! Columns that `text` takes on a terminal: the help's texts hold ASCII and Chinese, whose
//! characters take two columns each.
std::size_t columnsOf(std::string_view text) {
  // The call "--carrier 移动|联通|电信" is 30 bytes but 24 columns: 12 ASCII characters and six of two
  // columns each.
  std::size_t columns = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) ++columns;
    else if (byte >= 0xC0) columns += 2;  // the lead byte of a character; the others take none
  }
  return columns;
}

std::string takeThreads(OptionValues& values, Options& options) {
  const std::string* n = values.next();
  // A missing count becomes -1 and fails the range test below, so one message serves both. 0 is
  // refused too, although the field's default of 0 stands for every core.
  const long long count = n ? parseInteger(*n, -1) : -1;
  if (count < 1 || count > 1024) return "--threads needs a count from 1 to 1024";
  options.threads = static_cast<unsigned>(count);
  return {};
}

std::string takeAppDir(OptionValues& values, Options& options) {
  const std::string* folder = values.next();
  // An empty folder name has to be an error, because an empty appDir already means the program's
  // own folder.
  if (!folder) return "--appdir needs a folder";
  options.appDir = WithTrailingBackslash(*folder);
  return {};
}

//! An option of one value into `field`; `missing` is the usage error without one.
template <std::optional<std::string> Options::*field, const char* missing>
std::string takeText(OptionValues& values, Options& options) {
  const std::string* value = values.next();
  if (!value) return missing;
  options.*field = *value;
  return {};
}
// Named arrays, because a string literal cannot be a template argument.
constexpr char kRegionMissing[] = "--region needs a name";
constexpr char kCarrierMissing[] = "--carrier needs 移动, 联通 or 电信";
constexpr char kSegmentsMissing[] = "--segments needs a file";
constexpr char kRejectsMissing[] = "--rejects needs a file";
constexpr char kSheetMissing[] = "--sheet needs a number or a name";
constexpr char kColumnMissing[] = "--column needs a number, letters or a name";

std::string takeRange(OptionValues& values, Options& options) {
  const std::string* start = values.next();
  // END is asked for only once START is there, and the field is set only with both, so a lone
  // START leaves range empty.
  const std::string* end = start ? values.next() : nullptr;
  if (!end) return "--range needs START and END";
  options.range = std::pair{*start, *end};
  return {};
}

std::string takeBy(OptionValues& values, Options& options) {
  const std::string* by = values.next();
  if (!by) return "--by needs carrier, province, city or prefix N";
  options.statsBy = *by;
  // Only prefix takes a second argument; with another word statsPrefix keeps its default of 3.
  if (*by == "prefix") {
    const std::string* n = values.next();
    const long long length = n ? parseInteger(*n, -1) : -1;
    if (length < 0 || length > 64) return "--by prefix needs a length from 0 to 64";
    options.statsPrefix = static_cast<std::size_t>(length);
  }
  return {};
}

std::string takeMemory(OptionValues& values, Options& options) {
  const std::string* size = values.next();
  // A missing size and one that cannot be parsed both leave the field empty, which would otherwise
  // be read as the default budget; hence the error for either.
  options.memory = size ? parseMemorySize(*size) : std::nullopt;
  if (!options.memory) return "--memory needs a size such as 2G, 512M or 65536";
  return {};
}
constexpr char kTempMissing[] = "--temp needs a folder";

//! A flag: `field` set.
template <bool Options::*field>
std::string takeFlag(OptionValues&, Options& options) {
  // No value is taken, so the argument after a flag is left for the parser.
  options.*field = true;
  return {};
}

// A new option needs a row here and a field in Options; the array takes its size from the rows. A
// null take, as on --help, must be tested for before the call. The rows live as long as the
// program, so the spans and pointers handed out stay valid.
constexpr std::array kOptions{
    Option{"--lf", "", "end written lines with LF instead of CR LF", takeFlag<&Options::lineFeedOnly>},
    Option{"--progress", "", "draw progress bars on standard error", takeFlag<&Options::progress>},
    Option{"--threads", "N",
           "threads for reading, writing and the list work (1 to 1024);\n"
           "default every core this process may run on. The result is\n"
           "the same for every N",
           takeThreads},
    Option{"--landline", "",
           "classify, export table: name provinces and cities by area code\n"
           "(des.dll); generate --segments: check landline segments",
           takeFlag<&Options::landline>},
    Option{"--appdir", "DIR",
           "the installation folder with pas.dt, des.dll and Data/data.db\n"
           "(classify, strip-*, generate, stats, export); default: the program's own\n"
           "folder. A file there that the command needs is missing or\n"
           "unreadable: an error (exit 1), nothing is written",
           takeAppDir},
    Option{"--region", "NAME",
           "generate: the segments of a province or city, named as in the\n"
           "segment tree (a final 省 or 市 is dropped; 省 or 市 alone names\n"
           "nothing: a usage error)",
           takeText<&Options::region, kRegionMissing>},
    Option{"--carrier", "移动|联通|电信",
           "generate: the segments that begin with a prefix of the carrier\n"
           "(ydhm, lthm or dxhm of pas.dt); not with --range",
           takeText<&Options::carrier, kCarrierMissing>},
    Option{"--range", "START END", "generate: the segments from START to END, both included", takeRange},
    Option{"--segments", "FILE",
           "generate: the segments of FILE (one per line) instead of the\n"
           "database's; not with --region, --carrier or --range",
           takeText<&Options::segmentsFile, kSegmentsMissing>},
    Option{"--by", "carrier|province|city|prefix N",
           "stats: what the entries are counted by (default carrier);\n"
           "province and city by segment, or with --landline by area code",
           takeBy},
    Option{"--rejects", "FILE",
           "normalize, import --normalize: the entries that read as no number,\n"
           "one line each: line (import: row) TAB reason TAB entry",
           takeText<&Options::rejectsFile, kRejectsMissing>},
    Option{"--sheet", "N|NAME", "import: the sheet of an XLSX workbook, by number (from 1) or name;\ndefault the first",
           takeText<&Options::sheet, kSheetMissing>},
    Option{"--column", "N|NAME",
           "import: the column, by number (from 1), letters (B) or, with\n"
           "--header, its first cell; default the one with the most numbers",
           takeText<&Options::column, kColumnMissing>},
    Option{"--header", "", "import: the first row is a header, not a number", takeFlag<&Options::header>},
    Option{"--normalize", "", "import: normalise the numbers as the normalize command does",
           takeFlag<&Options::normalize>},
    Option{"--memory", "SIZE",
           "dedup, sort, filter, stats: the memory the list may take\n"
           "(K, M, G: powers of 1024); default half of what the system has\n"
           "available. A larger IN is worked on in parts through temporary\n"
           "files beside OUT",
           takeMemory},
    Option{"--temp", "DIR", "the folder of those temporary files instead of OUT's",
           takeText<&Options::temp, kTempMissing>},
    Option{"--help", "", "show this help", nullptr, "-h"},
};

}  // namespace

std::span<const Option> options() { return kOptions; }

const Option* findOption(std::string_view name) {
  // Without the test for an empty alias, an empty name would match the first row that has none.
  // Names are compared whole: --threads=4 finds nothing.
  for (const Option& option : kOptions)
    if (name == option.name || (!option.alias.empty() && name == option.alias)) return &option;
  return nullptr;
}

void printHelpRow(std::FILE* to, std::string_view call, std::string_view help) {
  const std::size_t columns = columnsOf(call);
  // The precision counts bytes, so it is given the size and not the columns; a string_view need
  // not end in a NUL.
  std::fprintf(to, "  %.*s", static_cast<int>(call.size()), call.data());
  // The first line of the help beside the call when it fits the column, else under it.
  std::size_t at = columns <= kCallColumn ? 2 + columns : 0;
  if (at == 0) std::fputc('\n', to);
  // Testing at as well runs the loop once for an empty help, which ends the line the call stands
  // on.
  for (std::size_t from = 0; from < help.size() || at != 0;) {
    const std::size_t end = std::min(help.find('\n', from), help.size());
    // After a call, at is at most 28, so at least one space parts it from the help; the 24 columns
    // of --carrier make at 26 and leave 3 spaces.
    std::fprintf(to, "%*s%.*s\n", static_cast<int>(kHelpColumn - at), "", static_cast<int>(end - from),
                 help.data() + from);
    at = 0;
    from = end + 1;
  }
}

void printOptionHelp(std::FILE* to) {
  for (const Option& option : kOptions) {
    std::string call(option.name);
    if (!option.values.empty()) call.append(" ").append(option.values);
    printHelpRow(to, call, option.help);
  }
}

}  // namespace vornix::cli
