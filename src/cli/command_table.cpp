/*
 * Binds each command name to the function that runs it, in one constant table that supplies both
 * the help text and the dispatch.
 */
#include "cli/commands.h"

#include <array>

namespace vornix::cli {

// A row's count must match what its function indexes: runDedup reads arguments[0] and arguments[1]
// unchecked, relying on the 2 here, while runExport tests the size itself because kFormArguments
// lets any number through. The array's length is deduced from the rows, so adding one needs no
// other change here.
std::span<const Command> commands() {
  static constexpr std::array table{
      Command{"sort", "IN OUT", 2, "sort by numeric value (non-numbers count as 0)", runSort},
      Command{"dedup", "IN OUT", 2, "remove duplicate entries, as the window's de-duplication orders them", runDedup},
      Command{"shuffle", "IN OUT", 2, "put the entries into random order", runShuffle},
      Command{"filter", "IN FILTERFILE OUT", 3, "remove every entry that is a line of FILTERFILE", runFilter},
      Command{"select", "FORM IN MATCHED REST", kFormArguments, "the entries FORM selects to MATCHED, the rest to REST (see below)", runSelect},
      Command{"classify", "IN", 1, "write each entry with its carrier, province and city to standard output", runClassify},
      Command{"strip-nonmobile", "IN OUT", 2, "remove every non-empty entry that is not a mobile number", runStripNonMobile},
      Command{"strip-nonlandline", "IN OUT", 2, "remove every non-empty entry that is not a landline number", runStripNonLandline},
      Command{"generate", "OUT", 1, "write the 10000 numbers of every segment chosen (see below)", runGenerate},
      Command{"stats", "IN", 1, "count the entries by carrier, province, city or prefix (see below)", runStats},
      Command{"export", "KIND IN BASE", kFormArguments, "write IN's entries to files named after BASE (see below)", runExport},
      Command{"normalize", "IN OUT", 2, "write every entry in the canonical form of its number where it has one", runNormalize},
      Command{"import", "TABLE OUT", 2, "write the numbers of a column of a CSV or XLSX table (see below)", runImport},
  };
  // The span only points at the rows, so the table has to be static to outlive this call.
  return table;
}

}  // namespace vornix::cli
