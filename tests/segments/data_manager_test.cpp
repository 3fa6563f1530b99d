/*
 * Runs TDataManager against real encrypted databases, built in a temporary folder by vornix-mkdb
 * or the sqlcipher shell. A query goes through one manager in steps: ResetQuery, setSQL, one bind
 * for each parameter, then RunQuery, which gives a QueryTable or an error text. The manager holds
 * the query text and the bound values between these calls, so a further query on it starts with
 * ResetQuery. Opening proves neither the key nor the contents of the file; those errors arrive
 * with the first query.
 */
#include "segments/data_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures.h"

namespace vornix {
namespace {

std::string appDirOf(const test::TempDir& dir) { return dir.path().string() + "/"; }

// Null after a recorded failure, so callers assert on the pointer before using it. A fatal ASSERT
// cannot stand here, because gtest allows it only in functions returning void.
std::unique_ptr<TDataManager> created(const test::TempDir& dir) {
  auto m = TDataManager::Create(kDatabaseFileName, appDirOf(dir));
  EXPECT_TRUE(m.ok()) << (m.ok() ? "" : m.error());
  return m.ok() ? std::move(m.value()) : nullptr;
}

TEST(TDataManager, ReadsADatabaseBuiltByTheTool) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.file("Data"));
  ASSERT_EQ(test::runMkdb(dir, "province,city,number\n广东,深圳,1380013\n宁夏,,1350000\n", dir.file("Data/data.db")).exitCode, 0);
  auto m = created(dir);
  ASSERT_TRUE(m);
  m->ResetQuery();
  // The order puts 1350000 before 1380013, the reverse of the CSV, so the first row read below is
  // the one with the empty city.
  m->setSQL("select province, city as City, number from tbl_mob order by number");
  Result<QueryTable> r = m->RunQuery();
  ASSERT_TRUE(r.ok()) << r.error();
  QueryTable& t = r.value();
  ASSERT_EQ(t.rowCount(), 2u);
  EXPECT_EQ(t.fieldIndex("PROVINCE"), 0) << "names match without regard to case";
  EXPECT_EQ(t.fieldIndex("city"), 1);
  EXPECT_EQ(t.fieldIndex("absent"), -1);
  // fieldText reads the current row. A fresh table stands on its first row, so two next() calls
  // pass both rows and reach eof.
  EXPECT_EQ(t.fieldText("Number"), "1350000");
  EXPECT_EQ(t.fieldText("city"), "") << "an empty city stays empty";
  t.next();
  EXPECT_EQ(t.fieldText("province"), "广东");
  EXPECT_EQ(t.fieldText("city"), "深圳");
  t.next();
  EXPECT_TRUE(t.eof());
}

TEST(TDataManager, AcceptsADatabaseKeyedByTheShellAndReadsEveryValueAsText) {
  test::TempDir dir;
  const std::string db = dir.file("Data/data.db");
  std::filesystem::create_directory(dir.file("Data"));
  // The number column is declared without a type, so SQLite keeps each value as inserted: 1390000
  // stays an integer and '1390001 ' stays text with its blank. The table thus holds an integer,
  // text and a NULL for the reading side to turn into text.
  ASSERT_EQ(test::runSqlcipher(db, std::string(databaseKey()),
                               "create table tbl_mob(province TEXT, city TEXT, number);"
                               "insert into tbl_mob values('北京', NULL, 1390000);"
                               "insert into tbl_mob values('北京', '北京', '1390001 ');"),
            0);
  auto m = created(dir);
  ASSERT_TRUE(m);
  m->ResetQuery();
  m->setSQL("select city, number from tbl_mob");
  Result<QueryTable> r = m->RunQuery();
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(r.value().rowCount(), 2u);
  EXPECT_EQ(r.value().value(0, 0), "") << "NULL reads as empty text";
  EXPECT_EQ(r.value().value(0, 1), "1390000") << "an integer reads as its digits";
  EXPECT_EQ(r.value().value(1, 1), "1390001 ") << "text as stored";
}

TEST(TDataManager, BoundValuesNeverBecomeSql) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.file("Data"));
  ASSERT_EQ(test::runMkdb(dir, "广东,深圳,1380013\n广东,广州,1380020\n", dir.file("Data/data.db")).exitCode, 0);
  auto m = created(dir);
  ASSERT_TRUE(m);
  // Pasted into the statement, the second value would make the condition true for both rows;
  // bound, it equals no number. The "%" is compared with = and so is no wildcard.
  const struct {
    const char* value;
    std::size_t rows;
  } cases[] = {{"1380013", 1}, {"1380013' or '1'='1", 0}, {"%", 0}};
  for (const auto& c : cases) {
    // Values bound in the previous round must be gone before the next bind: a second value for the
    // single ?1 would make RunQuery fail, as the case with two binds below shows.
    m->ResetQuery();
    m->setSQL("select city from tbl_mob where number = ?1");
    m->bind(c.value);
    Result<QueryTable> r = m->RunQuery();
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value().rowCount(), c.rows) << c.value;
  }
  m->ResetQuery();
  // The wildcards belong to the statement and only the text between them is bound, so "州" finds 广州
  // and not 深圳.
  m->setSQL("select city from tbl_mob where city like '%' || ?1 || '%' order by number");
  m->bind("州");
  Result<QueryTable> like = m->RunQuery();
  ASSERT_TRUE(like.ok()) << like.error();
  ASSERT_EQ(like.value().rowCount(), 1u);
  EXPECT_EQ(like.value().value(0, 0), "广州");

  m->ResetQuery();
  m->setSQL("select city from tbl_mob where number = ?1");
  m->bind("1");
  m->bind("2");
  EXPECT_FALSE(m->RunQuery().ok()) << "more values than parameters";

  m->ResetQuery();
  Result<QueryTable> none = m->RunQuery();
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none.value().eof()) << "an empty query text gives an empty table";
}

TEST(TDataManager, FailuresOfOpeningAndOfTheFirstQuery) {
  const std::string key(databaseKey());
  {
    SCOPED_TRACE("a wrong key: the first query fails with SQLite's error 26");
    test::TempDir dir;
    std::filesystem::create_directory(dir.file("Data"));
    ASSERT_EQ(test::runMkdb(dir, "广东,深圳,1380013\n", dir.file("Data/data.db")).exitCode, 0);
    // open takes the path and the key themselves, where Create uses the built-in key. SQLCipher
    // checks a key only when it reads the first page, so a wrong one still opens.
    auto m = TDataManager::open(dir.file("Data/data.db"), "wrong1");
    ASSERT_TRUE(m.ok()) << m.error();
    m.value()->setSQL("select province,city,number from tbl_mob");
    Result<QueryTable> r = m.value()->RunQuery();
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("file is encrypted or is not a database (error 26)"), std::string::npos) << r.error();
    EXPECT_NE(r.error().find("select province,city,number from tbl_mob"), std::string::npos) << "names the query";
    EXPECT_EQ(r.error().find("wrong1"), std::string::npos) << "never the key";
  }
  {
    SCOPED_TRACE("a missing folder fails the creation");
    test::TempDir dir;
    // Without the Data folder creation itself fails; with the folder but no file, as in the next
    // case, only the query does.
    auto m = TDataManager::Create(kDatabaseFileName, appDirOf(dir));
    ASSERT_FALSE(m.ok());
    EXPECT_NE(m.error().find(dir.file("Data/data.db")), std::string::npos) << m.error();
    EXPECT_EQ(m.error().find(key), std::string::npos);
  }
  {
    SCOPED_TRACE("a missing file in an existing folder: created, nothing written, the first query fails");
    test::TempDir dir;
    std::filesystem::create_directory(dir.file("Data"));
    auto m = created(dir);
    ASSERT_TRUE(m);
    m->setSQL("select province,city,number from tbl_mob");
    Result<QueryTable> r = m->RunQuery();
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find(dir.file("Data/data.db")), std::string::npos) << r.error();
    EXPECT_FALSE(std::filesystem::exists(dir.file("Data/data.db")));
  }
  {
    SCOPED_TRACE("a file that is no database");
    test::TempDir dir;
    // A plain file gives the same error number as a wrong key, so the number alone does not tell
    // the two apart.
    dir.write("Data/data.db", std::string(4096, 'x'));
    auto m = created(dir);
    ASSERT_TRUE(m);
    m->setSQL("select 1 from tbl_mob");
    Result<QueryTable> r = m->RunQuery();
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("(error 26)"), std::string::npos) << r.error();
  }
  {
    SCOPED_TRACE("the right key on a database without the table");
    test::TempDir dir;
    std::filesystem::create_directory(dir.file("Data"));
    // The key fits here, so the file decrypts and the error comes from preparing the statement
    // instead.
    ASSERT_EQ(test::runSqlcipher(dir.file("Data/data.db"), key, "create table other(a);"), 0);
    auto m = created(dir);
    ASSERT_TRUE(m);
    m->setSQL("select province,city,number from tbl_mob");
    Result<QueryTable> r = m->RunQuery();
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("no such table: tbl_mob"), std::string::npos) << r.error();
  }
}

TEST(TDataManager, NothingWritesTheDatabase) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.file("Data"));
  ASSERT_EQ(test::runMkdb(dir, "广东,深圳,1380013\n", dir.file("Data/data.db")).exitCode, 0);
  auto m = created(dir);
  ASSERT_TRUE(m);
  m->setSQL("delete from tbl_mob");
  EXPECT_FALSE(m->RunQuery().ok()) << "the connection is read-only";
  m->ResetQuery();
  // The same manager works on after a refused statement, and the count shows that the row is still
  // there.
  m->setSQL("select count(*) from tbl_mob");
  Result<QueryTable> r = m->RunQuery();
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value().value(0, 0), "1");
}

}  // namespace
}  // namespace vornix
