// The segment CSV of vornix-mkdb: any text is rows or an error that names what is wrong. Rows
// that are accepted are what the rules allow (a province, UTF-8 fields, a number of seven
// digits), and the same rows written out as CSV again, every field quoted, read back equal.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "mkdb/segment_csv.h"

using namespace vornix;
using vornix::fuzz::check;
using vornix::fuzz::shown;

namespace {

std::string quoted(const std::string& field) {
  std::string out = "\"";
  for (const char c : field) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

bool isSegment(const std::string& s) {
  return s.size() == 7 && s.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Result<std::vector<mkdb::SegmentRow>> rows = mkdb::parseSegmentCsv(text);
  if (!rows) {
    const std::string& e = rows.error();
    check(e.rfind("line ", 0) == 0 || e.rfind("a zero byte at byte ", 0) == 0 || e == "no segment rows",
          "an error that names no place: " + e);
    return 0;
  }
  check(!rows.value().empty(), "no rows and no error");
  check(text.find('\0') == std::string_view::npos, "a text with a zero byte is accepted");
  std::string again = "province,city,number\r\n";
  for (const mkdb::SegmentRow& row : rows.value()) {
    check(!row.province.empty(), "a row without a province");
    check(isSegment(row.number), "a row whose number is " + shown(row.number));
    for (const std::string* field : {&row.province, &row.city, &row.number}) {
      check(field->find_first_of("\r\n") == std::string::npos, "a field with a line break: " + shown(*field));
    }
    again += quoted(row.province) + "," + quoted(row.city) + "," + quoted(row.number) + "\n";
  }
  const Result<std::vector<mkdb::SegmentRow>> reread = mkdb::parseSegmentCsv(again);
  check(reread.ok(), "the rows written out again fail: " + (reread.ok() ? std::string() : reread.error()));
  check(reread.value().size() == rows.value().size(), "the rows written out again are another count");
  for (std::size_t i = 0; i < rows.value().size(); ++i) {
    const mkdb::SegmentRow &a = rows.value()[i], &b = reread.value()[i];
    check(a.province == b.province && a.city == b.city && a.number == b.number,
          "row " + std::to_string(i) + " reads back otherwise: " + shown(b.province) + " " + shown(b.city));
  }
  return 0;
}
