/*
 * Turns CSV text into segment rows and gives up at the first bad line. Reading a file loads its
 * bytes and hands them to the parser, which drops a byte-order mark, refuses zero bytes and then
 * takes the text line by line. A line must be valid UTF-8, split into fields and pass the field
 * checks, in that order. The helpers give only the reason; the parser puts the line number before
 * it and the file reader the path.
 */
#include "mkdb/segment_csv.h"

#include <optional>

#include "common/line_splitter.h"
#include "platform/read_file.h"

namespace vornix::mkdb {
namespace {

// Decodes by hand: the lead byte gives the number of bytes that follow, the first bits of the code
// point and the smallest value that form may hold.
bool isValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t extra;
    unsigned min;
    unsigned cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, min = 0x10000, cp = c & 0x07;
    } else {
      return false;
    }
    // A lead byte E4 at the very end has extra = 2 and fails here, before the loop could read past
    // the text.
    if (i + extra >= s.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = cp << 6 | (d & 0x3F);
    }
    // Refuses overlong forms, surrogates and values beyond Unicode: C1 81 decodes to 0x41, below
    // its minimum of 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

//! The fields of one line; an error text when the quoting is broken.
bool splitFields(std::string_view line, std::vector<std::string>& fields, std::string& error) {
  fields.clear();
  std::size_t i = 0;
  for (;;) {
    std::string field;
    if (i < line.size() && line[i] == '"') {
      ++i;
      for (;;) {
        if (i >= line.size()) {
          error = "a quoted field is not closed";
          return false;
        }
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += line[i++];
      }
      if (i < line.size() && line[i] != ',') {
        error = "text after a closing quote";
        return false;
      }
    } else {
      const std::size_t end = std::min(line.find(',', i), line.size());
      field.assign(line.substr(i, end - i));
      if (field.find('"') != std::string::npos) {
        error = "a quote inside an unquoted field";
        return false;
      }
      i = end;
    }
    fields.push_back(std::move(field));
    // The end is tested only after a field is stored, so a comma at the end starts one more, empty
    // field: "a,b," gives three.
    if (i >= line.size()) return true;
    ++i;  // the comma
  }
}

bool isSegment(std::string_view s) {
  if (s.size() != 7) return false;
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

Result<std::vector<SegmentRow>> parseSegmentCsv(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // The line rules end a text at a zero byte; here that would drop rows without a word.
  if (const std::size_t zero = text.find('\0'); zero != std::string_view::npos)
    return makeError("a zero byte at byte " + std::to_string(zero) + " of the text");
  std::vector<SegmentRow> rows;
  std::vector<std::string> fields;
  std::string error;
  std::size_t lineNumber = 0;
  forEachLine(text, [&](std::string_view line) {
    ++lineNumber;
    // Once an error is set the remaining lines are passed over, so the first error is the one
    // reported. Empty lines have already been counted, which keeps the line numbers true to the
    // file.
    if (!error.empty() || line.empty()) return;
    if (lineNumber == 1 && line == "province,city,number") return;
    std::string why;
    if (!isValidUtf8(line)) why = "not valid UTF-8";
    else if (!splitFields(line, fields, why)) {}
    else if (fields.size() != 3) why = "expected 3 fields (province,city,number), found " + std::to_string(fields.size());
    else if (fields[0].empty()) why = "the province is empty";
    else if (!isSegment(fields[2])) why = "the number is not a segment of seven digits: \"" + fields[2] + "\"";
    if (!why.empty()) {
      error = "line " + std::to_string(lineNumber) + ": " + why;
      return;
    }
    // The fields may be moved out because splitFields clears the vector before it fills it again.
    rows.push_back(SegmentRow{std::move(fields[0]), std::move(fields[1]), std::move(fields[2])});
  });
  if (!error.empty()) return makeError(error);
  // A database without segments would name every number 其他.
  if (rows.empty()) return makeError("no segment rows");
  return rows;
}

Result<std::vector<SegmentRow>> readSegmentCsv(const std::string& path) {
  Result<std::string> bytes = platform::readExistingFile(path);
  if (!bytes) return bytes.failure();
  Result<std::vector<SegmentRow>> rows = parseSegmentCsv(bytes.value());
  if (!rows) return makeError(path + ": " + rows.error());
  return rows;
}

}  // namespace vornix::mkdb
