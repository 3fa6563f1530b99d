// The classified table as an XLSX workbook, through libxlsxwriter in constant-memory mode: each
// sheet's rows go to a temporary file of the library as they are written, so memory stays flat
// whatever the list's size. The workbook is written under a temporary name beside the
// destination (platform::AtomicFile) and renamed into place once the library has closed it.

#include "tables/xlsx_writer.h"

#include <xlsxwriter.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/atomic_file.h"
#include "tables/utf8_text.h"

namespace vornix {
namespace {

//! Rows between two progress reports.
constexpr std::size_t kProgressRows = std::size_t{1} << 16;
//! The columns' widths, in characters.
constexpr double kWidths[4] = {16, 8, 12, 14};

//! A workbook given up before its close: freed without writing anything more.
struct WorkbookFree {
  void operator()(lxw_workbook* wb) const { lxw_workbook_free(wb); }
};

//! `text` as a C string the library can take: a zero byte, which XML cannot hold, becomes U+FFFD.
const char* cText(std::string_view text, std::string& buffer) {
  buffer.clear();
  for (const char c : text) {
    if (c == '\0') buffer.append("\xEF\xBF\xBD");
    else buffer.push_back(c);
  }
  return buffer.c_str();
}

class SheetWriter {
public:
  SheetWriter(lxw_workbook* workbook, const TableExportOptions& options) : workbook_(workbook), options_(options) {}

  //! Writes the row of entry `index`; a new sheet with its header begins where one is full.
  lxw_error row(std::size_t index, std::string_view cells[4]) {
    if (!sheet_ || row_ > options_.rowsPerSheet) {
      if (lxw_error e = startSheet(); e != LXW_NO_ERROR) return e;
    }
    for (lxw_col_t c = 0; c < 4; ++c) {
      const lxw_error e = worksheet_write_string(sheet_, static_cast<lxw_row_t>(row_), c, cText(cells[c], buffer_), nullptr);
      if (e != LXW_NO_ERROR) {
        failedIndex_ = index;
        return e;
      }
    }
    ++row_;
    return LXW_NO_ERROR;
  }
  std::size_t failedIndex() const { return failedIndex_; }
  //! The first sheet with its header, for a list without entries.
  lxw_error ensureSheet() { return sheet_ ? LXW_NO_ERROR : startSheet(); }

private:
  lxw_error startSheet() {
    sheet_ = workbook_add_worksheet(workbook_, nullptr);
    if (!sheet_) return LXW_ERROR_MEMORY_MALLOC_FAILED;
    for (lxw_col_t c = 0; c < 4; ++c) {
      worksheet_set_column(sheet_, c, c, kWidths[c], nullptr);
      const std::string name(kTableHeader[c]);
      if (lxw_error e = worksheet_write_string(sheet_, 0, c, name.c_str(), nullptr); e != LXW_NO_ERROR) return e;
    }
    row_ = 1;
    return LXW_NO_ERROR;
  }

  lxw_workbook* workbook_;
  const TableExportOptions& options_;
  lxw_worksheet* sheet_ = nullptr;
  std::size_t row_ = 0;
  std::size_t failedIndex_ = 0;
  std::string buffer_;
};

Error libraryError(const std::string& path, lxw_error e, std::size_t index) {
  if (e == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
    return makeError(path + ": entry " + std::to_string(index + 1) +
                     " is longer than an XLSX cell may be (32,767 characters)");
  return makeError(path + ": " + lxw_strerror(e));
}

}  // namespace

Result<void> writeClassifiedXlsx(const NumberList& list, const Classifier& classifier, const std::string& path,
                                 const TableExportOptions& options, const WorkControl& control) {
  ProgressSink* const progress = control.progress;
  platform::AtomicFile file;
  if (Result<void> r = file.open(path); !r) return r;
  if (file.writesInPlace()) return makeError(path + ": an XLSX workbook cannot be written into a device or a pipe");
  // The library's temporary files go beside the workbook, on the disk that must hold it anyway.
  std::string folder = std::filesystem::path(file.writingPath()).parent_path().string();
  lxw_workbook_options libraryOptions{};
  libraryOptions.constant_memory = LXW_TRUE;
  libraryOptions.tmpdir = folder.data();
  std::unique_ptr<lxw_workbook, WorkbookFree> workbook(workbook_new_opt(file.writingPath().c_str(), &libraryOptions));
  if (!workbook) return makeError(path + ": the workbook cannot be created");
  SheetWriter sheets(workbook.get(), options);
  EntryText text;
  std::string province, city;
  if (progress) progress->start(static_cast<std::int64_t>(list.size()));
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string_view entry = list[i];
    std::string_view cells[4] = {text.of(entry), carrierName(classifier.CarrierOf(entry)),
                                 classifier.RegionOf(entry, RegionUnit::Province),
                                 classifier.RegionOf(entry, RegionUnit::City)};
    if (lxw_error e = sheets.row(i, cells); e != LXW_NO_ERROR) return libraryError(path, e, sheets.failedIndex());
    if ((i + 1) % kProgressRows == 0) {
      if (control.stopRequested()) return stoppedError();  // the temporary file goes with `file`
      if (progress) progress->position(static_cast<std::int64_t>(i + 1));
    }
  }
  if (lxw_error e = sheets.ensureSheet(); e != LXW_NO_ERROR) return libraryError(path, e, 0);
  if (lxw_error e = workbook_close(workbook.release()); e != LXW_NO_ERROR) return libraryError(path, e, 0);
  if (Result<void> r = file.commit(); !r) return r;
  if (progress) progress->done();
  return {};
}

}  // namespace vornix
