/*
 * Reads a region table and finds the area code a number begins with. load() and fromText() pass
 * the lines after the first to takeLine() until it meets the end marker, then call finish(), which
 * sorts records_ and builds firstOfCode_ and codeLengths_ from them. matchCode() relies on both,
 * so a record added after finish() would not be indexed.
 */
#include "classify/area_unit.h"

#include <absl/container/flat_hash_set.h>
#include <absl/strings/string_view.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

#include "common/gbk.h"
#include "common/line_splitter.h"
#include "common/text.h"
#include "platform/read_file.h"

namespace vornix {
namespace {

//! Byte-wise order in which a code precedes its own prefixes (see TAreaUnit::codeAt).
bool codeBefore(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  const int c = std::memcmp(a.data(), b.data(), n);
  if (c != 0) return c < 0;
  return a.size() > b.size();
}

}  // namespace

Result<TAreaUnit> TAreaUnit::load(const std::string& path) {
  Result<std::optional<std::string>> bytes = platform::readWholeFile(path);
  if (!bytes) return bytes.failure();
  if (!bytes.value()) return TAreaUnit();  // missing: no area codes
  // Lines are cut on the bytes and decoded one by one, so that an odd pair costs at most its
  // own record line, never the table: the first line and what follows the end marker are
  // never decoded at all.
  GbkDecoder decoder;
  TAreaUnit table;
  bool firstLine = true, ended = false;
  forEachLine(*bytes.value(), [&](std::string_view raw) {
    // The exchange stands first so that an empty first line still counts as the first; tested
    // later, it would cost the next line instead.
    if (std::exchange(firstLine, false) || ended || raw.empty()) return;
    Result<std::string> line = decoder.decode(raw);
    if (line) ended = !table.takeLine(line.value());  // a line that does not decode is left out
  });
  table.finish();
  return table;
}

TAreaUnit TAreaUnit::fromText(std::string_view utf8) {
  TAreaUnit table;
  bool firstLine = true, ended = false;
  forEachLine(utf8, [&](std::string_view line) {
    if (std::exchange(firstLine, false) || ended) return;
    ended = !table.takeLine(line);
  });
  table.finish();
  return table;
}

bool TAreaUnit::takeLine(std::string_view line) {
  if (line.empty() || line == kRegionSeparatorLine) return true;
  if (line == kRegionEndMarkerLine) return false;
  auto [code, rest] = SplitAt(line, " ");
  auto [province, city] = SplitAt(rest, "-");
  if (!code.empty() && !province.empty() && !city.empty()) addRecord(std::move(code), std::move(province), std::move(city));
  return true;
}

void TAreaUnit::addRecord(std::string code, std::string province, std::string city) {
  // A new province is numbered by its place in provinces_, so the index and the vector must grow
  // together. A city listed under two codes appears twice in Cities.
  const auto [at, isNew] = provinceIndex_.try_emplace(province, static_cast<std::uint32_t>(provinces_.size()));
  if (isNew) provinces_.push_back(AreaProvince{province, {city}});
  else provinces_[at->second].Cities.push_back(city);
  // The strings are moved last, since the lines above still copy from them.
  records_.push_back(TAreaInfo{std::move(city), std::move(province), std::move(code)});
}

void TAreaUnit::finish() {
  // Sorted before indexing, because firstOfCode_ holds positions in records_. The stable sort and
  // try_emplace() together let the earliest line win for a repeated code.
  std::stable_sort(records_.begin(), records_.end(),
                   [](const TAreaInfo& a, const TAreaInfo& b) { return codeBefore(a.Code, b.Code); });
  for (std::uint32_t i = 0; i < records_.size(); ++i) {
    const std::string& code = records_[i].Code;
    firstOfCode_.try_emplace(code, i);
    if (std::find(codeLengths_.begin(), codeLengths_.end(), code.size()) == codeLengths_.end())
      codeLengths_.push_back(code.size());
  }
  std::sort(codeLengths_.begin(), codeLengths_.end(), std::greater<>());
}

const TAreaInfo* TAreaUnit::matchCode(std::string_view number) const {
  // Lengths run from longest to shortest, so the longest code wins: with 010 and 0101 in the
  // table, 01012345 matches 0101.
  for (const std::size_t length : codeLengths_) {
    if (length > number.size()) continue;
    const auto it = firstOfCode_.find(absl::string_view(number.data(), length));
    if (it != firstOfCode_.end()) return &records_[it->second];
  }
  return nullptr;
}

// The view points into records_ and lasts no longer than the table does, or at the constant when
// nothing matches.
std::string_view TAreaUnit::AreaCityOf(std::string_view number) const {
  const TAreaInfo* r = matchCode(number);
  return r ? std::string_view(r->City) : std::string_view(kOtherRegion);
}

std::string_view TAreaUnit::AreaProvinceOf(std::string_view number) const {
  const TAreaInfo* r = matchCode(number);
  return r ? std::string_view(r->Province) : std::string_view(kOtherRegion);
}

std::vector<std::string> TAreaUnit::CodesOfArea(std::string_view name) const {
  std::vector<std::string> codes;
  // These views refer to the strings in records_, not to those in codes, which may move when that
  // vector grows.
  absl::flat_hash_set<absl::string_view> seen;
  for (const TAreaInfo& r : records_) {
    if (r.City != name && r.Province != name) continue;
    if (seen.insert(absl::string_view(r.Code)).second) codes.push_back(r.Code);
  }
  return codes;
}

}  // namespace vornix
