#pragma once
// The two outputs of normalize and import: the numbers to OUT and, with --rejects, the entries
// that read as no number to that file, one TSV line each.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "lists/number_list.h"
#include "normalize/normalizer.h"

namespace vornix::cli {

//! "WHERE<TAB>REASON<TAB>ENTRY": the line (or row) from 1, the reason in the window's words, the
//! entry as it was (last, so that a TAB in it leaves the columns before it alone).
std::string rejectLine(std::size_t where, NormalizeReason reason, std::string_view entry);

//! Empty without --rejects, or when it names neither OUT nor IN by any names (IN would be lost
//! to the unreadable entries); else the usage error's text.
std::string rejectsClash(std::string_view command, const std::string& in, const std::string& out,
                         const Options& options);

//! Writes `list` to OUT and, with --rejects, `rejects` as its lines, both complete before either
//! is renamed into place (commitBoth). Reports a failure and returns false.
bool writeNumbersAndRejects(const std::string& out, const NumberList& list, const std::vector<std::string>& rejects,
                            const Options& options);

}  // namespace vornix::cli
