#pragma once
// CSV tables (RFC 4180): fields separated by ",", ";" or TAB, whichever the first records use
// consistently; a field in double quotes may hold separators, line breaks and doubled quotes;
// records end at CR LF, LF or CR. The text is UTF-8 (with or without a byte-order mark) when
// every byte of the file is, otherwise GBK (GB18030's table); cells come out as UTF-8.
//
// A quote left open at the end of the file and text after a closing quote (`"ab"c`) are errors;
// a quote inside a field that does not begin with one (`5'11"`) is an ordinary character.

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lists/progress.h"
#include "platform/result.h"
#include "tables/table.h"

namespace vornix {

enum class TextEncoding { Utf8, Utf8WithBom, Gb18030 };

struct CsvDialect {
  char separator = ',';
  TextEncoding encoding = TextEncoding::Utf8;
};

//! The separator that the records at the start of `sample` use most consistently (more than one
//! field, the same count on most records); "," when none splits them.
char detectCsvSeparator(std::string_view sample);

//! The records of CSV text fed in pieces of any size: a state machine that keeps only the record
//! it is in. Cells are handed out as the bytes of the file (no decoding).
class CsvParser {
public:
  //! sink(line on which the record began, its cells); false stops the parsing.
  using RecordSink = std::function<bool(std::size_t line, std::span<std::string> cells)>;
  //! Strict: a quote inside an unquoted field fails too, for readers that cut the text where an
  //! even count of quotes lies before them (they then read it again, leniently).
  enum class Quotes { Lenient, Strict };

  CsvParser(char separator, const TableLimits& limits, RecordSink sink, Quotes quotes = Quotes::Lenient,
            std::size_t firstLine = 1);
  //! False once the sink stopped or an error was found (error() says which).
  bool feed(std::string_view bytes);
  //! The end of the text: the last record, or the error of a quote left open.
  bool finish();
  const std::string& error() const { return error_; }
  bool stopped() const { return stopped_; }
  //! Lines begun so far (the line the parser is on).
  std::size_t line() const { return line_; }

private:
  enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted, AfterCr };
  bool step(char c);
  bool endField();
  bool endRecord();
  bool fail(std::string message);
  bool append(char c) {
    std::string& cell = cells_[count_];
    if (cell.size() == maxCellBytes_) return cellTooLong();
    cell.push_back(c);
    return true;
  }
  //! A run of bytes that changes no state, taken at once.
  bool appendRun(const char* from, const char* to) {
    std::string& cell = cells_[count_];
    if (cell.size() + static_cast<std::size_t>(to - from) > maxCellBytes_) return cellTooLong();
    cell.append(from, to);
    return true;
  }
  bool cellTooLong();

  char separator_;
  bool special_[256] = {};  //!< the bytes that end a run of an unquoted field
  std::size_t maxColumns_, maxCellBytes_;
  RecordSink sink_;
  Quotes quotes_;
  State state_ = State::FieldStart;
  std::vector<std::string> cells_;
  std::size_t count_ = 0;  //!< cells finished in this record; cells_[count_] is the one being read
  bool recordStarted_ = false;
  std::size_t line_;        //!< the line the parser is on
  std::size_t recordLine_;  //!< the line the record began on
  std::size_t quoteLine_;   //!< the line of the last opening quote
  bool stopped_ = false;
  std::string error_;
};

//! The dialect of the CSV file at `path`: its encoding from all of its bytes, its separator from
//! its first records. A file with a zero byte, with the byte-order mark of UTF-16, or that is an
//! old Excel workbook, is refused.
Result<CsvDialect> detectCsvDialect(const std::string& path, const TableLimits& limits = {});

//! Reads the CSV file at `path` in `dialect` and hands every record to `sink` as a row numbered
//! from 1 (an empty line is a row of one empty cell). A broken quote, a cell or a row past the
//! limits, or a cell that is not GBK in a GBK file is an error naming the line; the rows before
//! it have been handed out. The text is cut into pieces that are parsed on every core at once,
//! and the rows handed out in order on the calling thread. Progress: start(the file's bytes),
//! position(bytes read) after every round.
Result<void> readCsv(const std::string& path, const CsvDialect& dialect, const RowSink& sink,
                     const TableLimits& limits = {}, ProgressSink* progress = nullptr);

//! The same for one column (from 0): its cells that are not blank, in pieces.
Result<void> readCsvColumn(const std::string& path, const CsvDialect& dialect, std::size_t column,
                           const ColumnSink& sink, const TableLimits& limits = {}, ProgressSink* progress = nullptr);

}  // namespace vornix
