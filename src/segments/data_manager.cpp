/*
 * Opens an SQLite file read-only and runs one query at a time on it, either gathered into a table
 * or handed out row by row. A caller clears the query, sets its text, binds values in parameter
 * order and runs it. Both ways of running go through prepare, which connects if no connection is
 * open yet and binds the values as text. The connection then stays open until the manager is
 * destroyed, while a statement ends with its run.
 */
#include "segments/data_manager.h"

// Must stand before the include: the header declares sqlite3_key only when this is defined.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "segments/database_key.h"

namespace vornix {
namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

std::string_view columnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  if (!text) return {};  // NULL
  // Asked for after the text, because fetching the text may convert the value and change its byte
  // count. The view lasts only until the statement steps on or is finalized.
  return std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

int columnIndexOf(sqlite3_stmt* statement, std::string_view name) {
  const int n = sqlite3_column_count(statement);
  for (int i = 0; i < n; ++i) {
    const char* column = sqlite3_column_name(statement, i);
    if (column && sameIgnoringCase(column, name)) return i;
  }
  return -1;
}

bool isMissingFileInExistingFolder(const std::string& path) {
  struct stat st;
  // ENOENT is also what a missing folder gives, so the folder is looked at separately below.
  if (::stat(path.c_str(), &st) == 0 || errno != ENOENT) return false;
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A bare file name has no parent path and lies in the current folder.
  if (folder.empty()) folder = ".";
  std::error_code ec;
  return std::filesystem::is_directory(folder, ec);
}

struct StatementCloser {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

}  // namespace

int QueryTable::fieldIndex(std::string_view name) const {
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (sameIgnoringCase(columns_[i], name)) return static_cast<int>(i);
  return -1;
}

std::string_view QueryTable::value(std::size_t row, int column) const {
  // A row past the end or the -1 of an unknown column name ends here as empty text.
  if (row >= rows_ || column < 0 || static_cast<std::size_t>(column) >= columns_.size()) return {};
  const std::size_t cell = row * columns_.size() + static_cast<std::size_t>(column);
  // A value begins where the one before it ends. With 3 columns, row 1 column 2 is cell 5 and runs
  // from ends_[4] to ends_[5]; cell 0 begins at 0.
  const std::size_t begin = cell ? ends_[cell - 1] : 0;
  return std::string_view(text_).substr(begin, ends_[cell] - begin);
}

std::size_t QueryRow::columnCount() const { return static_cast<std::size_t>(sqlite3_column_count(statement_)); }
int QueryRow::fieldIndex(std::string_view name) const { return columnIndexOf(statement_, name); }
std::string_view QueryRow::fieldText(int column) const {
  if (column < 0 || column >= sqlite3_column_count(statement_)) return {};
  return columnText(statement_, column);
}

Result<std::unique_ptr<TDataManager>> TDataManager::Create(std::string_view fileName, std::string_view appDir) {
  std::string path(appDir);
  // Joined without a separator, so appDir has to end with one.
  path += kDatabaseFolder;
  path += fileName;
  return open(std::move(path), std::string(databaseKey()));
}

Result<std::unique_ptr<TDataManager>> TDataManager::open(std::string path, std::string key) {
  std::unique_ptr<TDataManager> manager(new TDataManager(std::move(path), std::move(key)));
  if (Result<void> r = manager->connect(); !r) {
    // Left for the first query to report, as an absent table would be; nothing is created.
    if (isMissingFileInExistingFolder(manager->path_)) return manager;
    return r.failure();
  }
  return manager;
}

TDataManager::~TDataManager() {
  if (db_) sqlite3_close_v2(db_);
}

// Reads only the two const members, never the query or the connection that another thread may be
// using.
Result<std::unique_ptr<TDataManager>> TDataManager::openAnother() const { return open(path_, key_); }

Result<void> TDataManager::connect() {
  if (db_) return {};
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = "cannot open the database " + path_;
    if (db) message += std::string(": ") + sqlite3_errmsg(db);
    // A failed open usually still leaves a handle that must be closed, after its message has been
    // read; closing null does nothing.
    sqlite3_close_v2(db);
    return makeError(message);
  }
  if (!key_.empty()) {
    // The key has to be set before anything else touches the database. A wrong key is not noticed
    // here but at the first read, so it shows up as a failed query.
    const int keyed = sqlite3_key(db, key_.data(), static_cast<int>(key_.size()));
    if (keyed != SQLITE_OK) {
      std::string message = "cannot key the database " + path_ + ": " + sqlite3_errstr(keyed);
      sqlite3_close_v2(db);
      return makeError(message);
    }
  }
  // Stored only once opened and keyed, so a failed attempt leaves db_ null and the next query
  // tries again.
  db_ = db;
  return {};
}

void TDataManager::ResetQuery() {
  sql_.clear();
  // bind only appends, so values left from an earlier query would take the first parameters of the
  // next one.
  values_.clear();
}

std::string TDataManager::failure(int code, std::string_view what) const {
  return path_ + ": " + std::string(what) + " (error " + std::to_string(code) + ") in query: " + sql_;
}

Result<sqlite3_stmt*> TDataManager::prepare() {
  if (Result<void> r = connect(); !r) return makeError(r.error() + " (query: " + sql_ + ")");
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v2(db_, sql_.c_str(), static_cast<int>(sql_.size()), &raw, nullptr);
  // Takes ownership at once, so each error return below finalizes the statement; release hands it
  // over on success.
  Statement statement(raw);
  if (rc != SQLITE_OK) return makeError(failure(sqlite3_errcode(db_), sqlite3_errmsg(db_)));
  // SQLite reports success with a null statement when the text holds only blanks or comments.
  if (!statement) return makeError(failure(SQLITE_MISUSE, "no statement in the query text"));
  // Fewer values than parameters pass; the unbound ones read as NULL.
  if (static_cast<int>(values_.size()) > sqlite3_bind_parameter_count(statement.get()))
    return makeError(failure(SQLITE_RANGE, "more bound values than parameters"));
  for (std::size_t i = 0; i < values_.size(); ++i) {
    // Parameters count from 1, so values_[0] goes to ?1. SQLITE_TRANSIENT makes SQLite keep its
    // own copy.
    const int bound = sqlite3_bind_text(statement.get(), static_cast<int>(i + 1), values_[i].data(),
                                        static_cast<int>(values_[i].size()), SQLITE_TRANSIENT);
    if (bound != SQLITE_OK) return makeError(failure(bound, sqlite3_errmsg(db_)));
  }
  return statement.release();
}

Result<void> TDataManager::forEachRow(const std::function<bool(const QueryRow&)>& row) {
  if (sql_.empty()) return {};
  Result<sqlite3_stmt*> prepared = prepare();
  if (!prepared) return prepared.failure();
  Statement statement(prepared.value());
  // One object serves the whole run, since it reads whichever row the statement stands on.
  const QueryRow current(statement.get());
  for (;;) {
    const int rc = sqlite3_step(statement.get());
    if (rc == SQLITE_DONE) return {};
    if (rc != SQLITE_ROW) return makeError(failure(sqlite3_errcode(db_), sqlite3_errmsg(db_)));
    // A stop asked for by the callback counts as success.
    if (!row(current)) return {};
  }
}

Result<QueryTable> TDataManager::RunQuery() {
  QueryTable table;
  if (sql_.empty()) return table;
  Result<sqlite3_stmt*> prepared = prepare();
  if (!prepared) return prepared.failure();
  Statement statement(prepared.value());
  const int columns = sqlite3_column_count(statement.get());
  for (int i = 0; i < columns; ++i) {
    const char* name = sqlite3_column_name(statement.get(), i);
    table.columns_.emplace_back(name ? name : "");
  }
  for (;;) {
    const int rc = sqlite3_step(statement.get());
    if (rc == SQLITE_DONE) break;
    // The rows gathered so far are dropped with the table, unlike in forEachRow.
    if (rc != SQLITE_ROW) return makeError(failure(sqlite3_errcode(db_), sqlite3_errmsg(db_)));
    for (int i = 0; i < columns; ++i) {
      table.text_ += columnText(statement.get(), i);
      // Recorded for NULL and empty values too, so each row adds exactly one end per column, which
      // the cell arithmetic of value() relies on.
      table.ends_.push_back(table.text_.size());
    }
    ++table.rows_;
  }
  return table;
}

}  // namespace vornix
