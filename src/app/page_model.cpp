#include "app/page_model.h"

#include <algorithm>

#include "app/qt_text.h"
#include "lists/number_list.h"

namespace vornix {

void PageModel::showPage(const NumberList& list, std::size_t first, std::size_t count) {
  beginResetModel();
  items_.clear();
  const std::size_t end = std::min(list.size(), first + count);
  for (std::size_t i = first; i < end; ++i) items_.append(qtext(list[i]));  // bytes decoded for display only
  endResetModel();
}

void PageModel::clear() {
  beginResetModel();
  items_.clear();
  endResetModel();
}

int PageModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : items_.size(); }

QVariant PageModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= items_.size()) return {};
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return items_.at(index.row());
  return {};
}

}  // namespace vornix
