#include "mkdb/segment_db_writer.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/atomic_file.h"

namespace vornix::mkdb {
namespace {

//! The database being built and its journal, closed and the journal removed unless the build
//! got through; the AtomicFile removes the database itself.
class TemporaryDatabase {
public:
  ~TemporaryDatabase() {
    if (db) sqlite3_close_v2(db);
    if (!path.empty()) ::unlink((path + "-journal").c_str());
  }
  std::string path;
  sqlite3* db = nullptr;
};

std::string sqliteFailure(sqlite3* db, std::string_view what) {
  return std::string(what) + ": " + sqlite3_errmsg(db) + " (error " + std::to_string(sqlite3_errcode(db)) + ")";
}

}  // namespace

Result<void> writeSegmentDatabase(const std::vector<SegmentRow>& rows, const std::string& outPath, std::string_view key) {
  // SQLite writes the file by its name, so a device or a FIFO cannot take a database; looked at
  // before the AtomicFile opens it, which for a FIFO would wait for a reader.
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(outPath, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    return makeError(outPath + ": not a regular file");
  platform::AtomicFile file;
  if (Result<void> opened = file.open(outPath); !opened) return opened;
  if (file.writesInPlace()) return makeError(outPath + ": not a regular file");
  TemporaryDatabase temp;
  temp.path = file.writingPath();

  if (sqlite3_open_v2(temp.path.c_str(), &temp.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    return makeError(outPath + ": " + (temp.db ? sqlite3_errmsg(temp.db) : "cannot open"));
  if (!key.empty() && sqlite3_key(temp.db, key.data(), static_cast<int>(key.size())) != SQLITE_OK)
    return makeError(sqliteFailure(temp.db, outPath));
  const char* schema = "create table tbl_mob(province TEXT, city TEXT, number TEXT); begin;";
  if (sqlite3_exec(temp.db, schema, nullptr, nullptr, nullptr) != SQLITE_OK)
    return makeError(sqliteFailure(temp.db, outPath));

  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(temp.db, "insert into tbl_mob(province, city, number) values(?1, ?2, ?3)", -1, &insert,
                         nullptr) != SQLITE_OK)
    return makeError(sqliteFailure(temp.db, outPath));
  for (const SegmentRow& row : rows) {
    sqlite3_bind_text(insert, 1, row.province.data(), static_cast<int>(row.province.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, row.city.data(), static_cast<int>(row.city.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, row.number.data(), static_cast<int>(row.number.size()), SQLITE_STATIC);
    if (sqlite3_step(insert) != SQLITE_DONE) {
      std::string message = sqliteFailure(temp.db, outPath);
      sqlite3_finalize(insert);
      return makeError(message);
    }
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  if (sqlite3_exec(temp.db, "commit;", nullptr, nullptr, nullptr) != SQLITE_OK)
    return makeError(sqliteFailure(temp.db, outPath));
  if (sqlite3_close(temp.db) != SQLITE_OK) return makeError(sqliteFailure(temp.db, outPath));
  temp.db = nullptr;
  return file.commit();
}

}  // namespace vornix::mkdb
