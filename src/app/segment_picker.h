#pragma once
// Tfselmob, the mobile segment picker "选择插入号段": a province or city of the region tree, its
// segments in the database narrowed to one carrier or a typed range, and "插  入", which
// replaces the source list with every number of the selected segments. Modeless; the window
// keeps at most one and forgets it when it closes.

#include <QDialog>

#include <string>

#include "segments/segment_query.h"

class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStringListModel;
class QTreeWidget;
class QTreeWidgetItem;

namespace vornix {

class Tfhmain;
class TDataManager;

class Tfselmob : public QDialog {
  Q_OBJECT
public:
  explicit Tfselmob(Tfhmain* owner);

  //! The manager the queries run on; null: no query runs.
  void setManager(TDataManager* manager) { Manager = manager; }
  QTreeWidget* tree() const { return tview; }

  // The dialog's state, for the tests.
  bool treeClicked() const { return TreeClicked; }
  RangeChoice rangeChoice() const { return RangeChoice_; }
  const std::string& currentRegion() const { return CurrentRegion; }

  //! The segments of `region` by the current range choice, shown in the list with their totals.
  void LoadSegments(const std::string& region);

public Q_SLOTS:
  void tviewClick(QTreeWidgetItem* node);
  void tviewChange();
  void chkallClick();
  void edtsKeyUp();
  void ListView1SelectItem();
  void btnskinClick();        // "插  入"
  void spSkinButton1Click();  // "取  消"

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void buildUi();
  RangeChoice checkedRange() const;

  Tfhmain* owner_;
  TDataManager* Manager = nullptr;
  bool TreeClicked = false;
  RangeChoice RangeChoice_ = RangeChoice::All;
  std::string CurrentRegion;

  QTreeWidget* tview = nullptr;
  QRadioButton *chkall = nullptr, *chkyd = nullptr, *chklt = nullptr, *chkdx = nullptr, *chkding = nullptr;
  QLineEdit *edts = nullptr, *edte = nullptr;
  QListView* ListView1 = nullptr;
  QStringListModel* segments_ = nullptr;
  QLabel *lblall = nullptr, *lblsel = nullptr;
  QProgressBar* pro1 = nullptr;
  QPushButton *btnskin = nullptr, *spSkinButton1 = nullptr;
};

}  // namespace vornix
