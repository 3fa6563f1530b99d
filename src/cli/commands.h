#pragma once
// The commands of vornix-cli. A command is one function in its own source file plus one row in
// command_table.cpp; main.cpp parses the options (options.h), checks the argument count and
// dispatches.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"

namespace vornix::cli {

enum ExitCode : int {
  kExitOk = 0,
  kExitFailed = 1,  //!< a file could not be read or written, or the work failed
  kExitUsage = 2,   //!< unknown command or option, wrong number of arguments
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
int runNormalize(const Invocation& invocation);
int runImport(const Invocation& invocation);
//! export table IN OUT (runExport hands it on).
int runExportTable(const Invocation& invocation);

}  // namespace vornix::cli
