// readCsv: rounds of the file cut at record boundaries and parsed on every core, or, once
// anything odd turns up, one lenient parser for the rest.

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "common/gbk.h"
#include "lists/number_file.h"
#include "lists/parallel.h"
#include "tables/csv_reader.h"
#include "tables/round_reader.h"

namespace vornix {
namespace {

constexpr std::size_t npos = std::string_view::npos;

bool isAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

//! Cells of the column taken in one piece of the sequential parser before they are handed on.
constexpr std::size_t kColumnPieceCells = std::size_t{1} << 16;

//! The records of one piece: their cells one after another in `text`, or, when one column is
//! read, that column's cells.
struct RowBatch {
  std::string text;
  std::vector<std::size_t> cellEnds;  //!< where each cell ends in `text`
  std::vector<std::size_t> rowEnds;   //!< where each row's cells end in `cellEnds`
  ColumnPiece column;                 //!< rows counted from 1 within the piece
  std::size_t records = 0;
  std::size_t lines = 0;              //!< line breaks in the piece
  bool ok = true;
};

//! What the records are read for: every row, or the cells of one column.
struct CsvTarget {
  const RowSink* rows = nullptr;
  const ColumnSink* columns = nullptr;
  std::size_t column = 0;
};

//! Turns the cells of a file in `encoding` into UTF-8: a GBK cell that is not ASCII is decoded.
class CellDecoder {
public:
  explicit CellDecoder(TextEncoding encoding) : gbk_(encoding == TextEncoding::Gb18030) {}
  //! The cell as UTF-8 (`cell` itself, or the decoder's buffer); no value when it is not GBK.
  std::optional<std::string_view> decode(const std::string& cell) {
    if (!gbk_ || isAscii(cell)) return std::string_view(cell);
    if (!decoder_) decoder_ = std::make_unique<GbkDecoder>();
    Result<std::string> r = decoder_->decode(cell);
    if (!r) return std::nullopt;
    decoded_ = std::move(r.value());
    return std::string_view(decoded_);
  }

private:
  bool gbk_;
  std::unique_ptr<GbkDecoder> decoder_;
  std::string decoded_;
};

//! Just past the first line break outside quotes in [from, limit) (both bytes of a CR LF), with
//! `inQuotes` the state at `from`; npos when there is none, or when a final CR might be
//! followed by an LF that is still to be read.
std::size_t nextBoundary(std::string_view text, std::size_t from, bool inQuotes, bool atEnd,
                         std::size_t limit = npos) {
  limit = std::min(limit, text.size());
  for (std::size_t i = from; i < limit; ++i) {
    const char c = text[i];
    if (c == '"') inQuotes = !inQuotes;
    else if (!inQuotes && (c == '\n' || c == '\r')) {
      if (c == '\n') return i + 1;
      if (i + 1 < text.size()) return text[i + 1] == '\n' ? i + 2 : i + 1;
      return atEnd ? i + 1 : npos;
    }
  }
  return npos;
}

void parsePiece(std::string_view piece, const CsvDialect& dialect, const TableLimits& limits, const CsvTarget& target,
                RowBatch& out) {
  CellDecoder decoder(dialect.encoding);
  CsvParser parser(
      dialect.separator, limits,
      [&](std::size_t, std::span<std::string> cells) {
        ++out.records;
        if (target.columns) {
          if (target.column >= cells.size() || isBlankCell(cells[target.column])) return true;
          const std::optional<std::string_view> text = decoder.decode(cells[target.column]);
          if (!text) return out.ok = false;
          out.column.cells.append(*text);
          out.column.rows.push_back(out.records);
          return true;
        }
        for (const std::string& cell : cells) {
          const std::optional<std::string_view> text = decoder.decode(cell);
          if (!text) return out.ok = false;
          out.text.append(*text);
          out.cellEnds.push_back(out.text.size());
        }
        out.rowEnds.push_back(out.cellEnds.size());
        return true;
      },
      CsvParser::Quotes::Strict);
  out.ok = out.ok && parser.feed(piece) && parser.finish() && out.ok;
  out.lines = parser.line() - 1;
}

class CsvRounds {
public:
  CsvRounds(const std::string& path, const CsvDialect& dialect, const CsvTarget& target, const TableLimits& limits,
            ProgressSink* progress)
      : path_(path), dialect_(dialect), target_(target), limits_(limits), progress_(progress) {}

  Result<void> run(int fd);

private:
  enum class Round { Done, Stopped, NeedsMore, Odd };
  //! Parses the records of `text` in pieces and hands them out; `end` is where the records it
  //! took end. Odd when a piece met something odd: then nothing was handed out.
  Round parallelRound(std::string_view text, bool atEnd, std::size_t& end);
  std::vector<std::size_t> pieceStarts(std::string_view text, bool atEnd, std::size_t& end);
  bool deliver(std::span<const std::string_view> cells) { return (*target_.rows)(TableRow{++rows_, cells}); }
  bool deliver(RowBatch& batch);
  //! The sequential parser's cells of the column taken so far, handed on.
  bool flushPending();
  void startSequential();
  Error sequentialError();

  const std::string& path_;
  const CsvDialect& dialect_;
  const CsvTarget& target_;
  TableLimits limits_;
  ProgressSink* progress_;
  std::size_t rows_ = 0;   //!< rows handed out
  std::size_t lines_ = 1;  //!< the line at which the unread text starts
  std::vector<std::string_view> views_;
  std::unique_ptr<CsvParser> sequential_;
  std::unique_ptr<CellDecoder> decoder_;
  ColumnPiece pending_;
  bool badCell_ = false;
};

bool CsvRounds::deliver(RowBatch& batch) {
  if (target_.columns) {
    for (std::size_t& row : batch.column.rows) row += rows_;
    rows_ += batch.records;
    batch.column.firstRow = 1;
    return batch.column.cells.empty() || (*target_.columns)(batch.column);
  }
  std::size_t cell = 0, from = 0;
  for (const std::size_t rowEnd : batch.rowEnds) {
    views_.clear();
    for (; cell < rowEnd; from = batch.cellEnds[cell++]) views_.emplace_back(batch.text.data() + from, batch.cellEnds[cell] - from);
    if (!deliver(views_)) return false;
  }
  return true;
}

bool CsvRounds::flushPending() {
  if (pending_.cells.empty()) return true;
  pending_.firstRow = 1;
  const bool more = (*target_.columns)(pending_);
  pending_.cells.clear();
  pending_.rows.clear();
  return more;
}

std::vector<std::size_t> CsvRounds::pieceStarts(std::string_view text, bool atEnd, std::size_t& end) {
  const std::size_t n = text.size();
  // Four pieces a thread, so that a thread held up elsewhere does not hold up the round.
  const std::size_t pieces = std::max<std::size_t>(1, n / std::max<std::size_t>(limits_.blockSize / 4, 1));
  std::vector<std::size_t> quotes(pieces);
  parallelFor(pieces, [&](std::size_t k) {
    const PartRange r = partRange(n, pieces, k);
    quotes[k] = static_cast<std::size_t>(std::count(text.begin() + r.begin, text.begin() + r.end, '"'));
  });
  // Each piece starts at the first record boundary in it, found by the parity of the quotes
  // before it; the records taken end at the last boundary of the last piece that has one.
  std::vector<std::size_t> starts{0};
  std::size_t before = 0;
  end = atEnd ? n : 0;
  for (std::size_t k = 1; k <= pieces; ++k) {
    const bool last = k == pieces;
    const PartRange piece = partRange(n, pieces, k);
    const std::size_t from = last ? (pieces == 1 ? 0 : starts.back()) : piece.begin;
    if (!last) before += quotes[k - 1];
    // A piece's start is looked for in the piece alone: one long record leaves pieces without one.
    std::size_t b = nextBoundary(text, from, last ? false : before % 2 == 1, atEnd, last ? npos : piece.end);
    if (last) {
      if (!atEnd)
        for (std::size_t next = b; next != npos; next = nextBoundary(text, next, false, false)) end = next;
      break;
    }
    if (b != npos && b > starts.back() && b < n) starts.push_back(b);
  }
  if (!atEnd && end <= starts.back()) end = starts.back();
  while (starts.size() > 1 && starts.back() >= end) starts.pop_back();
  starts.push_back(end);
  return starts;
}

CsvRounds::Round CsvRounds::parallelRound(std::string_view text, bool atEnd, std::size_t& end) {
  const std::vector<std::size_t> starts = pieceStarts(text, atEnd, end);
  if (end == 0 && !atEnd) return Round::NeedsMore;
  std::vector<RowBatch> batches(starts.size() - 1);
  parallelFor(batches.size(), [&](std::size_t k) {
    parsePiece(text.substr(starts[k], starts[k + 1] - starts[k]), dialect_, limits_, target_, batches[k]);
  });
  if (!std::all_of(batches.begin(), batches.end(), [](const RowBatch& b) { return b.ok; })) return Round::Odd;
  for (RowBatch& batch : batches) {
    if (!deliver(batch)) return Round::Stopped;
    lines_ += batch.lines;
  }
  return Round::Done;
}

void CsvRounds::startSequential() {
  decoder_ = std::make_unique<CellDecoder>(dialect_.encoding);
  sequential_ = std::make_unique<CsvParser>(
      dialect_.separator, limits_,
      [this](std::size_t line, std::span<std::string> cells) {
        if (target_.columns) {
          ++rows_;
          if (target_.column >= cells.size() || isBlankCell(cells[target_.column])) return true;
          const std::optional<std::string_view> text = decoder_->decode(cells[target_.column]);
          if (!text) {
            badCell_ = true;
            lines_ = line;
            return false;
          }
          pending_.cells.append(*text);
          pending_.rows.push_back(rows_);
          return pending_.cells.size() < kColumnPieceCells || flushPending();
        }
        views_.clear();
        for (std::string& cell : cells) {
          const std::optional<std::string_view> text = decoder_->decode(cell);
          if (!text) {
            badCell_ = true;
            lines_ = line;
            return false;
          }
          // The decoder's buffer serves one cell: a decoded cell is kept in its own place.
          if (text->data() != cell.data()) cell.assign(*text);
          views_.emplace_back(cell);
        }
        return deliver(views_);
      },
      CsvParser::Quotes::Lenient, lines_);
}

Error CsvRounds::sequentialError() {
  if (badCell_) return makeError(path_ + ": line " + std::to_string(lines_) + ": a cell that is not GBK");
  return makeError(path_ + ": " + sequential_->error());
}

Result<void> CsvRounds::run(int fd) {
  const std::size_t roundBytes = std::max<std::size_t>(limits_.blockSize, 1) * std::max(1u, workerThreads());
  RoundReader reader(fd, path_, roundBytes);
  if (progress_) {
    struct stat st {};
    progress_->start(::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0);
  }
  bool markAhead = dialect_.encoding == TextEncoding::Utf8WithBom;
  for (std::size_t keep = 0, round = 0;; ++round) {
    Result<bool> more = reader.refill(keep);
    if (!more) return makeError(more.error());
    if (progress_ && round > 0) progress_->position(static_cast<std::int64_t>(reader.consumed()));
    if (markAhead) {
      // The byte-order mark goes once its three bytes are there: a round may hold fewer.
      if (reader.text().size() < 3 && !reader.atEnd()) {
        keep = 0;
        continue;
      }
      if (reader.text().starts_with("\xEF\xBB\xBF")) reader.drop(3);
      markAhead = false;
    }
    const std::string_view text = reader.text();
    if (!sequential_) {
      std::size_t end = 0;
      const Round r = parallelRound(text, reader.atEnd(), end);
      if (r == Round::Stopped || (r == Round::Done && reader.atEnd())) return {};
      keep = end;
      // A record longer than a round waits for the next, up to a few rounds: then the lenient
      // parser reads on, within the cell and column limits.
      if (r == Round::Done || (r == Round::NeedsMore && text.size() < 4 * roundBytes)) continue;
      startSequential();
    }
    keep = text.size();
    if (!sequential_->feed(text)) {
      if (sequential_->stopped() && !badCell_) return {};
      return sequentialError();
    }
    if (reader.atEnd()) {
      if (sequential_->finish()) {
        if (target_.columns) flushPending();
        return {};
      }
      if (sequential_->stopped() && !badCell_) return {};
      return sequentialError();
    }
  }
}

}  // namespace

Result<void> readCsv(const std::string& path, const CsvDialect& dialect, const RowSink& sink,
                     const TableLimits& limits, ProgressSink* progress) {
  Result<int> fd = openNumberFile(path);
  if (!fd) return makeError(fd.error());
  const ClosesFile closes{fd.value()};
  const CsvTarget target{&sink, nullptr, 0};
  return CsvRounds(path, dialect, target, limits, progress).run(fd.value());
}

Result<void> readCsvColumn(const std::string& path, const CsvDialect& dialect, std::size_t column,
                           const ColumnSink& sink, const TableLimits& limits, ProgressSink* progress) {
  Result<int> fd = openNumberFile(path);
  if (!fd) return makeError(fd.error());
  const ClosesFile closes{fd.value()};
  const CsvTarget target{nullptr, &sink, column};
  return CsvRounds(path, dialect, target, limits, progress).run(fd.value());
}

}  // namespace vornix
