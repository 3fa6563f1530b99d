// The CSV state machine and the choice of a separator.

#include <algorithm>
#include <map>
#include <utility>

#include "tables/csv_reader.h"

namespace vornix {

// Turns CSV bytes into records with a state machine, and picks a separator by running trial parses
// of a sample. feed() copies plain runs in bulk and gives each other byte to step(), which closes
// cells and records and passes finished records to the sink. State lives in members, so the text
// may be split anywhere, even between a CR and its LF. finish() has to follow the last feed(), or
// a final record without a line break is lost.
CsvParser::CsvParser(char separator, const TableLimits& limits, RecordSink sink, Quotes quotes, std::size_t firstLine)
    : separator_(separator),
      maxColumns_(std::max<std::size_t>(limits.maxColumns, 1)),
      maxCellBytes_(limits.maxCellBytes),
      sink_(std::move(sink)),
      quotes_(quotes),
      cells_(1),
      line_(firstLine),
      recordLine_(firstLine),
      quoteLine_(firstLine) {
  for (const char c : {separator, '\n', '\r', '"'}) special_[static_cast<unsigned char>(c)] = true;
}

bool CsvParser::fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
  return false;
}

bool CsvParser::cellTooLong() {
  return fail("line " + std::to_string(recordLine_) + ": a cell longer than " + std::to_string(maxCellBytes_) +
              " bytes");
}

bool CsvParser::endField() {
  // count_ + 1 cells exist once this one ends, and a separator always opens another: with a limit
  // of 3, the third separator of a record fails.
  if (count_ + 1 >= maxColumns_)
    return fail("line " + std::to_string(recordLine_) + ": more than " + std::to_string(maxColumns_) + " columns");
  ++count_;
  // cells_ grows but never shrinks, so later records reuse its strings; the slot may still hold an
  // old cell and must be cleared.
  if (cells_.size() <= count_) cells_.emplace_back();
  cells_[count_].clear();
  return true;
}

bool CsvParser::endRecord() {
  // The span points at the parser's own strings, which the next record overwrites: a sink that
  // keeps cells must copy them.
  const bool more = sink_(recordLine_, std::span<std::string>(cells_.data(), count_ + 1));
  count_ = 0;
  cells_[0].clear();
  recordStarted_ = false;
  // step() has already counted the line break, so this is the next record's line.
  recordLine_ = line_;
  if (!more) stopped_ = true;
  return more;
}

bool CsvParser::step(char c) {
  switch (state_) {
    case State::AfterCr:
      // The record went out at the CR, so an LF here is only dropped; any other byte already
      // belongs to the next record.
      state_ = State::FieldStart;
      if (c == '\n') return true;  // the LF of a CR LF
      [[fallthrough]];
    case State::FieldStart:
      if (c == '\n' || c == '\r') {
        ++line_;
        state_ = c == '\r' ? State::AfterCr : State::FieldStart;
        return endRecord();
      }
      // Not reached for a line break, so text ending in one gives finish() no extra record, while
      // "a," still yields two cells.
      recordStarted_ = true;
      if (c == '"') {
        state_ = State::Quoted;
        quoteLine_ = line_;
        return true;
      }
      if (c == separator_) return endField();
      state_ = State::Unquoted;
      return append(c);
    case State::Unquoted:
      if (c == separator_) {
        state_ = State::FieldStart;
        return endField();
      }
      if (c == '\n' || c == '\r') {
        ++line_;
        state_ = c == '\r' ? State::AfterCr : State::FieldStart;
        return endRecord();
      }
      if (c == '"' && quotes_ == Quotes::Strict)
        return fail("line " + std::to_string(line_) + ": a quote inside a field that does not begin with one");
      return append(c);
    case State::Quoted:
      if (c == '"') {
        // The next byte decides whether this quote closes the field or is half of a doubled one:
        // `"a""b"` becomes a"b.
        state_ = State::QuoteInQuoted;
        return true;
      }
      // CR LF inside a field is one line break, as outside.
      if (c == '\r' || (c == '\n' && (cells_[count_].empty() || cells_[count_].back() != '\r'))) ++line_;
      return append(c);
    case State::QuoteInQuoted:
      if (c == '"') {
        state_ = State::Quoted;
        return append('"');
      }
      state_ = State::FieldStart;
      if (c == separator_) return endField();
      if (c == '\n' || c == '\r') {
        ++line_;
        state_ = c == '\r' ? State::AfterCr : State::FieldStart;
        return endRecord();
      }
      return fail("line " + std::to_string(line_) + ": text after the closing quote of a field");
  }
  return true;
}

bool CsvParser::feed(std::string_view bytes) {
  if (stopped_ || !error_.empty()) return false;
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    // Inside a field, the bytes up to the next one that matters go in at once.
    const char* q = p;
    if (state_ == State::Unquoted) {
      while (q < end && !special_[static_cast<unsigned char>(*q)]) ++q;
    } else if (state_ == State::Quoted) {
      while (q < end && *q != '"' && *q != '\n' && *q != '\r') ++q;
    }
    // An empty run means the byte may change the state or the line count, so step() takes it.
    if (q != p) {
      if (!appendRun(p, q)) return false;
      p = q;
      continue;
    }
    if (!step(*p++)) return false;
  }
  return true;
}

bool CsvParser::finish() {
  if (stopped_ || !error_.empty()) return false;
  if (state_ == State::Quoted)
    return fail("line " + std::to_string(quoteLine_) + ": a quoted field is not closed by the end of the file");
  if (recordStarted_) return endRecord();
  return true;
}

char detectCsvSeparator(std::string_view sample) {
  constexpr std::size_t kRecords = 50;
  char best = ',';
  std::size_t bestScore = 0, bestFields = 0;
  for (const char separator : {',', ';', '\t'}) {
    std::map<std::size_t, std::size_t> counts;  // fields -> records with that many
    std::size_t records = 0;
    CsvParser parser(separator, TableLimits{}, [&](std::size_t, std::span<std::string> cells) {
      if (!(cells.size() == 1 && cells[0].empty())) ++counts[cells.size()];  // blank lines say nothing
      // Blank records count towards the 50 too.
      return ++records < kRecords;
    });
    if (parser.feed(sample)) parser.finish();  // a sample cut inside a record may end in an error
    // Counts come in ascending order and ties replace, so 10 records of 2 fields and 10 of 3 give
    // 3 fields, score 10.
    std::size_t fields = 0, score = 0;
    for (const auto& [n, many] : counts)
      if (n > 1 && many >= score) std::tie(fields, score) = std::pair(n, many);
    // On equal scores more fields win: if every record is `a;b,c;d`, ";" (3 fields) beats "," (2).
    // A full tie keeps the earlier separator.
    if (score > bestScore || (score == bestScore && score > 0 && fields > bestFields)) {
      best = separator;
      bestScore = score;
      bestFields = fields;
    }
  }
  return best;
}

}  // namespace vornix
