/*
 * Exercises the main window from start-up to the two commands that clear non-mobile and
 * non-landline entries from the source list. A test first writes its settings and data files into
 * the fixture's folder, because start() reads them, then fills the list and clicks buttons by
 * object name. Results are read back from the window and from the messages the fixture collected.
 */
#include <QProgressBar>

#include "classify/area_unit.h"
#include "classify/removal.h"
#include "segments/data_manager.h"
#include "window_fixture.h"

namespace vornix::test {
namespace {

class ClassifyCommands : public WindowTest {
protected:
  void writeRegions() {
    // The heading line is skipped and the line with 手机号段 ends the table, so 0755, 020 and 010 load
    // and 0571 does not.
    dir.write("des.dll", toGbk("区号 省份-城市\r\n0755 广东-深圳\r\n020 广东-广州\r\n**** *************\r\n"
                               "010 北京-北京\r\n**** 手机号段********\r\n0571 浙江-杭州\r\n"));
  }
};

TEST_F(ClassifyCommands, StartUpReadsTheRegionTableAndTheSegmentDatabase) {
  writeRegions();
  dir.write("segments.csv", "province,city,number\n广东,深圳,1380755\n西藏,,1398900\n");
  const std::string command = std::string(VORNIX_TEST_MKDB_EXE) + " " + dir.file("segments.csv") + " " +
                              dir.file("Data/data.db") + " 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  start();
  ASSERT_NE(window->areaUnit(), nullptr);
  // 0755 and 020 share 广东, and 010 adds 北京.
  ASSERT_EQ(window->areaUnit()->provinces().size(), 2u);
  EXPECT_EQ(window->areaUnit()->provinces()[0].Province, "广东");
  EXPECT_FALSE(window->areaUnit()->HasAreaCode("0571")) << "records after the end marker are not loaded";
  ASSERT_NE(window->dataManager(), nullptr);
  window->waitForSegmentLoader();
  const auto map = window->segmentMap();
  ASSERT_EQ(map->size(), 2u);
  ASSERT_NE(map->find("1380755"), nullptr);
  EXPECT_EQ(map->find("1380755")->City, "深圳");
  // A row without a city is still found by its number.
  ASSERT_NE(map->find("1398900"), nullptr);
  EXPECT_EQ(map->find("1398900")->Province, "西藏");
}

TEST_F(ClassifyCommands, WithoutTheDatabaseFolderStartUpEndsAtThatStepSilently) {
  writeRegions();
  // remove() takes only an empty folder, so nothing may be written to Data before this.
  std::filesystem::remove(dir.path() / "Data");
  start();
  EXPECT_NE(window->areaUnit(), nullptr) << "the region table comes before the database";
  EXPECT_EQ(window->dataManager(), nullptr);
  EXPECT_EQ(window->sourceOverlay(), nullptr) << "what start-up would have done after it is absent";
  EXPECT_TRUE(window->segmentMap()->empty());
  EXPECT_TRUE(messages.texts.empty());
}

TEST_F(ClassifyCommands, RemovingNonMobileEntries) {
  dir.write("pas.dt", "[config]\r\nskin=3\r\nhm=13;15\r\n");
  start();
  // Four entries go: ten digits, a prefix of 16, a letter at the end, and a byte order mark before
  // ten digits. The empty one stays and is not counted. The last literal is split because the \xBF
  // escape would otherwise swallow the digits after it.
  window->replaceList(ListSide::Source,
                      listOf({"13812345678", "1381234567", "16612345678", "1381234567x", "", "\xEF\xBB\xBF" "1381234567"}));
  click("spSkinButton17");
  EXPECT_EQ(contents(window->sourceNumbers()), (std::vector<std::string>{"13812345678", ""}));
  EXPECT_EQ(messages.texts.back(), "共清除[4]个非手机号码！");
  EXPECT_FALSE(child("pro1")->isVisible());

  window->replaceList(ListSide::Source, NumberList());
  click("spSkinButton17");
  EXPECT_EQ(messages.texts.back(), "共清除[0]个非手机号码！");
}

TEST_F(ClassifyCommands, RemovingNonLandlineEntries) {
  writeRegions();
  start();
  click("btntel");
  // 0755 with nine more digits, a number lacking its leading 0 and one ending in a letter go,
  // which makes three. 0755 and 010 followed by eight digits stay, as does the empty entry.
  window->replaceList(ListSide::Source,
                      listOf({"0755123456789", "75512345678", "075512345678", "07551234567a", "", "01012345678"}));
  click("spSkinButton24");
  EXPECT_EQ(contents(window->sourceNumbers()), (std::vector<std::string>{"075512345678", "", "01012345678"}));
  EXPECT_EQ(messages.texts.back(), "共清除[3]个非固话号码！");
}

TEST_F(ClassifyCommands, WithNothingToJudgeByNothingIsRemoved) {
  // The mobile command without mobile prefixes, the landline one without area codes.
  const struct {
    const char* name;
    const char* settings;
    bool regions;
    const char* mode;
    const char* button;
    const char* message;
  } cases[] = {
      {"no hm", "[config]\r\nskin=3\r\n", true, "btnmob", "spSkinButton17", kMobilePrefixesEmptyMessage},
      {"hm without two digits", "[config]\r\nhm=1;3\r\n", true, "btnmob", "spSkinButton17",
       kMobilePrefixesEmptyMessage},
      {"no region file", "[config]\r\nhm=13\r\n", false, "btntel", "spSkinButton24", kRegionTableEmptyMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("pas.dt", c.settings);
    // The cases share one folder, so the region file of an earlier one has to go before the third,
    // which runs without it.
    std::filesystem::remove(dir.path() / "des.dll");
    if (c.regions) writeRegions();
    start();
    click(c.mode);
    const NumberList entries = listOf({"13812345678", "075512345678", "abc", ""});
    window->replaceList(ListSide::Source, entries);
    // Cleared so that the exact comparison below sees only what the command itself said.
    messages.texts.clear();
    click(c.button);
    EXPECT_EQ(contents(window->sourceNumbers()), contents(entries));
    EXPECT_EQ(messages.texts, std::vector<std::string>{c.message});
    // Dropped so that the next case reads its own files in a new start-up.
    window.reset();
  }
}

// The FF pairs are joined to the text as raw bytes, outside toGbk, so they reach the file
// unchanged.
TEST_F(ClassifyCommands, AnOddPairInTheRegionFileCostsOnlyItsLine) {
  // A bad pair on the skipped first line, one in a record line and one after the end marker:
  // start-up goes on, and the prefixes read after the region table are there.
  dir.write("des.dll", "\xFF\xFF\r\n" + toGbk("0755 广东-深圳\r\n") + "020 \xFF\xFF-x\r\n" +
                           toGbk("010 北京-北京\r\n**** 手机号段********\r\n") + "\xFF\xFF\r\n");
  dir.write("pas.dt", "[config]\r\nskin=3\r\nhm=13\r\n");
  start();
  ASSERT_NE(window->areaUnit(), nullptr);
  EXPECT_TRUE(window->areaUnit()->HasAreaCode("075512345678"));
  EXPECT_TRUE(window->areaUnit()->HasAreaCode("01012345678"));
  // The 020 record is lost with its bad pair, while 0755 before it and 010 after it are kept.
  EXPECT_FALSE(window->areaUnit()->HasAreaCode("02012345678"));
  EXPECT_EQ(window->prefixes().hm, "13");
  window->replaceList(ListSide::Source, listOf({"13812345678", "abc"}));
  click("spSkinButton17");
  EXPECT_EQ(contents(window->sourceNumbers()), (std::vector<std::string>{"13812345678"}));
}

}  // namespace
}  // namespace vornix::test
