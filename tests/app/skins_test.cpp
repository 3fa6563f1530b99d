// Every skin keeps every caption readable and whole: measured on the pixels the window draws.

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QWebEngineView>

#include <algorithm>
#include <cmath>
#include <set>

#include "app/skin_sheet.h"
#include "settings/skins.h"
#include "window_fixture.h"

namespace vornix::test {
namespace {

// The floor for a readable caption: the contrast WCAG asks of large text and of the parts of
// controls. Every fault of this kind seen so far lay far below it.
constexpr double kMinContrast = 3.0;

// Relative luminance as WCAG defines it, from 0 for black to 1 for white. The alpha of the colour
// is ignored.
double luminance(QRgb c) {
  auto channel = [](int v) {
    const double s = v / 255.0;
    // Dark channel values lie on the straight part of the sRGB curve: 10 gives 0.039 and is
    // divided by 12.92, while 11 gives 0.043 and takes the power.
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// The order of the two colours does not matter, as the lighter one goes on top. Equal colours give
// 1, black and white give 1.05 / 0.05 = 21.
double contrast(QRgb a, QRgb b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a caption with what lies under it. Each pixel row of the area is taken on
// its own, so a gradient under the caption counts where the caption crosses it: the row's most
// frequent colour is its background, its pixel farthest from that belongs to the caption. The
// caption's contrast is the median over the rows it touches.
double captionContrast(const QImage& shot, const QRect& area, bool strongestRow = false) {
  // An area that lies wholly outside the picture becomes empty: no row is read and the result is
  // 1.0, which is below kMinContrast.
  const QRect r = area & shot.rect();
  std::vector<double> rows;
  double strongest = 1.0;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    QHash<QRgb, int> counts;
    for (int x = r.left(); x <= r.right(); ++x) ++counts[shot.pixel(x, y) | 0xFF000000u];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
      if (it.value() > most) most = it.value(), background = it.key();
    double row = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) row = std::max(row, contrast(it.key(), background));
    strongest = std::max(strongest, row);
    if (row > 1.2) rows.push_back(row);  // a row the caption touches
  }
  // With no row above 1.2 there is nothing to take a median of; the strongest row, at most 1.2, is
  // returned and stays far below the floor.
  if (rows.empty() || strongestRow) return strongest;
  // Sorts just far enough to find the middle: the rows 1.5, 3, 4 and 6 give index 2, thus 4, the
  // upper of the two middle values.
  std::nth_element(rows.begin(), rows.begin() + rows.size() / 2, rows.end());
  return rows[rows.size() / 2];
}

// The style works out the contents from an option object. initFrom() takes over state, rectangle,
// font and palette, but not what belongs to a button, so text and icon are copied here; the
// button's own initStyleOption() is protected.
QStyleOptionButton buttonOption(const QAbstractButton* b) {
  QStyleOptionButton opt;
  opt.initFrom(b);
  opt.text = b->text();
  opt.icon = b->icon();
  opt.iconSize = b->iconSize();
  return opt;
}

// The part of a control that holds its caption: inside borders, padding and indicators.
QRect captionArea(QWidget* w) {
  // The style is asked for the rectangle, since borders and padding come from the style sheet and
  // can differ from skin to skin.
  if (auto* b = qobject_cast<QPushButton*>(w)) {
    const QStyleOptionButton opt = buttonOption(b);
    return b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
  }
  if (auto* b = qobject_cast<QRadioButton*>(w)) {
    const QStyleOptionButton opt = buttonOption(b);
    return b->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, b);
  }
  // The title of a group box sits where the style places it. Both subcontrols are named in the
  // option, so that the style lays out the label together with the frame.
  if (auto* g = qobject_cast<QGroupBox*>(w)) {
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.textAlignment = g->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
  }
  // The viewport leaves out headers and scroll bars; a header is an item view itself and so is
  // measured on its own.
  if (auto* v = qobject_cast<QAbstractItemView*>(w)) return v->viewport()->geometry();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->contentsRect();
  QRect inside = w->rect().adjusted(3, 3, -3, -3);  // inside any frame
  // Starting at the icon would let its colours pass for the caption's. With an icon 16 pixels wide
  // the left edge moves from 3 to 27.
  if (auto* b = qobject_cast<QToolButton*>(w); b && !b->icon().isNull())
    inside.setLeft(inside.left() + b->iconSize().width() + 8);  // the caption beside the icon
  return inside;
}

std::string describe(const QWidget* w) {
  QString text;
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
  if (auto* l = qobject_cast<const QLabel*>(w)) text = l->text();
  if (auto* g = qobject_cast<const QGroupBox*>(w)) text = g->title();
  return QStringLiteral("%1 %2 \"%3\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text)
      .toStdString();
}

bool hasCaption(const QWidget* w) {
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return !b->text().isEmpty();
  if (auto* l = qobject_cast<const QLabel*>(w)) return !l->text().isEmpty();
  if (auto* g = qobject_cast<const QGroupBox*>(w)) return !g->title().isEmpty();
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return !e->text().isEmpty();
  // Views and gauges count whatever they hold, so a test that measures the whole window has to
  // fill the lists first.
  return qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QProgressBar*>(w);
}

//! The controls under `root` that show a caption or entries right now, minus `covered` ones.
//! A disabled control is drawn faint on purpose: it is not asked to read like an active one.
std::vector<QWidget*> captionedControls(QWidget* root, const std::set<QString>& covered = {}) {
  std::vector<QWidget*> found;
  // isVisible() is also false when a parent is hidden, so groups that are not shown drop out
  // together with their controls.
  for (QWidget* w : root->findChildren<QWidget*>())
    if (w->isVisible() && w->isEnabled() && hasCaption(w) && !covered.count(w->objectName())) found.push_back(w);
  return found;
}

void expectReadable(QWidget* root, const std::vector<QWidget*>& controls) {
  // One picture of the whole root serves all the controls, so a transparent control is judged with
  // what its parents draw behind it. Widget coordinates are used as pixel positions, which holds
  // at a device pixel ratio of 1.
  const QImage shot = root->grab().toImage();
  for (QWidget* w : controls) {
    const QRect area = captionArea(w).translated(w->mapTo(root, QPoint(0, 0)));
    // Most rows of a lone character hold only a thin, smoothed stroke, and every row of a header
    // crosses its section lines: there the median says little.
    const auto* label = qobject_cast<const QLabel*>(w);
    const bool strongest = (label && label->text().size() == 1) || qobject_cast<const QHeaderView*>(w);
    const double c = captionContrast(shot, area, strongest);
    EXPECT_GE(c, kMinContrast) << describe(w);
  }
}

//! What the caption needs and what the control gives it, in pixels of width.
std::pair<int, int> captionWidth(QWidget* w) {
  if (auto* b = qobject_cast<QPushButton*>(w)) {
    // Icon and text are taken to stand 4 pixels apart: an icon of 16 pixels adds 20 to the width
    // of the text.
    const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
    return {b->fontMetrics().horizontalAdvance(b->text()) + icon, captionArea(b).width()};
  }
  return {w->sizeHint().width(), w->width()};
}

void expectCaptionsFit(QWidget* root) {
  for (QWidget* w : captionedControls(root)) {
    // Controls other than buttons and labels are passed over: a line edit or a list, for instance,
    // can scroll what does not fit.
    if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLabel*>(w)) continue;
    if (auto* l = qobject_cast<QLabel*>(w); l && l->wordWrap()) continue;  // wraps instead
    const auto [needed, given] = captionWidth(w);
    EXPECT_LE(needed, given) << describe(w);
  }
}

TEST(SkinSheets, EverySkinFillsTheCommonSheetWithNothingLeftOrToSpare) {
  for (int index = 0; index < static_cast<int>(kSkins.size()); ++index) {
    SCOPED_TRACE(kSkins[static_cast<size_t>(index)].styleName);
    Result<SkinSheet> skin = loadSkinSheet(index);
    ASSERT_TRUE(skin.ok()) << skin.error();
    // A dollar sign still in the sheet would be a placeholder that nobody filled.
    EXPECT_FALSE(skin.value().sheet.contains(QLatin1Char('$')));
    EXPECT_TRUE(skin.value().sheet.contains(QStringLiteral("QListView, QTreeView, QTableView {")));
  }
}

// A skin file fills the placeholders and adds to the rules of a small common sheet.
const char* const kBase = R"(/* a comment { with braces } and a $name */
QLabel { color: $text; padding: $pad; }
QLabel:hover { }
QPushButton:default { }
QListView { background: $list-background; }
)";

TEST(SkinSheets, ASkinFillsPlaceholdersAndAddsToTheRulesWithItsSelectors) {
  // The base opens with a comment full of braces and a $name, which must be neither parsed as a
  // rule nor filled. QPushButton:default has no declarations from either side and so disappears,
  // while QLabel:hover, just as empty in the base, survives through the skin's border.
  Result<SkinSheet> skin = composeSkinSheet(QString::fromUtf8(kBase), QStringLiteral(R"(/* the skin */
@palette { text: #102030; list-background: #fafafa; }
@settings { pad: 1px  2px; }
QLabel { color: #ffffff; }
QLabel:hover { border-left: 3px solid #e95420; }
)"));
  ASSERT_TRUE(skin.ok()) << skin.error();
  // Its own declarations come after the rule's, so they win; a rule nobody fills is left out.
  EXPECT_EQ(skin.value().sheet.simplified().toStdString(),
            "QLabel { color: #102030; padding: 1px 2px; color: #ffffff; } "
            "QLabel:hover { border-left: 3px solid #e95420; } "
            "QListView { background: #fafafa; }");
  // HexArgb puts alpha first: the leading ff shows that #fafafa was taken as an opaque colour.
  EXPECT_EQ(skin.value().listBackground.name(QColor::HexArgb).toStdString(), "#fffafafa");
}

TEST(SkinSheets, WhatASkinCannotFillOrNeverUsesIsAnError) {
  // Gives kBase exactly the three values it asks for, so a case built on it fails for its one
  // added fault and not for a missing value.
  const QString palette = QStringLiteral("@palette { text: #102030; list-background: #fafafa; } @settings { pad: 1px; }");
  struct Case {
    const char* what;
    QString base;
    QString skin;
    const char* error;
  };
  const QString base = QString::fromUtf8(kBase);
  const Case cases[] = {
      {"a placeholder without a value", base + QStringLiteral("QMenu { color: $menu-text; }"), palette, "no value for $menu-text"},
      {"a bare $", base + QStringLiteral("QMenu { color: $; }"), palette, "no value for $ near"},
      {"a value no placeholder uses", base, palette + QStringLiteral("@palette { menu-text: #000000; }"), "never used: $menu-text"},
      {"a name given twice", base, palette + QStringLiteral("@settings { pad: 2px; }"), "$pad is given twice"},
      {"a value that is a placeholder", base + QStringLiteral("QMenu { color: $menu-text; }"),
       palette + QStringLiteral("@palette { menu-text: $text; }"), "is no \"name: value\""},
      {"a rule the common sheet lacks", base, palette + QStringLiteral("QFrame { border: none; }"), "the base has no rule QFrame"},
      {"two rules of the skin for one selector", base, palette + QStringLiteral("QLabel { a: b; } QLabel { c: d; }"),
       "two rules for QLabel"},
      {"two rules of the common sheet for one selector", base + QStringLiteral("QLabel { margin: 0px; }"), palette,
       "the base has two rules for QLabel"},
      {"an unknown block", base, palette + QStringLiteral("@colours { red: #ff0000; }"), "unknown block @colours"},
      {"a rule never closed", base + QStringLiteral("QMenu { color: red;"), palette, "the rule QMenu is never closed"},
      {"a comment never closed", base, palette + QStringLiteral("/* open"), "a comment is never closed"},
      {"text after the last rule", base, palette + QStringLiteral(" QFrame"), "text after the last rule"},
      {"a list background that is no colour", base,
       QStringLiteral("@palette { text: #102030; list-background: none; } @settings { pad: 1px; }"), "no opaque colour"},
      {"a list background the overlays would not cover with", base,
       QStringLiteral("@palette { text: #102030; list-background: rgba(0, 12, 18, 0.88); } @settings { pad: 1px; }"),
       "no opaque colour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result<SkinSheet> skin = composeSkinSheet(c.base, c.skin);
    // The streamed part is evaluated just when the check fails, that is, when a value exists; on
    // the expected path value() is not touched.
    ASSERT_FALSE(skin.ok()) << skin.value().sheet.toStdString();
    EXPECT_NE(skin.error().find(c.error), std::string::npos) << skin.error();
  }
}

// Runs its tests once per skin, the parameter being the index into kSkins. A test puts its files
// in place first, then calls startInSkin(), fills the lists where captions depend on them and
// measures what is on screen with expectReadable() and expectCaptionsFit().
class Skins : public WindowTest, public ::testing::WithParamInterface<int> {
protected:
  void startInSkin() {
    start();
    window->ApplySkin(GetParam(), false);
    QCoreApplication::processEvents();
  }
  void fillAndPage() {
    window->replaceList(ListSide::Source, numbered(712));
    window->replaceList(ListSide::Target, numbered(300, 5000));
    // Two steps of each list, one of them undone: every undo and redo button is enabled.
    for (const char* command : {"spSkinButton11", "spSkinButton13", "btnundo", "spSkinButton27", "spSkinButton28", "btnDundo"}) {
      click(command);
      // A step must be finished before the next click, since the undo that follows acts on
      // completed steps.
      waitIdle();
    }
    for (const char* button : {"btnundo", "btnredo", "btnDundo", "btnDredo"}) EXPECT_TRUE(child(button)->isEnabled()) << button;
    click("btnnext");  // a middle page shows both links
    click("btnDnext");
    QCoreApplication::processEvents();
  }
  //! Presses each button and checks every dialog it opens, closing them again.
  void checkDialogsOf(std::initializer_list<const char*> buttons) {
    for (const char* button : buttons) {
      SCOPED_TRACE(button);
      click(button);
      for (QDialog* dialog : window->findChildren<QDialog*>()) {
        if (!dialog->isVisible()) continue;
        QCoreApplication::processEvents();
        SCOPED_TRACE(dialog->objectName().toStdString());
        expectReadable(dialog, captionedControls(dialog));
        expectCaptionsFit(dialog);
        dialog->close();
      }
      // Delivers the deletions that closing has posted, so that closed dialogs do not pile up
      // under the window from one button to the next.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
};

TEST_P(Skins, EmptyListsShowReadableFixedLabels) {
  startInSkin();
  // Named directly, because with the lists empty these two labels are the captions in question;
  // the test of the filled window passes them as covered instead.
  expectReadable(window.get(), {child("lblsrcnone"), child("lbldstnone")});
}

TEST_P(Skins, OverlaysTakeTheColourOfTheListUnderThem) {
  startInSkin();
  for (auto [overlay, view] : {std::pair{window->sourceOverlay(), "listview"}, std::pair{window->targetOverlay(), "listd"}}) {
    SCOPED_TRACE(view);
    auto* web = qobject_cast<QWebEngineView*>(overlay);
    ASSERT_NE(web, nullptr);
    const QImage list = child(view)->grab().toImage();
    // The lists are empty here, so the middle pixel shows plain background and no text.
    const QRgb under = list.pixel(list.width() / 2, list.height() / 2);
    // Two nearly equal colours give close to 1; the margin up to 1.1 forgives a small difference,
    // such as that of a gradient.
    EXPECT_LT(contrast(web->page()->backgroundColor().rgb(), under), 1.1)
        << "overlay " << qPrintable(web->page()->backgroundColor().name()) << ", list "
        << qPrintable(QColor(under).name());
  }
}

TEST_P(Skins, EveryControlOfTheFilledWindowIsReadable) {
  startInSkin();
  fillAndPage();
  auto* gauge = child<QProgressBar>("pro1");
  // Shown by hand, because captionedControls() skips what is hidden and the gauge would go
  // unmeasured.
  gauge->show();
  // The gauge's caption lies on its groove when empty and on its chunk when full.
  for (int value : {0, 100}) {
    SCOPED_TRACE(testing::Message() << "gauge at " << value);
    gauge->setValue(value);
    expectReadable(window.get(), captionedControls(window.get(), {QStringLiteral("lblsrcnone"), QStringLiteral("lbldstnone")}));
  }
}

TEST_P(Skins, EveryCaptionFitsAndExportButtonsKeepApart) {
  startInSkin();
  fillAndPage();
  // Both modes are looked at in turn because the visible buttons may differ between them; hidden
  // ones are left out below, as they may share a place.
  for (const char* mode : {"btnmob", "btntel"}) {
    SCOPED_TRACE(mode);
    click(mode);
    QCoreApplication::processEvents();
    expectCaptionsFit(window.get());
    std::vector<QPushButton*> buttons;
    for (auto* b : child<QGroupBox>("spSkinGroupBox3")->findChildren<QPushButton*>())
      if (b->isVisible()) buttons.push_back(b);
    // Each pair is compared once. geometry() is relative to the parent, so the buttons are taken
    // to share one.
    for (size_t i = 0; i < buttons.size(); ++i)
      for (size_t j = i + 1; j < buttons.size(); ++j)
        EXPECT_FALSE(buttons[i]->geometry().intersects(buttons[j]->geometry()))
            << describe(buttons[i]) << " and " << describe(buttons[j]);
  }
}

TEST_P(Skins, SettingsDialogAndMessageBoxesAreReadable) {
  // Gives the four fields of the dialog some text, as hasCaption() skips an empty line edit.
  dir.write("pas.dt", "[config]\r\nhm=13;15;18\r\nydhm=134;135;136\r\nlthm=130;131\r\ndxhm=133;153\r\n");
  startInSkin();
  click("spSkinButton12");
  auto* dialog = child<QDialog>("fmsys");
  ASSERT_NE(dialog, nullptr);
  QCoreApplication::processEvents();
  {
    SCOPED_TRACE("settings dialog");
    expectReadable(dialog, captionedControls(dialog));
    expectCaptionsFit(dialog);
  }
  dialog->close();
  // Shaped as the message port shows them, without waiting for an answer.
  for (auto [icon, buttons] : {std::pair{QMessageBox::Information, QMessageBox::StandardButtons(QMessageBox::Ok)},
                               std::pair{QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel}}) {
    QMessageBox box(icon, QStringLiteral("提示"), QStringLiteral("参数保存成功！"), buttons, window.get());
    box.show();
    QCoreApplication::processEvents();
    SCOPED_TRACE("message box");
    expectReadable(&box, captionedControls(&box));
    expectCaptionsFit(&box);
  }
}

TEST_P(Skins, SegmentDialogsAreReadable) {
  dir.write("pas.dt", "[config]\r\nhm=13\r\nydhm=138\r\nlthm=130\r\ndxhm=133\r\n");
  dir.write("des.dll", toGbk("区号 省份-城市\r\n0755 广东-深圳\r\n020 广东-广州\r\n"));
  dir.write("segments.csv", "province,city,number\n广东,深圳,1380755\n广东,深圳,1330755\n");
  // A separate program builds the segment database from the CSV, and this comes before the window
  // starts. Its output is dropped, so the exit status alone tells of a failure, which ends the
  // test here.
  ASSERT_EQ(std::system((std::string(VORNIX_TEST_MKDB_EXE) + " " + dir.file("segments.csv") + " " +
                         dir.file("Data/data.db") + " >/dev/null 2>&1").c_str()),
            0);
  startInSkin();
  // ASSERT_NE leaves just this lambda: a missing dialog is reported and the test goes on.
  auto check = [&](QWidget* dialog) {
    ASSERT_NE(dialog, nullptr);
    QCoreApplication::processEvents();
    SCOPED_TRACE(dialog->objectName().toStdString());
    expectReadable(dialog, captionedControls(dialog));
    expectCaptionsFit(dialog);
  };
  click("spSkinButton14");
  auto* picker = child<QDialog>("fselmob");
  auto* tree = picker->findChild<QTreeWidget*>(QStringLiteral("tview"));
  // Expanded first, because visualItemRect() of an item under a closed branch is empty and the
  // click would miss the city.
  tree->expandAll();
  const QTreeWidgetItem* city = tree->topLevelItem(0)->child(0);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(city).center());
  auto* list = picker->findChild<QAbstractItemView*>(QStringLiteral("ListView1"));
  list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select);
  check(picker);
  click("spSkinButton9");
  check(window->findChild<QDialog*>(QStringLiteral("frminput")));
  click("btntel");
  click("spSkinButton7");
  auto* landline = child<QDialog>("fselput");
  auto* regions = landline->findChild<QTreeWidget*>(QStringLiteral("tview"));
  QTest::mouseClick(regions->viewport(), Qt::LeftButton, {}, regions->visualItemRect(regions->topLevelItem(0)).center());
  check(landline);
}

TEST_P(Skins, MoveDialogsAreReadable) {
  startInSkin();
  window->replaceList(ListSide::Source, numbered(20));
  checkDialogsOf({"spSkinSpeedButton2", "spSkinSpeedButton3", "spSkinSpeedButton6"});
  click("btntel");
  // The same button opens another dialog, frmselghl, once btntel has switched the mode.
  click("spSkinSpeedButton6");
  auto* landline = child<QDialog>("frmselghl");
  ASSERT_NE(landline, nullptr);
  QCoreApplication::processEvents();
  expectReadable(landline, captionedControls(landline));
  expectCaptionsFit(landline);
}

TEST_P(Skins, ExportDialogsAreReadable) {
  startInSkin();
  window->replaceList(ListSide::Target, numbered(20));
  checkDialogsOf({"btnfp", "spSkinButton34", "spSkinButton36"});
}

TEST_P(Skins, TheStatisticsDialogIsReadable) {
  startInSkin();
  window->replaceList(ListSide::Target, numbered(50));
  ASSERT_TRUE(window->showStats(ListSide::Target));
  // Counting goes on after showStats() has returned, so the dialog is looked up after the wait.
  waitIdle();
  auto* dialog = child<QDialog>("frmstats");
  ASSERT_NE(dialog, nullptr);
  QCoreApplication::processEvents();
  expectReadable(dialog, captionedControls(dialog));
  expectCaptionsFit(dialog);
}

// Keyboard focus shows: the pixels that change when a control takes the focus change by the
// contrast asked of a caption, and there are enough of them to be seen (an edge's worth).
TEST_P(Skins, KeyboardFocusIsVisibleOnEveryKindOfControl) {
  startInSkin();
  fillAndPage();
  // A widget has the focus just in the active window, so the window is made active before
  // hasFocus() is relied on.
  window->activateWindow();
  QApplication::setActiveWindow(window.get());
  for (const char* name : {"spSkinButton11", "spSkinButton27", "spSkinButton12", "spSkinSpeedButton2", "btnmob",
                           "chkdst", "listview", "listd", "btnnum"}) {
    SCOPED_TRACE(name);
    QWidget* control = child(name);
    child("spSkinButton40")->setFocus(Qt::TabFocusReason);  // somewhere else
    QCoreApplication::processEvents();
    const QImage before = control->grab().toImage();
    control->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    ASSERT_TRUE(control->hasFocus());
    const QImage after = control->grab().toImage();
    ASSERT_EQ(before.size(), after.size());
    int changed = 0;
    for (int y = 0; y < after.height(); ++y)
      for (int x = 0; x < after.width(); ++x)
        if (contrast(before.pixel(x, y), after.pixel(x, y)) >= kMinContrast) ++changed;
    // Half of width plus height is a quarter of the outline: for 100 by 30 pixels 65 must change,
    // so a focus line along one long edge is enough.
    EXPECT_GE(changed, (after.width() + after.height()) / 2) << "pixels changed by the focus: " << changed;
  }
}

// Range() leaves out its end, so the indexes run from 0 to the number of skins less one.
INSTANTIATE_TEST_SUITE_P(AllSkins, Skins, ::testing::Range(0, static_cast<int>(kSkins.size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // GoogleTest accepts just letters, digits and underscores here and
                           // wants no name twice, which the style names must respect.
                           return std::string(kSkins[static_cast<size_t>(info.param)].styleName);
                         });

}  // namespace
}  // namespace vornix::test
