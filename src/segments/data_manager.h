#pragma once
// TDataManager: the segment database "Data/data.db" (SQLCipher, keyed with the build's database
// key), opened read-only, and the read-only queries run on it. Outside values reach SQLite only
// as bound values (?1, ?2, ...), never inside the query text.
//
// One manager serves one thread at a time: it holds one query text. The loader does not share
// the window's manager; it runs on its own connection (openAnother), so a picker query never
// waits for the loader and never sees its query text.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vornix {

inline constexpr const char* kDatabaseFolder = "Data/";
inline constexpr const char* kDatabaseFileName = "data.db";

//! The whole result of one query; every value as text (NULL as empty text).
class QueryTable {
public:
  std::size_t rowCount() const { return rows_; }
  std::size_t columnCount() const { return columns_.size(); }
  const std::string& columnName(std::size_t column) const { return columns_[column]; }
  //! The column of that name, ignoring ASCII letter case; -1 when there is none.
  int fieldIndex(std::string_view name) const;

  // A current row that starts at the first; eof() holds once it has passed the last row.
  bool eof() const { return current_ >= rows_; }
  void next() { ++current_; }
  //! The value of the current row; a column that is not there reads as empty text.
  std::string_view fieldText(int column) const { return value(current_, column); }
  std::string_view fieldText(std::string_view name) const { return fieldText(fieldIndex(name)); }

  std::string_view value(std::size_t row, int column) const;

private:
  friend class TDataManager;
  std::vector<std::string> columns_;
  std::string text_;                //!< every value, row by row
  std::vector<std::size_t> ends_;   //!< end of each value in text_
  std::size_t rows_ = 0;
  std::size_t current_ = 0;
};

//! One row while a query streams (TDataManager::forEachRow); valid during the callback only.
class QueryRow {
public:
  std::size_t columnCount() const;
  int fieldIndex(std::string_view name) const;
  std::string_view fieldText(int column) const;

private:
  friend class TDataManager;
  explicit QueryRow(sqlite3_stmt* statement) : statement_(statement) {}
  sqlite3_stmt* statement_;
};

class TDataManager {
public:
  //! The window's manager: AppDir + "Data/" + fileName with the build's database key.
  //! A missing folder, or a file that exists but cannot be opened, is an error. A missing file
  //! in an existing folder is not: the manager is made, nothing is created on disk, and every
  //! query fails until the file is there.
  static Result<std::unique_ptr<TDataManager>> Create(std::string_view fileName, std::string_view appDir);
  //! The same for a full path and a key of one's own (an empty key: not keyed).
  static Result<std::unique_ptr<TDataManager>> open(std::string path, std::string key);

  ~TDataManager();
  TDataManager(const TDataManager&) = delete;
  TDataManager& operator=(const TDataManager&) = delete;

  //! A second manager on the same file with the same key, for another thread.
  //! Safe to call while this manager runs a query on another thread.
  Result<std::unique_ptr<TDataManager>> openAnother() const;

  const std::string& path() const { return path_; }

  //! Clears the query text and its bound values; every query starts here.
  void ResetQuery();
  void setSQL(std::string sql) { sql_ = std::move(sql); }
  const std::string& SQL() const { return sql_; }
  //! Binds the next parameter (?1 first) of the query to a text value.
  void bind(std::string value) { values_.push_back(std::move(value)); }

  //! Runs the query and returns its whole result. An empty query text gives an empty table.
  //! A failure carries SQLite's error code and text and the query text.
  Result<QueryTable> RunQuery();
  //! Runs the query and hands each row to `row` as it is read; `row` returns false to stop.
  //! Rows handed out before a failure stay handed out.
  Result<void> forEachRow(const std::function<bool(const QueryRow&)>& row);

private:
  TDataManager(std::string path, std::string key) : path_(std::move(path)), key_(std::move(key)) {}
  Result<void> connect();
  Result<sqlite3_stmt*> prepare();
  std::string failure(int code, std::string_view what) const;

  const std::string path_;
  const std::string key_;
  sqlite3* db_ = nullptr;
  std::string sql_;
  std::vector<std::string> values_;
};

}  // namespace vornix
