/*
 * Builds two self-deleting dialogs that work on the main window they are given. The typed entry
 * passes its text through the window's check, then hands it over for insertion, and closes after
 * OK only when both succeed. The region picker looks up the clicked node's caption in the window's
 * area data and lists the codes it gets, changing nothing outside itself. Both ask the window for
 * its mode or data at the moment of use and keep no copy.
 */
#include "app/segment_entry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/dialog_parts.h"
#include "app/digit_keys.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "app/window_place.h"
#include "classify/area_unit.h"
#include "common/messages.h"
#include "segments/generation.h"

namespace vornix {
namespace {

QString name(const char* objectName) { return QString::fromLatin1(objectName); }

}  // namespace

Tfrminput::Tfrminput(Tfhmain* owner) : QDialog(owner), owner_(owner) {
  setObjectName(name("frminput"));
  // Closing frees the dialog, so it has to be created with new, and no plain pointer to it may be
  // used afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setWindowTitle(QStringLiteral("手工输写要导入的号码段"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
  setFixedSize(272, 143);

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(16, 14, 16, 12);
  v->setSpacing(6);
  auto* row = new QHBoxLayout();
  auto* lblpage = new QLabel(QStringLiteral("导入号段："), this);
  lblpage->setObjectName(name("lblpage"));
  edttxt = new QLineEdit(this);
  edttxt->setObjectName(name("edttxt"));
  DigitKeys::install(edttxt);
  row->addWidget(lblpage);
  row->addWidget(edttxt, 1);
  v->addLayout(row);
  spSkinLabel1 = new QLabel(this);
  spSkinLabel1->setObjectName(name("spSkinLabel1"));
  v->addWidget(spSkinLabel1, 0, Qt::AlignRight);
  v->addStretch(1);
  const DialogButtons buttons = addDialogButtons(this, v, QStringLiteral("确  定"));
  connect(buttons.ok, &QPushButton::clicked, this, &Tfrminput::btnskinClick);
  connect(buttons.cancel, &QPushButton::clicked, this, &Tfrminput::spSkinButton1Click);
  owner_->holdWithSourceList(buttons.ok);  // no numbers can go into a list that work holds
  pressOkOnEnter(edttxt, buttons.ok);
}

// The parts that depend on the number mode are filled in here and not in the constructor, so they
// match the mode at the time of showing.
void Tfrminput::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void Tfrminput::FormShow() {
  const NumberMode mode = owner_->numberMode();
  edttxt->setMaxLength(maxSegmentLength(mode));
  spSkinLabel1->setText(mode == NumberMode::Mobile ? QStringLiteral("7位数，不包含最后4位")
                                                   : QStringLiteral("7-8位数，不包含最后4位"));
  // Centred on the main window.
  placeOver(this, owner_);
  activateWindow();  // typing goes to the new entry at once
  edttxt->setFocus();
}

// Each refusal returns before close(), so the typed text stays for correction. The mode is read
// here again to word the length message; the check itself is the window's.
void Tfrminput::btnskinClick() {
  const std::string segment = utf8(edttxt->text());
  const NumberMode mode = owner_->numberMode();
  switch (owner_->checkTypedSegment(segment)) {
    case SegmentCheck::Ok: break;
    case SegmentCheck::TooShort:
    case SegmentCheck::TooLong:
      ShowSkinMessage(segmentLengthMessage(mode), "提示", MessageKind::Information);
      refocus();
      return;
    case SegmentCheck::UnknownPrefix:
      ShowSkinMessage(kInvalidSegmentMessage, "提示", MessageKind::Information);
      refocus();
      return;
  }
  if (!owner_->insertSegments({segment})) return;  // the source list is held: try again later
  close();
}

void Tfrminput::refocus() {
  activateWindow();  // the message box had the keyboard
  edttxt->setFocus();
}

void Tfrminput::spSkinButton1Click() { close(); }

Tfselput::Tfselput(Tfhmain* owner) : QDialog(owner), owner_(owner) {
  setObjectName(name("fselput"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setWindowTitle(QStringLiteral("选择插入号段"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
  setFixedSize(509, 371);

  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(6, 6, 6, 6);
  root->setSpacing(8);
  tview = regionTree(this);
  connect(tview, &QTreeWidget::itemClicked, this, &Tfselput::tviewClick);
  root->addWidget(tview);

  auto* right = new QVBoxLayout();
  listsel = new QListWidget(this);
  listsel->setObjectName(name("listsel"));
  listsel->setViewMode(QListView::ListMode);
  listsel->setFlow(QListView::TopToBottom);
  // Together with the downward flow, a column that reaches the bottom continues in a new one to
  // its right.
  listsel->setWrapping(true);
  listsel->setResizeMode(QListView::Adjust);
  listsel->setSelectionMode(QAbstractItemView::ExtendedSelection);
  right->addWidget(listsel, 1);
  const DialogButtons buttons = addDialogButtons(this, right, QStringLiteral("插  入"));  // 插入: no action
  connect(buttons.cancel, &QPushButton::clicked, this, &Tfselput::spSkinButton1Click);
  root->addLayout(right, 1);
}

// The press has already made the clicked item current, so the slot needs no argument. Clearing
// comes before the test: with no node or no area data the list ends up empty and does not keep the
// codes of an earlier region.
void Tfselput::tviewClick() {
  QTreeWidgetItem* node = tview->currentItem();
  listsel->clear();
  const TAreaUnit* areas = owner_->areaUnit();
  if (!node || !areas) return;
  for (const std::string& code : areas->CodesOfArea(utf8(node->text(0)))) listsel->addItem(qtext(code));
}

void Tfselput::spSkinButton1Click() { close(); }

}  // namespace vornix
