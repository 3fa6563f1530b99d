#pragma once
// Parts the window's dialogs share: their buttons and the region tree of the segment pickers.

#include <QString>

class QBoxLayout;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace vornix {

//! A dialog button of the designed size that Enter does not press by itself.
QPushButton* dialogButton(QWidget* parent, const char* objectName, const QString& caption);

struct DialogButtons {
  QPushButton* ok;      //!< `btnskin`
  QPushButton* cancel;  //!< `spSkinButton1` "取  消"
};

//! OK (`btnskin`, `okCaption`) and cancel (`spSkinButton1`), centred in a row added to `layout`.
DialogButtons addDialogButtons(QWidget* parent, QBoxLayout* layout, const QString& okCaption);

//! Enter (Return or the keypad's Enter) in `edit` does what a click on `ok` does: it presses
//! `ok` while `ok` is enabled, and nothing at all while it is not (a held list keeps its request).
void pressOkOnEnter(QWidget* edit, QPushButton* ok);

//! The picker's tree `tview` of provinces and cities: read-only, 121 pixels wide, no header.
QTreeWidget* regionTree(QWidget* parent);

}  // namespace vornix
