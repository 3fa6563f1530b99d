#pragma once
// Taking one column of a table as numbers, as an import does: its cells in order, empty ones
// left out, each normalised when asked (a cell that cannot be read is still taken, as it is,
// and listed). The numbers are gathered apart, so that a table that fails halfway changes no
// list: the caller appends them once the whole column is read.

#include <cstddef>
#include <string>
#include <vector>

#include "lists/number_list.h"
#include "lists/progress.h"
#include "normalize/normalizer.h"
#include "platform/result.h"
#include "tables/table_source.h"

namespace vornix {

struct TableImportRequest {
  TableSource source;
  std::size_t column = 0;  //!< from 0
  bool header = false;     //!< the first row is a header, not a number
  bool normalize = true;
};

//! A cell that holds no number the normaliser can give.
struct TableRejection {
  std::size_t row;  //!< in the table, from 1
  NormalizeReason reason;
  std::string cell;
};

struct TableImport {
  NumberList numbers;                   //!< the column's cells, normalised where asked and possible
  std::size_t rewritten = 0;            //!< cells that the normaliser rewrote
  std::vector<TableRejection> rejected;  //!< cells it could not read (taken as they are)
};

//! Reads the column. A cell is empty when it holds nothing but blanks. Progress: the reading's
//! (bytes), then the normaliser's (cells). An unreadable or broken table is an error; so is
//! running out of memory; the stop flag ends it with Stopped.
Result<TableImport> importTableColumn(const TableImportRequest& request, const WorkControl& control = {});

}  // namespace vornix
