// Reading CSV files: the dialect from the bytes, then the records, a round of the file at a time.
//
// In RFC 4180 text the quote state at any byte is the parity of the quotes before it, so a round
// can be cut at line breaks outside quotes and its pieces parsed on every core at once. A piece
// that meets anything odd (a quote inside an unquoted field breaks the parity, a fault of the
// text needs its exact line) sends its round and the rest of the file to one lenient parser.

#include <unicode/utf8.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "common/gbk.h"
#include "lists/number_file.h"
#include "lists/parallel.h"
#include "tables/csv_reader.h"
#include "tables/round_reader.h"
#include "tables/utf8_text.h"

namespace vornix {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
//! Bytes at the start of the file from which the separator is chosen.
constexpr std::size_t kSeparatorSample = std::size_t{1} << 16;

std::size_t roundBytesOf(const TableLimits& limits) {
  return std::max<std::size_t>(limits.blockSize, 1) * std::max(1u, workerThreads());
}

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

//! Where the complete characters of `text` end: before a final lead byte whose sequence the
//! next round would complete.
std::size_t completeCharactersEnd(std::string_view text) {
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto c = static_cast<unsigned char>(text[text.size() - back]);
    if (c < 0x80) return text.size();
    if (c >= 0xC0) return static_cast<std::size_t>(U8_COUNT_TRAIL_BYTES(c)) + 1 > back ? text.size() - back : text.size();
  }
  return text.size();
}

//! Starts of `pieces` nearly equal parts of [0, end), each moved past continuation bytes.
std::vector<std::size_t> characterCuts(std::string_view text, std::size_t end, std::size_t pieces) {
  std::vector<std::size_t> cuts;
  for (std::size_t k = 0; k <= pieces; ++k) {
    std::size_t at = partRange(end, pieces, k).begin;
    if (k == pieces) at = end;
    for (int step = 0; step < 3 && at < end && isContinuation(text[at]); ++step) ++at;
    cuts.push_back(std::max(at, cuts.empty() ? 0 : cuts.back()));
  }
  return cuts;
}

Error unreadableAs(const std::string& path, const char* what) { return makeError(path + ": " + what); }

Result<void> refuseOtherFormats(const std::string& path, std::string_view head) {
  if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF"))
    return unreadableAs(path, "a UTF-16 text; save it as UTF-8 or GBK");
  if (head.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
    return unreadableAs(path, "an old Excel workbook (.xls) or an encrypted one; save it as .xlsx or .csv");
  if (head.starts_with("PK\x03\x04")) return unreadableAs(path, "a ZIP archive, not a text table");
  return {};
}

}  // namespace

Result<CsvDialect> detectCsvDialect(const std::string& path, const TableLimits& limits) {
  Result<int> fd = openNumberFile(path);
  if (!fd) return makeError(fd.error());
  const ClosesFile closes{fd.value()};
  RoundReader reader(fd.value(), path, std::max(roundBytesOf(limits), kSeparatorSample));
  CsvDialect dialect;
  bool utf8 = true, first = true;
  std::atomic<bool> zero{false};
  for (std::size_t keep = 0;; first = false) {
    Result<bool> more = reader.refill(keep);
    if (!more) return makeError(more.error());
    std::string_view text = reader.text();
    if (first) {
      if (Result<void> r = refuseOtherFormats(path, text); !r) return makeError(r.error());
      const bool bom = text.starts_with(kUtf8Bom);
      dialect.encoding = bom ? TextEncoding::Utf8WithBom : TextEncoding::Utf8;
      dialect.separator = detectCsvSeparator(text.substr(bom ? kUtf8Bom.size() : 0, kSeparatorSample));
    }
    const std::size_t end = reader.atEnd() ? text.size() : completeCharactersEnd(text);
    const std::size_t pieces = std::max<std::size_t>(1, end / std::max<std::size_t>(limits.blockSize, 1));
    const std::vector<std::size_t> cuts = characterCuts(text, end, pieces);
    std::atomic<bool> valid{utf8};
    parallelFor(pieces, [&](std::size_t k) {
      const std::string_view piece = text.substr(cuts[k], cuts[k + 1] - cuts[k]);
      if (std::memchr(piece.data(), 0, piece.size())) zero = true;
      if (valid.load(std::memory_order_relaxed) && !isUtf8(piece)) valid = false;
    });
    utf8 = valid;
    if (zero) return unreadableAs(path, "holds a zero byte: not a text table");
    if (reader.atEnd()) break;
    keep = end;
  }
  if (!utf8) dialect.encoding = TextEncoding::Gb18030;
  return dialect;
}

}  // namespace vornix
