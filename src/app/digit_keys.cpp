#include "app/digit_keys.h"

#include <QKeyEvent>

namespace vornix {

void DigitKeys::install(QObject* edit) { edit->installEventFilter(new DigitKeys(edit)); }

bool DigitKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const QString text = static_cast<QKeyEvent*>(event)->text();
    for (const QChar c : text)
      if (c.isPrint() && !c.isDigit()) return true;  // dropped: a typed character that is no digit
    for (const QChar c : text)
      if (c.isDigit() && (c < QLatin1Char('0') || c > QLatin1Char('9'))) return true;  // other scripts' digits
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace vornix
