/*
 * Shows the stored segments of a region and hands the selected ones to the main window. Tree
 * clicks, the range buttons and key releases in the two bound edits can each lead to LoadSegments,
 * which works from the shared TreeClicked, CurrentRegion and RangeChoice_. It queries nothing
 * until the mouse has been pressed in the tree and a manager is set, and it replaces the list and
 * totals only after a successful query. Inserting reads the selection back from the list's model.
 */
#include "app/segment_picker.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStringListModel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/dialog_parts.h"
#include "app/digit_keys.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "common/failure_text.h"
#include "common/messages.h"
#include "segments/data_manager.h"

namespace vornix {
namespace {

QString name(const char* objectName) { return QString::fromLatin1(objectName); }

//! "总计：n个号码段，共n0000个号码" (the four zeros multiply by the numbers of a segment); the
//! count 0 reads "共0个号码".
QString totalText(const char* head, qsizetype n) {
  // Zeros appended to a count of 0 would read 00000, hence the separate text. The zeros are joined
  // as text, without multiplying: n = 12 gives 12 segments and 120000 numbers.
  if (n > 0)
    return QStringLiteral("%1：%2个号码段，共%3个号码").arg(QString::fromUtf8(head)).arg(n).arg(QString::number(n) + QStringLiteral("0000"));
  return QStringLiteral("%1：0个号码段，共0个号码").arg(QString::fromUtf8(head));
}

}  // namespace

Tfselmob::Tfselmob(Tfhmain* owner) : QDialog(owner), owner_(owner) {
  setObjectName(name("fselmob"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setWindowTitle(QStringLiteral("选择插入号段"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
  setFixedSize(629, 436);
  buildUi();
}

void Tfselmob::buildUi() {
  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(6, 6, 6, 6);
  root->setSpacing(8);

  tview = regionTree(this);
  // A click sets TreeClicked before the click's own change of the current node is handled.
  tview->viewport()->installEventFilter(this);
  // Both signals are needed. A press on another node changes the current item and loads through
  // tviewChange; the itemClicked that follows finds the region already in CurrentRegion and stops.
  // A click on the node that is already current sends itemClicked alone.
  connect(tview, &QTreeWidget::currentItemChanged, this, &Tfselmob::tviewChange);
  connect(tview, &QTreeWidget::itemClicked, this, &Tfselmob::tviewClick);
  root->addWidget(tview);

  auto* right = new QVBoxLayout();
  right->setSpacing(6);
  root->addLayout(right, 1);

  auto* GroupBox1 = new QGroupBox(QStringLiteral("选择号码范围"), this);
  GroupBox1->setObjectName(name("GroupBox1"));
  auto* grid = new QGridLayout(GroupBox1);
  grid->setContentsMargins(10, 8, 10, 8);
  grid->setHorizontalSpacing(10);
  auto radio = [&](const char* objectName, const char* caption) {
    auto* b = new QRadioButton(QString::fromUtf8(caption), GroupBox1);
    b->setObjectName(name(objectName));
    connect(b, &QRadioButton::clicked, this, &Tfselmob::chkallClick);
    return b;
  };
  chkall = radio("chkall", "全部号码范围");
  chkyd = radio("chkyd", "移动号码");
  chklt = radio("chklt", "联通号码");
  chkdx = radio("chkdx", "电信号码");
  chkding = radio("chkding", "自定义号码段:");
  auto* group = new QButtonGroup(this);
  for (QRadioButton* b : {chkall, chkyd, chklt, chkdx, chkding}) group->addButton(b);
  // setChecked does not emit clicked, so chkallClick does not run during construction.
  // RangeChoice_ starts as All and the edits start disabled, which matches this button.
  chkall->setChecked(true);
  grid->addWidget(chkall, 0, 0);
  grid->addWidget(chkyd, 0, 1);
  grid->addWidget(chklt, 0, 2);
  grid->addWidget(chkdx, 0, 3);

  auto* row = new QHBoxLayout();
  row->setSpacing(4);
  row->addWidget(chkding);
  auto edit = [&](const char* objectName) {
    auto* e = new QLineEdit(GroupBox1);
    e->setObjectName(name(objectName));
    e->setMaxLength(7);
    e->setFixedWidth(72);
    e->setEnabled(false);
    DigitKeys::install(e);
    e->installEventFilter(this);  // the key-up that may complete the range
    row->addWidget(e);
    return e;
  };
  auto label = [&](const char* objectName, const char* caption) {
    auto* l = new QLabel(QString::fromUtf8(caption), GroupBox1);
    l->setObjectName(name(objectName));
    row->addWidget(l);
  };
  edts = edit("edts");
  label("spSkinLabel2", "0000 - ");
  edte = edit("edte");
  label("spSkinLabel1", "9999 （输入前7位号码）");
  row->addStretch(1);
  grid->addLayout(row, 1, 0, 1, 4);
  right->addWidget(GroupBox1);

  segments_ = new QStringListModel(this);
  ListView1 = new QListView(this);
  ListView1->setObjectName(name("ListView1"));
  ListView1->setModel(segments_);
  ListView1->setViewMode(QListView::ListMode);
  ListView1->setFlow(QListView::TopToBottom);  // columns, as a list-style view lays them out
  ListView1->setWrapping(true);
  ListView1->setResizeMode(QListView::Adjust);
  ListView1->setUniformItemSizes(true);  // a segment's seven digits are all alike; 20,000 stay fast
  ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // setModel creates the selection model, so this connection has to come after it. Another
  // setModel call would bring a new selection model without the connection; that is why
  // LoadSegments changes the strings of the one model.
  connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, &Tfselmob::ListView1SelectItem);
  right->addWidget(ListView1, 1);

  auto* totals = new QHBoxLayout();
  lblall = new QLabel(QStringLiteral("总计：0个号码段，共0个号码"), this);
  lblall->setObjectName(name("lblall"));
  lblsel = new QLabel(QStringLiteral("选中：0个号码段，共0个号码"), this);
  lblsel->setObjectName(name("lblsel"));
  totals->addWidget(lblall);
  totals->addStretch(1);
  totals->addWidget(lblsel);
  right->addLayout(totals);

  auto* bottom = new QHBoxLayout();
  pro1 = new QProgressBar(this);
  pro1->setObjectName(name("pro1"));
  pro1->setFormat(QStringLiteral("载入中，请稍后"));
  pro1->setTextVisible(true);
  pro1->setAlignment(Qt::AlignCenter);
  pro1->setFixedWidth(220);
  pro1->hide();
  bottom->addWidget(pro1);
  bottom->addStretch(1);
  btnskin = dialogButton(this, "btnskin", QStringLiteral("插  入"));
  spSkinButton1 = dialogButton(this, "spSkinButton1", QStringLiteral("取  消"));
  bottom->addWidget(btnskin);
  bottom->addWidget(spSkinButton1);
  connect(btnskin, &QPushButton::clicked, this, &Tfselmob::btnskinClick);
  owner_->holdWithSourceList(btnskin);  // no numbers can go into a list that work holds
  connect(spSkinButton1, &QPushButton::clicked, this, &Tfselmob::spSkinButton1Click);
  right->addLayout(bottom);
}

// Only observes: every event still goes on to the base class and then to its widget. The tree's
// mouse events arrive at its viewport, so that is the object compared. TreeClicked is never reset,
// so after the first press moving through the tree with the arrow keys loads segments too.
bool Tfselmob::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tview->viewport() && event->type() == QEvent::MouseButtonPress) TreeClicked = true;
  if ((watched == edts || watched == edte) && event->type() == QEvent::KeyRelease) edtsKeyUp();
  return QDialog::eventFilter(watched, event);
}

void Tfselmob::tviewClick(QTreeWidgetItem* node) {
  // A click on the node the tree had already made current (when it took the focus) changes
  // nothing, yet the user asked for that region.
  if (node && utf8(node->text(0)) != CurrentRegion) LoadSegments(utf8(node->text(0)));
}

void Tfselmob::tviewChange() {
  if (QTreeWidgetItem* node = tview->currentItem()) LoadSegments(utf8(node->text(0)));
}

// The button group keeps one button checked, so Custom can be what remains when the other four are
// not.
RangeChoice Tfselmob::checkedRange() const {
  if (chkall->isChecked()) return RangeChoice::All;
  if (chkyd->isChecked()) return RangeChoice::ChinaMobile;
  if (chklt->isChecked()) return RangeChoice::ChinaUnicom;
  if (chkdx->isChecked()) return RangeChoice::ChinaTelecom;
  return RangeChoice::Custom;
}

// Serves all five radio buttons and reads the choice from their state, not from the sender.
void Tfselmob::chkallClick() {
  RangeChoice_ = checkedRange();
  const bool custom = RangeChoice_ == RangeChoice::Custom;
  // The edits are enabled before the load, because LoadSegments may put the focus into an empty
  // one and a disabled edit cannot take it.
  edts->setEnabled(custom);
  edte->setEnabled(custom);
  if (!CurrentRegion.empty()) LoadSegments(CurrentRegion);
}

// The digit goes in on the key press, so at the release the text already holds it. The edits
// accept at most 7 characters, so a size above 6 means exactly seven: 1380000 with 138999 does
// nothing yet, and the seventh digit of the second bound starts the query.
void Tfselmob::edtsKeyUp() {
  // The list follows the range as soon as both bounds hold seven digits.
  if (edts->text().size() > 6 && edte->text().size() > 6) {
    RangeChoice_ = checkedRange();
    if (!CurrentRegion.empty()) LoadSegments(CurrentRegion);
  }
}

void Tfselmob::LoadSegments(const std::string& region) {
  if (!TreeClicked) return;  // no query for the selection the tree makes by itself
  // Recorded before the early returns below, so that a range typed later, or another button, still
  // finds the region to load.
  CurrentRegion = region;
  // The prefixes are fetched from the window at each load and not kept here. The range stays unset
  // unless the choice is Custom.
  SegmentQuery query{region, carrierConditionItems(RangeChoice_, prefixTextsOf(owner_->prefixes())), std::nullopt};
  if (RangeChoice_ == RangeChoice::Custom) {
    // A missing bound sends the user to its edit and leaves the list as it was; edtsKeyUp takes up
    // the load once both bounds are complete.
    if (edts->text().isEmpty()) {
      edts->setFocus();
      return;
    }
    if (edte->text().isEmpty()) {
      edte->setFocus();
      return;
    }
    query.range = std::pair{utf8(edts->text()), utf8(edte->text())};
  }
  if (!Manager) return;
  pro1->setRange(0, 1);
  pro1->setValue(0);
  pro1->show();
  // The query below returns only with its result, so a paint left to the event queue would come
  // after the bar is hidden again.
  pro1->repaint();
  Result<std::vector<std::string>> found = querySegments(*Manager, query);
  pro1->hide();
  if (!found) {
    // The list and its totals keep what they showed.
    ShowSkinMessage(failureText("号码段查询失败", "无法读取号码段数据库", found.error()), "提示", MessageKind::Information);
    return;
  }
  QStringList items;
  items.reserve(static_cast<qsizetype>(found.value().size()));
  int widest = 0;
  for (const std::string& segment : found.value()) {
    items.append(qtext(segment));
    widest = std::max(widest, ListView1->fontMetrics().horizontalAdvance(items.back()));
  }
  // One cell size for all items, taken from the widest text: 49 pixels make columns of 73.
  ListView1->setGridSize(QSize(widest + 24, ListView1->fontMetrics().height() + 6));
  segments_->setStringList(items);
  lblall->setText(totalText("总计", items.size()));
  // Replacing the strings resets the model, which drops the selection without a selectionChanged
  // signal, so the selected total has to be set to 0 by hand.
  lblsel->setText(totalText("选中", 0));
}

void Tfselmob::ListView1SelectItem() {
  lblsel->setText(totalText("选中", ListView1->selectionModel()->selectedRows().size()));
}

// The selection model does not promise list order: rows picked as 7, 2, 5 are sorted to 2, 5, 7
// before their texts are collected. With nothing selected the window is not called, so the source
// list stays as it is.
void Tfselmob::btnskinClick() {
  QModelIndexList rows = ListView1->selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  std::vector<std::string> chosen;
  chosen.reserve(static_cast<std::size_t>(rows.size()));
  for (const QModelIndex& row : rows) chosen.push_back(utf8(row.data().toString()));
  if (!chosen.empty()) owner_->insertSegments(std::move(chosen));
  close();
}

void Tfselmob::spSkinButton1Click() { close(); }

}  // namespace vornix
