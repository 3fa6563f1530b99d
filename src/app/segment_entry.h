#pragma once
// Tfrminput, the typed segment entry "手工输写要导入的号码段": one mobile segment (7 digits) or
// landline segment (7 or 8 digits) by the window's mode, whose 10000 numbers replace the source
// list. A new one opens for every press; a refused entry keeps it open with the focus in the edit.
//
// Tfselput, the landline segment picker "选择插入号段": the region tree and the area codes of the
// clicked province or city. Its "插  入" has no action.

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace vornix {

class Tfhmain;

class Tfrminput : public QDialog {
  Q_OBJECT
public:
  explicit Tfrminput(Tfhmain* owner);

public Q_SLOTS:
  void btnskinClick();        // "确  定"
  void spSkinButton1Click();  // "取  消"

protected:
  void showEvent(QShowEvent* event) override;

private:
  void FormShow();
  void refocus();

  Tfhmain* owner_;
  QLineEdit* edttxt = nullptr;
  QLabel* spSkinLabel1 = nullptr;
};

class Tfselput : public QDialog {
  Q_OBJECT
public:
  explicit Tfselput(Tfhmain* owner);
  QTreeWidget* tree() const { return tview; }

public Q_SLOTS:
  void tviewClick();
  void spSkinButton1Click();  // "取  消"

private:
  Tfhmain* owner_;
  QTreeWidget* tview = nullptr;
  QListWidget* listsel = nullptr;
};

}  // namespace vornix
