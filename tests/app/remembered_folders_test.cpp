#include <QPushButton>

#include <filesystem>
#include <string>

#include "app/stats_dialog.h"
#include "window_fixture.h"

namespace vornix::test {
namespace {

using RememberedFolders = WindowTest;

// The open dialogs, the exports' save dialog and the statistics' CSV each start, after a restart
// of the window, in the folder last chosen for their kind; a cancelled dialog changes nothing.
TEST_F(RememberedFolders, EachKindStartsInItsLastFolderAfterARestart) {
  for (const char* folder : {"in", "out", "csv"}) std::filesystem::create_directory(dir.file(folder));
  const QString numbers = QString::fromStdString(dir.write("in/numbers.txt", "13800000001\n"));
  const QString folderOf[] = {QString::fromStdString(dir.file("in")), QString::fromStdString(dir.file("out")),
                              QString::fromStdString(dir.file("csv"))};
  auto saveStats = [&](const QString& answer) {
    window->replaceList(ListSide::Source, numbered(2));
    window->showStats(ListSide::Source);
    waitIdle();
    auto* stats = window->findChild<Tfrmstats*>();
    ASSERT_NE(stats, nullptr);
    chooser.answers = {answer};
    stats->findChild<QPushButton*>(QStringLiteral("btnsave"))->click();
    stats->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  auto exportTarget = [&](const QString& answer) {
    window->replaceList(ListSide::Target, numbered(3));
    chooser.answers = {answer};
    click("btnall");
    waitIdle();
  };

  start();
  chooser.answers = {numbers};
  click("spSkinButton6");
  waitIdle();
  exportTarget(QString::fromStdString(dir.file("out/all.txt")));
  saveStats(QString::fromStdString(dir.file("csv/stats.csv")));
  EXPECT_EQ(chooser.folders, (std::vector<QString>{QString(), QString(), QString()})) << "nothing known yet";
  ASSERT_TRUE(std::filesystem::exists(dir.file("csv/stats.csv")));

  window.reset();
  start();
  chooser.folders.clear();
  chooser.answers = {QString()};
  click("spSkinButton6");  // cancelled: the folder stays
  chooser.answers = {QString()};
  click("spSkinButton26");  // the target's filter: an open dialog too
  exportTarget(QString());
  saveStats(QString());
  EXPECT_EQ(chooser.folders, (std::vector<QString>{folderOf[0], folderOf[0], folderOf[1], folderOf[2]}));

  window.reset();
  start();
  chooser.folders.clear();
  chooser.answers = {QString()};
  click("spSkinButton6");
  EXPECT_EQ(chooser.folders, std::vector<QString>{folderOf[0]}) << "a cancelled dialog forgot nothing";
}

}  // namespace
}  // namespace vornix::test
