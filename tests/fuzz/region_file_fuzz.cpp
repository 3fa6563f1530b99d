// "des.dll" through TAreaUnit::Load against a plain reading of its rules: the first line is a
// heading; every other line is decoded from GBK on its own (one that does not decode is left
// out); separator lines are skipped and the end marker ends the table; a record is
// "code province-city". The table must hold the model's records in the enumeration order, its
// provinces and cities, and answer matchCode and CodesOfArea as a scan of the records does.
// Every line that decodes must come back to its bytes when encoded again.

#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "classify/area_unit.h"
#include "common/gbk.h"
#include "fuzz_support.h"

using namespace vornix;
using vornix::fuzz::check;
using vornix::fuzz::shown;

namespace {

struct Record {
  std::string code, province, city;
  bool operator==(const Record&) const = default;
};

//! The enumeration order: bytes compared in turn, a code before every code that begins it.
bool before(const std::string& a, const std::string& b) {
  for (std::size_t i = 0;; ++i) {
    const int x = i < a.size() ? static_cast<unsigned char>(a[i]) : 256;
    const int y = i < b.size() ? static_cast<unsigned char>(b[i]) : 256;
    if (x != y) return x < y;
    if (x == 256) return false;
  }
}

std::string toGb18030(const std::string& utf8) {
  static const iconv_t cd = iconv_open("GB18030", "UTF-8");
  check(cd != reinterpret_cast<iconv_t>(-1), "iconv_open");
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out(utf8.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size(), outLeft = out.size();
  char* dst = out.data();
  const std::size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
  check(r != static_cast<std::size_t>(-1), "decoded text " + shown(utf8) + " does not encode again");
  out.resize(out.size() - outLeft);
  return out;
}

std::vector<Record> modelRecords(std::string_view bytes) {
  // One decoder for every line of every input: each text must start afresh.
  static GbkDecoder decoder;
  std::vector<Record> records;
  const std::vector<std::string> lines = fuzz::modelLines(bytes);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    Result<std::string> decoded = decoder.decode(lines[i]);
    if (!decoded) {
      check(decoded.error().find("in GBK text at line 1 (byte ") != std::string::npos,
            "a one-line text's error names another line: " + decoded.error());
      continue;
    }
    const std::string& line = decoded.value();
    check(toGb18030(line) == lines[i], "line " + shown(lines[i]) + " decodes to " + shown(line) + ", which encodes otherwise");
    if (line == kRegionSeparatorLine) continue;
    if (line == kRegionEndMarkerLine) break;
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const std::string rest = line.substr(space + 1);
    const std::size_t dash = rest.find('-');
    if (dash == std::string::npos) continue;
    Record r{line.substr(0, space), rest.substr(0, dash), rest.substr(dash + 1)};
    if (!r.code.empty() && !r.province.empty() && !r.city.empty()) records.push_back(std::move(r));
  }
  return records;
}

std::string describe(const Record& r) { return shown(r.code) + " " + shown(r.province) + "-" + shown(r.city); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const fuzz::MemoryFile file(bytes);
  Result<TAreaUnit> loaded = TAreaUnit::load(file.path());
  check(loaded.ok(), "a readable region file fails: " + (loaded.ok() ? std::string() : loaded.error()));
  const TAreaUnit& table = loaded.value();

  std::vector<Record> inFileOrder = modelRecords(bytes);
  std::vector<Record> records = inFileOrder;
  std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return before(a.code, b.code); });
  check(table.codeCount() == records.size(),
        std::to_string(table.codeCount()) + " records, the rules give " + std::to_string(records.size()));
  for (std::size_t i = 0; i < records.size(); ++i) {
    const TAreaInfo& got = table.codeAt(i);
    const Record r{got.Code, got.Province, got.City};
    check(r == records[i], "record " + std::to_string(i) + " is " + describe(r) + ", the rules give " + describe(records[i]));
  }

  std::vector<AreaProvince> provinces;
  for (const Record& r : inFileOrder) {
    auto it = std::find_if(provinces.begin(), provinces.end(), [&](const AreaProvince& p) { return p.Province == r.province; });
    if (it == provinces.end()) provinces.push_back(AreaProvince{r.province, {r.city}});
    else it->Cities.push_back(r.city);
  }
  check(table.provinces().size() == provinces.size(), "province count");
  for (std::size_t i = 0; i < provinces.size(); ++i) {
    check(table.provinces()[i].Province == provinces[i].Province, "province " + std::to_string(i));
    check(table.provinces()[i].Cities == provinces[i].Cities, "cities of " + shown(provinces[i].Province));
  }

  // Lookups of every code, of each code with a digit more, and of the record lines' own words.
  std::vector<std::string> numbers;
  for (const Record& r : records) {
    numbers.push_back(r.code);
    numbers.push_back(r.code + "5");
    numbers.push_back(r.code.substr(0, r.code.size() - 1));
  }
  numbers.push_back("");
  for (const std::string& number : numbers) {
    const Record* want = nullptr;
    for (const Record& r : records) {
      if (number.compare(0, r.code.size(), r.code) == 0 && number.size() >= r.code.size()) {
        want = &r;
        break;
      }
    }
    const TAreaInfo* got = table.matchCode(number);
    check((got == nullptr) == (want == nullptr), "matchCode(" + shown(number) + ") found " + (got ? "a record" : "none"));
    if (got) {
      const Record r{got->Code, got->Province, got->City};
      check(r == *want, "matchCode(" + shown(number) + ") is " + describe(r) + ", the scan gives " + describe(*want));
    }
  }
  for (const Record& named : inFileOrder) {
    for (const std::string& name : {named.province, named.city}) {
      std::vector<std::string> want;
      for (const Record& r : records)
        if ((r.city == name || r.province == name) && std::find(want.begin(), want.end(), r.code) == want.end())
          want.push_back(r.code);
      check(table.CodesOfArea(name) == want, "CodesOfArea(" + shown(name) + ")");
    }
  }
  return 0;
}
