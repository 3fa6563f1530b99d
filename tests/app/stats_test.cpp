/*
 * Opens the statistics dialog on a list, from the list's context menu or by showStats(), and holds
 * its rows against the output of the command line program for the same numbers and the same
 * installation. install() lays down settings, area codes and the segment database and has to come
 * before start(). The copies the dialog makes to the clipboard and to a CSV file are checked as
 * well. A second test covers the lists that get no statistics: an empty one and one held by
 * running work.
 */
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>

#include "app/stats_dialog.h"
#include "window_fixture.h"

namespace vornix::test {
namespace {

class Stats : public WindowTest {
protected:
  // When the database cannot be built, ASSERT_EQ leaves just install() and not the test that
  // called it.
  void install() {
    dir.write("pas.dt", "[config]\r\nskin=3\r\nhm=13;18\r\nydhm=138\r\nlthm=130\r\ndxhm=133;189\r\n");
    dir.write("des.dll", toGbk("区号 省份-城市\r\n010 北京-北京\r\n0755 广东-深圳\r\n"));
    dir.write("segments.csv", "province,city,number\n广东,深圳,1380755\n广东,广州,1380200\n西藏,,1898900\n");
    ASSERT_EQ(std::system((std::string(VORNIX_TEST_MKDB_EXE) + " " + dir.file("segments.csv") + " " +
                           dir.file("Data/data.db") + " >/dev/null 2>&1").c_str()),
              0);
  }
  //! Right click into `view`, then the menu's "号码统计".
  void openFromMenu(const char* view) {
    // The menu runs its own loop: answer it from a timer once it is up.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&answer] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      // With no popup up yet, the timer fires again after 10 ms. It is stopped once a menu is
      // there, so that the entry is chosen once.
      if (!menu) return;
      answer.stop();
      QAction* stats = menu->findChild<QAction*>(QStringLiteral("actstats"));
      if (!stats) {
        ADD_FAILURE() << "no statistics entry";
        menu->close();
        return;
      }
      EXPECT_EQ(stats->text(), QStringLiteral("号码统计"));
      menu->setActiveAction(stats);
      QTest::keyClick(menu, Qt::Key_Return);  // chosen as a user chooses it: the menu closes
    });
    // The timer must run before the signal is emitted, as the emit does not return until the menu
    // is closed.
    answer.start();
    auto* list = child<QListView>(view);
    Q_EMIT list->customContextMenuRequested(QPoint(10, 10));
    waitIdle();
  }
  // Joins the three columns with tabs, the form in which the command line program prints its rows.
  static std::vector<std::string> rowsOf(QTableWidget* table) {
    std::vector<std::string> rows;
    for (int r = 0; r < table->rowCount(); ++r)
      rows.push_back((table->item(r, 0)->text() + QLatin1Char('\t') + table->item(r, 1)->text() + QLatin1Char('\t') +
                      table->item(r, 2)->text())
                         .toStdString());
    return rows;
  }
};

// Seven lines: four mobile numbers and one each of the special kinds, an empty line, a word and a
// landline number.
constexpr const char* kList = "13807551234\n13807551235\n13802001234\n18989001234\n\nabc\n075512345678\n";

TEST_F(Stats, TheDialogShowsWhatTheCommandLineCounts) {
  install();
  start();
  window->waitForSegmentLoader();  // regions come from the segment map the loader fills
  const std::string file = dir.write("list.txt", kList);
  NumberList list;
  for (const char* e : {"13807551234", "13807551235", "13802001234", "18989001234", "", "abc", "075512345678"})
    list.append(e);
  window->replaceList(ListSide::Target, list);
  openFromMenu("listd");
  auto* dialog = window->findChild<Tfrmstats*>(QStringLiteral("frmstats"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("号码统计"));
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("lbltotals"))->text(),
            QStringLiteral("目标号码：共7个号码，空号码1个，手机号码4个，固话号码1个，不重复号码7个"));
  auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("tblstats"));

  // The same list counted by vornix-cli on the same installation, for both groupings.
  for (const char* by : {"province", "city"}) {
    SCOPED_TRACE(by);
    dialog->findChild<QRadioButton*>(QString::fromLatin1(std::string(by) == "city" ? "rbcity" : "rbprovince"))->click();
    const std::string command = std::string("'") + VORNIX_TEST_CLI_EXE + "' --lf --by " + by + " --appdir '" +
                                appDir() + "' stats '" + file + "' 2>/dev/null";
    std::FILE* out = ::popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::vector<std::string> expected;
    char line[512];
    bool header = true;
    while (std::fgets(line, sizeof line, out)) {
      std::string text(line);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      // exchange() gives true for the first line and false from then on, so the column header is
      // left out.
      if (!std::exchange(header, false)) expected.push_back(text);
    }
    ASSERT_EQ(::pclose(out), 0);
    EXPECT_EQ(rowsOf(table), expected);
  }
  // The empty entry has no part in the total: 2 of 6 numbers make 33.33%, where 2 of 7 would give
  // 28.57%.
  EXPECT_EQ(rowsOf(table).front(), "其他\t2\t33.33%") << "abc and the landline number have no segment";

  dialog->findChild<QPushButton*>(QStringLiteral("btncopy"))->click();
  EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("分组\t数量\t占比\n")));
  chooser.answers = {QString::fromStdString(dir.file("stats.csv"))};
  dialog->findChild<QPushButton*>(QStringLiteral("btnsave"))->click();
  const std::string csv = readFile(dir.file("stats.csv"));
  EXPECT_EQ(csv.rfind("\xEF\xBB\xBF\"分组\",数量,占比\r\n\"其他\",2,33.33%\r\n", 0), 0u) << csv;
  EXPECT_EQ(window->targetNumbers().size(), 7u) << "counting changes nothing";
}

TEST_F(Stats, NotForAnEmptyOrHeldList) {
  start();
  EXPECT_FALSE(window->showStats(ListSide::Source));
  // Long enough for the sort to be still running when showStats() is asked right after the click.
  window->replaceList(ListSide::Source, numbered(300000));
  click("spSkinButton11");  // a sort holds the source list
  EXPECT_FALSE(window->showStats(ListSide::Source));
  waitIdle();
  EXPECT_TRUE(window->showStats(ListSide::Source));
  waitIdle();
  EXPECT_NE(window->findChild<Tfrmstats*>(), nullptr);
}

}  // namespace
}  // namespace vornix::test
