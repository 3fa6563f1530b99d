/*
 * Classifies short number lists and checks the tables written from them. CSV output goes into a
 * string and is compared byte by byte, with a classifier built from the fixed values in Data. XLSX
 * output goes to disk, is dumped by the workbook script and must equal what the command line tool
 * prints for the same entries and installation files. Failed exports are checked by what they
 * leave in the folder.
 */
#include "tables/table_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "classify/area_unit.h"
#include "classify/segment_map.h"
#include "cli/cli_installation.h"
#include "cli/cli_run.h"
#include "segments/data_manager.h"
#include "segments/load_mob.h"
#include "settings/settings_file.h"
#include "support/number_lists.h"
#include "support/temp_dir.h"
#include "tables/table_fixtures.h"

namespace vornix {
namespace {

using test::listOf;

// The four prefix lists are the same as in Data::prefixes; here they pass through the settings
// file first.
constexpr const char* kSettings =
    "[config]\r\nhm=13;15;18\r\nydhm=134;135;138\r\nlthm=130;135;186\r\ndxhm=133;189\r\n";
// Area code 020 is needed by the entry 02012345678 of the XLSX test. The shorter list in Data does
// not have it.
constexpr const char* kRegions = "区号 省份-城市\r\n010 北京-北京\r\n0755 广东-深圳\r\n020 广东-广州\r\n";
// 1898900 has no city.
constexpr const char* kSegments = "province,city,number\n广东,深圳,1380755\n西藏,,1898900\n浙江,杭州,1355710\n";

// Collects the output in memory and can play a full disk: once a write would take the text past
// failAfter_ bytes, it returns false.
class StringOutput final : public ByteOutput {
public:
  explicit StringOutput(std::size_t failAfter = SIZE_MAX) : failAfter_(failAfter) {}
  bool write(std::string_view bytes) override {
    // A refused write adds nothing, not even the part that would fit, so the text never grows past
    // failAfter_.
    if (text.size() + bytes.size() > failAfter_) return false;
    text.append(bytes);
    return true;
  }
  std::string text;

private:
  std::size_t failAfter_;
};

// A small classifier setup without files: one segment and two area codes. The classifier is given
// the address of areas, so the Data object has to stay alive while a classifier made from it is in
// use.
struct Data {
  PrefixSettings prefixes{"13;15;18", "134;135;138", "130;135;186", "133;189"};
  TAreaUnit areas = TAreaUnit::fromText("区号\n010 北京-北京\n0755 广东-深圳\n");
  std::shared_ptr<SegmentRegionMap> segments = std::make_shared<SegmentRegionMap>();
  Data() { segments->insert("1380755", "广东", "深圳"); }
  Classifier classifier(NumberMode mode) const { return Classifier(prefixTextsOf(prefixes), mode, &areas, segments); }
};

TEST(TableExport, CsvHasTheMarkTheHeaderAndARowPerEntry) {
  const Data data;
  // One entry for each path: a known segment, a known operator without a segment, an empty entry,
  // characters that need CSV quoting, GBK bytes and a landline number. The empty entry still gets
  // its row, so rows and entries stay in step.
  const NumberList list = listOf({"13807551234", "13000001234", "", "a,\"b\"", "\xD6\xD0\xB9\xFA", "075512345678"});
  StringOutput mobile;
  ASSERT_TRUE(writeClassifiedCsv(list, data.classifier(NumberMode::Mobile), mobile, {kXlsxRowsPerSheet, 2}));
  EXPECT_EQ(mobile.text,
            "\xEF\xBB\xBF号码,运营商,省份,城市\r\n"
            "13807551234,移动,广东,深圳\r\n"
            "13000001234,联通,其他,其他\r\n"
            ",其他,其他,其他\r\n"
            "\"a,\"\"b\"\"\",其他,其他,其他\r\n"
            "中国,其他,其他,其他\r\n"  // a GBK entry, made UTF-8
            "075512345678,其他,其他,其他\r\n");
  // The mode decides which table gives the place. In landline mode 075512345678 is placed by its
  // area code 0755, while 13807551234 keeps its operator but loses the province and city it had in
  // mobile mode.
  StringOutput landline;
  ASSERT_TRUE(writeClassifiedCsv(list, data.classifier(NumberMode::Landline), landline));
  EXPECT_NE(landline.text.find("\r\n075512345678,其他,广东,深圳\r\n"), std::string::npos) << landline.text;
  EXPECT_NE(landline.text.find("\r\n13807551234,移动,其他,其他\r\n"), std::string::npos);

  // The mark and header take 35 bytes and the first row 34, so the limit of 40 is passed within
  // that row, however the bytes are divided into writes.
  StringOutput failing(40);
  EXPECT_FALSE(writeClassifiedCsv(list, data.classifier(NumberMode::Mobile), failing));
}

// The XLSX export read back by openpyxl, cell by cell against `vornix-cli classify` on the same
// installation; a sheet of three rows here, so that the rows continue on further sheets.
TEST(TableExport, XlsxReadBackByOpenpyxlEqualsVornixCliClassify) {
  test::TempDir dir;
  test::writeInstallation(dir, kSettings, kRegions, kSegments);
  const std::string folder = dir.path().string() + "/";
  SettingsFile settings(folder + "pas.dt");
  const PrefixSettings prefixes = readPrefixSettings(settings);
  Result<TAreaUnit> areas = TAreaUnit::load(folder + "des.dll");
  ASSERT_TRUE(areas) << areas.error();
  Result<std::unique_ptr<TDataManager>> manager = TDataManager::Create("data.db", folder);
  ASSERT_TRUE(manager) << manager.error();
  SegmentMapHolder holder;
  ASSERT_TRUE(loadSegmentMap(*manager.value(), holder));

  // Three entries begin with the segments above, two with known area codes, and one is a bare
  // segment. Eight entries at three to a sheet fill sheets of 3, 3 and 2.
  const std::vector<std::string> entries = {"13807551234", "18989001234", "13557101234", "13000001234", "",
                                            "075512345678", "02012345678", "1380755"};
  std::string input;
  // The tool's input and the list come from the same vector. The empty entry becomes an empty
  // line, for which the tool must also print a line.
  for (const std::string& e : entries) input += e + "\n";
  const std::string in = dir.write("in.txt", input);
  NumberList list;
  for (const std::string& e : entries) list.append(e);

  for (const bool landline : {false, true}) {
    SCOPED_TRACE(landline ? "landline" : "mobile");
    const Classifier classifier(prefixTextsOf(prefixes), landline ? NumberMode::Landline : NumberMode::Mobile,
                                &areas.value(), holder.snapshot());
    const std::string out = dir.file("table.xlsx");
    const Result<void> written =
        exportClassifiedTable(list, classifier, out, TableFormat::Xlsx, TableExportOptions{3, 2});
    ASSERT_TRUE(written) << written.error();

    std::vector<std::string> args = {"--appdir", folder, "--lf", "classify", in};
    if (landline) args.insert(args.begin(), "--landline");
    const test::CliRun run = test::runCli(dir, args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string expected;
    std::size_t line = 0, from = 0;
    for (std::size_t end; (end = run.out.find('\n', from)) != std::string::npos; from = end + 1, ++line) {
      if (line % 3 == 0) expected += "#SHEET Sheet" + std::to_string(line / 3 + 1) + "\n号码\t运营商\t省份\t城市\n";
      expected += run.out.substr(from, end + 1 - from);
    }
    // Makes sure the tool answered for each entry; otherwise two equally short outputs could pass
    // as equal.
    EXPECT_EQ(line, entries.size());
    EXPECT_EQ(test::runWorkbooks(dir, {"dump", out}), expected);
  }
}

TEST(TableExport, AFailedExportLeavesNoFileAndKeepsAnOldOne) {
  test::TempDir dir;
  const Data data;
  const Classifier classifier = data.classifier(NumberMode::Mobile);
  const NumberList list = listOf({"13807551234"});
  for (const TableFormat format : {TableFormat::Csv, TableFormat::Xlsx}) {
    const std::string missing = dir.file("no/such/folder/t") + (format == TableFormat::Xlsx ? ".xlsx" : ".csv");
    EXPECT_FALSE(exportClassifiedTable(list, classifier, missing, format));
    // The export must not create missing parent folders.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "no"));
  }
  const Result<void> device = exportClassifiedTable(list, classifier, "/dev/null", TableFormat::Xlsx);
  ASSERT_FALSE(device);
  EXPECT_NE(device.error().find("cannot be written into a device or a pipe"), std::string::npos);

  const std::string old = dir.write("old.xlsx", "the old file");
  NumberList tooLong = listOf({"13807551234"});
  // 40,000 characters exceed the 32,767 an Excel cell can hold. The first entry is valid, so the
  // fault shows only at the second, and the message counts entries from 1.
  tooLong.append(std::string(40000, '1'));
  const Result<void> r = exportClassifiedTable(tooLong, classifier, old, TableFormat::Xlsx);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("entry 2 is longer than an XLSX cell may be"), std::string::npos) << r.error();
  EXPECT_EQ(test::readFile(old), "the old file");
  // Covers the whole test: old.xlsx must be the only thing in the folder after the failed exports
  // above.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1u);  // no temporary file left beside it
}

// The extension is compared without regard to case. A name without a dot has no extension, so
// "xlsx" falls back to CSV.
TEST(TableExport, TheFormatFollowsTheName) {
  EXPECT_EQ(tableFormatOf("a.xlsx"), TableFormat::Xlsx);
  EXPECT_EQ(tableFormatOf("/x/表.XLSX"), TableFormat::Xlsx);
  EXPECT_EQ(tableFormatOf("a.csv"), TableFormat::Csv);
  EXPECT_EQ(tableFormatOf("xlsx"), TableFormat::Csv);
}

}  // namespace
}  // namespace vornix
