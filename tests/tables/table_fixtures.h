#pragma once
// Rows read back as plain values, and the workbooks of tests/tables/workbooks.py (openpyxl).

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"
#include "tables/table.h"

namespace vornix::test {

//! A row as a reader hands it out: its number and its cells.
using Row = std::pair<std::size_t, std::vector<std::string>>;
using Rows = std::vector<Row>;

//! A sink that keeps every row.
inline RowSink keepRows(Rows& rows) {
  return [&rows](const TableRow& row) {
    rows.emplace_back(row.number, std::vector<std::string>(row.cells.begin(), row.cells.end()));
    return true;
  };
}

//! Rows numbered from 1 in order.
inline Rows numbered(const std::vector<std::vector<std::string>>& cells) {
  Rows rows;
  for (std::size_t i = 0; i < cells.size(); ++i) rows.emplace_back(i + 1, cells[i]);
  return rows;
}

//! Runs the workbook script with `args` (no single quotes in them); its standard output.
inline std::string runWorkbooks(const TempDir& dir, const std::vector<std::string>& args) {
  const std::string out = dir.file(".workbooks-out");
  std::string command = "/usr/bin/python3 '" VORNIX_TEST_WORKBOOKS_PY "'";
  for (const std::string& a : args) command += " '" + a + "'";
  command += " >'" + out + "'";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  std::string text = readFile(out);
  std::filesystem::remove(out);
  return text;
}

}  // namespace vornix::test
