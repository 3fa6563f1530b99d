#pragma once
// The commands of vornix-cli. A command is one function in its own source file plus one row in
// command_table.cpp; main.cpp parses the options, checks the argument count and dispatches.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vornix::cli {

enum ExitCode : int {
  kExitOk = 0,
  kExitFailed = 1,  //!< a file could not be read or written, or the work failed
  kExitUsage = 2,   //!< unknown command or option, wrong number of arguments
};

struct Options {
  bool lineFeedOnly = false;  //!< --lf: end written lines with LF instead of CR LF
  bool progress = false;      //!< --progress: draw progress bars on standard error
  bool landline = false;      //!< --landline: classify by area code, as the landline mode does
  std::string appDir;         //!< --appdir DIR, with its trailing separator; empty: the program's folder
  // generate: which segments; the command checks how they combine.
  std::optional<std::string> region;                          //!< --region NAME, the tree node's text
  std::optional<std::string> carrier;                         //!< --carrier NAME, as given
  std::optional<std::pair<std::string, std::string>> range;   //!< --range START END
  std::optional<std::string> segmentsFile;                    //!< --segments FILE
  // stats: what the entries are counted by.
  std::optional<std::string> statsBy;  //!< --by carrier|province|city|prefix
  std::size_t statsPrefix = 3;         //!< the N of --by prefix N
};

//! What a command is run with: the options and exactly its declared number of arguments (any
//! number for kFormArguments).
struct Invocation {
  Options options;
  std::vector<std::string> arguments;
};

//! The argumentCount of a command whose forms take different numbers of arguments: main.cpp
//! passes them all and the command checks them.
inline constexpr std::size_t kFormArguments = ~std::size_t{0};

struct Command {
  std::string_view name;
  std::string_view arguments;  //!< as shown in the usage text, e.g. "IN OUT"
  std::size_t argumentCount;   //!< or kFormArguments
  std::string_view summary;
  int (*run)(const Invocation&);  //!< returns the exit code
};

//! Every command, in the order the help lists them.
std::span<const Command> commands();

int runSort(const Invocation& invocation);
int runDedup(const Invocation& invocation);
int runShuffle(const Invocation& invocation);
int runFilter(const Invocation& invocation);
int runSelect(const Invocation& invocation);
int runClassify(const Invocation& invocation);
int runStripNonMobile(const Invocation& invocation);
int runStripNonLandline(const Invocation& invocation);
int runGenerate(const Invocation& invocation);
int runStats(const Invocation& invocation);
int runExport(const Invocation& invocation);

}  // namespace vornix::cli
