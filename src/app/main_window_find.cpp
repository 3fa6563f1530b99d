// Finding an entry across the pages of a list: Ctrl+F in a list view shows its find bar in the
// free space of the group's bottom row; the text (an entry, a prefix, a mask with "?") is looked
// for in the whole list on a worker, and the page with the match is shown with the match
// selected. "下一个" (or Enter) goes on after it, from the start again after the last entry.

#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QHBoxLayout>

#include "app/main_window.h"
#include "app/qt_text.h"
#include "lists/list_find.h"

namespace vornix {

QWidget* Tfhmain::buildFindBar(ListSide side, QWidget* parent) {
  const bool source = side == ListSide::Source;
  FindBar& bar = findBar(side);
  bar.panel = new QWidget(parent);
  bar.panel->setObjectName(QString::fromLatin1(source ? "pnlfind" : "pnldfind"));
  auto* row = new QHBoxLayout(bar.panel);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  bar.text = new QLineEdit(bar.panel);
  bar.text->setObjectName(QString::fromLatin1(source ? "edtfind" : "edtdfind"));
  bar.text->setPlaceholderText(QStringLiteral("号码、前缀或 138????0000"));
  bar.text->setToolTip(QStringLiteral("在整个列表中查找以此开头的号码，“?”代表任意一位；回车找下一个，Esc 关闭"));
  // It gives way to the paging bar's counter where the row is short of room (the target's row
  // holds its command buttons too).
  bar.text->setMinimumWidth(64);
  bar.text->setMaximumWidth(source ? 190 : 150);
  bar.text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  bar.text->installEventFilter(this);
  auto* next = new QPushButton(QStringLiteral("下一个"), bar.panel);
  next->setObjectName(QString::fromLatin1(source ? "btnfindnext" : "btndfindnext"));
  next->setToolTip(QStringLiteral("查找下一个符合的号码"));
  next->setFocusPolicy(Qt::TabFocus);
  row->addWidget(bar.text);
  row->addWidget(next);
  connect(bar.text, &QLineEdit::returnPressed, this, [this, side] { findNext(side); });
  connect(next, &QPushButton::clicked, this, [this, side] { findNext(side); });
  bar.panel->hide();
  return bar.panel;
}

Tfhmain::FindBar& Tfhmain::findBar(ListSide side) { return side == ListSide::Source ? sourceFind_ : targetFind_; }

void Tfhmain::showFindBar(ListSide side) {
  FindBar& bar = findBar(side);
  bar.panel->show();
  bar.text->setFocus(Qt::ShortcutFocusReason);
  bar.text->selectAll();
}

bool Tfhmain::findKeyEvent(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_Escape) return false;
  for (ListSide side : {ListSide::Source, ListSide::Target}) {
    if (watched != findBar(side).text) continue;
    findBar(side).panel->hide();
    (side == ListSide::Source ? listview : listd)->setFocus(Qt::OtherFocusReason);
    return true;
  }
  return false;
}

void Tfhmain::findNext(ListSide side) {
  FindBar& bar = findBar(side);
  const std::string text = utf8(bar.text->text());
  if (text.empty()) return;
  if (text != bar.looked) {  // a new text is looked for from the first entry
    bar.looked = text;
    bar.from = 0;
  }
  const NumberList* numbers = &list(side);
  runOnLists({.name = "查找号码", .reads = {side}, .gauge = GaugeShows::Nothing},
             [numbers, text, from = bar.from](const WorkControl& control) { return findEntry(*numbers, text, from, control); },
             [this, side, text](std::optional<std::size_t>& found) {
               if (!found) {
                 showInformation(QStringLiteral("没有找到以“%1”开头的号码。").arg(qtext(text)));
                 return;
               }
               showFound(side, *found);
             });
}

void Tfhmain::showFound(ListSide side, std::size_t index) {
  const bool source = side == ListSide::Source;
  const std::size_t size = static_cast<std::size_t>(source ? PageSize : TargetPageSize);
  (source ? SourcePage : TargetPage) = static_cast<int>(index / size) + 1;
  selection(side).clear();
  selection(side).set(index, true);  // the match is the list's selection: Ctrl+C, Delete act on it
  showPage(side);
  QListView* view = source ? listview : listd;
  const QModelIndex at = view->model()->index(static_cast<int>(index % size), 0);
  view->selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
  view->scrollTo(at);
  findBar(side).from = index + 1;
}

}  // namespace vornix
