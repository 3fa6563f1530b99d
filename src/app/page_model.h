#pragma once
// The items of one page of a number list. The model keeps the page's own texts, so the view
// never reads the list itself (which a worker may hold); it is filled in one reset. Texts are
// the entries as shown (decoded and cut), never the entries' whole bytes.

#include <QAbstractListModel>
#include <QStringList>

class QFontMetrics;

namespace vornix {

class NumberList;

class PageModel final : public QAbstractListModel {
  Q_OBJECT
public:
  using QAbstractListModel::QAbstractListModel;

  //! Shows entries [first, first + count) of `list`, as far as they exist.
  void showPage(const NumberList& list, std::size_t first, std::size_t count);
  void clear();
  //! The widest shown text of the page, in pixels of `metrics`.
  int widestText(const QFontMetrics& metrics) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
  QStringList items_;  //!< what each entry shows (cut, see entry_text.h)
  QStringList tips_;   //!< the longer text of each entry's tool tip
};

}  // namespace vornix
