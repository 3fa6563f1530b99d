#pragma once
// Tfmsys, the settings dialog "系统设置": the four prefix lists, saved through the main window,
// and the skin, applied as soon as it is chosen. Modeless; every press of "系统设置" opens a new
// one, which frees itself when closed.

#include <QDialog>

class QLineEdit;

namespace vornix {

class Tfhmain;
struct PrefixSettings;

class Tfmsys : public QDialog {
  Q_OBJECT
public:
  Tfmsys(Tfhmain* owner, const PrefixSettings& shown);

public Q_SLOTS:
  void btnskinClick();        // "确  定": validate and save
  void spSkinButton1Click();  // "取  消"
  void cmbskinChange(int index);

private:
  //! Whether every item of the four fields is digits of its length, or the user saves anyway.
  bool itemsConfirmed();
  Tfhmain* owner_;
  QLineEdit *edthm, *edtydhm, *edtlthm, *edtdxhm;
};

}  // namespace vornix
