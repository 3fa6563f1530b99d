#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QListView>
#include <QSpinBox>
#include <QTest>

#include <memory>

#include <string>
#include <vector>

#include "window_fixture.h"

namespace vornix::test {
namespace {

using ListKeys = WindowTest;

//! The numbers `numbered` gives for entries first..last (1-based), one a line.
QString lines(std::initializer_list<int> entries) {
  QString text;
  for (int n : entries) text += QString::number(13800000000LL + n) + QLatin1Char('\n');
  return text;
}

void pick(QListView* view, int row, QItemSelectionModel::SelectionFlags how = QItemSelectionModel::Select) {
  view->selectionModel()->select(view->model()->index(row, 0), how);
}

struct ListUnderKeys {
  ListSide side;
  const char* view;
  const char* next;
  const char* prev;
  int pageSize;
};
const ListUnderKeys kLists[] = {{ListSide::Source, "listview", "btnnext", "btnpre", Tfhmain::PageSize},
                                {ListSide::Target, "listd", "btnDnext", "btnDpre", Tfhmain::TargetPageSize}};

// Ctrl+A takes the whole list, not only the page; a pick on a later page changes the whole
// selection, Ctrl+C puts it on the system clipboard in list order and Delete removes it.
TEST_F(ListKeys, CtrlAPicksTheWholeListAndCtrlCAndDeleteActOnIt) {
  start();
  for (const ListUnderKeys& l : kLists) {
    SCOPED_TRACE(l.view);
    const int entries = 2 * l.pageSize + 5;  // three pages
    window->replaceList(l.side, numbered(entries));
    auto* view = child<QListView>(l.view);
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    click(l.next);
    click(l.next);
    EXPECT_EQ(view->selectionModel()->selectedIndexes().size(), 5) << "the last page shows its part selected";
    pick(view, 1, QItemSelectionModel::Deselect);  // entry 2 * pageSize + 2 left out
    click(l.prev);
    EXPECT_EQ(view->selectionModel()->selectedIndexes().size(), l.pageSize);
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    const QStringList copied = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(copied.size(), entries - 1);
    EXPECT_EQ(copied.front(), QStringLiteral("13800000001"));
    EXPECT_FALSE(copied.contains(QString::number(13800000000LL + 2 * l.pageSize + 2)));
    QTest::keyClick(view, Qt::Key_Delete);
    waitIdle();
    const NumberList& left = l.side == ListSide::Source ? window->sourceNumbers() : window->targetNumbers();
    EXPECT_EQ(contents(left), std::vector<std::string>{std::to_string(13800000000LL + 2 * l.pageSize + 2)});
    EXPECT_TRUE(messages.texts.empty());
  }
}

// Picks on two pages survive paging: Ctrl+C copies both, in list order, and Delete removes only
// them. Nothing picked: neither changes anything.
TEST_F(ListKeys, PicksOnSeveralPagesSurvivePaging) {
  start();
  window->replaceList(ListSide::Source, numbered(200));
  auto* view = child<QListView>("listview");
  QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(view, Qt::Key_Delete);
  waitIdle();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept")) << "nothing picked, nothing copied";
  EXPECT_EQ(window->sourceNumbers().size(), 200u);

  click("btnnext");
  pick(view, 3);  // entry 100
  click("btnpre");
  EXPECT_TRUE(view->selectionModel()->selectedIndexes().isEmpty());
  pick(view, 0);  // entry 1
  click("btnnext");
  EXPECT_EQ(view->selectionModel()->selectedIndexes().size(), 1) << "the pick of page 2 is still shown";
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), lines({1, 100}));
  QTest::keyClick(view, Qt::Key_Delete);
  waitIdle();
  ASSERT_EQ(window->sourceNumbers().size(), 198u);
  EXPECT_EQ(window->sourceNumbers()[0], "13800000002");
  EXPECT_EQ(window->sourceNumbers()[98], "13800000101");
  EXPECT_TRUE(view->selectionModel()->selectedIndexes().isEmpty()) << "a changed list starts unpicked";
}

TEST_F(ListKeys, EnterInAPageBoxJumps) {
  start();
  window->replaceList(ListSide::Source, numbered(1100));  // 12 pages
  window->replaceList(ListSide::Target, numbered(1100));  // 9 pages
  for (auto [box, typed, shown] : {std::tuple{"btnnum", 5, 5}, std::tuple{"btnDnum", 99, 9}}) {
    auto* spin = child<QSpinBox>(box);
    spin->clear();
    QTest::keyClicks(spin, QString::number(typed));
    QTest::keyClick(spin, Qt::Key_Return);
    const int page = spin == child<QSpinBox>("btnnum") ? window->sourcePage() : window->targetPage();
    EXPECT_EQ(page, shown) << box;
    EXPECT_EQ(spin->value(), shown) << box;
  }
}

using SystemClipboard = WindowTest;

// What another program copied is pasted by the import rule (an empty list takes every line, a
// full one the non-empty ones), by the button and by Ctrl+V in the source list; "复制" puts the
// list on the system clipboard and makes the own copy the newer again, pasted once.
TEST_F(SystemClipboard, TextFromElsewhereIsPastedUntilTheOwnCopyIsNewer) {
  start();
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(QStringLiteral("13800000001\r\n\r\n13800000002\n"));
  click("spSkinButton15");
  waitIdle();
  EXPECT_EQ(contents(window->sourceNumbers()), (std::vector<std::string>{"13800000001", "", "13800000002"}));
  QTest::keyClick(child<QListView>("listview"), Qt::Key_V, Qt::ControlModifier);
  waitIdle();
  EXPECT_EQ(window->sourceNumbers().size(), 5u) << "the non-empty lines appended";
  QTest::keyClick(child<QListView>("listd"), Qt::Key_V, Qt::ControlModifier);
  waitIdle();
  EXPECT_EQ(window->sourceNumbers().size(), 5u) << "the target list has no paste";
  EXPECT_TRUE(window->targetNumbers().empty());

  click("spSkinButton18");
  EXPECT_EQ(messages.texts, std::vector<std::string>{"复制成功！"});
  EXPECT_EQ(clipboard->text(), QStringLiteral("13800000001\n\n13800000002\n13800000001\n13800000002\n"));
  click("spSkinButton15");
  click("spSkinButton15");
  waitIdle();
  EXPECT_EQ(window->sourceNumbers().size(), 10u) << "the own copy, once";
  EXPECT_TRUE(window->clipboardNumbers().empty());

  clipboard->setText(QStringLiteral("中文"));
  click("spSkinButton8");
  waitIdle();
  ASSERT_EQ(window->sourceNumbers().size(), 11u);
  EXPECT_EQ(window->sourceNumbers()[10], "中文") << "the text's characters as UTF-8";
}

// Above the limit (shrunk to 5 here) "复制" and Ctrl+C leave the system clipboard alone and say so;
// the own copy is whole and is what a paste takes.
TEST_F(SystemClipboard, AListAboveTheLimitStaysTheProgramsOwn) {
  StartupOptions options{appDir(), &chooser, true, std::string()};
  options.maxClipboardEntries = 5;
  window = std::make_unique<Tfhmain>(options);
  window->show();
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(QStringLiteral("before"));
  window->replaceList(ListSide::Source, numbered(6));
  window->replaceList(ListSide::Target, numbered(5, 100));
  click("spSkinButton18");
  EXPECT_EQ(messages.texts, std::vector<std::string>{"复制成功！\n号码超过5个，只复制到本程序内，未放入系统剪贴板。"});
  EXPECT_EQ(clipboard->text(), QStringLiteral("before"));
  EXPECT_EQ(window->clipboardNumbers().size(), 6u);
  QTest::keyClick(child<QListView>("listview"), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(child<QListView>("listview"), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(messages.texts.size(), 2u);
  EXPECT_EQ(clipboard->text(), QStringLiteral("before"));
  click("spSkinButton15");
  waitIdle();
  EXPECT_EQ(window->sourceNumbers().size(), 12u) << "the own copy";

  click("spSkinButton33");  // five entries fit
  EXPECT_EQ(clipboard->text(), lines({100, 101, 102, 103, 104}));
  EXPECT_EQ(messages.texts.size(), 2u) << "copying the target list says nothing";
}

}  // namespace
}  // namespace vornix::test
