/*
 * Drives the main window's commands that move numbers between the source and the target list, by
 * clicking and typing as a user would. An opening click sets the direction in the window and shows
 * a dialog; OK then starts the selection on a worker thread, so the tests call waitIdle() before
 * they read the result. Moved entries leave one list and are appended to the other. Refused moves,
 * masks without a match, a failed allocation and the holding of both lists during a run are
 * covered as well.
 */
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/background_task.h"
#include "app/move_dialogs.h"
#include "lists/failing_allocation.h"
#include "window_fixture.h"

namespace vornix::test {
namespace {

class Moves : public WindowTest {
protected:
  // Searches all descendants of the window, so a closed dialog still counts until its deferred
  // deletion has run. If there is none, the expectation fails and value(0) gives null, which the
  // caller has to check before use.
  template <class Dialog>
  Dialog* only() {
    const auto all = window->findChildren<Dialog*>();
    EXPECT_EQ(all.size(), 1);
    return all.value(0);
  }
  template <class W = QWidget>
  static W* part(QWidget* root, const char* name) {
    W* w = root->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // Sends real key events, so the edit's key filter and its reactions to each change take part.
  // The text is read as Latin-1: pass ASCII.
  static void type(QWidget* root, const char* name, const char* text) {
    QTest::keyClicks(part(root, name), QString::fromLatin1(text));
  }
  // QPushButton::click() does nothing on a disabled button, so calling this before the dialog
  // allows OK starts no run.
  static void ok(QWidget* dialog) { part<QPushButton>(dialog, "btnskin")->click(); }
};

TEST_F(Moves, NothingToMoveIsSaidAndOpensNothing) {
  start();
  window->replaceList(ListSide::Source, numbered(10));
  for (const char* left : {"spSkinSpeedButton1", "spSkinSpeedButton4", "spSkinSpeedButton5", "spSkinSpeedButton7"}) {
    SCOPED_TRACE(left);
    messages.texts.clear();
    click(left);
    EXPECT_EQ(messages.texts, std::vector<std::string>{"没有可操作的号码！"});
    EXPECT_EQ(messages.captions.back(), "提示");
    EXPECT_TRUE(window->findChildren<QDialog*>().isEmpty());
    EXPECT_EQ(window->sourceNumbers().size(), 10u);
  }
}

// A target page holds 132 entries and a source page 96. After the first move the target has 300 +
// 5 = 305 entries, which makes 3 pages; after the second the source has 200 + 305 = 505, which
// makes 6.
TEST_F(Moves, MovingAllKeepsTheOrderAndEmptiesTheOtherList) {
  start();
  window->replaceList(ListSide::Source, numbered(5, 1));
  window->replaceList(ListSide::Target, numbered(300, 100));
  click("btnDnext");  // the receiving view on a later page: it must come back to the first
  ASSERT_EQ(window->targetPage(), 2);
  click("spSkinSpeedButton8");
  NumberList expected = numbered(300, 100);
  expected.append(numbered(5, 1));
  EXPECT_EQ(contents(window->targetNumbers()), contents(expected)) << "the old target entries first";
  EXPECT_EQ(window->targetPage(), 1);
  EXPECT_EQ(window->targetPageCount(), 3);
  EXPECT_TRUE(window->sourceNumbers().empty());
  EXPECT_FALSE(child("pnlpage")->isVisible()) << "the source list was cleared as its command clears it";
  EXPECT_TRUE(window->sourceOverlay()->isVisible());
  EXPECT_EQ(window->moveDirection(), MoveWay::SourceToTarget);

  window->replaceList(ListSide::Source, numbered(200, 1000));
  click("btnnext");
  ASSERT_EQ(window->sourcePage(), 2);
  click("spSkinSpeedButton7");
  NumberList back = numbered(200, 1000);
  back.append(expected);
  EXPECT_EQ(contents(window->sourceNumbers()), contents(back));
  EXPECT_EQ(window->sourcePage(), 1);
  EXPECT_EQ(window->sourcePageCount(), 6);
  EXPECT_TRUE(window->targetNumbers().empty());
  EXPECT_FALSE(child("pnlxpage")->isVisible());
  EXPECT_EQ(window->moveDirection(), MoveWay::TargetToSource);
  EXPECT_TRUE(messages.texts.empty());
}

// Cell spN tests the character at index N, counted from 0. With 3, 8 and 8 in sp1, sp2 and sp10,
// 13812345678 fits, 13912345678 fails at index 2, and 1381234567 has no index 10. The direction
// belongs to the window and not to the dialog: the last opening click decides it, even when that
// click's own dialog is cancelled.
TEST_F(Moves, TheDigitMaskDialogMovesByPositionsInTheDirectionOfOkTime) {
  start();
  window->replaceList(ListSide::Source, listOf({"13812345678", "13912345678", "23812345678", "1381234567"}));
  window->replaceList(ListSide::Target, numbered(200));
  click("btnDnext");
  ASSERT_EQ(window->targetPage(), 2);
  click("spSkinSpeedButton1");  // from the target up...
  auto* dialog = only<Tfrmselval>();
  ASSERT_NE(dialog, nullptr);
  QCoreApplication::processEvents();
  EXPECT_EQ(part<QLabel>(dialog, "lblname")->text(), QStringLiteral("1"));
  EXPECT_FALSE(part(dialog, "sp11")->isVisible()) << "mobile numbers have no twelfth character";
  click("spSkinSpeedButton3");  // ...then another pair's down button, whose dialog is cancelled
  part<QPushButton>(only<Tfrmselzh>(), "spSkinButton1")->click();
  type(dialog, "sp1", "3");
  type(dialog, "sp2", "x8");
  type(dialog, "sp10", "8");
  ok(dialog);
  waitIdle();
  // The direction at OK time was down: from the source to the end of the target.
  EXPECT_EQ(contents(window->sourceNumbers()), (std::vector<std::string>{"13912345678", "1381234567"}));
  NumberList target = numbered(200);
  target.append("13812345678");
  target.append("23812345678");  // the first character is never tested
  EXPECT_EQ(contents(window->targetNumbers()), contents(target));
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_EQ(window->targetPage(), 1) << "the receiving view shows its first page again";

  click("btntel");
  click("spSkinSpeedButton2");
  dialog = only<Tfrmselval>();
  QCoreApplication::processEvents();
  EXPECT_EQ(part<QLabel>(dialog, "lblname")->text(), QStringLiteral("0"));
  EXPECT_TRUE(part(dialog, "sp11")->isVisible());
}

// The 5 is the fourth character of 13450000000 and the fifth of 13005000000, so a shifted mask
// would move the second number. The first run must move nothing; the second, without the comma,
// shows that sp3 picks the first number.
TEST_F(Moves, APastedCommaInAMaskCellShiftsNoOtherCell) {
  start();
  // "5" in sp3 is the fourth character; shifted by one place it would be the fifth.
  window->replaceList(ListSide::Source, listOf({"13450000000", "13005000000"}));
  click("spSkinSpeedButton2");
  auto* dialog = only<Tfrmselval>();
  auto* sp1 = part<QLineEdit>(dialog, "sp1");
  QGuiApplication::clipboard()->setText(QStringLiteral(","));
  sp1->paste();  // as the edit's menu pastes; the key filter stops typed characters only
  ASSERT_EQ(sp1->text(), QStringLiteral(","));
  type(dialog, "sp3", "5");
  ok(dialog);
  waitIdle();
  EXPECT_EQ(messages.texts, std::vector<std::string>{"没有符合条件的号码"}) << "a cell that is no digit matches nothing";
  EXPECT_EQ(contents(window->sourceNumbers()), (std::vector<std::string>{"13450000000", "13005000000"}));

  // Deletes the closed dialog now, since only() would otherwise find two.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  click("spSkinSpeedButton2");
  type(only<Tfrmselval>(), "sp3", "5");
  ok(only<Tfrmselval>());
  waitIdle();
  EXPECT_EQ(contents(window->targetNumbers()), std::vector<std::string>{"13450000000"});
}

// The numbers all start with 138, so a 9 in sp1 matches none. The source is put on page 2
// beforehand because a refresh would send it back to page 1 and so be noticed.
TEST_F(Moves, NoMatchIntoAnEmptyListIsSaidAndRefreshesNothing) {
  start();
  window->replaceList(ListSide::Source, numbered(300));
  click("btnnext");
  click("spSkinSpeedButton2");
  auto* dialog = only<Tfrmselval>();
  type(dialog, "sp1", "9");
  ok(dialog);
  waitIdle();
  EXPECT_EQ(messages.texts, std::vector<std::string>{"没有符合条件的号码"});
  EXPECT_EQ(window->sourcePage(), 2) << "no refresh";
  EXPECT_FALSE(child("pro1")->isVisible());
}

// The failure must neither lose nor double an entry: if the growth for the 257th target entry
// fails, 56 numbers have moved and 244 stay. The test leaves the exact point open and asks only
// that it lies inside the run and that the message gives the same count.
TEST_F(Moves, ARunThatFailedPartWayShowsBothListsAndSaysSo) {
  // Only the command's own allocations fail here: undo, which would copy the lists first, is off.
  dir.write("pas.dt", "[config]\r\nUndoMemoryMiB=0\r\n");
  start();
  window->replaceList(ListSide::Source, numbered(300));
  window->replaceList(ListSide::Target, numbered(200, 1000));
  click("btnnext");
  click("btnDnext");
  click("spSkinSpeedButton2");  // an all-empty mask moves every entry down...
  // ...until the target, grown past the room of its 256 entries, asks for more than 4 KB.
  test::failAllocation({0, 4096, kWorkThreadName});
  ok(only<Tfrmselval>());
  waitIdle();
  // Proves that the armed failure was used up by the run; otherwise the checks below would
  // describe an ordinary move.
  ASSERT_FALSE(test::allocationFailurePending());
  test::cancelAllocationFailure();
  const std::size_t moved = window->targetNumbers().size() - 200;
  EXPECT_GT(moved, 0u);
  EXPECT_LT(moved, 300u);
  EXPECT_EQ(window->sourceNumbers().size(), 300u - moved) << "every entry once, in one of the lists";
  EXPECT_EQ(messages.texts, std::vector<std::string>{"挑选未完成：内存不足\n已移动" + std::to_string(moved) +
                                                     "个号码，其余号码仍在原列表中。"});
  EXPECT_EQ(window->sourcePage(), 1) << "both views shown again from their first page";
  EXPECT_EQ(window->targetPage(), 1);
  // The holds have to be released on the failure path too, or both lists would stay locked.
  EXPECT_FALSE(window->isHeld(ListSide::Source) || window->isHeld(ListSide::Target));
}

// Ticking a box enables its fields and unticking disables them again. chk9 takes 13800001234 for
// its ending 1234, while the endings 8888 and 1212 and the short 123 stay in the source.
TEST_F(Moves, ThePatternDialogAppliesItsFirstCheckedCriterion) {
  start();
  window->replaceList(ListSide::Source, listOf({"13800008888", "13800001234", "13800001212", "123"}));
  click("spSkinSpeedButton3");
  auto* dialog = only<Tfrmselzh>();
  auto* chk1 = part<QCheckBox>(dialog, "chk1");
  EXPECT_FALSE(part(dialog, "sp1")->isEnabled());
  chk1->click();
  EXPECT_TRUE(part(dialog, "sp1")->isEnabled());
  chk1->click();
  EXPECT_FALSE(part(dialog, "sp2")->isEnabled());
  part<QCheckBox>(dialog, "chk3")->click();
  EXPECT_TRUE(part(dialog, "sp31")->isEnabled() && part(dialog, "sp32")->isEnabled());
  // Unticked again, or chk3 would come before chk9 and decide the selection.
  part<QCheckBox>(dialog, "chk3")->click();
  part<QCheckBox>(dialog, "chk9")->click();   // ABCD
  part<QCheckBox>(dialog, "chk12")->click();  // later: ignored
  ok(dialog);
  waitIdle();
  EXPECT_EQ(contents(window->targetNumbers()), (std::vector<std::string>{"13800001234"}));
  EXPECT_EQ(window->sourceNumbers().size(), 3u);
}

// rb1 selects by the prefixes under ydhm, here 134 and 135, and needs no bounds; rb4 selects by a
// range and needs both. The configuration is written before start() so that the window comes up
// with it.
TEST_F(Moves, TheCarrierDialogsEnableOkByTheirRules) {
  dir.write("pas.dt", "[config]\r\nskin=3\r\nhm=13\r\nydhm=134;135\r\nlthm=130\r\ndxhm=133\r\n");
  start();
  window->replaceList(ListSide::Source, listOf({"13412345678", "13512345678", "13612345678", "13"}));
  click("spSkinSpeedButton6");
  auto* dialog = only<Tfrmsellx>();
  ASSERT_NE(dialog, nullptr);
  auto* okButton = part<QPushButton>(dialog, "btnskin");
  EXPECT_TRUE(part<QRadioButton>(dialog, "rb1")->isChecked());
  EXPECT_TRUE(okButton->isEnabled());
  EXPECT_FALSE(part(dialog, "edt1")->isEnabled());
  part<QRadioButton>(dialog, "rb4")->click();
  EXPECT_FALSE(okButton->isEnabled());
  type(dialog, "edt1", "13500000000");
  EXPECT_FALSE(okButton->isEnabled());
  type(dialog, "edt2", "1359999999");
  EXPECT_FALSE(okButton->isEnabled()) << "ten characters are not yet both bounds in full";
  type(dialog, "edt2", "9");
  EXPECT_TRUE(okButton->isEnabled());
  // Back on rb1 the typed bounds 13500000000 to 13599999999 no longer count: the run also takes
  // 13412345678, which lies outside them but has the prefix 134.
  part<QRadioButton>(dialog, "rb2")->click();
  part<QRadioButton>(dialog, "rb1")->click();
  EXPECT_TRUE(okButton->isEnabled());
  ok(dialog);
  waitIdle();
  EXPECT_EQ(contents(window->targetNumbers()), (std::vector<std::string>{"13412345678", "13512345678"}));
  EXPECT_EQ(contents(window->sourceNumbers()), (std::vector<std::string>{"13612345678", "13"}));

  // Button 5 moves up, so 13412345678, the one target number inside the range, is appended after
  // the two entries left in the source.
  click("btntel");
  click("spSkinSpeedButton5");
  auto* landline = only<Tfrmselghl>();
  ASSERT_NE(landline, nullptr);
  EXPECT_FALSE(part(landline, "btnskin")->isEnabled());
  type(landline, "edt1", "13400000000");
  type(landline, "edt2", "13499999999");
  EXPECT_TRUE(part(landline, "btnskin")->isEnabled());
  ok(landline);
  waitIdle();
  EXPECT_EQ(contents(window->sourceNumbers()), (std::vector<std::string>{"13612345678", "13", "13412345678"}));
}

// Each bound in the table is written with eleven characters, so length does not tell the rows
// apart. In the last row the low bound is the greater one and OK is still allowed: the rule looks
// at each bound alone, not at their order.
TEST_F(Moves, OkWaitsForBothRangeBoundsToBeWholeNumbers) {
  start();
  window->replaceList(ListSide::Source, numbered(3));
  const struct {
    const char* low;
    const char* high;
    bool ok;
  } rows[] = {
      {"13500000000", "13599999999", true},
      {"1350000000O", "13599999999", false},  // a letter O for a zero would read as 0
      {"13500000000", "1359999999x", false},
      {" 1350000000", "13599999999", false},
      {"+1350000000", "-1359999999", true},  // signed, as the range reads its bounds
  };
  for (const bool mobile : {true, false}) {
    click(mobile ? "btnmob" : "btntel");
    for (const auto& r : rows) {
      SCOPED_TRACE(std::string(mobile ? "mobile " : "landline ") + r.low + " " + r.high);
      click("spSkinSpeedButton6");
      MoveDialog* dialog = mobile ? static_cast<MoveDialog*>(only<Tfrmsellx>()) : only<Tfrmselghl>();
      ASSERT_NE(dialog, nullptr);
      // The mobile dialog starts on rb1, under which edt1 is disabled and would take no keys.
      if (mobile) part<QRadioButton>(dialog, "rb4")->click();
      type(dialog, "edt1", r.low);
      type(dialog, "edt2", r.high);
      auto* okButton = part<QPushButton>(dialog, "btnskin");
      EXPECT_EQ(okButton->isEnabled(), r.ok);
      if (r.ok) {
        // Pasted with the mouse, a typo comes without a key: OK is taken away all the same.
        auto* low = part<QLineEdit>(dialog, "edt1");
        low->selectAll();
        QGuiApplication::clipboard()->setText(QStringLiteral("1350000000O"));
        low->paste();
        EXPECT_EQ(low->text(), QStringLiteral("1350000000O"));
        EXPECT_FALSE(okButton->isEnabled());
      }
      // Cancelled and deleted before the next round, so that only() finds a single dialog and
      // nothing has moved when the source is counted.
      part<QPushButton>(dialog, "spSkinButton1")->click();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  EXPECT_EQ(window->sourceNumbers().size(), 3u);
}

// Both dialogs are opened before the run, so that the second one's OK can be seen taken away and
// given back. The source is large so that the run is still going when ok() returns.
TEST_F(Moves, BothListsAreHeldWhileASelectionRuns) {
  start();
  NumberList big = numbered(400000);
  window->replaceList(ListSide::Source, big);
  window->replaceList(ListSide::Target, numbered(10, 900000));
  click("spSkinSpeedButton2");
  auto* first = only<Tfrmselval>();
  click("spSkinSpeedButton3");
  auto* second = window->findChildren<Tfrmselzh*>().value(0);
  ok(first);
  ASSERT_TRUE(window->isHeld(ListSide::Source) && window->isHeld(ListSide::Target));
  for (const char* name : {"spSkinButton11", "spSkinButton27", "spSkinButton2", "btndclear", "pnlpage", "pnlxpage",
                           "spSkinSpeedButton7", "spSkinSpeedButton2", "btnall"})
    EXPECT_FALSE(child(name)->isEnabled()) << name;
  EXPECT_FALSE(part(second, "btnskin")->isEnabled()) << "no second selection on the same lists";
  waitIdle();
  EXPECT_TRUE(part(second, "btnskin")->isEnabled());
  EXPECT_EQ(window->targetNumbers().size(), 400010u) << "an all-empty mask moves every entry";
  EXPECT_TRUE(window->sourceNumbers().empty());
}

}  // namespace
}  // namespace vornix::test
