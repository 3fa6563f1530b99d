/*
 * Drives the window's list commands through its buttons and through synthetic drops, then reads
 * back the lists, the pages and the recorded messages. A test starts the window, fills lists with
 * `replaceList` or with files written under `dir`, queues the file chooser's answers in the order
 * they will be asked for, and clicks. Loading, sorting and shuffling finish in the background, so
 * `waitIdle` has to come before their results are read. The tests of held lists look at the window
 * between the click and that wait, while the list is still taken.
 */
#include <QDropEvent>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include <algorithm>
#include <filesystem>

#include "app/background_task.h"
#include "lists/failing_allocation.h"
#include "window_fixture.h"

namespace vornix::test {
namespace {

using ListEditing = WindowTest;

//! Drops `paths` on the window as the desktop does.
void dropFiles(QWidget& window, const std::vector<std::string>& paths) {
  // The events only borrow this object. `sendEvent` delivers before it returns, so one `mime` can
  // serve both events and be deleted at the end; a posted event would outlive it.
  auto* mime = new QMimeData;
  QList<QUrl> urls;
  for (const auto& p : paths) urls.append(QUrl::fromLocalFile(QString::fromStdString(p)));
  mime->setUrls(urls);
  QDragEnterEvent enter(QPoint(500, 300), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &enter);
  QDropEvent event(QPointF(500, 300), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &event);
  delete mime;
}

// Walks one list through the import rule: the empty list takes the blank line too (3 entries), the
// same file then adds only its 2 non-empty lines (5 entries), and a cancelled chooser changes
// nothing.
TEST_F(ListEditing, ImportReplacesAnEmptyListAndAppendsToAFullOne) {
  start();
  // The CRLF that ends the file closes the second number and starts no fourth entry.
  const QString file = QString::fromStdString(dir.write("three.txt", "13800000001\r\n\r\n13800000002\r\n"));
  // One answer for each import below; the null string is the cancelled dialog.
  chooser.answers = {file, file, QString()};
  click("spSkinButton6");
  waitIdle();
  EXPECT_EQ(contents(window->sourceNumbers()), (std::vector<std::string>{"13800000001", "", "13800000002"}));
  EXPECT_TRUE(child("pnlpage")->isVisible());
  EXPECT_FALSE(window->sourceOverlay()->isVisible());

  click("spSkinButton6");  // the second import appends the non-empty lines only
  waitIdle();
  // 3 + 2 = 5, so index 4 holds the last number of the file, appended without the blank line
  // before it.
  EXPECT_EQ(window->sourceNumbers().size(), 5u);
  EXPECT_EQ(window->sourceNumbers()[4], "13800000002");

  click("spSkinButton6");  // cancelled
  waitIdle();
  EXPECT_EQ(window->sourceNumbers().size(), 5u);
  EXPECT_TRUE(messages.texts.empty());
}

TEST_F(ListEditing, ImportKeepsAByteOrderMarkAndReportsAnUnreadableFile) {
  start();
  // The literal is split after `\xBF` because a hex escape takes in all hex digits that follow,
  // here those of the number. The last line has no line break and still counts as an entry, hence
  // the size of 2.
  chooser.answers = {QString::fromStdString(dir.write("bom.txt", "\xEF\xBB\xBF" "13800000001\n13800000002")),
                     QString::fromStdString(dir.file("gone.txt"))};
  click("spSkinButton1");  // the landline bar's import: the same command
  waitIdle();
  ASSERT_EQ(window->sourceNumbers().size(), 2u);
  EXPECT_EQ(window->sourceNumbers()[0], "\xEF\xBB\xBF" "13800000001");
  click("spSkinButton6");
  waitIdle();
  EXPECT_EQ(window->sourceNumbers().size(), 2u);
  // The message carries the full path and the system's own error text, so it depends on the C
  // library's wording for a missing file.
  EXPECT_EQ(messages.texts,
            std::vector<std::string>{"导入文件失败：无法读取文件“" + dir.file("gone.txt") + "”（No such file or directory）"});
}

TEST_F(ListEditing, CommandsOfAHeldListAreRefusedUntilItsWorkEnds) {
  start();
  window->replaceList(ListSide::Source, numbered(5));
  window->replaceList(ListSide::Target, numbered(3, 900));
  click("spSkinButton33");  // something in the clipboard that a paste would add
  std::string big;
  for (int i = 0; i < 200000; ++i) big += std::to_string(13900000000LL + i) + "\r\n";
  chooser.answers = {QString::fromStdString(dir.write("big.txt", big))};
  click("spSkinButton6");
  // Until the completion handler has run, the source list is held: its buttons are off, and
  // its commands refuse also when called directly.
  ASSERT_TRUE(window->isHeld(ListSide::Source));
  const char* sourceCommands[] = {"spSkinButton6", "spSkinButton15", "spSkinButton11", "spSkinButton13",
                                  "spSkinButton10", "spSkinButton16", "spSkinButton17", "spSkinButton18",
                                  "spSkinButton2"};
  // First the way through the buttons: they are off, and clicking them anyway must have no effect
  // that shows up in the checks after `waitIdle`.
  for (const char* name : sourceCommands) {
    EXPECT_FALSE(child(name)->isEnabled()) << name;
    click(name);
  }
  for (const char* name : {"pnlpage", "spSkinSpeedButton8"}) EXPECT_FALSE(child(name)->isEnabled()) << name;
  // Calls the handlers directly, since a disabled button would not show whether the handler itself
  // refuses. The list also covers landline bar commands and paging.
  for (void (Tfhmain::*handler)() : {&Tfhmain::spSkinButton1Click, &Tfhmain::spSkinButton8Click,
                                     &Tfhmain::spSkinButton4Click, &Tfhmain::spSkinButton5Click,
                                     &Tfhmain::btnfilterClick, &Tfhmain::btnresetClick, &Tfhmain::spSkinButton17Click,
                                     &Tfhmain::spSkinButton25Click, &Tfhmain::btnclearClick, &Tfhmain::btnnextClick})
    (window.get()->*handler)();
  EXPECT_TRUE(child("btndclear")->isEnabled()) << "the target list is free";
  EXPECT_TRUE(child("btnall")->isEnabled()) << "the target list is the one chosen for export";
  // The one question counted is that of the import that started the work.
  EXPECT_EQ(chooser.asked, 1) << "no refused command asked for a file";
  waitIdle();
  EXPECT_TRUE(messages.texts.empty()) << "no refused command said anything";
  // Rebuilds the expected list independently: the 5 seeded entries followed by the 200000 of the
  // file. A sort, paste or clear that slipped through would change the order or the 200005
  // entries.
  NumberList expected = numbered(5);
  for (int i = 0; i < 200000; ++i) expected.append(std::to_string(13900000000LL + i));
  EXPECT_EQ(contents(window->sourceNumbers()), contents(expected)) << "only the import changed the list";
  EXPECT_EQ(window->clipboardNumbers().size(), 3u) << "the refused paste left the clipboard";
  for (const char* name : sourceCommands) EXPECT_TRUE(child(name)->isEnabled()) << name;
  EXPECT_TRUE(child("pnlpage")->isEnabled());
}

TEST_F(ListEditing, TheTargetCopiesWhileTheSourceListIsHeld) {
  start();
  window->replaceList(ListSide::Source, numbered(300000));
  window->replaceList(ListSide::Target, numbered(2, 900));
  // The sort must still hold the source list at the assertion below, which is why that list is
  // large and why no `waitIdle` comes in between.
  click("spSkinButton11");  // the source list goes to a sort
  ASSERT_TRUE(window->isHeld(ListSide::Source));
  EXPECT_TRUE(child("spSkinButton33")->isEnabled());
  click("spSkinButton33");
  EXPECT_EQ(contents(window->clipboardNumbers()), contents(window->targetNumbers()));
  waitIdle();
  EXPECT_EQ(window->sourceNumbers().size(), 300000u) << "the copy did not touch the source list";
  // The paste adds the 2 copied entries to 300000, so index 300001 is the last one and matches the
  // target's second. It is read without `waitIdle`: pasting the program's own copy has to be
  // complete when the click returns.
  click("spSkinButton15");
  EXPECT_EQ(window->sourceNumbers().size(), 300002u);
  EXPECT_EQ(window->sourceNumbers()[300001], window->targetNumbers()[1]);
}

TEST_F(ListEditing, DropLoadsOnlyTextFilesByTheirExtension) {
  start();
  const std::string lower = dir.write("a.txt", "1\r\n\r\n2\r\n");
  const std::string upper = dir.write("b.TXT", "3\r\n");
  const std::string second = dir.write("c.txt", "4\r\n\r\n5\r\n");
  // A directory whose name ends in `.txt` passes a test of the name alone, so it shows that the
  // drop also looks at what the path is.
  std::filesystem::create_directory(dir.file("folder.txt"));
  // A path longer than 255 characters arrives whole.
  const std::string deep = dir.write(std::string(120, 'd') + "/" + std::string(150, 'e') + ".txt", "6\n");

  auto drop = [&](const std::vector<std::string>& paths) {
    dropFiles(*window, paths);
    waitIdle();
  };

  ASSERT_TRUE(window->acceptDrops());
  drop({upper, dir.file("folder.txt"), dir.file("missing.txt")});
  EXPECT_TRUE(window->sourceNumbers().empty()) << "capitals, folders and missing files are not loaded";

  drop({lower, upper, second});
  EXPECT_EQ(contents(window->sourceNumbers()), (std::vector<std::string>{"1", "", "2", "4", "5"}))
      << "the first replaces the empty list, the next appends its non-empty lines";

  drop({deep});
  ASSERT_EQ(window->sourceNumbers().size(), 6u);
  EXPECT_EQ(window->sourceNumbers()[5], "6");
}

TEST_F(ListEditing, ADropWhoseFileFailsSaysWhyAndLoadsNoMore) {
  start();
  window->replaceList(ListSide::Source, numbered(300));
  // Leaves page 1, so that a view reset by the failed drop would be noticed.
  click("btnnext");
  const std::string first = dir.write("a.txt", "1\r\n"), second = dir.write("b.txt", "2\r\n");
  test::failAllocation({0, 0, kWorkThreadName});  // reading the first file runs out of memory
  dropFiles(*window, {first, second});
  waitIdle();
  // The failure must have been used up, otherwise the message below would have another cause.
  // Cancelling it afterwards keeps a leftover from hitting a later test when this expectation
  // fails.
  EXPECT_FALSE(test::allocationFailurePending());
  test::cancelAllocationFailure();
  EXPECT_EQ(messages.texts, std::vector<std::string>{"导入文件失败：内存不足"});
  EXPECT_EQ(contents(window->sourceNumbers()), contents(numbered(300))) << "the drop ends at the failing file";
  EXPECT_EQ(window->sourcePage(), 2) << "the view is as it was";
  EXPECT_FALSE(window->isHeld(ListSide::Source));
}

TEST_F(ListEditing, CopyThenPasteTwice) {
  start();
  window->replaceList(ListSide::Source, numbered(3));
  click("spSkinButton18");
  ASSERT_EQ(messages.texts, std::vector<std::string>{"复制成功！"});
  EXPECT_EQ(messages.captions, std::vector<std::string>{"提示"});
  EXPECT_EQ(window->sourceNumbers().size(), 3u) << "the copied list is unchanged";
  click("spSkinButton15");
  EXPECT_EQ(window->sourceNumbers().size(), 6u);
  // Index 3 is the first pasted entry, a duplicate of index 0: a paste appends and does not drop
  // numbers already present.
  EXPECT_EQ(contents(window->sourceNumbers())[3], contents(window->sourceNumbers())[0]);
  // A paste uses up the program's own copy, so the next one finds it empty and the size stays at
  // 6.
  EXPECT_TRUE(window->clipboardNumbers().empty());
  click("spSkinButton8");  // the landline bar's paste: nothing left to paste
  EXPECT_EQ(window->sourceNumbers().size(), 6u);

  window->replaceList(ListSide::Target, numbered(2, 500));
  click("spSkinButton33");
  EXPECT_EQ(messages.texts.size(), 1u) << "copying the target list says nothing";
  click("spSkinButton15");
  EXPECT_EQ(window->sourceNumbers().size(), 8u);
  // 6 + 2 = 8 entries, so index 7 is the second of the two target numbers.
  EXPECT_EQ(window->sourceNumbers()[7], window->targetNumbers()[1]);
}

TEST_F(ListEditing, ClearingShowsTheOverlayAndHidesTheBar) {
  start();
  // Clearing a list that is already empty is allowed and leaves the same view as clearing a full
  // one.
  click("btndclear");  // an empty list
  EXPECT_TRUE(window->targetOverlay()->isVisible());
  EXPECT_FALSE(child("pnlxpage")->isVisible());
  window->replaceList(ListSide::Source, numbered(100));
  ASSERT_TRUE(child("pnlpage")->isVisible());
  click("spSkinButton2");
  EXPECT_TRUE(window->sourceNumbers().empty());
  EXPECT_EQ(child<QListView>("listview")->model()->rowCount(), 0);
  EXPECT_FALSE(child("pnlpage")->isVisible());
  EXPECT_TRUE(window->sourceOverlay()->isVisible());
  EXPECT_TRUE(messages.texts.empty());
}

TEST_F(ListEditing, ShuffleKeepsTheEntries) {
  start();
  // The last row shuffles a single entry, where no other order exists; it checks that the entry
  // survives and is left out of the check for a changed order.
  for (auto [side, button, count] : {std::tuple{ListSide::Source, "spSkinButton13", 1000},
                                     std::tuple{ListSide::Target, "spSkinButton28", 1000},
                                     std::tuple{ListSide::Source, "spSkinButton5", 1}}) {
    window->replaceList(side, numbered(count));
    // `numbered` gives ascending numbers of equal length, so text order is number order and
    // `before` is already sorted. Sorting `after` must therefore restore it exactly; a lost,
    // doubled or altered entry would show.
    const auto before = contents(side == ListSide::Source ? window->sourceNumbers() : window->targetNumbers());
    click(button);
    waitIdle();
    auto after = contents(side == ListSide::Source ? window->sourceNumbers() : window->targetNumbers());
    if (count > 1) {
      EXPECT_NE(after, before) << button << ": 1000 entries stay in order only by a miracle";
    }
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << button;
  }
}

}  // namespace
}  // namespace vornix::test
