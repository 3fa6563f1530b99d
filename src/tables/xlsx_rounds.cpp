// A sheet's rows parsed on every core. Outside comments, character data sections and processing
// instructions, "</row>" in XML text can only be the end of a row (a "<" in text or attributes
// is always escaped), so a round of the inflated XML can be cut after row ends and its pieces
// parsed by parsers of their own, as the content of an element of no meaning. The rows are
// handed out in order on the calling thread. Anything else — a head that is not the expected
// shape, a comment, a piece that fails — sends the rest, from the round's start, to one parser
// that sees the sheet's own element names around it, so that errors name their true line.

#include <algorithm>

#include "lists/parallel.h"
#include "tables/xlsx_detail.h"

namespace vornix {
namespace {

constexpr std::size_t npos = std::string::npos;

class NoHandler final : public XmlHandler {
public:
  void start(std::string_view, const XmlAttributes&) override {}
  void end(std::string_view) override {}
};

//! Cells of the column taken by the sequential parser before they are handed on.
constexpr std::size_t kColumnPieceCells = std::size_t{1} << 16;

//! The rows of one piece: their cells one after another in `text`, or, when one column is read,
//! that column's cells (with the index of their row in `numbers` until they are handed out).
struct RowBatch {
  std::string text;
  std::vector<std::size_t> cellEnds, rowEnds;
  std::vector<std::size_t> numbers;  //!< 0 where the sheet gave the row no number
  ColumnPiece column;
  bool ok = true;
};

bool isNameByte(char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '>' && c != '/'; }

//! Where the start tag of sheetData (with any prefix) begins, and its qualified name.
std::size_t findSheetData(std::string_view text, std::string& qualified) {
  for (std::size_t at = text.find("sheetData"); at != npos; at = text.find("sheetData", at + 1)) {
    const std::size_t after = at + 9;
    if (after >= text.size() || isNameByte(text[after])) continue;
    std::size_t lt = at;
    while (lt > 0 && text[lt - 1] != '<' && isNameByte(text[lt - 1])) --lt;
    if (lt == 0 || text[lt - 1] != '<' || (lt != at && text[at - 1] != ':')) continue;
    qualified.assign(text.substr(lt, after - lt));
    return lt - 1;
  }
  return npos;
}

//! The name of the first element of `head` (after the XML declaration).
std::string rootName(std::string_view head) {
  for (std::size_t lt = head.find('<'); lt != npos; lt = head.find('<', lt + 1)) {
    if (lt + 1 < head.size() && head[lt + 1] != '?' && head[lt + 1] != '!') {
      std::size_t end = lt + 1;
      while (end < head.size() && isNameByte(head[end])) ++end;
      return std::string(head.substr(lt + 1, end - lt - 1));
    }
  }
  return {};
}

class SheetRounds {
public:
  SheetRounds(const std::string& part, const XlsxWorkbook::SharedStrings& shared, const TableLimits& limits,
              const SheetTarget& target, ProgressSink* progress)
      : part_(part), shared_(shared), limits_(limits), target_(target), progress_(progress),
        roundBytes_(std::max<std::size_t>(limits.blockSize, 1) * std::max(1u, workerThreads())) {}

  Result<void> run(void* zip);

private:
  enum class Round { Done, Stopped, Odd };
  Result<void> fill(std::size_t atLeast);
  bool takeHead();
  Round parallelRound(std::size_t cut);
  Result<void> sequential(const std::string& prefix);
  bool deliver(std::size_t number, std::span<const std::string_view> cells);
  bool deliver(RowBatch& batch);
  bool flushPending();

  const std::string& part_;
  const XlsxWorkbook::SharedStrings& shared_;
  const TableLimits& limits_;
  const SheetTarget& target_;
  ProgressSink* progress_;
  std::size_t roundBytes_;
  std::unique_ptr<PartStream> stream_;
  std::vector<char> block_;
  std::string text_;  //!< inflated and not yet parsed
  bool end_ = false;
  std::int64_t inflated_ = 0;
  std::size_t lines_ = 0;    //!< line breaks before text_
  std::size_t lastRow_ = 0;   //!< the number of the last row handed out
  std::size_t firstRow_ = 0;  //!< the number of the first, once there is one
  std::string worksheet_, sheetData_, rowEnd_;
  ColumnPiece pending_;
};

bool SheetRounds::deliver(std::size_t number, std::span<const std::string_view> cells) {
  lastRow_ = number;
  if (firstRow_ == 0) firstRow_ = number;
  if (!target_.columns) return (*target_.rows)(TableRow{number, cells});
  if (target_.column >= cells.size() || isBlankCell(cells[target_.column])) return true;
  pending_.cells.append(cells[target_.column]);
  pending_.rows.push_back(number);
  return pending_.cells.size() < kColumnPieceCells || flushPending();
}

bool SheetRounds::flushPending() {
  if (pending_.cells.empty()) return true;
  pending_.firstRow = firstRow_;
  const bool more = (*target_.columns)(pending_);
  pending_.cells.clear();
  pending_.rows.clear();
  return more;
}

bool SheetRounds::deliver(RowBatch& b) {
  if (target_.columns) {
    // A row without a number is the one after the row before it, in this piece or before.
    for (std::size_t& number : b.numbers) lastRow_ = number = number ? number : lastRow_ + 1;
    if (firstRow_ == 0 && !b.numbers.empty()) firstRow_ = b.numbers.front();
    for (std::size_t& row : b.column.rows) row = b.numbers[row];
    b.column.firstRow = firstRow_;
    return b.column.cells.empty() || (*target_.columns)(b.column);
  }
  std::vector<std::string_view> views;
  std::size_t cell = 0, from = 0;
  for (std::size_t r = 0; r < b.rowEnds.size(); ++r) {
    views.clear();
    for (; cell < b.rowEnds[r]; from = b.cellEnds[cell++]) views.emplace_back(b.text.data() + from, b.cellEnds[cell] - from);
    if (!deliver(b.numbers[r] ? b.numbers[r] : lastRow_ + 1, views)) return false;
  }
  return true;
}

Result<void> SheetRounds::fill(std::size_t atLeast) {
  while (!end_ && text_.size() < atLeast) {
    if (Result<void> r = stream_->next(block_); !r) return makeError(part_ + ": " + r.error());
    if (block_.empty()) end_ = true;
    text_.append(block_.data(), block_.size());
    inflated_ += static_cast<std::int64_t>(block_.size());
    if (progress_) progress_->position(inflated_);
  }
  return {};
}

//! Takes the text before the rows off text_ once it is a well-formed head of the usual shape.
bool SheetRounds::takeHead() {
  const std::size_t at = findSheetData(text_, sheetData_);
  const std::size_t close = at == npos ? npos : text_.find('>', at);
  if (close == npos || text_[close - 1] == '/') return false;  // none yet, or no rows
  const std::string_view head = std::string_view(text_).substr(0, at);
  // Rows before sheetData are no sheet of the usual shape; one parser reads such a sheet whole.
  if (head.find("<!") != npos || head.find("row") != npos) return false;
  worksheet_ = rootName(head);
  NoHandler none;
  XmlStreamParser check(none);
  if (worksheet_.empty() || !check.feed(head, false) || !check.feed("</" + worksheet_ + ">", true)) return false;
  const std::size_t colon = sheetData_.find(':');
  rowEnd_ = "</" + (colon == npos ? std::string() : sheetData_.substr(0, colon + 1)) + "row>";
  lines_ += static_cast<std::size_t>(std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(close), '\n'));
  text_.erase(0, close + 1);
  return true;
}

SheetRounds::Round SheetRounds::parallelRound(std::size_t cut) {
  const std::size_t pieces = std::max<std::size_t>(1, cut / std::max<std::size_t>(limits_.blockSize, 1));
  std::vector<std::size_t> starts{0};
  for (std::size_t k = 1; k < pieces; ++k) {
    const std::size_t at = text_.find(rowEnd_, partRange(cut, pieces, k).begin);
    if (at != npos && at + rowEnd_.size() < cut && at + rowEnd_.size() > starts.back())
      starts.push_back(at + rowEnd_.size());
  }
  starts.push_back(cut);
  std::vector<RowBatch> batches(starts.size() - 1);
  parallelFor(batches.size(), [&](std::size_t k) {
    RowBatch& b = batches[k];
    SheetHandler handler(shared_, limits_, [&](std::size_t number, bool numbered, std::span<const std::string_view> cells) {
      b.numbers.push_back(numbered ? number : 0);
      if (target_.columns) {
        if (target_.column < cells.size() && !isBlankCell(cells[target_.column])) {
          b.column.cells.append(cells[target_.column]);
          b.column.rows.push_back(b.numbers.size() - 1);
        }
        return true;
      }
      for (const std::string_view cell : cells) {
        b.text.append(cell);
        b.cellEnds.push_back(b.text.size());
      }
      b.rowEnds.push_back(b.cellEnds.size());
      return true;
    });
    XmlStreamParser parser(handler);
    const std::string_view piece = std::string_view(text_).substr(starts[k], starts[k + 1] - starts[k]);
    b.ok = parser.feed("<rows>", false) && parser.feed(piece, false) && parser.feed("</rows>", true);
  });
  if (!std::all_of(batches.begin(), batches.end(), [](const RowBatch& b) { return b.ok; })) return Round::Odd;
  for (RowBatch& b : batches)
    if (!deliver(b)) return Round::Stopped;
  return Round::Done;
}

//! Parses `prefix`, the rest of text_ and of the part with one parser.
Result<void> SheetRounds::sequential(const std::string& prefix) {
  SheetHandler handler(
      shared_, limits_, [this](std::size_t number, bool, std::span<const std::string_view> cells) { return deliver(number, cells); },
      lastRow_);
  XmlStreamParser parser(handler);
  auto failed = [&]() -> Result<void> {
    if (parser.stoppedQuietly()) return {};
    return makeError(part_ + ": " + parser.error(lines_));
  };
  if (!parser.feed(prefix, false) || !parser.feed(text_, false)) return failed();
  text_.clear();
  while (!end_) {
    if (Result<void> r = fill(1); !r) return r;
    if (!parser.feed(text_, false)) return failed();
    text_.clear();
  }
  if (!parser.feed({}, true)) return failed();
  if (target_.columns) flushPending();
  return {};
}

Result<void> SheetRounds::run(void* zip) {
  // Inflating runs on while a round is parsed: up to two rounds ahead.
  Result<std::unique_ptr<PartStream>> opened =
      PartStream::open(zip, part_, limits_.blockSize, 2 * std::max(1u, workerThreads()));
  if (!opened) return makeError(opened.error());
  stream_ = std::move(opened.value());
  if (progress_) progress_->start(static_cast<std::int64_t>(stream_->size()));
  const std::size_t cap = 4 * roundBytes_;
  for (;;) {
    if (Result<void> r = fill(text_.size() + roundBytes_); !r) return r;
    if (takeHead()) break;
    if (end_ || text_.size() > cap) return sequential({});
  }
  const std::string prefix = "<" + worksheet_ + "><" + sheetData_ + ">";
  for (;;) {
    if (Result<void> r = fill(roundBytes_); !r) return r;
    std::size_t cut = text_.rfind(rowEnd_);
    cut = cut == npos ? 0 : cut + rowEnd_.size();
    if (cut == 0) {
      if (end_ || text_.size() > cap) return sequential(prefix);  // the end of the sheet, or one long row
      if (Result<void> r = fill(text_.size() + roundBytes_); !r) return r;
      continue;
    }
    const std::string_view rows = std::string_view(text_).substr(0, cut);
    if (rows.find("<!") != npos || rows.find("<?") != npos) return sequential(prefix);
    const Round round = parallelRound(cut);
    if (round == Round::Stopped) return {};
    if (round == Round::Odd) return sequential(prefix);
    lines_ += static_cast<std::size_t>(std::count(rows.begin(), rows.end(), '\n'));
    text_.erase(0, cut);
    if (end_) return sequential(prefix);  // what follows the rows, checked to the end
  }
}

}  // namespace

Result<void> readSheetRows(void* zip, const std::string& part, const XlsxWorkbook::SharedStrings& shared,
                           const TableLimits& limits, const SheetTarget& target, ProgressSink* progress) {
  return SheetRounds(part, shared, limits, target, progress).run(zip);
}

}  // namespace vornix
