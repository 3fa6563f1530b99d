#pragma once
// The dialogs of tables and messy numbers: "导入表格", which takes one column of a CSV table or
// of a sheet of an XLSX workbook into the source list, and the report of "规范号码格式", which
// can save the entries that read as no number.

#include <QDialog>

#include <functional>
#include <memory>

#include "app/list_hold.h"
#include "lists/number_list.h"
#include "tables/table_import.h"
#include "tables/table_source.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace vornix {

class Tfhmain;

//! "导入表格": the sheet (XLSX), the column (at first the one with the most numbers), "首行是
//! 标题" and "规范号码格式"; the first rows of the sheet shown. OK imports through the window.
class Tfrmimporttable : public QDialog {
  Q_OBJECT
public:
  //! `preview` is that of `source`'s first sheet. A drop's next file goes on with `continues`
  //! held: `next` runs once the table is imported or the dialog cancelled.
  Tfrmimporttable(Tfhmain* owner, TableSource source, TablePreview preview, std::shared_ptr<ListHold> continues,
                  std::function<void()> next);

  //! The request that OK sends.
  TableImportRequest request() const;

public Q_SLOTS:
  void btnskinClick();
  void sheetChosen(int index);
  void headerToggled(bool header);

protected:
  void reject() override;

private:
  void showPreview();
  void fillColumns();

  Tfhmain* owner_;
  TableSource source_;
  TablePreview preview_;
  std::shared_ptr<ListHold> continues_;
  std::function<void()> next_;
  QComboBox *sheets_ = nullptr, *columns_ = nullptr;
  QTableWidget* rows_ = nullptr;
  QCheckBox *header_ = nullptr, *normalize_ = nullptr;
  QPushButton* ok_ = nullptr;
};

//! The report of "规范号码格式": "已规范N个号码，M个号码无法识别（保留原样）", and a button that
//! saves the M entries to a text file.
class Tfrmnormalized : public QDialog {
  Q_OBJECT
public:
  Tfrmnormalized(Tfhmain* owner, std::size_t rewritten, NumberList unreadable);

public Q_SLOTS:
  void saveClick();

private:
  Tfhmain* owner_;
  NumberList unreadable_;
};

}  // namespace vornix
