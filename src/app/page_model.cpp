/*
 * Copies one page of a number list into two parallel text lists, a short text to show and a longer
 * tool tip, and serves them to the view by row and role. Both are filled or cleared together
 * inside a model reset, so one row number fits both.
 */
#include "app/page_model.h"

#include <QFontMetrics>

#include <algorithm>

#include "app/entry_text.h"
#include "lists/number_list.h"

namespace vornix {

void PageModel::showPage(const NumberList& list, std::size_t first, std::size_t count) {
  beginResetModel();
  items_.clear();
  tips_.clear();
  // With 95 entries, first 90 and count 20 end at 95 and give five rows; a first past the end
  // gives an empty page.
  const std::size_t end = std::min(list.size(), first + count);
  for (std::size_t i = first; i < end; ++i) {
    items_.append(entryDisplayText(list[i]));
    tips_.append(entryDisplayText(list[i], kTipEntryCharacters));
  }
  endResetModel();
}

void PageModel::clear() {
  beginResetModel();
  items_.clear();
  tips_.clear();
  endResetModel();
}

int PageModel::widestText(const QFontMetrics& metrics) const {
  int widest = 0;
  for (const QString& text : items_) widest = std::max(widest, metrics.horizontalAdvance(text));
  return widest;
}

int PageModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : items_.size(); }

QVariant PageModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= items_.size()) return {};
  if (role == Qt::DisplayRole) return items_.at(index.row());
  if (role == Qt::ToolTipRole) return tips_.at(index.row());
  return {};
}

}  // namespace vornix
