// The paged views of the two lists: one page in the view, the counter, the links and the jump box.

#include <QLabel>
#include <QListView>
#include <QSpinBox>
#include <QWebEngineView>

#include <algorithm>

#include "app/link_label.h"
#include "app/main_window.h"
#include "app/page_model.h"

namespace vornix {
namespace {

//! Room beside an entry's text in its cell: the item's own margins and a gap to the next.
constexpr int kCellPadding = 16;

int pageCount(std::size_t entries, int pageSize) {
  const std::size_t pages = entries / static_cast<std::size_t>(pageSize) + (entries % pageSize > 0 ? 1 : 0);
  return static_cast<int>(std::min<std::size_t>(pages, 2147483647));
}

}  // namespace

void Tfhmain::ShowSourcePage() { showPage(ListSide::Source); }
void Tfhmain::ShowTargetPage() { showPage(ListSide::Target); }

void Tfhmain::showPage(ListSide side) {
  const bool source = side == ListSide::Source;
  const NumberList& numbers = list(side);
  PageModel* model = source ? sourceModel_ : targetModel_;
  QWidget* overlay = source ? static_cast<QWidget*>(SourceOverlay) : static_cast<QWidget*>(TargetOverlay);
  const int page = source ? SourcePage : TargetPage;
  // An empty list still shows its one (empty) page: "1/1", and no page after it.
  const int pages = std::max(source ? SourcePageCount : TargetPageCount, 1);
  const int size = source ? PageSize : TargetPageSize;

  model->clear();
  if (overlay) overlay->setVisible(numbers.empty());
  const std::size_t first = page > 0 ? static_cast<std::size_t>(page - 1) * static_cast<std::size_t>(size) : 0;
  if (first < numbers.size()) model->showPage(numbers, first, static_cast<std::size_t>(size));
  QListView* view = source ? listview : listd;
  const int cell = std::max(kNumberCellWidth, model->widestText(view->fontMetrics()) + kCellPadding);
  view->setGridSize(QSize(cell, kNumberCellHeight));
  (source ? lblpage : lbldpage)
      ->setText(QStringLiteral("%1/%2 (共%3条记录)").arg(page).arg(pages).arg(static_cast<qulonglong>(numbers.size())));
  (source ? btnpre : btnDpre)->setVisible(page != 1);
  (source ? btnnext : btnDnext)->setVisible(page < pages);
  (source ? btnnum : btnDnum)->setValue(page);
  showPageSelection(side);  // the part of the list's selection on this page
  updateToolTips();
}

void Tfhmain::RefreshSourceView() {
  sourceSelection_.clear();  // the list has changed: its old indices mean other entries now
  if (SourceOverlay) SourceOverlay->hide();
  SourcePageCount = pageCount(SourceNumbers.size(), PageSize);
  SourcePage = 1;
  ShowSourcePage();
  if (!SourceNumbers.empty()) pnlpage->show();  // only clearing the list hides the bar again
}

void Tfhmain::RefreshTargetView() {
  targetSelection_.clear();
  TargetPageCount = pageCount(TargetNumbers.size(), TargetPageSize);
  TargetPage = 1;
  ShowTargetPage();
  if (!TargetNumbers.empty()) pnlxpage->show();
}

void Tfhmain::refresh(ListSide side) {
  if (side == ListSide::Source) RefreshSourceView();
  else RefreshTargetView();
}

void Tfhmain::stepPage(ListSide side, int delta) {
  if (holds_.isHeld(side)) return;
  int& page = side == ListSide::Source ? SourcePage : TargetPage;
  const int pages = side == ListSide::Source ? SourcePageCount : TargetPageCount;
  if (delta < 0) page = std::max(page - 1, 1);
  else page = std::max(std::min(page + 1, pages), 1);
  showPage(side);
}

void Tfhmain::jumpToPage(ListSide side) {
  if (holds_.isHeld(side)) return;
  QSpinBox* box = side == ListSide::Source ? btnnum : btnDnum;
  box->interpretText();
  const int pages = side == ListSide::Source ? SourcePageCount : TargetPageCount;
  if (box->value() > pages) box->setValue(pages);
  if (box->value() < 1) box->setValue(1);
  (side == ListSide::Source ? SourcePage : TargetPage) = box->value();
  showPage(side);
}

void Tfhmain::btnpreClick() { stepPage(ListSide::Source, -1); }
void Tfhmain::btnnextClick() { stepPage(ListSide::Source, +1); }
void Tfhmain::spSkinLinkLabel3Click() { jumpToPage(ListSide::Source); }
void Tfhmain::btnDpreClick() { stepPage(ListSide::Target, -1); }
void Tfhmain::btnDnextClick() { stepPage(ListSide::Target, +1); }
void Tfhmain::spSkinLinkLabel4Click() { jumpToPage(ListSide::Target); }

}  // namespace vornix
