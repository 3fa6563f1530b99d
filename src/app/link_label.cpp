#include "app/link_label.h"

#include <QMouseEvent>

namespace vornix {

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  // A caption is shown as it is written; one from the configuration never becomes markup.
  setTextFormat(Qt::PlainText);
  setCursor(Qt::PointingHandCursor);
  setProperty("link", true);
}

void LinkLabel::click() {
  if (isEnabled() && isVisible()) Q_EMIT clicked();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) click();
}

}  // namespace vornix
