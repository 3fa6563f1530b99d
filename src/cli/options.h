#pragma once
// The options of vornix-cli: one table (options.cpp) from which both the parser and the
// options part of --help are made, each row the option's name, what follows it, its help and
// how its values are taken.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vornix::cli {

//! What the options set; each field is named after its option, whose row says what it does.
struct Options {
  bool lineFeedOnly = false;  //!< --lf
  bool progress = false;      //!< --progress
  bool landline = false;      //!< --landline
  unsigned threads = 0;       //!< --threads N; 0: every core
  std::string appDir;         //!< --appdir DIR, with its trailing separator; empty: the program's folder
  // generate: which segments; the command checks how they combine.
  std::optional<std::string> region;                         //!< --region NAME
  std::optional<std::string> carrier;                        //!< --carrier NAME, as given
  std::optional<std::pair<std::string, std::string>> range;  //!< --range START END
  std::optional<std::string> segmentsFile;                   //!< --segments FILE
  // stats: what the entries are counted by.
  std::optional<std::string> statsBy;  //!< --by carrier|province|city|prefix
  std::size_t statsPrefix = 3;         //!< the N of --by prefix N
  // normalize, import: where the unreadable entries go; import: what is taken of the table.
  std::optional<std::string> rejectsFile;  //!< --rejects FILE
  std::optional<std::string> sheet;        //!< --sheet N|NAME
  std::optional<std::string> column;       //!< --column N|NAME
  bool header = false;                     //!< --header
  bool normalize = false;                  //!< --normalize
  // Lists larger than memory.
  std::optional<std::uint64_t> memory;  //!< --memory SIZE, in bytes; none: defaultMemoryBudget()
  std::optional<std::string> temp;      //!< --temp DIR
};

//! The arguments after an option, taken as its values one at a time.
class OptionValues {
public:
  OptionValues(const std::vector<std::string>& args, std::size_t& at) : args_(args), at_(at) {}
  //! The next argument as a value; null when there is none (or it is empty).
  const std::string* next() {
    if (at_ + 1 == args_.size() || args_[at_ + 1].empty()) return nullptr;
    return &args_[++at_];
  }

private:
  const std::vector<std::string>& args_;
  std::size_t& at_;
};

struct Option {
  std::string_view name;    //!< "--threads"
  std::string_view values;  //!< what follows the name in the help ("N"); empty for a flag
  std::string_view help;    //!< lines separated by "\n"
  //! Takes the option's values into `options`; returns the text of a usage error, or empty.
  //! Null for --help, which shows the help.
  std::string (*take)(OptionValues& values, Options& options);
  std::string_view alias = {};  //!< another name it answers to, not shown ("-h")
};

//! Every option, in the order the help lists them.
std::span<const Option> options();
//! The option named `name` (by its name or alias); null for none.
const Option* findOption(std::string_view name);

//! One row of a table of --help: two spaces, `call` in a column 26 wide and the first line of
//! `help` after it, each further line of `help` under the first; a `call` wider than the column
//! stands on a line of its own, with all of `help` under it.
void printHelpRow(std::FILE* to, std::string_view call, std::string_view help);
//! The rows of every option.
void printOptionHelp(std::FILE* to);

}  // namespace vornix::cli
