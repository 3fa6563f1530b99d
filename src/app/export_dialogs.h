#pragma once
// The dialogs of three exports, each modeless and freed when it closes:
//   Tfrmselpara   "号码保存参数设置"       entries per file of the export in batches
//   Tfrmselpre    "按号码段导出"           the prefix length of the export by prefix (reused while open)
//   Tfrmselarea   "选择按地区分类的类型"   province or city for the export by region

#include <QDialog>

class QCheckBox;
class QRadioButton;
class QSpinBox;

namespace vornix {

class Tfhmain;

class Tfrmselpara : public QDialog {
  Q_OBJECT
public:
  explicit Tfrmselpara(Tfhmain* owner);

public Q_SLOTS:
  void btnskinClick();

protected:
  void showEvent(QShowEvent* event) override;

private:
  Tfhmain* owner_;
  QSpinBox* edttxt = nullptr;
  QCheckBox* chkfile = nullptr;
};

class Tfrmselpre : public QDialog {
  Q_OBJECT
public:
  explicit Tfrmselpre(Tfhmain* owner);

public Q_SLOTS:
  void btnskinClick();

protected:
  void showEvent(QShowEvent* event) override;

private:
  Tfhmain* owner_;
  QSpinBox* edttxt = nullptr;
};

class Tfrmselarea : public QDialog {
  Q_OBJECT
public:
  explicit Tfrmselarea(Tfhmain* owner);

public Q_SLOTS:
  void btnskinClick();

private:
  Tfhmain* owner_;
  QRadioButton* chkfile = nullptr;
  QRadioButton* spSkinCheckRadioBox1 = nullptr;
};

}  // namespace vornix
