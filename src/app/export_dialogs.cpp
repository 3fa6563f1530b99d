/*
 * Shows three small modeless dialogs that each collect one export setting and hand it to the main
 * window. The constructors follow one path: prepare() sets up the window, rows go into a vertical
 * layout, and buttons() ends it with OK and cancel. A click on OK with usable input closes the
 * dialog first and then calls the owner's export, so the dialog is off the screen when the export
 * starts.
 */
#include "app/export_dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/dialog_parts.h"
#include "app/main_window.h"
#include "app/window_place.h"
#include "common/messages.h"

namespace vornix {
namespace {

QString name(const char* objectName) { return QString::fromLatin1(objectName); }

//! What the three dialogs share: modeless, freed on close, centred on the main window.
void prepare(QDialog* dialog, Tfhmain* owner, const char* objectName, const QString& caption, QSize client) {
  dialog->setObjectName(name(objectName));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setModal(false);
  dialog->setWindowTitle(caption);
  // CustomizeWindowHint drops the default title bar buttons and only the title is asked for, so
  // cancel is the visible way to leave.
  dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
  dialog->setFixedSize(client);
  placeOver(dialog, owner);
}

//! The row "`before` [edttxt] `after`" added to `v`; returns its number box.
QSpinBox* numberRow(QDialog* dialog, QVBoxLayout* v, const QString& before, int maximum, int value,
                    const QString& after) {
  auto* row = new QHBoxLayout();
  row->addWidget(new QLabel(before, dialog));
  auto* box = new QSpinBox(dialog);
  box->setObjectName(name("edttxt"));
  box->setButtonSymbols(QAbstractSpinBox::NoButtons);
  // The box itself lets 0 through; a dialog that cannot use it has to check for it in its own
  // click handler.
  box->setRange(0, maximum);
  box->setValue(value);
  box->setFixedWidth(90);
  row->addWidget(box);
  row->addWidget(new QLabel(after, dialog));
  row->addStretch(1);
  v->addLayout(row);
  return box;
}

//! OK and cancel at the bottom of `v`; OK is off while work holds the list chosen for export.
QPushButton* buttons(QDialog* dialog, Tfhmain* owner, QVBoxLayout* v) {
  const DialogButtons pair = addDialogButtons(dialog, v, QStringLiteral("确  定"));
  QObject::connect(pair.cancel, &QPushButton::clicked, dialog, &QDialog::close);
  owner->holdWithExportList(pair.ok);
  return pair.ok;
}

//! The number typed next replaces the one shown.
void takeKeyboard(QDialog* dialog, QSpinBox* edit) {
  dialog->activateWindow();
  edit->setFocus();
  edit->selectAll();
}

}  // namespace

Tfrmselpara::Tfrmselpara(Tfhmain* owner) : QDialog(owner), owner_(owner) {
  prepare(this, owner, "frmselpara", QStringLiteral("号码保存参数设置"), QSize(300, 130));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(16, 14, 16, 10);
  edttxt = numberRow(this, v, QStringLiteral("每个文件包含号码"), 999999999, 5000, QStringLiteral("个"));
  chkfile = new QCheckBox(QStringLiteral("全部号码自动分批保存"), this);
  chkfile->setObjectName(name("chkfile"));
  chkfile->setChecked(true);  // shown only: the export always splits the whole list
  v->addWidget(chkfile);
  // Takes up the spare height, so the button row added after it sits at the bottom.
  v->addStretch(1);
  connect(buttons(this, owner, v), &QPushButton::clicked, this, &Tfrmselpara::btnskinClick);
}

void Tfrmselpara::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  takeKeyboard(this, edttxt);
}

void Tfrmselpara::btnskinClick() {
  edttxt->interpretText();
  // With 0 the dialog stays open and the box gets the focus back, so the number can be corrected;
  // 1 is the smallest accepted.
  if (edttxt->value() <= 0) {
    edttxt->setFocus();
    ShowSkinMessage("号码数必须大于“0”", "提示", MessageKind::Information);
    return;
  }
  close();
  // close() deletes this dialog only later, from the event loop, so `owner_` and the box can still
  // be read here.
  owner_->ExportInBatches(edttxt->value());
}

Tfrmselpre::Tfrmselpre(Tfhmain* owner) : QDialog(owner), owner_(owner) {
  prepare(this, owner, "frmselpre", QStringLiteral("按号码段导出"), QSize(300, 110));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(16, 14, 16, 10);
  edttxt = numberRow(this, v, QStringLiteral("按照号码段的前"), 99999, 5, QStringLiteral("位进行导出。"));
  v->addStretch(1);
  QPushButton* ok = buttons(this, owner, v);
  connect(ok, &QPushButton::clicked, this, &Tfrmselpre::btnskinClick);
  // The buttons are not auto-default, so Enter reaches OK only through this filter.
  pressOkOnEnter(edttxt, ok);
}

void Tfrmselpre::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  takeKeyboard(this, edttxt);
}

void Tfrmselpre::btnskinClick() {
  // Enter is swallowed by the filter before the box sees it, so the typed text is turned into the
  // value here.
  edttxt->interpretText();
  const int length = edttxt->value();
  close();
  owner_->ExportByPrefix(length);
}

Tfrmselarea::Tfrmselarea(Tfhmain* owner) : QDialog(owner), owner_(owner) {
  prepare(this, owner, "frmselarea", QStringLiteral("选择按地区分类的类型"), QSize(300, 120));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(16, 14, 16, 10);
  auto* row = new QHBoxLayout();
  chkfile = new QRadioButton(QStringLiteral("以省为分类单位"), this);
  chkfile->setObjectName(name("chkfile"));
  // Both buttons have the dialog as parent, which makes them exclusive, and one is checked from
  // the start; testing this one alone therefore settles the unit in btnskinClick.
  chkfile->setChecked(true);
  spSkinCheckRadioBox1 = new QRadioButton(QStringLiteral("以市为分类单位"), this);
  spSkinCheckRadioBox1->setObjectName(name("spSkinCheckRadioBox1"));
  row->addWidget(chkfile);
  row->addWidget(spSkinCheckRadioBox1);
  row->addStretch(1);
  v->addLayout(row);
  v->addStretch(1);
  connect(buttons(this, owner, v), &QPushButton::clicked, this, &Tfrmselarea::btnskinClick);
}

void Tfrmselarea::btnskinClick() {
  const RegionUnit unit = chkfile->isChecked() ? RegionUnit::Province : RegionUnit::City;
  close();
  owner_->ExportByRegion(unit);
}

}  // namespace vornix
