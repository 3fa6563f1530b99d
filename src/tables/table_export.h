#pragma once
// A list written out as a classified table: one row per entry with the columns 号码, 运营商,
// 省份 and 城市, as `vornix-cli classify` classes them (the carrier by the prefix settings, the
// region by the segment map in mobile mode or by the area codes in landline mode, "其他" where
// nothing is known). CSV is UTF-8 with a byte-order mark, so that spreadsheets read the names;
// XLSX is written by libxlsxwriter in its constant-memory mode, every cell a text (so no number
// turns into 1.38E+10), and rows past a sheet's last continue on further sheets, each with its
// header. The list is only read.

#include <cstddef>
#include <string>
#include <string_view>

#include "classify/classification.h"
#include "lists/number_list.h"
#include "lists/progress.h"
#include "platform/result.h"

namespace vornix {

//! Data rows of one XLSX sheet: its 1,048,576 rows less the header.
inline constexpr std::size_t kXlsxRowsPerSheet = 1048575;

enum class TableFormat { Csv, Xlsx };

//! Xlsx for a name that ends in ".xlsx" (in any case), Csv for any other.
TableFormat tableFormatOf(std::string_view path);

//! Where the CSV text goes; the file version writes through platform::AtomicFile.
class ByteOutput {
public:
  virtual ~ByteOutput() = default;
  //! False once a write has failed.
  virtual bool write(std::string_view bytes) = 0;
};

struct TableExportOptions {
  std::size_t rowsPerSheet = kXlsxRowsPerSheet;  //!< tests shrink it
  std::size_t batch = std::size_t{1} << 16;       //!< entries one thread turns into rows at a time
};

//! The header names of the four columns, in order.
inline constexpr std::string_view kTableHeader[4] = {"号码", "运营商", "省份", "城市"};

//! The CSV table of `list` into `out`: the byte-order mark, the header, a row per entry, each
//! line ended by CR LF; a field is quoted when it holds a comma, a quote or a line break, and an
//! entry that is not UTF-8 is read as GBK. Rows are made on every core a batch at a time and
//! written in order. A failed write of `out` is an error; the stop flag, between rounds, ends it
//! with Stopped. Progress: start(size), position(rows) per round.
Result<void> writeClassifiedCsv(const NumberList& list, const Classifier& classifier, ByteOutput& out,
                                const TableExportOptions& options = {}, const WorkControl& control = {});

//! Writes the table of `list` to `path` in `format`, complete or absent (a temporary file beside
//! it, renamed into place). An entry longer than an XLSX cell may be (32,767 characters) fails
//! the XLSX export; an XLSX cannot go into a device or a pipe. A stop leaves no file.
Result<void> exportClassifiedTable(const NumberList& list, const Classifier& classifier, const std::string& path,
                                   TableFormat format, const TableExportOptions& options = {},
                                   const WorkControl& control = {});

}  // namespace vornix
