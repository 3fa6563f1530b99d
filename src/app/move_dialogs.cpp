/*
 * Builds the four modeless dialogs that choose which numbers to move, and hands each choice to the
 * main window. A concrete constructor lays out its inputs and then calls addButtons, which creates
 * OK and cancel and sets OK's first state through updateOk. From then on updateOk runs when the
 * window's holds change or a range dialog's own rule changes. Pressing OK reaches the dialog's
 * btnskinClick, which hides the dialog, passes the inputs to one of the owner's starters and
 * closes. Closing also deletes the dialog, so the inputs are read before that.
 */
#include "app/move_dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/dialog_parts.h"
#include "app/digit_keys.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "common/text.h"
#include "app/window_place.h"
#include "lists/list_select.h"

namespace vornix {
namespace {

QString name(const char* objectName) { return QString::fromLatin1(objectName); }

QLabel* label(QWidget* parent, const char* objectName, const char* caption) {
  auto* l = new QLabel(QString::fromUtf8(caption), parent);
  if (objectName) l->setObjectName(name(objectName));
  return l;
}

QLineEdit* boundEdit(QWidget* parent, const char* objectName) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name(objectName));
  e->setMaxLength(11);  // any characters may be typed; OK waits for whole numbers
  e->setFixedWidth(120);
  return e;
}

//! A bound typed in full (11 characters) whose whole text is a signed decimal integer: a typo such
//! as a letter O would otherwise read as 0 and move every entry below the other bound.
bool isWholeBound(const QLineEdit* edit) {
  // The edit stops at 11 characters, so exactly 11 are needed: ten digits are refused, as is an
  // empty bound.
  if (edit->text().size() <= 10) return false;
  const std::string text = utf8(edit->text());
  // The second argument is what parseInteger gives for text that is no integer. "1380013800O"
  // gives 0 and then 1, which differ, so it is refused; "13800138000" gives the same value twice
  // and passes.
  return parseInteger(text, 0) == parseInteger(text, 1);
}

bool boundsReady(const QLineEdit* low, const QLineEdit* high) { return isWholeBound(low) && isWholeBound(high); }

}  // namespace

MoveDialog::MoveDialog(Tfhmain* owner, const char* objectName, const QString& caption, QSize client)
    : QDialog(owner), owner_(owner) {
  setObjectName(name(objectName));
  // close() also deletes the dialog, so it must be created with new and not be used by its opener
  // afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setWindowTitle(caption);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
  setFixedSize(client);
  // The dialog is modeless, so work on the lists can begin or end while it is open, and OK has to
  // follow.
  connect(owner_, &Tfhmain::holdsChanged, this, &MoveDialog::updateOk);
}

void MoveDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  placeOver(this, owner_);
  activateWindow();
}

// Called from each concrete constructor once its inputs are laid out, because the buttons go below
// what the layout already holds. updateOk asks okByRule at once, so a rule that starts as true
// must be set before this call.
void MoveDialog::addButtons(QBoxLayout* layout) {
  const DialogButtons buttons = addDialogButtons(this, layout, QStringLiteral("确  定"));
  btnskin = buttons.ok;
  spSkinButton1 = buttons.cancel;
  connect(btnskin, &QPushButton::clicked, this, [this] { btnskinClick(); });
  connect(spSkinButton1, &QPushButton::clicked, this, &QDialog::close);
  updateOk();
}

void MoveDialog::updateOk() {
  if (btnskin) btnskin->setEnabled(okByRule() && !owner_->movesHeld());
}

// --- the digit mask ------------------------------------------------------------------------

Tfrmselval::Tfrmselval(Tfhmain* owner, NumberMode mode)
    : MoveDialog(owner, "frmselval", QStringLiteral("按号码数值特征移动号码"), QSize(443, 231)), mode_(mode) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(10, 8, 10, 10);
  auto* GroupBox1 = new QGroupBox(QStringLiteral("移动符合下列条件的号码"), this);
  GroupBox1->setObjectName(name("GroupBox1"));
  auto* g = new QVBoxLayout(GroupBox1);
  g->setSpacing(4);
  auto* row = new QHBoxLayout();
  row->setSpacing(3);
  row->addStretch(1);
  lblname = label(GroupBox1, "lblname", "1");
  lblname->setFixedWidth(22);
  lblname->setAlignment(Qt::AlignCenter);
  row->addWidget(lblname);
  // Groups of three, four and four (five with sp11) characters, as a number is read.
  for (int k = 1; k <= 11; ++k) {
    if (k == 3 || k == 7) row->addSpacing(12);
    auto* e = new QLineEdit(GroupBox1);
    e->setObjectName(QStringLiteral("sp%1").arg(k));
    e->setMaxLength(1);
    e->setFixedWidth(24);
    e->setAlignment(Qt::AlignCenter);
    DigitKeys::install(e);
    row->addWidget(e);
    sp[static_cast<size_t>(k - 1)] = e;
  }
  row->addStretch(1);
  g->addLayout(row);
  g->addSpacing(6);
  g->addWidget(label(GroupBox1, "spSkinLabel2", "注意：在需要控制的位上设定号码数值，如果位不控制请留空。"));
  g->addWidget(label(GroupBox1, "spSkinLabel3", "如果某位为空，表示该位不做限制，可以为任意值。"));
  g->addWidget(label(GroupBox1, "spSkinLabel4", "请不要在每位上都填入数字，这样可能没有符合条件的号码。"));
  g->addWidget(label(GroupBox1, "spSkinLabel5", "如果全部为空，可能是所有的号码都要移动。"));
  v->addWidget(GroupBox1, 1);
  addButtons(v);
}

// A mobile number is the fixed 1 and ten cells, a landline number the fixed 0 and eleven. In
// mobile mode the hidden sp11 stays empty but still has its place in cells().
void Tfrmselval::showEvent(QShowEvent* event) {
  const bool mobile = mode_ == NumberMode::Mobile;
  lblname->setText(mobile ? QStringLiteral("1") : QStringLiteral("0"));
  sp[10]->setVisible(!mobile);  // a mobile number has no twelfth character
  MoveDialog::showEvent(event);
}

std::vector<std::string> Tfrmselval::cells() const {
  // Each cell is its own position: a pasted "," must not become a separator of a joined mask.
  std::vector<std::string> texts;
  texts.reserve(sp.size());
  for (QLineEdit* e : sp) texts.push_back(utf8(e->text()));
  return texts;
}

// The dialog leaves the screen before the starter runs and closes only afterwards, because closing
// deletes it. The other OK handlers keep the same order.
void Tfrmselval::btnskinClick() {
  hide();
  owner_->StartDigitMaskSelection(cells());
  close();
}

// --- the pattern criteria ------------------------------------------------------------------

Tfrmselzh::Tfrmselzh(Tfhmain* owner, NumberMode) : MoveDialog(owner, "frmselzh", QStringLiteral("按照组合特征"), QSize(394, 424)) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(12, 10, 12, 10);
  v->setSpacing(6);
  // Box number k goes to chk[k - 1]. That index is also its place in PatternCriteria::checked, so
  // numbers and captions must stay paired.
  auto check = [&](QWidget* parent, int k, const char* caption) {
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setObjectName(QStringLiteral("chk%1").arg(k));
    chk[static_cast<size_t>(k - 1)] = c;
    return c;
  };
  auto spin = [&](QWidget* parent, const char* objectName, int low, int high, int value) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name(objectName));
    s->setRange(low, high);
    s->setValue(value);
    s->setFixedWidth(56);
    s->setEnabled(false);
    return s;
  };

  auto* first = new QHBoxLayout();
  first->addWidget(check(this, 1, "包含特定字符串"));
  sp1 = new QLineEdit(this);
  sp1->setObjectName(name("sp1"));
  sp1->setMaxLength(11);
  sp1->setEnabled(false);
  DigitKeys::install(sp1);
  first->addWidget(sp1, 1);
  v->addLayout(first);

  auto* GroupBox1 = new QGroupBox(QStringLiteral("请设定组合过滤条件"), this);
  GroupBox1->setObjectName(name("GroupBox1"));
  auto* g = new QVBoxLayout(GroupBox1);
  g->setSpacing(5);
  auto* runRow = new QHBoxLayout();
  runRow->addWidget(check(GroupBox1, 2, "至少包含连续号码长度"));
  sp2 = spin(GroupBox1, "sp2", 2, 10, 2);
  runRow->addWidget(sp2);
  runRow->addStretch(1);
  g->addLayout(runRow);
  auto* digitRow = new QHBoxLayout();
  digitRow->addWidget(check(GroupBox1, 3, "至少包含多个某位数"));
  // sp31 is how many times the digit must occur and sp32 is the digit: 3 and 8 ask for at least
  // three 8s.
  sp31 = spin(GroupBox1, "sp31", 1, 10, 2);
  digitRow->addWidget(sp31);
  digitRow->addWidget(label(GroupBox1, "lblname", "个"));
  sp32 = spin(GroupBox1, "sp32", 0, 9, 0);
  digitRow->addWidget(sp32);
  digitRow->addStretch(1);
  g->addLayout(digitRow);
  const char* tails[] = {"末尾四位为AAAA形式",   "末尾五位为AAAAA形式",  "末尾六位为AAAAAA形式",
                         "末尾四位为ABAB形式",   "末尾四位为AABB形式",   "末尾四位为ABCD形式",
                         "末尾五位为ABCDE形式",  "末尾六位为ABCDEF形式", "末尾七位为ABCDEFG形式"};
  // Boxes 4 to 12 take tails[0] to tails[8], so the order of the captions decides which criterion
  // a box stands for.
  for (int k = 4; k <= 12; ++k) g->addWidget(check(GroupBox1, k, tails[k - 4]));
  v->addWidget(GroupBox1, 1);
  addButtons(v);

  // A criterion's values are edited only while its box is checked.
  connect(chk[0], &QCheckBox::toggled, sp1, &QWidget::setEnabled);
  connect(chk[1], &QCheckBox::toggled, sp2, &QWidget::setEnabled);
  connect(chk[2], &QCheckBox::toggled, sp31, &QWidget::setEnabled);
  connect(chk[2], &QCheckBox::toggled, sp32, &QWidget::setEnabled);
}

void Tfrmselzh::btnskinClick() {
  PatternCriteria criteria;
  for (std::size_t k = 0; k < chk.size(); ++k) criteria.checked[k] = chk[k]->isChecked();
  // The values are read whether or not their boxes are checked. A disabled field keeps its value,
  // so only `checked` tells which criteria count.
  criteria.searchText = utf8(sp1->text());
  criteria.runLength = sp2->value();
  criteria.digitCount = sp31->value();
  criteria.digit = sp32->value();
  hide();
  owner_->StartPatternSelection(criteria);
  close();
}

// --- carrier and range ---------------------------------------------------------------------

RangeMoveDialog::RangeMoveDialog(Tfhmain* owner, const char* objectName, QSize client)
    : MoveDialog(owner, objectName, QStringLiteral("按号码类型"), client) {}

// Creates edt1 and edt2, so it must run before a constructor touches them. Each edit is watched in
// two ways: the event filter sees key releases, textChanged sees every change of the text.
QHBoxLayout* RangeMoveDialog::rangeRow(QWidget* group) {
  auto* range = new QHBoxLayout();
  edt1 = boundEdit(group, "edt1");
  edt2 = boundEdit(group, "edt2");
  range->addWidget(edt1);
  range->addWidget(label(group, nullptr, "--"));
  range->addWidget(edt2);
  range->addStretch(1);
  for (QLineEdit* e : {edt1, edt2}) {
    e->installEventFilter(this);
    connect(e, &QLineEdit::textChanged, this, &RangeMoveDialog::boundChanged);
  }
  return range;
}

// Only listens: the event goes on to the base class. By the time a key is released, its change is
// already in the text.
bool RangeMoveDialog::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == edt1 || watched == edt2) && event->type() == QEvent::KeyRelease) edt1KeyUp();
  return MoveDialog::eventFilter(watched, event);
}

// Serves both edits. It tests both bounds afresh, so one release can give OK or take it away.
void RangeMoveDialog::edt1KeyUp() {
  okByRule_ = boundsReady(edt1, edt2);
  updateOk();
}

// With eleven digits in both bounds, pasting five over one of them with the mouse turns OK off.
// Pasting the eleven back leaves it off until a key is released in either edit.
void RangeMoveDialog::boundChanged() {
  // A change without a key (pasted with the mouse) can take OK away; only a key's release gives it.
  if (rangeApplies() && okByRule_ && !boundsReady(edt1, edt2)) {
    okByRule_ = false;
    updateOk();
  }
}

Tfrmsellx::Tfrmsellx(Tfhmain* owner, NumberMode) : RangeMoveDialog(owner, "frmsellx", QSize(360, 190)) {
  okByRule_ = true;  // "中国移动" is checked
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(12, 10, 12, 10);
  auto* group = new QGroupBox(QStringLiteral("请设置号码类型或范围"), this);
  group->setObjectName(name("GroupBox1"));
  auto* g = new QGridLayout(group);
  auto radio = [&](const char* objectName, const char* caption) {
    auto* r = new QRadioButton(QString::fromUtf8(caption), group);
    r->setObjectName(name(objectName));
    return r;
  };
  rb1 = radio("rb1", "中国移动");
  rb2 = radio("rb2", "中国联通");
  rb3 = radio("rb3", "中国电信");
  rb4 = radio("rb4", "自定义范围");
  rb1->setChecked(true);
  g->addWidget(rb1, 0, 0);
  g->addWidget(rb2, 0, 1);
  g->addWidget(rb3, 0, 2);
  g->addWidget(rb4, 1, 0);
  g->addLayout(rangeRow(group), 2, 0, 1, 3);
  v->addWidget(group, 1);
  addButtons(v);
  edt1->setEnabled(false);
  edt2->setEnabled(false);
  for (QRadioButton* r : {rb1, rb2, rb3}) connect(r, &QRadioButton::clicked, this, [this] { rangeChosen(false); });
  connect(rb4, &QRadioButton::clicked, this, [this] { rangeChosen(true); });
}

bool Tfrmsellx::rangeApplies() const { return rb4->isChecked(); }

// Typed bounds stay in the edits when a carrier is chosen. Coming back to the custom range starts
// with OK off, and the next key release in a bound tests them again.
void Tfrmsellx::rangeChosen(bool custom) {
  okByRule_ = !custom;  // a custom range waits until both bounds are typed in full
  edt1->setEnabled(custom);
  edt2->setEnabled(custom);
  updateOk();
}

void Tfrmsellx::btnskinClick() {
  // The radio buttons share a parent and so exclude each other; if none of the first three is
  // checked, the custom range is meant. The bounds are passed in every case, and with a carrier
  // they may be empty.
  const CarrierSelectionType type = rb1->isChecked()   ? CarrierSelectionType::ChinaMobile
                                    : rb2->isChecked() ? CarrierSelectionType::ChinaUnicom
                                    : rb3->isChecked() ? CarrierSelectionType::ChinaTelecom
                                                       : CarrierSelectionType::Range;
  hide();
  owner_->StartCarrierSelection(type, utf8(edt1->text()), utf8(edt2->text()));
  close();
}

// okByRule_ keeps its initial false, so OK opens disabled until both bounds are complete.
Tfrmselghl::Tfrmselghl(Tfhmain* owner, NumberMode) : RangeMoveDialog(owner, "frmselghl", QSize(360, 160)) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(12, 10, 12, 10);
  auto* group = new QGroupBox(QStringLiteral("请设置号码类型或范围"), this);
  group->setObjectName(name("GroupBox1"));
  auto* g = new QVBoxLayout(group);
  g->addWidget(label(group, "lblrange", "自定义范围"));
  g->addLayout(rangeRow(group));
  v->addWidget(group, 1);
  addButtons(v);
}

void Tfrmselghl::btnskinClick() {
  hide();
  owner_->StartCarrierSelection(CarrierSelectionType::Range, utf8(edt1->text()), utf8(edt2->text()));
  close();
}

}  // namespace vornix
