#pragma once
// The selection dialogs of the move bar. Each press of a move button opens a new one, modeless,
// centred on the main window; its OK hands the choice to the window's starter (which reads the
// move's direction at that moment) and closes it.
//
//   Tfrmselval   "按号码数值特征移动号码"  the digit mask
//   Tfrmselzh    "按照组合特征"            the twelve pattern criteria
//   Tfrmsellx    "按号码类型"              carrier or custom range (mobile mode)
//   Tfrmselghl   "按号码类型"              custom range (landline mode)

#include <QDialog>

#include <array>
#include <string>
#include <vector>

#include "classify/number_mode.h"

class QBoxLayout;
class QHBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace vornix {

class Tfhmain;

//! What the four dialogs share: owner, placement, lifetime, OK and cancel.
class MoveDialog : public QDialog {
  Q_OBJECT
public:
  MoveDialog(Tfhmain* owner, const char* objectName, const QString& caption, QSize client);

protected:
  void showEvent(QShowEvent* event) override;
  //! The two buttons at the bottom of `layout`.
  void addButtons(QBoxLayout* layout);
  virtual void btnskinClick() = 0;
  //! Whether the dialog's own rule lets OK be pressed.
  virtual bool okByRule() const { return true; }
  //! OK is enabled by the dialog's rule, and never while work holds one of the two lists.
  void updateOk();

  Tfhmain* owner_;
  QPushButton* btnskin = nullptr;
  QPushButton* spSkinButton1 = nullptr;
};

class Tfrmselval : public MoveDialog {
  Q_OBJECT
public:
  Tfrmselval(Tfhmain* owner, NumberMode mode);
  //! The eleven positions' texts, `sp1` first, each as typed or pasted.
  std::vector<std::string> cells() const;

protected:
  void showEvent(QShowEvent* event) override;
  void btnskinClick() override;

private:
  NumberMode mode_;
  QLabel* lblname = nullptr;
  std::array<QLineEdit*, 11> sp{};
};

class Tfrmselzh : public MoveDialog {
  Q_OBJECT
public:
  Tfrmselzh(Tfhmain* owner, NumberMode mode);

protected:
  void btnskinClick() override;

private:
  std::array<QCheckBox*, 12> chk{};
  QLineEdit* sp1 = nullptr;
  QSpinBox *sp2 = nullptr, *sp31 = nullptr, *sp32 = nullptr;
};

//! What the two dialogs with a custom range share: the bounds `edt1` "--" `edt2` and the rule
//! that OK waits for both of them to be typed in full as whole numbers.
class RangeMoveDialog : public MoveDialog {
  Q_OBJECT
public:
  RangeMoveDialog(Tfhmain* owner, const char* objectName, QSize client);

protected:
  //! The range's row, left-aligned, with the two bound edits it creates.
  QHBoxLayout* rangeRow(QWidget* group);
  //! Whether OK is the range's (always in landline mode; with "自定义范围" in mobile mode).
  virtual bool rangeApplies() const { return true; }
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool okByRule() const override { return okByRule_; }

  bool okByRule_ = false;
  QLineEdit *edt1 = nullptr, *edt2 = nullptr;

private:
  void edt1KeyUp();
  void boundChanged();
};

class Tfrmsellx : public RangeMoveDialog {
  Q_OBJECT
public:
  Tfrmsellx(Tfhmain* owner, NumberMode mode);

protected:
  void btnskinClick() override;
  bool rangeApplies() const override;

private:
  void rangeChosen(bool custom);

  QRadioButton *rb1 = nullptr, *rb2 = nullptr, *rb3 = nullptr, *rb4 = nullptr;
};

class Tfrmselghl : public RangeMoveDialog {
  Q_OBJECT
public:
  Tfrmselghl(Tfhmain* owner, NumberMode mode);

protected:
  void btnskinClick() override;
};

}  // namespace vornix
