/*
 * Turns a message request into a modal Qt box and gives the caller the user's answer.
 */
#include "app/qt_message_port.h"

#include <QMessageBox>

#include "app/qt_text.h"

namespace vornix {

int QtMessagePort::show(MessageStyle style, MessageKind kind, std::string_view text, std::string_view caption) {
  QMessageBox::Icon icon = QMessageBox::Information;
  switch (kind) {
    case MessageKind::Information: icon = QMessageBox::Information; break;
    case MessageKind::Warning: icon = QMessageBox::Warning; break;
    case MessageKind::Error: icon = QMessageBox::Critical; break;
    case MessageKind::Question: icon = QMessageBox::Question; break;
  }
  const auto buttons = kind == MessageKind::Question ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok;
  // The QPointer reads null once the window is destroyed, so a late skinned box has no parent.
  QWidget* parent = style == MessageStyle::Skin ? mainWindow_.data() : nullptr;
  QMessageBox box(icon, qtext(caption), qtext(text), buttons, parent);
  if (style == MessageStyle::System) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // Escape counts as Cancel in a question and as Ok where Ok is the lone button.
  return box.exec() == QMessageBox::Ok ? kMessageOk : kMessageCancel;
}

}  // namespace vornix
