#include "classify/area_unit.h"

#include <absl/strings/string_view.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "classify/gbk.h"
#include "common/line_splitter.h"
#include "common/text.h"

namespace vornix {
namespace {

//! Byte-wise order in which a code precedes its own prefixes (see TAreaUnit::codeAt).
bool codeBefore(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  const int c = std::memcmp(a.data(), b.data(), n);
  if (c != 0) return c < 0;
  return a.size() > b.size();
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

//! The whole file; `missing` is set (and no error given) when it does not exist.
Result<std::string> readWholeFile(const std::string& path, bool& missing) {
  missing = false;
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    if (errno == ENOENT) {
      missing = true;
      return std::string();
    }
    return makeError(path + ": " + std::strerror(errno));
  }
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, f.get());
    bytes.append(buffer, got);
    if (got < sizeof buffer) break;
  }
  if (std::ferror(f.get())) return makeError(path + ": " + std::strerror(errno ? errno : EIO));
  return bytes;
}

}  // namespace

Result<TAreaUnit> TAreaUnit::Load(const std::string& path) {
  bool missing = false;
  Result<std::string> bytes = readWholeFile(path, missing);
  if (!bytes) return makeError(bytes.error());
  if (missing) return TAreaUnit();
  Result<std::string> text = GbkToUtf8(bytes.value());
  if (!text) return makeError(path + ": " + text.error());
  return FromText(text.value());
}

TAreaUnit TAreaUnit::FromText(std::string_view utf8) {
  TAreaUnit table;
  bool firstLine = true;
  bool ended = false;
  forEachLine(utf8, [&](std::string_view line) {
    if (firstLine) {
      firstLine = false;
      return;
    }
    if (ended || line.empty() || line == kRegionSeparatorLine) return;
    if (line == kRegionEndMarkerLine) {
      ended = true;
      return;
    }
    auto [code, rest] = SplitAt(line, " ");
    auto [province, city] = SplitAt(rest, "-");
    if (code.empty() || province.empty() || city.empty()) return;
    table.addRecord(std::move(code), std::move(province), std::move(city));
  });
  table.finish();
  return table;
}

void TAreaUnit::addRecord(std::string code, std::string province, std::string city) {
  auto p = std::find_if(provinces_.begin(), provinces_.end(),
                        [&](const AreaProvince& entry) { return entry.Province == province; });
  if (p == provinces_.end()) provinces_.push_back(AreaProvince{province, {city}});
  else p->Cities.push_back(city);
  records_.push_back(TAreaInfo{std::move(city), std::move(province), std::move(code)});
}

void TAreaUnit::finish() {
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

const TAreaInfo* TAreaUnit::MatchCode(std::string_view number) const {
  for (const std::size_t length : codeLengths_) {
    if (length > number.size()) continue;
    const auto it = firstOfCode_.find(absl::string_view(number.data(), length));
    if (it != firstOfCode_.end()) return &records_[it->second];
  }
  return nullptr;
}

std::string_view TAreaUnit::AreaCityOf(std::string_view number) const {
  const TAreaInfo* r = MatchCode(number);
  return r ? std::string_view(r->City) : std::string_view(kOtherRegion);
}

std::string_view TAreaUnit::AreaProvinceOf(std::string_view number) const {
  const TAreaInfo* r = MatchCode(number);
  return r ? std::string_view(r->Province) : std::string_view(kOtherRegion);
}

std::vector<std::string> TAreaUnit::CodesOfArea(std::string_view name) const {
  std::vector<std::string> codes;
  for (const TAreaInfo& r : records_) {
    if (r.City != name && r.Province != name) continue;
    if (std::find(codes.begin(), codes.end(), r.Code) == codes.end()) codes.push_back(r.Code);
  }
  return codes;
}

}  // namespace vornix
