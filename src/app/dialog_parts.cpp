/*
 * Builds what dialogs share: buttons, a row of two, a tree, and an event filter that turns Enter
 * into a click. New widgets belong to the given parent, so callers only borrow the returned
 * pointers and connect the clicks themselves.
 */
#include "app/dialog_parts.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

namespace vornix {

QPushButton* dialogButton(QWidget* parent, const char* objectName, const QString& caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(objectName));
  // Qt turns auto-default on for push buttons inside a dialog, and Enter would then press one.
  b->setAutoDefault(false);
  b->setFixedSize(84, 28);
  return b;
}

DialogButtons addDialogButtons(QWidget* parent, QBoxLayout* layout, const QString& okCaption) {
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  DialogButtons buttons{dialogButton(parent, "btnskin", okCaption),
                        dialogButton(parent, "spSkinButton1", QStringLiteral("取  消"))};
  row->addWidget(buttons.ok);
  row->addWidget(buttons.cancel);
  row->addStretch(1);
  layout->addLayout(row);
  return buttons;
}

QTreeWidget* regionTree(QWidget* parent) {
  auto* tree = new QTreeWidget(parent);
  tree->setObjectName(QStringLiteral("tview"));
  tree->setHeaderHidden(true);
  tree->setFixedWidth(121);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return tree;
}

namespace {

class EnterPressesOk : public QObject {
public:
  // The edit owns the filter as its QObject parent, so the two go together and nobody has to
  // delete it.
  EnterPressesOk(QObject* edit, QPushButton* ok) : QObject(edit), ok_(ok) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const int key = static_cast<const QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return QObject::eventFilter(watched, event);
    if (ok_ && ok_->isEnabled()) ok_->click();
    return true;  // the edit and the dialog never see it: Enter is OK's alone
  }

private:
  // Turns null when the button is destroyed first; Enter is then still swallowed but clicks
  // nothing.
  QPointer<QPushButton> ok_;
};

}  // namespace

void pressOkOnEnter(QWidget* edit, QPushButton* ok) { edit->installEventFilter(new EnterPressesOk(edit, ok)); }

}  // namespace vornix
