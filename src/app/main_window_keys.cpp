// Keys in the two list views and their page boxes: a selection of the whole list that paging
// keeps (Ctrl+A selects every entry), Ctrl+C puts the selection on the system clipboard, Delete
// removes it, Ctrl+V pastes into the source list, Enter in a page box jumps.

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QSpinBox>

#include "app/clipboard_text.h"
#include "app/main_window.h"
#include "app/page_model.h"

namespace vornix {

void Tfhmain::setUpListKeys() {
  for (auto [view, side] : {std::pair{listview, ListSide::Source}, std::pair{listd, ListSide::Target}}) {
    view->installEventFilter(this);
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, side] { pageSelectionChanged(side); });
  }
  btnnum->installEventFilter(this);
  btnDnum->installEventFilter(this);
}

bool Tfhmain::listKeyEvent(QObject* watched, QEvent* e) {
  if (findKeyEvent(watched, e)) return true;
  if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride) return false;
  auto* key = static_cast<QKeyEvent*>(e);
  if (watched == btnnum || watched == btnDnum) {
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    if (e->type() == QEvent::KeyPress) jumpToPage(watched == btnnum ? ListSide::Source : ListSide::Target);
    return true;
  }
  if (watched != listview && watched != listd) return false;
  const ListSide side = watched == listview ? ListSide::Source : ListSide::Target;
  void (Tfhmain::*command)(ListSide) = nullptr;
  if (key->matches(QKeySequence::SelectAll)) command = &Tfhmain::selectWholeList;
  else if (key->matches(QKeySequence::Copy)) command = &Tfhmain::copySelection;
  else if (key->matches(QKeySequence::Delete) || key->key() == Qt::Key_Delete) command = &Tfhmain::deleteSelection;
  else if (key->matches(QKeySequence::Paste)) command = &Tfhmain::pasteInto;
  else if (key->matches(QKeySequence::Find)) command = &Tfhmain::showFindBar;
  if (!command) return false;
  // Claimed before any shortcut of the window sees it; done when it arrives as a key press.
  if (e->type() == QEvent::KeyPress) (this->*command)(side);
  e->accept();
  return true;
}

ListSelection& Tfhmain::selection(ListSide side) { return side == ListSide::Source ? sourceSelection_ : targetSelection_; }

std::size_t Tfhmain::pageStart(ListSide side) const {
  const bool source = side == ListSide::Source;
  const int page = source ? SourcePage : TargetPage;
  return page > 0 ? static_cast<std::size_t>(page - 1) * static_cast<std::size_t>(source ? PageSize : TargetPageSize) : 0;
}

void Tfhmain::pageSelectionChanged(ListSide side) {
  if (showingSelection_) return;  // the window itself puts the list's selection on the page
  QListView* view = side == ListSide::Source ? listview : listd;
  const std::size_t first = pageStart(side);
  ListSelection& picked = selection(side);
  const int rows = view->model()->rowCount();
  for (int row = 0; row < rows; ++row)
    picked.set(first + static_cast<std::size_t>(row), view->selectionModel()->isSelected(view->model()->index(row, 0)));
}

void Tfhmain::showPageSelection(ListSide side) {
  QListView* view = side == ListSide::Source ? listview : listd;
  const std::size_t first = pageStart(side);
  const ListSelection& picked = selection(side);
  QItemSelection shown;
  const int rows = view->model()->rowCount();
  for (int row = 0; row < rows; ++row) {
    if (!picked.contains(first + static_cast<std::size_t>(row))) continue;
    const QModelIndex at = view->model()->index(row, 0);
    shown.select(at, at);
  }
  showingSelection_ = true;
  view->selectionModel()->select(shown, QItemSelectionModel::ClearAndSelect);
  showingSelection_ = false;
}

void Tfhmain::selectWholeList(ListSide side) {
  if (holds_.isHeld(side)) return;
  selection(side).selectAll();
  showPageSelection(side);
}

void Tfhmain::copySelection(ListSide side) {
  if (holds_.isHeld(side)) return;  // work holds the list: it is not read meanwhile
  const NumberList& numbers = list(side);
  const std::size_t count = selection(side).count(numbers.size());
  if (count == 0) return;
  if (count > options_.maxClipboardEntries) {
    showInformation(QStringLiteral("选中的号码超过%1个，无法放入系统剪贴板。").arg(options_.maxClipboardEntries));
    return;
  }
  putOnSystemClipboard(entriesAsText(numbers, selection(side).indices(numbers.size())), false);
}

void Tfhmain::deleteSelection(ListSide side) {
  const std::size_t count = selection(side).count(list(side).size());
  if (count == 0) return;
  NumberList* numbers = &list(side);
  auto picked = std::make_shared<ListSelection>(selection(side));
  runOnLists({.name = "删除号码", .changes = {side}, .gauge = GaugeShows::Busy, .stoppable = true, .stopPutsBack = true},
             [numbers, picked](const WorkControl& control) -> Result<void> {
               // One pass that keeps the order of the rest; a stop ends it, and the list is
               // given back from its copy.
               struct Stopped {};
               try {
                 numbers->removeIf([&](std::string_view, std::size_t i) {
                   if (i % 65536 == 0 && control.stopRequested()) throw Stopped{};
                   return picked->contains(i);
                 });
               } catch (const Stopped&) {
                 return stoppedError();
               }
               return {};
             },
             [this, side] { refresh(side); });
}

void Tfhmain::pasteInto(ListSide side) {
  // Only the source list has a paste; the target gains entries by the moves.
  if (side == ListSide::Source) spSkinButton8Click();
}

}  // namespace vornix
