// The window's messy numbers and tables: "规范号码格式" from the lists' menu, tables through
// "导入文件" and "导入表格" (chosen or dropped), and "导出为表格".

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "app/table_dialogs.h"
#include "tables/table_fixtures.h"
#include "window_fixture.h"

namespace vornix::test {
namespace {

// Adds what these tests share: picking from a view's context menu, waiting for a dialog by its
// object name, and pressing one of its buttons. A test scripts `chooser.answers` before the step
// that asks for a file, since the answer is taken from that queue the moment the window asks.
class TableWindow : public WindowTest {
protected:
  //! Right click into `view`, then the menu's entry `action`.
  void chooseFromMenu(const char* view, const char* action) {
    // The pick has to happen while the signal below is being emitted: this timer is local and dies
    // when the function returns. It is therefore started first and fires from the event loop that
    // runs while the menu is open.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&answer, action] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      // Stopped before the key is sent, as the command it triggers may run events itself and a
      // further tick would then act on the next popup.
      answer.stop();
      QAction* entry = menu->findChild<QAction*>(QString::fromLatin1(action));
      if (!entry || !entry->isEnabled()) {
        ADD_FAILURE() << "no enabled entry " << action;
        menu->close();
        return;
      }
      menu->setActiveAction(entry);
      QTest::keyClick(menu, Qt::Key_Return);
    });
    answer.start();
    Q_EMIT child<QListView>(view)->customContextMenuRequested(QPoint(10, 10));
  }
  template <class Dialog>
  Dialog* dialog(const char* objectName) {
    Dialog* d = nullptr;
    // The dialog may appear only after work in the background, so it is polled for, by default for
    // up to ten seconds. Running out of time is a nonfatal failure and gives null, which is why
    // callers assert on the result before using it.
    EXPECT_TRUE(waitUntil([&] { return (d = window->findChild<Dialog*>(QString::fromLatin1(objectName))) != nullptr; }))
        << "no dialog " << objectName;
    return d;
  }
  static void press(QWidget* dialog, const char* button) {
    auto* b = dialog->findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    ASSERT_TRUE(b->isEnabled()) << button;
    b->click();
  }
};

TEST_F(TableWindow, NormalizeRewritesTheListInPlaceAndSavesWhatItCannotRead) {
  start();
  window->replaceList(ListSide::Target, listOf({"+86 138 0013 8000", "", "abc", "(010)12345678", "13900139000",
                                                "1.38001380E+10"}));
  chooseFromMenu("listd", "actnormalize");
  auto* report = dialog<Tfrmnormalized>("frmnormalized");
  ASSERT_NE(report, nullptr);
  // Two entries are rewritten, the +86 one and the one with the area code in brackets; "abc" and
  // the exponent form are the two not recognised. The empty entry and the already plain
  // 13900139000 are in neither count.
  EXPECT_EQ(report->findChild<QLabel*>(QStringLiteral("lblreport"))->text(),
            QStringLiteral("已规范2个号码，2个号码无法识别（保留原样）"));
  EXPECT_EQ(contents(window->targetNumbers()),
            (std::vector<std::string>{"13800138000", "", "abc", "01012345678", "13900139000", "1.38001380E+10"}));
  const std::string saved = dir.file("unreadable.txt");
  chooser.answers = {QString::fromStdString(saved)};
  press(report, "btnsave");
  EXPECT_EQ(readFile(saved), "abc\r\n1.38001380E+10\r\n");
  EXPECT_EQ(messages.texts, std::vector<std::string>{"保存成功！"});
}

// One GBK CSV table: chosen through "导入文件", its column and header guessed, normalised.
constexpr const char* kCsv = "姓名,电话\r\n张三,+86 138 0013 8000\r\n李四,\r\n王五,1.38001380E+10\r\n赵六,13900139000\r\n";

TEST_F(TableWindow, ImportFileTakesTheColumnOfATable) {
  start();
  window->replaceList(ListSide::Source, listOf({"1"}));
  chooser.answers = {QString::fromStdString(dir.write("list.csv", toGbk(kCsv)))};
  click("spSkinButton6");
  auto* d = dialog<Tfrmimporttable>("frmimporttable");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->windowTitle(), QStringLiteral("导入表格"));
  EXPECT_EQ(d->findChild<QComboBox*>(QStringLiteral("cbcolumn"))->currentText(), QStringLiteral("B：电话"));
  EXPECT_TRUE(d->findChild<QCheckBox*>(QStringLiteral("chkheader"))->isChecked());
  EXPECT_TRUE(d->findChild<QCheckBox*>(QStringLiteral("chknormalize"))->isChecked());
  press(d, "btnskin");
  waitIdle();
  // Of the four data rows the one with an empty cell adds nothing; the other three follow the "1"
  // already in the list, and the exponent form is the one counted as not recognised.
  EXPECT_EQ(contents(window->sourceNumbers()),
            (std::vector<std::string>{"1", "13800138000", "1.38001380E+10", "13900139000"}));
  EXPECT_EQ(messages.texts, std::vector<std::string>{"已导入3个号码，1个号码无法识别（保留原样）"});
}

// A workbook by openpyxl, dropped under a name that does not say what it is: the second sheet
// chosen, its numeric cells taken as their digits; the drop's text file after it follows.
TEST_F(TableWindow, ADroppedWorkbookIsKnownByItsContentAndTheDropGoesOn) {
  start();
  const std::string book = dir.file("book.dat");
  runWorkbooks(dir, {"write", book, dir.write("sheets.json", R"({"sheets": [{"name": "一", "rows": [["x"]]},
      {"name": "二", "rows": [["电话"], [13800138000], ["139-0013-9000"]]}]})")});
  const std::string text = dir.write("more.txt", "13700137000\r\n");
  auto* mime = new QMimeData;
  mime->setUrls({QUrl::fromLocalFile(QString::fromStdString(book)), QUrl::fromLocalFile(QString::fromStdString(text))});
  QDropEvent drop(QPointF(500, 300), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QDragEnterEvent enter(QPoint(500, 300), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window.get(), &enter);
  QCoreApplication::sendEvent(window.get(), &drop);
  // sendEvent has handled both events by the time it returns and neither event owns the mime data,
  // so it is freed here, before the dialog is answered.
  delete mime;
  auto* d = dialog<Tfrmimporttable>("frmimporttable");
  ASSERT_NE(d, nullptr);
  d->findChild<QComboBox*>(QStringLiteral("cbsheet"))->setCurrentIndex(1);
  EXPECT_TRUE(d->findChild<QCheckBox*>(QStringLiteral("chkheader"))->isChecked());
  press(d, "btnskin");
  // Two entries come from the sheet and one from the text file. An idle moment between the two
  // files would not show that the drop is finished, so the third entry is awaited first.
  ASSERT_TRUE(waitUntil([&] { return window->sourceNumbers().size() == 3; }));
  waitIdle();
  EXPECT_EQ(contents(window->sourceNumbers()), (std::vector<std::string>{"13800138000", "13900139000", "13700137000"}));
}

// A ZIP that is no workbook, and a CSV whose quote breaks after the rows shown: each is told,
// and the list is as it was.
TEST_F(TableWindow, ABrokenTableIsToldAndChangesNothing) {
  start();
  window->replaceList(ListSide::Source, listOf({"1", "2"}));
  std::string broken = "a,b\n";
  // 300 good rows put the unclosed quote far enough down that the dialog still opens; the error is
  // met when the file is read on after the press.
  for (int i = 0; i < 300; ++i) broken += "x," + std::to_string(13800000000LL + i) + "\n";
  broken += "y,\"13900139000\n";
  const std::string zip = dir.file("notabook.xlsx");
  runWorkbooks(dir, {"raw", dir.file("x.xlsx"), dir.write("s.xml", "<worksheet/>")});
  {
    // The same archive without its workbook part: a ZIP, but no XLSX.
    const std::string command = "cd '" + dir.path().string() + "' && cp x.xlsx notabook.xlsx && zip -q -d notabook.xlsx xl/workbook.xml";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  chooser.answers = {QString::fromStdString(zip), QString::fromStdString(dir.write("broken.csv", broken))};
  click("spSkinButton6");
  waitIdle();
  // The archive is refused without a dialog: the first answer is used up, and the second click
  // gets the CSV.
  ASSERT_EQ(messages.texts.size(), 1u);
  EXPECT_TRUE(messages.texts[0].starts_with("导入文件失败：无法读取文件“" + zip + "”")) << messages.texts[0];
  click("spSkinButton6");
  auto* d = dialog<Tfrmimporttable>("frmimporttable");
  ASSERT_NE(d, nullptr);
  press(d, "btnskin");
  waitIdle();
  ASSERT_EQ(messages.texts.size(), 2u);
  EXPECT_TRUE(messages.texts[1].starts_with("导入文件失败：无法读取文件“")) << messages.texts[1];
  EXPECT_EQ(contents(window->sourceNumbers()), (std::vector<std::string>{"1", "2"}));
}

TEST_F(TableWindow, ExportTableWritesTheListChosenForExportAndKeepsIt) {
  dir.write("pas.dt", "[config]\r\nhm=13;18\r\nydhm=138\r\nlthm=130\r\ndxhm=133;189\r\n");
  start();
  const NumberList list = listOf({"13800138000", "13000001234", ""});
  window->replaceList(ListSide::Source, list);
  child<QRadioButton>("chksrc")->setChecked(true);
  const std::string out = dir.file("table.csv");
  chooser.answers = {QString::fromStdString(out)};
  chooseFromMenu("listd", "actexporttable");  // any view's menu: the list chosen for export
  waitIdle();
  EXPECT_EQ(messages.texts, std::vector<std::string>{"导出成功！"});
  // 138 and 130 in the settings name the carriers of the first two entries; the empty one keeps
  // its row, with the fallback in each column. The file starts with a UTF-8 byte order mark.
  EXPECT_EQ(readFile(out), "\xEF\xBB\xBF号码,运营商,省份,城市\r\n13800138000,移动,其他,其他\r\n"
                           "13000001234,联通,其他,其他\r\n,其他,其他,其他\r\n");
  EXPECT_EQ(contents(window->sourceNumbers()), contents(list));
}

}  // namespace
}  // namespace vornix::test
