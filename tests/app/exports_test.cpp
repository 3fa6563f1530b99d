/*
 * Drives the exports of the window through its buttons and dialogs and checks the files written,
 * the messages shown and what is left in the list. A test fills a list, sets the answer the file
 * chooser will give, clicks, and waits until the window is idle before it looks at the output
 * folder. The answer has to be set before the click that asks for it. Later tests start an export
 * while a sort holds a list, and the last one goes through the desktop's own save dialog, answered
 * from a timer.
 */
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "app/export_dialogs.h"
#include "window_fixture.h"

namespace vornix::test {
namespace {

// Exports go to a folder of their own, so written() does not pick up the settings and tables some
// tests place in `dir` itself.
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
    // A directory iterator promises no order; sorting by name lets tests compare the whole result
    // and index it. Folders are left out above, so one that blocks a file name is not taken for an
    // export.
    std::sort(files.begin(), files.end());
    return files;
  }
  void answer(const char* name) { chooser.answers = {QString::fromStdString(dir.file(std::string("out/") + name))}; }
  // The count check is not fatal, and value(0) gives null when there is no such dialog, so a
  // caller can follow up with ASSERT_NE before using the pointer.
  template <class Dialog>
  Dialog* only() {
    const auto all = window->findChildren<Dialog*>();
    EXPECT_EQ(all.size(), 1);
    return all.value(0);
  }
  // Every entry ends in CRLF, the last one included, and an empty entry is a bare CRLF: {"a", ""}
  // gives "a\r\n\r\n".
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
    // Cleared for each button, so the comparison below proves that this very button gave the
    // message, and gave it once.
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

  // The number of entries goes in before the last extension only, so "a.b.txt" becomes
  // "a.b_3条.txt". The empty entry counts as one of the three and is written as an empty line.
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
  // A size of 0 is refused with a message while the dialog stays open, so the same dialog can be
  // used for the valid size below.
  size->setValue(0);
  dialog->findChild<QPushButton*>(QStringLiteral("btnskin"))->click();
  EXPECT_EQ(messages.texts, std::vector<std::string>{"号码数必须大于“0”"});
  EXPECT_TRUE(dialog->isVisible());
  // 12 entries in batches of 5 make files of 5, 5 and 2. The file name carries the batch's number
  // and its own count, and a name typed without an extension gets ".txt".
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

TEST_F(Exports, AnExportOfMoreThanTenThousandFilesAsksFirst) {
  start();
  window->replaceList(ListSide::Target, numbered(10001));
  // By prefix: every number a prefix of its own; by batches of one: a file an entry.
  for (const std::function<void()>& exportIt : std::vector<std::function<void()>>{
           [&] { window->ExportByPrefix(11); }, [&] { window->ExportInBatches(1); }}) {
    messages.texts.clear();
    // Set anew for both exports, since each has to ask its own question. The list must still have
    // all its entries after the first refusal for the second to reach the same 10001 files.
    messages.replies = {kMessageCancel};
    chooser.asked = 0;
    exportIt();
    waitIdle();
    EXPECT_EQ(messages.texts, std::vector<std::string>{"将生成约10001个文件，继续吗？"});
    EXPECT_EQ(chooser.asked, 0) << "cancelled before the name is chosen";
    EXPECT_TRUE(written().empty());
    EXPECT_EQ(window->targetNumbers().size(), 10001u);
  }
  // 10,000 files or fewer go straight to the save dialog (cancelled here).
  messages.texts.clear();
  chooser.answers = {QString()};
  // 10001 entries in batches of two make 5001 files, below the limit, so no question is asked.
  window->ExportInBatches(2);
  waitIdle();
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_EQ(chooser.asked, 1);
}

TEST_F(Exports, EntriesInNoFileStayInTheList) {
  start();
  // With a prefix length of 3, two entries share 135 and one has 136. "13" and the empty entry are
  // too short to have such a prefix, so they go into no file.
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
  // rfind() with position 0 matches at the start of the text only, so this checks how the message
  // begins; the count of the entries left over may follow anywhere.
  EXPECT_EQ(messages.texts[0].rfind("导出成功！", 0), 0u);
  EXPECT_NE(messages.texts[0].find("2个号码未写入任何文件"), std::string::npos);
}

TEST_F(Exports, RepeatRegionAndCarrier) {
  dir.write("pas.dt", "[config]\r\nskin=3\r\nhm=13\r\nydhm=138\r\nlthm=130\r\ndxhm=133\r\n");
  dir.write("des.dll", toGbk("区号 省份-城市\r\n0755 广东-深圳\r\n"));
  start();
  // Entries are grouped by how often they occur: "2" three times, "10" twice, "3" once. Each is
  // written once into the file of its group, so the count in every name is 1, the distinct
  // entries, not the occurrences.
  window->replaceList(ListSide::Target, listOf({"2", "10", "2", "3", "2", "10"}));
  answer("r.txt");
  click("spSkinButton35");
  waitIdle();
  EXPECT_EQ(written(), (std::vector<std::pair<std::string, std::string>>{
                           {"r-重复1次_1条.txt", lines({"3"})},
                           {"r-重复2次_1条.txt", lines({"10"})},
                           {"r-重复3次_1条.txt", lines({"2"})}}));

  // The folder is emptied between the exports, so that written() shows the files of the next one
  // alone.
  std::filesystem::remove_all(dir.path() / "out");
  std::filesystem::create_directory(dir.path() / "out");
  click("btntel");
  // 0755 is in the region table above and gives the file of its city. 020 is not, so that number
  // goes to the file for the rest, while the empty entry goes into no file and stays in the list.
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
  // Both numbers begin with 138, which the settings above list under `ydhm`. The prefixes 130 and
  // 133 match nothing here, so their classes must leave no empty file behind.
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
  // All 12 entries stay, also the five already written to the first file: entries leave the list
  // only if the whole export succeeds.
  EXPECT_EQ(window->targetNumbers().size(), 12u) << "the list keeps every entry";
  EXPECT_FALSE(child("pro1")->isVisible());
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "out" / "list-1_5条.txt")) << "what was written stays";
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out" / "list-3_2条.txt"));
}

TEST_F(Exports, EnterKeepsThePrefixDialogOpenWhileTheListIsHeld) {
  start();
  // Large enough for the sort below still to be running when Enter is pressed; the assertion
  // further down fails the test if it was not.
  window->replaceList(ListSide::Target, numbered(300000));
  click("spSkinButton34");
  // A QPointer turns null when its dialog is destroyed, so the test can ask whether the dialog
  // still exists without touching a deleted object.
  QPointer<Tfrmselpre> dialog = only<Tfrmselpre>();
  ASSERT_NE(dialog, nullptr);
  auto* length = dialog->findChild<QSpinBox*>(QStringLiteral("edttxt"));
  click("spSkinButton27");  // a sort holds the target list, the one exported
  ASSERT_TRUE(window->isHeld(ListSide::Target));
  EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("btnskin"))->isEnabled());
  QTest::keyClick(length, Qt::Key_Return);
  // A dialog closed with deleteLater() would still exist at this point. Running the pending
  // deletions now makes a wrongly closed one show up as null in the next check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(dialog.isNull()) << "Enter with OK disabled does not close the dialog";
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(chooser.asked, 0);
  // Had the sort ended before the key press, OK would have been enabled and the checks above would
  // say nothing about a held list.
  ASSERT_TRUE(window->isHeld(ListSide::Target)) << "the sort ended too soon for this test";
  waitIdle();
  answer("p.txt");
  QTest::keyClick(length, Qt::Key_Return);
  waitIdle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog.isNull()) << "with OK enabled again, Enter is OK";
  EXPECT_EQ(chooser.asked, 1);
  EXPECT_TRUE(window->targetNumbers().empty());
  ASSERT_EQ(written().size(), 1u);
  // The prefix length was left at its default of 5, and all 300000 numbers begin with 13800, so
  // they end up in a single file.
  EXPECT_EQ(written()[0].first, "p-13800_300000条.txt");
}

// Work on one list holds the exports only while that list is the one chosen for export: the
// six buttons and the OK of every open export dialog follow the choice as it changes.
TEST_F(Exports, OnlyWorkOnTheListChosenForExportHoldsTheExports) {
  start();
  window->replaceList(ListSide::Source, numbered(300000));
  window->replaceList(ListSide::Target, numbered(300000, 500000));
  // Opens the three export dialogs and leaves them open, so that their OK buttons can be watched
  // together with the buttons of the window.
  for (const char* button : {"btnfp", "spSkinButton34", "spSkinButton36"}) click(button);
  std::vector<QWidget*> controls;
  for (const char* button : {"btnall", "btnfp", "spSkinButton34", "spSkinButton35", "spSkinButton36", "btnyy"})
    controls.push_back(child(button));
  for (QDialog* dialog : window->findChildren<QDialog*>())
    controls.push_back(dialog->findChild<QPushButton*>(QStringLiteral("btnskin")));
  // Six buttons of the window and the OK of three dialogs. A dialog that failed to open or an
  // extra one would change the count.
  ASSERT_EQ(controls.size(), 9u);
  const auto expectEnabled = [&](bool enabled, const char* why) {
    for (QWidget* c : controls)
      EXPECT_EQ(c->isEnabled(), enabled) << why << ": " << c->objectName().toStdString() << " in "
                                         << c->window()->objectName().toStdString();
  };

  // From here until waitIdle() the source stays held; only the choice of list changes. The
  // controls must follow each click at once, without waiting for the sort to end.
  click("spSkinButton11");  // a sort holds the source list
  ASSERT_TRUE(window->isHeld(ListSide::Source));
  ASSERT_FALSE(window->isHeld(ListSide::Target));
  expectEnabled(true, "the target list is chosen and free");
  child<QRadioButton>("chksrc")->click();
  expectEnabled(false, "the source list is chosen and held");
  child<QRadioButton>("chkdst")->click();
  expectEnabled(true, "the target list is chosen again");
  answer("t.txt");
  click("btnall");  // the free list is exported while the other is sorted
  waitIdle();
  EXPECT_EQ(written().size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "out" / "t_300000条.txt"));
  EXPECT_TRUE(window->targetNumbers().empty());
  EXPECT_EQ(window->sourceNumbers().size(), 300000u);
  expectEnabled(true, "nothing is held");

  // The export above emptied the target list, so it is filled again for the same checks with the
  // roles of the two lists exchanged.
  window->replaceList(ListSide::Target, numbered(300000));
  click("spSkinButton27");  // a sort holds the target list
  ASSERT_TRUE(window->isHeld(ListSide::Target));
  expectEnabled(false, "the target list is chosen and held");
  child<QRadioButton>("chksrc")->click();
  expectEnabled(true, "the source list is chosen and free");
  child<QRadioButton>("chkdst")->click();
  waitIdle();
  expectEnabled(true, "the sort has ended");
}

// The check for numbers runs again when the export starts: a list emptied while the export's
// dialog was open is said so, and no save dialog follows.
TEST_F(Exports, AListEmptiedWhileTheDialogIsOpenIsSaidAndNothingIsWritten) {
  start();
  for (const char* button : {"btnfp", "spSkinButton34", "spSkinButton36"}) {
    SCOPED_TRACE(button);
    window->replaceList(ListSide::Target, numbered(12));
    click(button);
    auto dialogs = window->findChildren<QDialog*>();
    ASSERT_EQ(dialogs.size(), 1);
    // Empties the target list behind the open dialog. The check made when the dialog was opened
    // has passed by then, so only a second check on OK can notice it.
    click("btndclear");
    messages.texts.clear();
    chooser.asked = 0;
    // A name is ready although none should be asked for: if the save dialog did come up, the
    // export would go on and the checks below would catch it.
    answer("list.txt");
    dialogs[0]->findChild<QPushButton*>(QStringLiteral("btnskin"))->click();
    waitIdle();
    EXPECT_EQ(messages.texts, std::vector<std::string>{"没有可保存的号码！"});
    EXPECT_EQ(chooser.asked, 0);
    EXPECT_TRUE(written().empty());
    // The pending deletion is carried out before the next round, which expects to find exactly one
    // dialog under the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the dialog closed with OK
  }
}

// Every export refreshes the view of the list it emptied: page 1 of what is left, from a later
// page of a list of several pages.
TEST_F(Exports, TheExportedListShowsPageOneOfWhatIsLeft) {
  start();
  const struct {
    const char* button;
    const char* dialog;  //!< the export's dialog, whose OK starts it
    ListSide side;
    int shortEntries;  //!< entries shorter than the prefix (5 at start): they stay in the list
  } cases[] = {
      {"btnall", nullptr, ListSide::Source, 0},           {"btnfp", "frmselpara", ListSide::Target, 0},
      {"spSkinButton34", "frmselpre", ListSide::Target, 140}, {"spSkinButton35", nullptr, ListSide::Target, 0},
      {"spSkinButton36", "frmselarea", ListSide::Source, 0},  {"btnyy", nullptr, ListSide::Target, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    const bool source = c.side == ListSide::Source;
    child<QRadioButton>(source ? "chksrc" : "chkdst")->click();
    NumberList numbers = numbered(300);
    // "13" is shorter than the prefix length of 5, so the export by prefix puts these entries in
    // no file. With 140 of them, what is left is not an empty list.
    for (int i = 0; i < c.shortEntries; ++i) numbers.append("13");
    window->replaceList(c.side, std::move(numbers));
    // Starts from page 2, since a view that was never refreshed would otherwise pass the check for
    // page 1 below.
    click(source ? "btnnext" : "btnDnext");
    ASSERT_EQ(source ? window->sourcePage() : window->targetPage(), 2);
    messages.texts.clear();
    // The button's name serves as the file name, which keeps the six exports from writing to the
    // same files.
    answer(c.button);
    click(c.button);
    if (c.dialog) {
      auto* dialog = window->findChild<QDialog*>(QString::fromLatin1(c.dialog));
      ASSERT_NE(dialog, nullptr);
      dialog->findChild<QPushButton*>(QStringLiteral("btnskin"))->click();
    }
    waitIdle();
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0].rfind("导出成功！", 0), 0u) << messages.texts[0];
    const int pageSize = source ? Tfhmain::PageSize : Tfhmain::TargetPageSize;
    // Rounds up to whole pages: 140 entries at a page size of 100 would give 239 / 100 = 2. With
    // no entries the division gives 0, which is raised to 1.
    const int pages = std::max((c.shortEntries + pageSize - 1) / pageSize, 1);  // an empty list has its one page
    EXPECT_EQ(child<QLabel>(source ? "lblpage" : "lbldpage")->text().toStdString(),
              QStringLiteral("1/%1 (共%2条记录)").arg(pages).arg(c.shortEntries).toStdString());
    EXPECT_EQ(source ? window->sourcePage() : window->targetPage(), 1);
    EXPECT_EQ(child<QListView>(source ? "listview" : "listd")->model()->rowCount(),
              std::min(c.shortEntries, pageSize));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

//! What the desktop's save dialog offered when it came up: its folder and the name in its edit.
struct Offered {
  std::string folder, name;
};

//! Runs `open`, which brings up the desktop's save dialog, and answers that dialog from a timer:
//! `typed` is typed into its name edit (nothing typed: the name offered is kept) and Enter is
//! pressed; a null `typed` cancels.
Offered answerSaveDialog(const std::function<void()>& open, const char* typed) {
  Offered offered;
  bool seen = false;
  // `open` does not return while the modal dialog is up, so the answer has to come from the
  // dialog's own event loop. The timer is started before `open` and ticks there until a file
  // dialog is the active modal widget.
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    // Stopped before the dialog is answered, so that no later tick answers it a second time.
    poll.stop();
    seen = true;
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    offered = {dialog->directory().absolutePath().toStdString(), edit ? edit->text().toStdString() : std::string()};
    // The dialog is also cancelled when its name edit cannot be found; left open it would keep
    // `open` from returning and the test would hang.
    if (!typed || !edit) {
      dialog->reject();
      return;
    }
    if (*typed) edit->setText(QString::fromUtf8(typed));
    QTest::keyClick(edit, Qt::Key_Return);
  });
  poll.start();
  open();
  EXPECT_TRUE(seen) << "no save dialog came up";
  return offered;
}

// The statistics' CSV and the exports each offer their own last name and folder: pressing Enter
// on an export's dialog after a CSV was saved exports beside the export's last name.
TEST_F(Exports, TheSaveDialogOffersTheLastNameOfItsOwnKind) {
  std::filesystem::create_directory(dir.path() / "stats");
  // The window is made here instead of by start(), so the fixture's chooser plays no part and each
  // save dialog has to be answered by answerSaveDialog().
  window = std::make_unique<Tfhmain>(StartupOptions{appDir(), nullptr, false, std::string()});  // the desktop's dialogs
  window->show();
  const std::string out = (dir.path() / "out").string(), stats = (dir.path() / "stats").string();
  const auto exportAll = [&](const char* typed) {
    // Filled before each call, because a finished export leaves the list empty and an empty one
    // brings up no save dialog.
    window->replaceList(ListSide::Target, numbered(5));
    return answerSaveDialog([&] { click("btnall"); }, typed);
  };
  const auto saveCsv = [&](const char* typed) {
    window->replaceList(ListSide::Target, numbered(5));
    EXPECT_TRUE(window->showStats(ListSide::Target));
    waitIdle();
    auto* dialog = window->findChild<QDialog*>(QStringLiteral("frmstats"));
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return Offered{};
    const Offered offered =
        answerSaveDialog([&] { dialog->findChild<QPushButton*>(QStringLiteral("btnsave"))->click(); }, typed);
    // The statistics dialog is closed and destroyed, so the findChild() of the next call cannot
    // return this old one.
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return offered;
  };

  // Full paths are typed, so each dialog has both a folder and a name to remember, and the two
  // kinds differ in both.
  const std::string list = out + "/list.txt", csv = stats + "/stats1k.csv";
  exportAll(list.c_str());
  waitIdle();
  EXPECT_EQ(saveCsv(csv.c_str()).name, "") << "the export's name is not offered for a CSV";
  ASSERT_TRUE(std::filesystem::exists(csv));
  // The second export writes a file of the same name. With the first one removed, finding it again
  // proves that the second export took place.
  std::filesystem::remove(dir.path() / "out" / "list_5条.txt");

  const Offered again = exportAll("");  // Enter on what is offered
  waitIdle();
  EXPECT_EQ(again.folder, out);
  // What is offered again is the name as it was typed, without the count: "list.txt", not
  // "list_5条.txt". Otherwise each further export would add another count to the name.
  EXPECT_EQ(again.name, "list.txt");
  ASSERT_EQ(written().size(), 1u);
  EXPECT_EQ(written()[0].first, "list_5条.txt");
  // This is the file that would appear if the export had taken over the folder and name of the CSV
  // saved just before.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "stats" / "stats1k_5条.txt"));

  // Cancelled by the null argument, as only the folder and name on offer matter here; they must
  // have survived the export made in between.
  const Offered csvAgain = saveCsv(nullptr);
  EXPECT_EQ(csvAgain.folder, stats);
  EXPECT_EQ(csvAgain.name, "stats1k.csv");
}

}  // namespace
}  // namespace vornix::test
