/*
 * Drives the main window and its settings dialog through their widgets and compares the result
 * with the text of pas.dt, the state of the widgets and the messages the fixture records. A test
 * that needs a stored state writes pas.dt before start(), because the window takes in its settings
 * at start-up. openDialog() gives the dialog that a press has just opened, and edit() and press()
 * work inside it by object name. Where the file is compared as a whole, key order and CRLF line
 * ends count too.
 */
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

#include "app/settings_dialog.h"
#include "app/skin_sheet.h"
#include "window_fixture.h"

namespace vornix::test {
namespace {

using Settings = WindowTest;

// The value 9 names no skin: it stays 9 in the file with no entry checked, while the sheet of skin
// 0 is in use. By contrast, 259 and abc are both rewritten as 3.
TEST_F(Settings, StoredSkinValues) {
  struct Case {
    const char* stored;
    const char* checked;  // nullptr: no entry checked
    const char* written;
    int skin;             // the skin whose sheet is in use
  };
  const Case cases[] = {
      {"5", "FineVector1", "5", 5},
      {"259", "Ubuntu1", "3", 3},
      {"9", nullptr, "9", 0},
      {"abc", "Ubuntu1", "3", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    dir.write("pas.dt", std::string("[config]\r\nskin=") + c.stored + "\r\nhm=13;15\r\n");
    start();
    // With checked null the && gives false for each entry, so all seven must be unchecked, and no
    // std::string is compared with a null pointer.
    for (const char* entry : {"Optima1", "Android1", "Charm1", "Ubuntu1", "Air1", "FineVector1", "HUD1"})
      EXPECT_EQ(skinEntry(entry)->isChecked(), c.checked && std::string(entry) == c.checked) << entry;
    // The hm line after skin must come back unchanged, which shows that the start-up write touches
    // just the one key.
    EXPECT_EQ(readFile(appDir() + "pas.dt"), std::string("[config]\r\nskin=") + c.written + "\r\nhm=13;15\r\n");
    Result<SkinSheet> inUse = loadSkinSheet(c.skin);
    ASSERT_TRUE(inUse.ok()) << inUse.error();
    EXPECT_EQ(qApp->styleSheet(), inUse.value().sheet) << "the skin in use";
    window.reset();
  }
}

// This test writes no file beforehand, so what is stored is just the section and the chosen skin.
// HUD1 is the last of seven skins counted from 0, hence 6.
TEST_F(Settings, ChoosingASkinFromTheMenuStoresIt) {
  start();
  skinEntry("HUD1")->trigger();
  EXPECT_TRUE(skinEntry("HUD1")->isChecked());
  EXPECT_FALSE(skinEntry("Ubuntu1")->isChecked());
  EXPECT_EQ(readFile(appDir() + "pas.dt"), "[config]\r\nskin=6\r\n");
}

// Earlier dialogs, open or closed, may still be children of the window, so the new one is found by
// comparing the children before and after the press. Gives null if the press added none.
Tfmsys* openDialog(Tfhmain& window) {
  const auto before = window.findChildren<Tfmsys*>();
  window.findChild<QPushButton*>(QStringLiteral("spSkinButton12"))->click();
  for (Tfmsys* d : window.findChildren<Tfmsys*>())
    if (!before.contains(d)) return d;
  return nullptr;
}

QLineEdit* edit(Tfmsys* d, const char* name) { return d->findChild<QLineEdit*>(QString::fromLatin1(name)); }
void press(Tfmsys* d, const char* name) { d->findChild<QPushButton*>(QString::fromLatin1(name))->click(); }

// The filled fields hold 13;15 even where three digits are wanted, yet just the message about the
// empty field is expected: emptiness is settled for all four fields before the length of an item
// is looked at.
TEST_F(Settings, DialogRefusesEachEmptyField) {
  start();
  const struct {
    const char* empty;
    const char* message;
  } cases[] = {{"edthm", "手机号码的前两位 设置不能为空！"},
               {"edtydhm", "移动手机号码的前三位 设置不能为空！"},
               {"edtlthm", "联通手机号码的前三位 设置不能为空！"},
               {"edtdxhm", "电信手机号码的前三位 设置不能为空！"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.empty);
    messages.texts.clear();
    Tfmsys* d = openDialog(*window);
    ASSERT_NE(d, nullptr);
    d->activateWindow();
    for (const char* name : {"edthm", "edtydhm", "edtlthm", "edtdxhm"})
      edit(d, name)->setText(std::string(name) == c.empty ? QString() : QStringLiteral("13;15"));
    press(d, "btnskin");
    EXPECT_EQ(messages.texts, std::vector<std::string>{c.message});
    EXPECT_TRUE(d->isVisible()) << "the dialog stays open";
    EXPECT_EQ(d->focusWidget(), edit(d, c.empty)) << "the empty field takes the focus";
    EXPECT_EQ(readFile(appDir() + "pas.dt"), "[config]\r\nskin=3\r\n") << "nothing saved";
    press(d, "spSkinButton1");
    QCoreApplication::processEvents();
  }
}

TEST_F(Settings, SavingStoresAllFourAndClosesTheDialog) {
  dir.write("pas.dt", "[config]\r\nskin=3\r\nhm=13\r\nydhm=134\r\nlthm=130\r\ndxhm=133\r\n");
  start();
  Tfmsys* first = openDialog(*window);
  Tfmsys* second = openDialog(*window);
  ASSERT_TRUE(first && second && first != second) << "every press opens a new dialog";
  EXPECT_EQ(edit(first, "edtlthm")->text(), QStringLiteral("130"));

  edit(first, "edthm")->setText(QStringLiteral("99"));
  press(first, "spSkinButton1");  // cancel keeps memory and file
  EXPECT_EQ(window->prefixes().hm, "13");

  QPointer<Tfmsys> saved = second;
  edit(second, "edthm")->setText(QStringLiteral("13;15;18"));
  edit(second, "edtdxhm")->setText(QStringLiteral("133;153;189"));
  press(second, "btnskin");
  EXPECT_EQ(messages.texts, std::vector<std::string>{"参数保存成功！"});
  EXPECT_EQ(window->prefixes(), (PrefixSettings{"13;15;18", "134", "130", "133;153;189"}));
  EXPECT_EQ(readFile(appDir() + "pas.dt"),
            "[config]\r\nskin=3\r\nhm=13;15;18\r\nydhm=134\r\nlthm=130\r\ndxhm=133;153;189\r\n");
  // No event loop runs in the test, so the deletion that a closed dialog has posted must be
  // delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(saved.isNull()) << "a closed dialog frees itself";

  Tfmsys* again = openDialog(*window);
  EXPECT_EQ(edit(again, "edthm")->text(), QStringLiteral("13;15;18")) << "a new dialog shows the stored values";
}

// The skin row of the dialog: each of the seven skins, chosen there, is in use at once, checked
// in the menu and stored.
TEST_F(Settings, TheDialogsSkinChoiceAppliesEachSkinAtOnce) {
  start();
  Tfmsys* d = openDialog(*window);
  ASSERT_NE(d, nullptr);
  auto* skins = d->findChild<QComboBox*>(QStringLiteral("cmbskin"));
  ASSERT_NE(skins, nullptr);
  ASSERT_EQ(skins->count(), 7);
  EXPECT_EQ(skins->currentIndex(), 3) << "the skin in use";
  const char* entries[] = {"Optima1", "Android1", "Charm1", "Ubuntu1", "Air1", "FineVector1", "HUD1"};
  // Three presses lead from index 3 to 0; the loop then checks skin 0 as it stands and goes down
  // one step at a time. A key press makes the combo box emit activated, which setCurrentIndex()
  // would not do.
  for (int i = 0; i < 3; ++i) QTest::keyClick(skins, Qt::Key_Up);
  for (int skin = 0; skin < 7; ++skin) {
    SCOPED_TRACE(skin);
    if (skin > 0) QTest::keyClick(skins, Qt::Key_Down);
    EXPECT_EQ(skins->currentText(), skinEntry(entries[skin])->text());
    Result<SkinSheet> sheet = loadSkinSheet(skin);
    ASSERT_TRUE(sheet.ok());
    EXPECT_EQ(qApp->styleSheet(), sheet.value().sheet);
    EXPECT_TRUE(skinEntry(entries[skin])->isChecked());
    EXPECT_EQ(readFile(appDir() + "pas.dt"), "[config]\r\nskin=" + std::to_string(skin) + "\r\n");
  }
  EXPECT_TRUE(messages.texts.empty());
}

// An item that is not digits of its field's length is asked about before anything is saved;
// "no" keeps the dialog open on that field. Empty items (a closing ";") are no items.
TEST_F(Settings, AnItemThatIsNoDigitsOfItsLengthIsAskedAbout) {
  dir.write("pas.dt", "[config]\r\nskin=3\r\nhm=13\r\nydhm=134\r\nlthm=130\r\ndxhm=133\r\n");
  start();
  // The rows cover a letter (1a), an item too long (158 where two digits are wanted), one too
  // short (18 where three are) and full-width digits, which do not count as digits here although
  // there are three of them. With the answer OK, 13x is saved all the same.
  const struct {
    const char* field;
    const char* typed;
    const char* asked;  //!< nullptr: nothing asked
    int answer;
    bool saved;
  } cases[] = {
      {"edthm", "13;1a", "“1a”不是两位数字，仍要保存吗？", kMessageCancel, false},
      {"edthm", "13;158", "“158”不是两位数字，仍要保存吗？", kMessageCancel, false},
      {"edtdxhm", "133;18", "“18”不是三位数字，仍要保存吗？", kMessageCancel, false},
      {"edtlthm", "130;１３１", "“１３１”不是三位数字，仍要保存吗？", kMessageCancel, false},
      {"edtydhm", "134;13x", "“13x”不是三位数字，仍要保存吗？", kMessageOk, true},
      {"edtydhm", "134;135;", nullptr, kMessageOk, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    messages.texts.clear();
    messages.replies = {c.answer};
    const std::string before = readFile(appDir() + "pas.dt");
    Tfmsys* d = openDialog(*window);
    ASSERT_NE(d, nullptr);
    d->activateWindow();
    edit(d, c.field)->setText(QString::fromUtf8(c.typed));
    press(d, "btnskin");
    std::vector<std::string> said;
    if (c.asked) said.emplace_back(c.asked);
    if (c.saved) said.emplace_back("参数保存成功！");
    EXPECT_EQ(messages.texts, said);
    if (c.saved) {
      EXPECT_NE(readFile(appDir() + "pas.dt").find(c.typed), std::string::npos) << "saved as typed";
      continue;
    }
    EXPECT_EQ(readFile(appDir() + "pas.dt"), before) << "nothing saved";
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->focusWidget(), edit(d, c.field));
    press(d, "spSkinButton1");
    QCoreApplication::processEvents();
  }
}

TEST_F(Settings, AFailedSaveSaysSoAndKeepsTheDialogOpen) {
  dir.write("pas.dt", "[config]\r\nskin=3\r\nhm=13\r\nydhm=134\r\nlthm=130\r\ndxhm=133\r\n");
  start();
  Tfmsys* d = openDialog(*window);
  ASSERT_NE(d, nullptr);
  // The file can no longer be replaced: a folder now stands in its place.
  std::filesystem::remove(dir.path() / "pas.dt");
  // start() has already read 13 from the real file, so the folder hinders just the save and not
  // the loading.
  std::filesystem::create_directory(dir.path() / "pas.dt");
  edit(d, "edthm")->setText(QStringLiteral("18"));
  press(d, "btnskin");
  ASSERT_EQ(messages.texts.size(), 1u);
  EXPECT_EQ(messages.texts[0].rfind("参数保存失败：设置文件无法写入（", 0), 0u) << messages.texts[0];
  EXPECT_NE(messages.texts[0].find("pas.dt"), std::string::npos) << "the message names the file";
  EXPECT_TRUE(d->isVisible()) << "what was typed stays on screen";
  EXPECT_EQ(edit(d, "edthm")->text(), QStringLiteral("18"));
  EXPECT_EQ(window->prefixes().hm, "13") << "memory keeps what the file holds";
}

// The link leads to /proc/self/mem, which Linux lets the process open but whose first bytes cannot
// be read, so the reading fails after a successful open.
TEST_F(Settings, AnUnreadableSettingsFileIsLeftAloneAtStartUp) {
  // A settings file that gives no settings keeps the defaults in memory and is never
  // replaced by the start-up's skin write.
  std::filesystem::create_symlink("/proc/self/mem", dir.path() / "pas.dt");
  start();
  // A write that replaced the file by a rename would leave a plain file where the link was.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "pas.dt"));
  EXPECT_TRUE(skinEntry("Ubuntu1")->isChecked()) << "the default skin";
  EXPECT_EQ(window->prefixes(), PrefixSettings{});
}

}  // namespace
}  // namespace vornix::test
