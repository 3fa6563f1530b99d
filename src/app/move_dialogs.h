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

#include "classify/number_mode.h"

class QBoxLayout;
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
  //! The eleven positions' texts joined by ",".
  QString mask() const;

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

class Tfrmsellx : public MoveDialog {
  Q_OBJECT
public:
  Tfrmsellx(Tfhmain* owner, NumberMode mode);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void btnskinClick() override;

  bool okByRule() const override { return okByRule_; }

private:
  void rangeChosen(bool custom);
  void edt1KeyUp();

  bool okByRule_ = true;
  QRadioButton *rb1 = nullptr, *rb2 = nullptr, *rb3 = nullptr, *rb4 = nullptr;
  QLineEdit *edt1 = nullptr, *edt2 = nullptr;
};

class Tfrmselghl : public MoveDialog {
  Q_OBJECT
public:
  Tfrmselghl(Tfhmain* owner, NumberMode mode);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void btnskinClick() override;
  bool okByRule() const override { return okByRule_; }

private:
  bool okByRule_ = false;  //!< both bounds typed in full
  QLineEdit *edt1 = nullptr, *edt2 = nullptr;
};

}  // namespace vornix
