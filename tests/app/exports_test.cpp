#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <algorithm>
#include <filesystem>

#include "app/export_dialogs.h"
#include "window_fixture.h"

namespace vornix::test {
namespace {

class Exports : public WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    std::filesystem::create_directory(dir.path() / "out");
  }
  //! The files of the output folder, by name, with their contents.
  std::vector<std::pair<std::string, std::string>> written() {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() / "out"))
      if (e.is_regular_file()) files.emplace_back(e.path().filename().string(), readFile(e.path().string()));
    std::sort(files.begin(), files.end());
    return files;
  }
  void answer(const char* name) { chooser.answers = {QString::fromStdString(dir.file(std::string("out/") + name))}; }
  template <class Dialog>
  Dialog* only() {
    const auto all = window->findChildren<Dialog*>();
    EXPECT_EQ(all.size(), 1);
    return all.value(0);
  }
  static std::string lines(std::initializer_list<const char*> entries) {
    std::string text;
    for (const char* e : entries) text += std::string(e) + "\r\n";
    return text;
  }
};

TEST_F(Exports, AnEmptyListIsSaidAndNothingOpens) {
  start();
  window->replaceList(ListSide::Source, numbered(3));  // the target list is the one exported
  for (const char* button : {"btnall", "btnfp", "spSkinButton34", "spSkinButton35", "spSkinButton36", "btnyy"}) {
    SCOPED_TRACE(button);
    messages.texts.clear();
    click(button);
    EXPECT_EQ(messages.texts, std::vector<std::string>{"没有可保存的号码！"});
    EXPECT_TRUE(window->findChildren<QDialog*>().isEmpty());
    EXPECT_EQ(chooser.asked, 0);
  }
}

TEST_F(Exports, ExportAllWritesOneFileAndEmptiesTheChosenList) {
  start();
  window->replaceList(ListSide::Source, listOf({"13800000001", "", "13800000002"}));
  window->replaceList(ListSide::Target, numbered(4));
  child<QRadioButton>("chksrc")->click();
  chooser.answers = {QString()};  // cancelled: nothing happens
  click("btnall");
  waitIdle();
  EXPECT_TRUE(written().empty());
  EXPECT_EQ(window->sourceNumbers().size(), 3u);

  answer("a.b.txt");
  click("btnall");
  waitIdle();
  EXPECT_EQ(written(), (std::vector<std::pair<std::string, std::string>>{
                           {"a.b_3条.txt", lines({"13800000001", "", "13800000002"})}}));
  EXPECT_TRUE(window->sourceNumbers().empty());
  EXPECT_EQ(window->targetNumbers().size(), 4u) << "the other list is untouched";
  EXPECT_EQ(messages.texts, std::vector<std::string>{"导出成功！"});
  EXPECT_FALSE(child("pro1")->isVisible());
}

TEST_F(Exports, BatchesAskForAPositiveSize) {
  start();
  window->replaceList(ListSide::Target, numbered(12));
  click("btnfp");
  auto* dialog = only<Tfrmselpara>();
  ASSERT_NE(dialog, nullptr);
  auto* size = dialog->findChild<QSpinBox*>(QStringLiteral("edttxt"));
  EXPECT_EQ(size->value(), 5000);
  size->setValue(0);
  dialog->findChild<QPushButton*>(QStringLiteral("btnskin"))->click();
  EXPECT_EQ(messages.texts, std::vector<std::string>{"号码数必须大于“0”"});
  EXPECT_TRUE(dialog->isVisible());
  size->setValue(5);
  answer("list");
  dialog->findChild<QPushButton*>(QStringLiteral("btnskin"))->click();
  waitIdle();
  const auto files = written();
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].first, "list-1_5条.txt");
  EXPECT_EQ(files[2].first, "list-3_2条.txt");
  EXPECT_TRUE(window->targetNumbers().empty());
}

TEST_F(Exports, EntriesInNoFileStayInTheList) {
  start();
  window->replaceList(ListSide::Target, listOf({"13500000001", "13", "13600000001", "", "13500000002"}));
  click("spSkinButton34");
  auto* dialog = only<Tfrmselpre>();
  ASSERT_NE(dialog, nullptr);
  click("spSkinButton34");
  EXPECT_EQ(window->findChildren<Tfrmselpre*>().size(), 1) << "the open dialog is shown again";
  auto* length = dialog->findChild<QSpinBox*>(QStringLiteral("edttxt"));
  length->setValue(3);
  answer("list.txt");
  QTest::keyClick(length, Qt::Key_Return);  // Enter acts as OK
  waitIdle();
  EXPECT_EQ(written(), (std::vector<std::pair<std::string, std::string>>{
                           {"list-135_2条.txt", lines({"13500000001", "13500000002"})},
                           {"list-136_1条.txt", lines({"13600000001"})}}));
  EXPECT_EQ(contents(window->targetNumbers()), (std::vector<std::string>{"13", ""}))
      << "what went into no file is kept";
  ASSERT_EQ(messages.texts.size(), 1u);
  EXPECT_EQ(messages.texts[0].rfind("导出成功！", 0), 0u);
  EXPECT_NE(messages.texts[0].find("2个号码未写入任何文件"), std::string::npos);
}

TEST_F(Exports, RepeatRegionAndCarrier) {
  dir.write("pas.dt", "[config]\r\nskin=3\r\nhm=13\r\nydhm=138\r\nlthm=130\r\ndxhm=133\r\n");
  dir.write("des.dll", toGbk("区号 省份-城市\r\n0755 广东-深圳\r\n"));
  start();
  window->replaceList(ListSide::Target, listOf({"2", "10", "2", "3", "2", "10"}));
  answer("r.txt");
  click("spSkinButton35");
  waitIdle();
  EXPECT_EQ(written(), (std::vector<std::pair<std::string, std::string>>{
                           {"r-重复1次_1条.txt", lines({"3"})},
                           {"r-重复2次_1条.txt", lines({"10"})},
                           {"r-重复3次_1条.txt", lines({"2"})}}));

  std::filesystem::remove_all(dir.path() / "out");
  std::filesystem::create_directory(dir.path() / "out");
  click("btntel");
  window->replaceList(ListSide::Target, listOf({"075512345678", "02012345678", ""}));
  click("spSkinButton36");
  auto* area = only<Tfrmselarea>();
  area->findChild<QRadioButton*>(QStringLiteral("spSkinCheckRadioBox1"))->click();  // by city
  answer("g.txt");
  area->findChild<QPushButton*>(QStringLiteral("btnskin"))->click();
  waitIdle();
  EXPECT_EQ(written(), (std::vector<std::pair<std::string, std::string>>{
                           {"g-其他_1条.txt", lines({"02012345678"})}, {"g-深圳_1条.txt", lines({"075512345678"})}}));
  EXPECT_EQ(contents(window->targetNumbers()), std::vector<std::string>{""});

  std::filesystem::remove_all(dir.path() / "out");
  std::filesystem::create_directory(dir.path() / "out");
  click("btnmob");
  window->replaceList(ListSide::Target, listOf({"13800000001", "13800000002"}));
  answer("c.txt");
  click("btnyy");
  waitIdle();
  EXPECT_EQ(written(), (std::vector<std::pair<std::string, std::string>>{
                           {"c移动号码_2条.txt", lines({"13800000001", "13800000002"})}}))
      << "only the classes that hold numbers";
}

TEST_F(Exports, AFailedExportSaysWhichFileAndKeepsTheList) {
  start();
  window->replaceList(ListSide::Target, numbered(12));
  // The second batch's name is taken by a folder: that file cannot be put in place.
  std::filesystem::create_directory(dir.path() / "out" / "list-2_5条.txt");
  click("btnfp");
  auto* dialog = only<Tfrmselpara>();
  dialog->findChild<QSpinBox*>(QStringLiteral("edttxt"))->setValue(5);
  answer("list.txt");
  dialog->findChild<QPushButton*>(QStringLiteral("btnskin"))->click();
  waitIdle();
  ASSERT_EQ(messages.texts.size(), 1u);
  EXPECT_NE(messages.texts[0].find("list-2_5条.txt"), std::string::npos) << messages.texts[0];
  EXPECT_EQ(messages.texts[0].rfind("导出失败：文件无法写入（", 0), 0u) << messages.texts[0];
  EXPECT_EQ(window->targetNumbers().size(), 12u) << "the list keeps every entry";
  EXPECT_FALSE(child("pro1")->isVisible());
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "out" / "list-1_5条.txt")) << "what was written stays";
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out" / "list-3_2条.txt"));
}

TEST_F(Exports, NoExportOfAHeldList) {
  start();
  window->replaceList(ListSide::Target, numbered(300000));
  click("spSkinButton27");  // a sort holds the target list
  ASSERT_TRUE(window->isHeld(ListSide::Target));
  for (const char* button : {"btnall", "btnfp", "spSkinButton34", "spSkinButton35", "spSkinButton36", "btnyy"})
    EXPECT_FALSE(child(button)->isEnabled()) << button;
  waitIdle();
  for (const char* button : {"btnall", "btnfp", "spSkinButton34", "spSkinButton35", "spSkinButton36", "btnyy"})
    EXPECT_TRUE(child(button)->isEnabled()) << button;
}

}  // namespace
}  // namespace vornix::test
