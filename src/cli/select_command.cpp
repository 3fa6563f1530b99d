// vornix-cli select FORM... IN MATCHED REST: the move bar's selections on a file. IN is the
// source list, an empty list the target: the entries the selection moves go to MATCHED, the
// ones it leaves to REST, both in list order.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "classify/prefix_items.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/installation.h"
#include "cli/progress_bar.h"
#include "common/text.h"
#include "lists/list_select.h"
#include "lists/number_file.h"
#include "lists/parallel.h"

namespace vornix::cli {
namespace {

namespace fs = std::filesystem;

//! The mask's positions: the edits of the second to the twelfth character.
constexpr std::size_t kMaskPositions = 11;

//! A whole decimal integer within [lowest, highest]; nothing for any other text.
std::optional<long long> integerIn(std::string_view text, long long lowest, long long highest) {
  const long long value = parseInteger(text, 0);
  if (value != parseInteger(text, 1) || value < lowest || value > highest) return std::nullopt;
  return value;
}

using SelectionRun = std::function<Result<Selection>(NumberList& from, NumberList& to, const WorkControl& control)>;

//! The mask text of selectByMask ("3,8,,,,,,,6,,") from MASK ("38......6").
std::optional<std::string> maskText(std::string_view spelled) {
  if (spelled.size() > kMaskPositions) return std::nullopt;
  std::string mask;
  for (std::size_t k = 0; k < kMaskPositions; ++k) {
    if (k) mask += ',';
    if (k >= spelled.size() || spelled[k] == '.') continue;
    if (spelled[k] < '0' || spelled[k] > '9') return std::nullopt;
    mask += spelled[k];
  }
  return mask;
}

std::optional<Pattern> tailPattern(std::string_view name) {
  static constexpr std::pair<std::string_view, Pattern> kTails[] = {
      {"AAAA", Pattern::TailAAAA},     {"AAAAA", Pattern::TailAAAAA},   {"AAAAAA", Pattern::TailAAAAAA},
      {"ABAB", Pattern::TailABAB},     {"AABB", Pattern::TailAABB},     {"ABCD", Pattern::TailABCD},
      {"ABCDE", Pattern::TailABCDE},   {"ABCDEF", Pattern::TailABCDEF}, {"ABCDEFG", Pattern::TailABCDEFG},
  };
  for (const auto& [text, pattern] : kTails)
    if (name == text) return pattern;
  return std::nullopt;
}

//! The pattern form's criteria, or a usage problem.
std::optional<PatternCriteria> patternCriteria(const std::vector<std::string>& p, std::string& problem) {
  PatternCriteria c;
  const std::string_view kind = p.empty() ? std::string_view() : std::string_view(p[0]);
  auto check = [&c](Pattern pattern) { c.checked[static_cast<std::size_t>(pattern)] = true; };
  if (kind == "contains" && p.size() == 2) {
    check(Pattern::Contains);
    c.searchText = p[1];
  } else if (kind == "run" && p.size() == 2) {
    const std::optional<long long> n = integerIn(p[1], 2, 10);
    if (!n) {
      problem = "select pattern run N: N from 2 to 10";
      return std::nullopt;
    }
    check(Pattern::Run);
    c.runLength = static_cast<int>(*n);
  } else if (kind == "digit-run" && p.size() == 3) {
    const std::optional<long long> count = integerIn(p[1], 1, 10), digit = integerIn(p[2], 0, 9);
    if (!count || !digit) {
      problem = "select pattern digit-run COUNT DIGIT: COUNT from 1 to 10, DIGIT from 0 to 9";
      return std::nullopt;
    }
    check(Pattern::DigitRun);
    c.digitCount = static_cast<int>(*count);
    c.digit = static_cast<int>(*digit);
  } else if (kind == "tail" && p.size() == 2) {
    const std::optional<Pattern> tail = tailPattern(p[1]);
    if (!tail) {
      problem = "select pattern tail " + p[1] + ": unknown ending";
      return std::nullopt;
    }
    check(*tail);
  } else {
    problem = "select pattern: unknown form or wrong number of values";
    return std::nullopt;
  }
  return c;
}

//! The carrier's setting of pas.dt by the carrier's name; nothing for another name.
std::optional<std::string PrefixSettings::*> carrierSetting(std::string_view name) {
  if (name == "移动") return &PrefixSettings::ydhm;
  if (name == "联通") return &PrefixSettings::lthm;
  if (name == "电信") return &PrefixSettings::dxhm;
  return std::nullopt;
}

//! Writes both lists and commits them: both are written out before either is renamed into
//! place (commitBoth). What goes into a device or FIFO is sent at once, before the other list,
//! so that one stream receives the two lists in order.
bool writeBoth(const std::string& matchedPath, const NumberList& matched, const std::string& restPath,
               const NumberList& rest, const Options& options) {
  NumberFileWriter matchedOut(options), restOut(options);
  if (!matchedOut.open(matchedPath) || !restOut.open(restPath)) return false;
  const bool matchedInPlace = matchedOut.writesInPlace(), restInPlace = restOut.writesInPlace();
  ProgressBar bar(options.progress, "writing");
  bar.start(static_cast<std::int64_t>(matched.size() + rest.size()));
  std::int64_t written = 0;
  auto writeAll = [&](NumberFileWriter& out, const NumberList& list, bool inPlace) {
    putNumbers(out.lines(), list, written, {.progress = &bar});
    written += static_cast<std::int64_t>(list.size());
    return !inPlace || out.commit();
  };
  if (!writeAll(matchedOut, matched, matchedInPlace) || !writeAll(restOut, rest, restInPlace) ||
      !commitBoth(matchedOut, matchedPath, matchedInPlace, restOut, restPath, restInPlace)) {
    bar.abandon();
    return false;
  }
  bar.done();
  return true;
}

//! Whether `path` names no file or a regular file itself (no link, no device, no FIFO): an
//! output that is written under a temporary name and touched only when it is renamed.
bool replacedWhole(const std::string& path) {
  struct stat st {};
  if (path == kStandardStream) return false;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode);
}

//! The selection run on IN as it is read, for outputs that are both replaced whole: each round's
//! pieces of lines go through the very selection on every thread (it judges each entry on its
//! own, so the pieces in order give what the whole list gives), their lines are made there and
//! written to MATCHED and REST in order; nothing of IN is held beyond the round. Reports a
//! failure and returns false; `moved` and `kept` count the entries.
bool streamSelection(const std::string& in, const SelectionRun& select, const std::string& matchedPath,
                     const std::string& restPath, const Options& options, std::size_t& moved, std::size_t& kept) {
  NumberFileWriter matchedOut(options), restOut(options);
  if (!matchedOut.open(matchedPath) || !restOut.open(restPath)) return false;
  int fd = STDIN_FILENO;
  std::optional<ClosesFile> closes;  // whatever ends the reading
  if (in != kStandardStream) {
    const Result<int> opened = openNumberFile(in);
    if (!opened) {
      reportError("cannot read " + opened.error());
      return false;
    }
    fd = opened.value();
    closes.emplace(fd);
  }
  ProgressBar bar(options.progress, "select");
  bar.start(0);
  const std::string_view end = matchedOut.lineEnd();
  std::vector<NumberList> matchedPieces;
  std::vector<std::string> matchedLines, restLines;
  std::string failure;
  auto linesOf = [end](const NumberList& list, std::string& lines) { makeLines(list, 0, list.size(), end, lines); };
  const Result<void> read = forEachNumberRound(fd, in == kStandardStream ? "standard input" : in, EmptyLines::Keep,
                                               [&](std::span<NumberList> pieces) {
    if (!failure.empty() || matchedOut.failed() || restOut.failed()) return;
    matchedPieces.resize(std::max(matchedPieces.size(), pieces.size()));
    matchedLines.resize(matchedPieces.size());
    restLines.resize(matchedPieces.size());
    std::vector<std::string> errors(pieces.size());
    parallelFor(pieces.size(), [&](std::size_t p) {
      matchedPieces[p].reset();
      const Result<Selection> r = select(pieces[p], matchedPieces[p], {});
      if (!r) {
        errors[p] = r.error();
        return;
      }
      linesOf(matchedPieces[p], matchedLines[p]);
      linesOf(pieces[p], restLines[p]);
    });
    for (std::size_t p = 0; p < pieces.size() && failure.empty(); ++p) {
      if (!errors[p].empty()) {
        failure = errors[p];
        break;
      }
      moved += matchedPieces[p].size();
      kept += pieces[p].size();
      matchedOut.putLines(matchedLines[p]);
      restOut.putLines(restLines[p]);
    }
  });
  closes.reset();
  if (!read) {
    bar.abandon();
    reportError("cannot read " + read.error());
    return false;
  }
  if (!failure.empty()) {
    bar.abandon();
    reportError("select failed: " + failure);
    return false;
  }
  if (!commitBoth(matchedOut, matchedPath, false, restOut, restPath, false)) {
    bar.abandon();
    return false;
  }
  bar.done();
  return true;
}

//! The selection FORM VALUES... names; a carrier form names its setting instead, which is read
//! only once the arguments are known to be good. Returns the exit code of a bad form, else kExitOk.
int parseForm(const std::string& form, const std::vector<std::string>& values, SelectionRun& select,
               std::optional<std::string PrefixSettings::*>& carrier) {
  if (form == "mask" && values.size() == 1) {
    const std::optional<std::string> mask = maskText(values[0]);
    if (!mask) return reportUsageError("select mask " + values[0] + ": up to 11 of 0-9 and '.'");
    select = [mask = *mask](NumberList& from, NumberList& to, const WorkControl& control) {
      return selectByMask(from, to, mask, control);
    };
  } else if (form == "pattern") {
    std::string problem;
    const std::optional<PatternCriteria> criteria = patternCriteria(values, problem);
    if (!criteria) return reportUsageError(problem);
    select = [criteria = *criteria](NumberList& from, NumberList& to, const WorkControl& control) {
      return selectByPattern(from, to, criteria, PatternEngine::Scan, control);
    };
  } else if (form == "carrier" && values.size() == 1) {
    carrier = carrierSetting(values[0]);
    if (!carrier) return reportUsageError("select carrier " + values[0] + ": 移动, 联通 or 电信");
  } else if (form == "range" && values.size() == 2) {
    if (!integerIn(values[0], INT64_MIN, INT64_MAX) || !integerIn(values[1], INT64_MIN, INT64_MAX))
      return reportUsageError("select range LOW HIGH: two integers");
    select = [low = values[0], high = values[1]](NumberList& from, NumberList& to, const WorkControl& control) {
      return selectByRange(from, to, low, high, control);
    };
  } else {
    return reportUsageError("select " + form + ": unknown form or wrong number of values");
  }
  return kExitOk;
}

}  // namespace

int runSelect(const Invocation& invocation) {
  const std::vector<std::string>& args = invocation.arguments;
  if (args.size() < 4) return reportUsageError("usage: vornix-cli select FORM IN MATCHED REST");
  const std::string& in = args[args.size() - 3];
  const std::string& matchedPath = args[args.size() - 2];
  const std::string& restPath = args[args.size() - 1];
  SelectionRun select;
  std::optional<std::string PrefixSettings::*> carrier;
  if (const int parsed = parseForm(args[0], {args.begin() + 1, args.end() - 3}, select, carrier); parsed != kExitOk)
    return parsed;
  if (spoilEachOther(matchedPath, restPath)) return reportUsageError("select: MATCHED and REST name the same file");

  const Options& options = invocation.options;
  if (carrier) {
    const std::string folder = installationFolder(options);
    if (folder.empty()) return kExitFailed;
    const std::optional<PrefixSettings> prefixes = loadPrefixes(folder);
    if (!prefixes) return kExitFailed;
    select = [items = readPrefixItems(*prefixes.*(*carrier))](NumberList& from, NumberList& to,
                                                              const WorkControl& control) {
      return selectByPrefixes(from, to, items, control);
    };
  }

  if (replacedWhole(matchedPath) && replacedWhole(restPath)) {
    std::size_t moved = 0, kept = 0;
    if (!streamSelection(in, select, matchedPath, restPath, options, moved, kept)) return kExitFailed;
    reportMessage(std::to_string(moved) + " moved, " + std::to_string(kept) + " kept");
    return kExitOk;
  }
  NumberList list, matched;
  if (!readNumbers(in, list, options)) return kExitFailed;
  ProgressBar bar(options.progress, "select");
  const Result<Selection> result = select(list, matched, {.progress = &bar});
  if (!result) {
    bar.abandon();
    reportError("select failed: " + result.error());
    return kExitFailed;
  }
  if (!writeBoth(matchedPath, matched, restPath, list, options)) return kExitFailed;
  reportMessage(std::to_string(result.value().moved) + " moved, " + std::to_string(list.size()) + " kept");
  return kExitOk;
}

}  // namespace vornix::cli
