/*
 * Drives the main window's segment and area-code dialogs with simulated clicks and keys, then
 * checks their lists, totals, messages and the numbers they put in the source list. Each test
 * writes its installation with install(), calls start(), and opens a dialog by clicking a button
 * known by its object name. Widgets are looked up by object name too, so renaming one breaks these
 * tests. Work on the source list can outlast the click that starts it, so waitIdle() comes before
 * the result is read. A closed dialog lives on until its deferred deletion is processed, which
 * some tests force by hand.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <fstream>

#include "app/segment_entry.h"
#include "app/segment_picker.h"
#include "window_fixture.h"

namespace vornix::test {
namespace {

class SegmentDialogs : public WindowTest {
protected:
  //! An installation with regions, prefixes and a small segment database.
  void install(const char* csv = kSegments) {
    // The carrier tests rest on these prefixes: ydhm picks 1380755 from 深圳's segments and dxhm
    // picks 1330755. The trailing semicolon of lthm matters to them as well, so keep it.
    dir.write("pas.dt", "[config]\r\nskin=3\r\nhm=13;18\r\nydhm=138;139\r\nlthm=130;186;\r\ndxhm=133\r\n");
    // Written in GBK, a heading line and then one code and place a line. 深圳 stands on two lines,
    // 0755 and 0756, with 广州 between them; the duplicate tree node and the city with two codes
    // both come from this.
    dir.write("des.dll", toGbk("区号 省份-城市\r\n0755 广东-深圳\r\n020 广东-广州\r\n0756 广东-深圳\r\n"
                               "010 北京-北京\r\n"));
    if (csv) {
      // A null csv leaves the installation without a database. Otherwise an external tool turns
      // the rows into Data/data.db; its output is discarded, so only the exit status tells of a
      // failure.
      dir.write("segments.csv", csv);
      const std::string command = std::string(VORNIX_TEST_MKDB_EXE) + " " + dir.file("segments.csv") + " " +
                                  dir.file("Data/data.db") + " >/dev/null 2>&1";
      ASSERT_EQ(std::system(command.c_str()), 0);
    }
  }
  // Null when the window has no such dialog, which is also how a test sees that a click opened
  // nothing.
  template <class Dialog>
  Dialog* dialog(const char* name) {
    return window->findChild<Dialog*>(QString::fromLatin1(name));
  }
  Tfselmob* openPicker() {
    click("spSkinButton14");
    return dialog<Tfselmob>("fselmob");
  }
  // Clicks the first node with exactly this text, so of the two 深圳 nodes the upper one. It returns
  // void because a fatal assertion needs that; the assertion leaves before first() is called on an
  // empty result.
  static void clickNode(QTreeWidget* tree, const QString& text) {
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    // Opens collapsed parents and brings the node into view. Without this its rectangle could be
    // empty or lie outside the viewport, and the click would miss it.
    tree->scrollToItem(found.first());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found.first()).center());
  }
  // Reads column 0 of the model in row order, not what is painted, so rows scrolled out of view
  // count too. It serves the QListView and the QListWidget alike.
  static std::vector<std::string> listed(QAbstractItemView* view) {
    std::vector<std::string> out;
    for (int r = 0; r < view->model()->rowCount(); ++r)
      out.push_back(view->model()->index(r, 0).data().toString().toStdString());
    return out;
  }
  // The label must exist, as the result of the lookup is dereferenced at once.
  static QString text(QWidget* root, const char* name) {
    return root->findChild<QLabel*>(QString::fromLatin1(name))->text();
  }
  // Reports a missing child by its name but does not stop the test; the caller gets the null. The
  // default QWidget is enough where only the enabled state matters.
  template <class W = QWidget>
  static W* part(QWidget* root, const char* name) {
    W* w = root->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  // The rows for 深圳 are out of order, so a sorted list proves that the picker orders them. The row
  // with an empty city belongs to 广东 alone and must not turn up under 广州.
  static constexpr const char* kSegments =
      "province,city,number\n广东,深圳,1380755\n广东,深圳,1330755\n广东,深圳,1860755\n广东,广州,1390200\n"
      "广东,,1390000\n北京,北京,1391000\n";
};

TEST_F(SegmentDialogs, ThePickerShowsTheRegionTreeAndOpensOnce) {
  install();
  start();
  Tfselmob* picker = openPicker();
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->windowTitle(), QStringLiteral("选择插入号段"));
  EXPECT_EQ(picker->size(), QSize(629, 436));
  QTreeWidget* tree = picker->tree();
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("广东"));
  ASSERT_EQ(tree->topLevelItem(0)->childCount(), 3) << "a city on two lines gets two nodes";
  EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("深圳"));
  EXPECT_EQ(tree->topLevelItem(0)->child(2)->text(0), QStringLiteral("深圳"));
  EXPECT_EQ(openPicker(), picker) << "one picker at a time";
  EXPECT_EQ(tree->topLevelItemCount(), 2) << "its tree is not filled again";
  EXPECT_FALSE(part(picker, "edts")->isEnabled());
  EXPECT_EQ(part<QLineEdit>(picker, "edts")->maxLength(), 7);
  EXPECT_TRUE(part<QRadioButton>(picker, "chkall")->isChecked());
  EXPECT_EQ(text(picker, "lblall"), QStringLiteral("总计：0个号码段，共0个号码"));
  picker->close();
  // Closing only posts the deletion. It is carried out here so that the lookup by name in
  // openPicker() cannot find the old picker again.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Tfselmob* again = openPicker();
  EXPECT_NE(again, nullptr) << "a closed picker is forgotten and a new one opens";
}

TEST_F(SegmentDialogs, ThePickerQueriesOnlyAfterAClickAndFollowsTheRange) {
  install();
  start();
  Tfselmob* picker = openPicker();
  auto* list = part<QListView>(picker, "ListView1");
  QTreeWidget* tree = picker->tree();
  tree->setCurrentItem(tree->topLevelItem(0)->child(0));  // as the keyboard would
  EXPECT_TRUE(listed(list).empty()) << "no query before the first click into the tree";
  // The node is already current, so the click changes no selection. The picker has to react to the
  // click itself for this to list anything.
  clickNode(tree, QStringLiteral("深圳"));
  EXPECT_EQ(listed(list).size(), 3u) << "a click on the node already current lists it";

  clickNode(tree, QStringLiteral("广州"));
  EXPECT_EQ(listed(list), (std::vector<std::string>{"1390200"}));
  clickNode(tree, QStringLiteral("深圳"));
  EXPECT_EQ(listed(list), (std::vector<std::string>{"1330755", "1380755", "1860755"}));
  // A segment is the first seven digits of an 11-digit number and stands for the 10000 endings
  // 0000 to 9999, hence 3 segments and 30000 numbers.
  EXPECT_EQ(text(picker, "lblall"), QStringLiteral("总计：3个号码段，共30000个号码"));
  EXPECT_EQ(text(picker, "lblsel"), QStringLiteral("选中：0个号码段，共0个号码"));

  // The cases run on the region clicked last, 深圳. The empty item in lthm matches every segment, so
  // chklt lists all three and not just 1860755. ydhm and dxhm have no empty item and leave one
  // segment each.
  const struct {
    const char* radio;
    std::vector<std::string> segments;
  } carriers[] = {{"chkyd", {"1380755"}},
                  {"chklt", {"1330755", "1380755", "1860755"}},  // "130;186;" ends with an empty item
                  {"chkdx", {"1330755"}},
                  {"chkall", {"1330755", "1380755", "1860755"}}};
  // The tree is not clicked in this loop: once a region has been clicked, changing the radio
  // button is enough to run the query again.
  for (const auto& c : carriers) {
    part<QRadioButton>(picker, c.radio)->click();
    EXPECT_EQ(listed(list), c.segments) << c.radio;
  }

  part<QRadioButton>(picker, "chkding")->click();
  auto* start = part<QLineEdit>(picker, "edts");
  auto* end = part<QLineEdit>(picker, "edte");
  EXPECT_TRUE(start->isEnabled() && end->isEnabled());
  EXPECT_EQ(listed(list).size(), 3u) << "no bounds yet: the list keeps what it showed";
  QTest::keyClicks(start, QStringLiteral("13x30755"));
  EXPECT_EQ(start->text(), QStringLiteral("1330755")) << "typed letters are dropped";
  QTest::keyClicks(end, QStringLiteral("138075"));
  EXPECT_EQ(listed(list).size(), 3u) << "six digits of the second bound: no query yet";
  // The seventh digit completes the second bound and starts the query. Both bounds are inclusive:
  // 1330755 and 1380755 are listed, 1860755 lies above the end.
  QTest::keyClicks(end, QStringLiteral("5"));
  EXPECT_EQ(listed(list), (std::vector<std::string>{"1330755", "1380755"}));
  start->setText(QStringLiteral("1390000"));
  // The End key changes no text; it gives the second bound a key event while both bounds are full.
  // The range is now 1390000 to 1380755, which no segment can meet, and that counts as an empty
  // result, not as an error.
  QTest::keyClick(end, Qt::Key_End);
  EXPECT_TRUE(listed(list).empty()) << "start above end";
  EXPECT_EQ(text(picker, "lblall"), QStringLiteral("总计：0个号码段，共0个号码"));
}

// Follows an insert from the selection to the source list: the totals while selecting, the order
// of the numbers, the page shown and the closing of the picker.
TEST_F(SegmentDialogs, InsertReplacesTheSourceWithTheSelectedSegmentsNumbers) {
  install();
  start();
  window->replaceList(ListSide::Source, numbered(300));
  click("btnnext");  // the view on a later page: the insert must show the first again
  ASSERT_EQ(window->sourcePage(), 2);
  Tfselmob* picker = openPicker();
  clickNode(picker->tree(), QStringLiteral("深圳"));
  auto* list = part<QListView>(picker, "ListView1");
  // Row 2 is selected before row 0, so the order of selection differs from that of the list. The
  // check of source[10000] below depends on this.
  list->selectionModel()->select(list->model()->index(2, 0), QItemSelectionModel::Select);
  list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select);
  EXPECT_EQ(text(picker, "lblsel"), QStringLiteral("选中：2个号码段，共20000个号码"));
  list->selectionModel()->select(list->model()->index(2, 0), QItemSelectionModel::Deselect);
  EXPECT_EQ(text(picker, "lblsel"), QStringLiteral("选中：1个号码段，共10000个号码")) << "the total follows a deselection";
  list->selectionModel()->select(list->model()->index(2, 0), QItemSelectionModel::Select);
  // Becomes null when the picker is deleted, whereas the raw pointer would dangle after the insert
  // closes it.
  QPointer<Tfselmob> closing = picker;
  part<QPushButton>(picker, "btnskin")->click();
  waitIdle();
  const NumberList& source = window->sourceNumbers();
  ASSERT_EQ(source.size(), 20000u) << "the old entries are gone";
  // Entry i is made of segment i / 10000 and the four digits of i % 10000. So 9999 is the last
  // number of 1330755, and 10000 is the first of 1860755, the next selected row.
  EXPECT_EQ(source[0], "13307550000");
  EXPECT_EQ(source[9999], "13307559999");
  EXPECT_EQ(source[10000], "18607550000") << "segments in the list's order";
  EXPECT_EQ(source[19999], "18607559999");
  EXPECT_EQ(window->sourcePage(), 1);
  // 209 pages for 20000 entries means 96 to a page: 208 full pages hold 19968, and the last one
  // holds the other 32.
  EXPECT_EQ(window->sourcePageCount(), 209);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(closing.isNull()) << "the picker closed";

  // Nothing selected: nothing changes.
  picker = openPicker();
  // The new query leaves the list without a selection. Had its one segment been inserted, the
  // source would now hold 10000 entries instead of 20000.
  clickNode(picker->tree(), QStringLiteral("广州"));
  part<QPushButton>(picker, "btnskin")->click();
  waitIdle();
  EXPECT_EQ(window->sourceNumbers().size(), 20000u);
}

TEST_F(SegmentDialogs, AQueryErrorIsReportedAndChangesNothing) {
  install();
  start();
  Tfselmob* picker = openPicker();
  ASSERT_NE(picker, nullptr);
  auto* list = part<QListView>(picker, "ListView1");
  clickNode(picker->tree(), QStringLiteral("深圳"));
  ASSERT_EQ(listed(list).size(), 3u);
  // One selected row lets the test show later that a failed query keeps the selection as well as
  // the rows.
  list->selectionModel()->select(list->model()->index(1, 0), QItemSelectionModel::Select);
  ASSERT_TRUE(messages.texts.empty());
  // The open database's file becomes something else: the next query fails.
  {
    // Opening for both input and output overwrites the file from its start without truncating or
    // replacing it, so the picker's open database sees the change. The enclosing block closes the
    // stream, which flushes the bytes before the next query.
    std::ofstream broken(dir.file("Data/data.db"), std::ios::binary | std::ios::in | std::ios::out);
    ASSERT_TRUE(broken.is_open());
    broken << std::string(8192, 'x');
  }
  clickNode(picker->tree(), QStringLiteral("广州"));
  ASSERT_EQ(messages.texts.size(), 1u);
  EXPECT_EQ(messages.captions[0], "提示");
  // rfind with position 0 can match only at the start, so this compares the beginning of the
  // message and leaves the detail after the bracket free.
  EXPECT_EQ(messages.texts[0].rfind("号码段查询失败：无法读取号码段数据库（", 0), 0u) << messages.texts[0];
  EXPECT_NE(messages.texts[0].find("file is encrypted or is not a database"), std::string::npos) << "the detail stays";
  EXPECT_EQ(listed(list), (std::vector<std::string>{"1330755", "1380755", "1860755"})) << "the list keeps what it showed";
  EXPECT_EQ(text(picker, "lblall"), QStringLiteral("总计：3个号码段，共30000个号码"));
  EXPECT_EQ(text(picker, "lblsel"), QStringLiteral("选中：1个号码段，共10000个号码"));
}

// With chkding checked, a missing bound stops the query before it starts. The list and the totals
// must then stay those of the last query, even when another region is clicked.
TEST_F(SegmentDialogs, AnEmptyBoundTakesTheFocusAndRunsNoQuery) {
  install();
  start();
  Tfselmob* picker = openPicker();
  auto* list = part<QListView>(picker, "ListView1");
  auto* start = part<QLineEdit>(picker, "edts");
  auto* end = part<QLineEdit>(picker, "edte");
  clickNode(picker->tree(), QStringLiteral("深圳"));
  ASSERT_EQ(listed(list).size(), 3u);
  part<QRadioButton>(picker, "chkding")->click();
  // focusWidget() names the child that last took the focus inside the picker, so the check holds
  // even if the window system never activates the window.
  EXPECT_EQ(picker->focusWidget(), start) << "both bounds empty: the start first";
  EXPECT_EQ(listed(list).size(), 3u);
  QTest::keyClicks(start, QStringLiteral("1380755"));
  clickNode(picker->tree(), QStringLiteral("广州"));
  EXPECT_EQ(picker->focusWidget(), end);
  EXPECT_EQ(listed(list), (std::vector<std::string>{"1330755", "1380755", "1860755"})) << "no query ran";
  EXPECT_EQ(text(picker, "lblall"), QStringLiteral("总计：3个号码段，共30000个号码"));
  EXPECT_EQ(picker->currentRegion(), "广州") << "the region is taken all the same";
}

TEST_F(SegmentDialogs, AnEmptyCarrierSettingListsTheWholeRegion) {
  install();
  // China Unicom's setting is missing, the other two are empty.
  dir.write("pas.dt", "[config]\r\nskin=3\r\nhm=13;18\r\nydhm=\r\ndxhm=\r\n");
  start();
  Tfselmob* picker = openPicker();
  auto* list = part<QListView>(picker, "ListView1");
  clickNode(picker->tree(), QStringLiteral("深圳"));
  const std::vector<std::string> all = listed(list);
  ASSERT_EQ(all.size(), 3u);
  for (const char* radio : {"chkyd", "chklt", "chkdx"}) {
    // Going back to the unfiltered list first keeps the result of one carrier from depending on
    // the carrier before it.
    part<QRadioButton>(picker, "chkall")->click();
    part<QRadioButton>(picker, radio)->click();
    EXPECT_EQ(listed(list), all) << radio;
    EXPECT_EQ(text(picker, "lblall"), QStringLiteral("总计：3个号码段，共30000个号码")) << radio;
  }
}

// Each step types or pastes into a fresh entry and presses Enter. A refused entry must stay open
// with one message; an accepted one must close and replace the source with the 10000 numbers of
// its segment.
TEST_F(SegmentDialogs, TheTypedEntryChecksByModeAndTakesEnterAsOk) {
  install();
  start();
  window->replaceList(ListSide::Source, numbered(5));
  struct Step {
    const char* mode;
    const char* typed;
    const char* kept;      // what the edit holds after the key filter and its length limit
    const char* message;   // nullptr: accepted
    const char* first;     // the first number then
    bool pasted = false;   // put in as the edit's menu pastes, past the key filter
  };
  // 1400013 has seven digits but begins with neither 13 nor 18, the items of hm. From 13a800139
  // the letter is dropped and the limit of seven cuts the last digit, giving 1380013. Landline
  // entries may have eight digits, so 075512345 loses only its 5. 0571 is no code in des.dll.
  // Pasted letters get past the key filter, and the check on Enter refuses them.
  const Step steps[] = {
      {"btnmob", "138001", "138001", "号段必须为7位数", nullptr},
      {"btnmob", "1400013", "1400013", "输入的号码段不是一个有效的值！", nullptr},
      {"btnmob", "13a800139", "1380013", nullptr, "13800130000"},
      {"btnmob", "138ab13", "138ab13", "输入的号码段不是一个有效的值！", nullptr, true},
      {"btntel", "0755123", "0755123", nullptr, "07551230000"},
      {"btntel", "075512345", "07551234", nullptr, "075512340000"},
      {"btntel", "0571123", "0571123", "输入的号码段不是一个有效的值！", nullptr},
      {"btntel", "075512", "075512", "号段必须为7-8位数", nullptr},
      {"btntel", "0755a12", "0755a12", "输入的号码段不是一个有效的值！", nullptr, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.typed);
    click(s.mode);
    click(std::string(s.mode) == "btnmob" ? "spSkinButton9" : "spSkinButton3");
    auto entries = window->findChildren<Tfrminput*>();
    // Exactly one entry also proves that the entry of the step before is gone.
    ASSERT_EQ(entries.size(), 1);
    Tfrminput* entry = entries.first();
    QPointer<Tfrminput> closing = entry;
    QCoreApplication::processEvents();
    EXPECT_EQ(text(entry, "spSkinLabel1"), std::string(s.mode) == "btnmob" ? QStringLiteral("7位数，不包含最后4位")
                                                                          : QStringLiteral("7-8位数，不包含最后4位"));
    auto* edit = part<QLineEdit>(entry, "edttxt");
    if (s.pasted) {
      QGuiApplication::clipboard()->setText(QString::fromLatin1(s.typed));
      edit->paste();
    } else {
      QTest::keyClicks(edit, QString::fromLatin1(s.typed));
    }
    EXPECT_EQ(edit->text(), QString::fromLatin1(s.kept));
    // Drops the messages of earlier steps, since the check below compares the whole list.
    messages.texts.clear();
    QTest::keyClick(edit, Qt::Key_Return);
    waitIdle();
    if (s.message) {
      EXPECT_EQ(messages.texts, std::vector<std::string>{s.message});
      // Fatal on purpose: the next lines use the raw pointer, which is valid only while the entry
      // exists.
      ASSERT_TRUE(closing && closing->isVisible()) << "a refused entry stays open";
      EXPECT_EQ(entry->focusWidget(), edit);
      part<QPushButton>(entry, "spSkinButton1")->click();
    } else {
      EXPECT_TRUE(messages.texts.empty());
      ASSERT_EQ(window->sourceNumbers().size(), 10000u);
      EXPECT_TRUE(closing.isNull() || !closing->isVisible()) << "an accepted entry closes";
      EXPECT_EQ(window->sourceNumbers()[0], s.first);
    }
    // Deletes the closed entry now; otherwise the next step would find two.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(SegmentDialogs, TheLandlinePickerListsTheCodesOfTheClickedRegion) {
  install();
  start();
  click("btntel");
  click("spSkinButton7");
  auto* picker = dialog<Tfselput>("fselput");
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->size(), QSize(509, 371));
  auto* codes = part<QListWidget>(picker, "listsel");
  clickNode(picker->tree(), QStringLiteral("广东"));
  // The codes come out sorted: 020 precedes 0755, although des.dll names 0755 first.
  EXPECT_EQ(listed(codes), (std::vector<std::string>{"020", "0755", "0756"}));
  clickNode(picker->tree(), QStringLiteral("北京"));
  EXPECT_EQ(listed(codes), (std::vector<std::string>{"010"}));
  const auto cities = picker->tree()->findItems(QStringLiteral("深圳"), Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(cities.size(), 2);
  // Clicked by hand because clickNode() would take the upper node. This one comes from the 0756
  // line, yet it lists 0755 too: codes are gathered by the city's name, not by the node's own
  // line.
  picker->tree()->scrollToItem(cities[1]);
  QTest::mouseClick(picker->tree()->viewport(), Qt::LeftButton, {}, picker->tree()->visualItemRect(cities[1]).center());
  EXPECT_EQ(listed(codes), (std::vector<std::string>{"0755", "0756"})) << "each code once";
  click("spSkinButton7");
  EXPECT_EQ(window->findChildren<Tfselput*>().size(), 1);
}

// Both dialogs are opened before the sort begins, so the test sees them lose their OK while open
// and get it back when the source is released.
TEST_F(SegmentDialogs, WhileTheSourceListIsHeldNoDialogFillsIt) {
  install();
  start();
  // Large enough to keep the sort running through the checks below, which mean something only
  // while the list is held.
  window->replaceList(ListSide::Source, numbered(300000));
  Tfselmob* picker = openPicker();
  click("spSkinButton9");
  Tfrminput* entry = window->findChildren<Tfrminput*>().value(0);
  ASSERT_NE(entry, nullptr);
  click("spSkinButton11");  // a sort holds the source list
  ASSERT_TRUE(window->isHeld(ListSide::Source));
  EXPECT_FALSE(part(picker, "btnskin")->isEnabled());
  EXPECT_FALSE(part(entry, "btnskin")->isEnabled());
  // The window refuses by itself too, so the rule does not rest on the disabled buttons alone.
  EXPECT_FALSE(window->insertSegments({"1380013"}));
  // Enter does what the disabled OK does: nothing, not even the check of a short segment.
  auto* edit = part<QLineEdit>(entry, "edttxt");
  QTest::keyClicks(edit, QStringLiteral("138001"));
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_TRUE(entry->isVisible());
  ASSERT_TRUE(window->isHeld(ListSide::Source)) << "the sort ended too soon for this test";
  waitIdle();
  EXPECT_TRUE(part(picker, "btnskin")->isEnabled());
  EXPECT_TRUE(part(entry, "btnskin")->isEnabled());
  EXPECT_EQ(window->sourceNumbers().size(), 300000u);
  // The six digits typed during the sort are still in the edit; this one makes them 1380013, a
  // valid segment.
  QTest::keyClicks(edit, QStringLiteral("3"));
  QTest::keyClick(edit, Qt::Key_Return);
  waitIdle();
  EXPECT_TRUE(messages.texts.empty());
  ASSERT_EQ(window->sourceNumbers().size(), 10000u) << "with OK enabled again, Enter is OK";
  EXPECT_EQ(window->sourceNumbers()[0], "13800130000");
}

}  // namespace
}  // namespace vornix::test
