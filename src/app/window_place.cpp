#include "app/window_place.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace vornix {
namespace {

// Watches a window and whatever native window it has: a window is given a new one when a web
// view joins it, and connections to the old one end with it.
class NativeWindowWatch final : public QObject {
public:
  NativeWindowWatch(QWidget* w, std::function<void(QWindow*)> attached, std::function<void()> exposed)
      : QObject(w), window_(w), attached_(std::move(attached)), exposed_(std::move(exposed)) {
    w->installEventFilter(this);
    attach();
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::WinIdChange) attach();
    if (watched == handle_ && event->type() == QEvent::Expose) exposed_();
    return QObject::eventFilter(watched, event);
  }

private:
  void attach() {
    QWindow* now = window_->windowHandle();
    if (!now || now == handle_) return;
    handle_ = now;
    now->installEventFilter(this);
    attached_(now);
  }
  QWidget* window_;
  QPointer<QWindow> handle_;
  std::function<void(QWindow*)> attached_;
  std::function<void()> exposed_;
};

}  // namespace

QRect fittedWindowFrame(QSize client, QMargins frame, const QRect& available, const QRect& current) {
  const QSize room = available.size().shrunkBy(frame).expandedTo(QSize(1, 1));
  QRect placed(current.topLeft(), client.boundedTo(room).grownBy(frame));
  if (current.isNull()) placed.moveCenter(available.center());
  placed.moveLeft(std::max(available.left(), std::min(placed.left(), available.right() - placed.width() + 1)));
  placed.moveTop(std::max(available.top(), std::min(placed.top(), available.bottom() - placed.height() + 1)));
  return placed;
}

QMargins frameMargins(const QWidget* w) {
  // Asked of the window itself: a widget keeps the frame it saw when it was first shown, and a
  // window manager may frame it only later.
  if (const QWindow* handle = w->windowHandle(); handle && w->isVisible()) return handle->frameMargins();
  const QRect outer = w->frameGeometry(), inner = w->geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

void followNativeWindow(QWidget* w, std::function<void(QWindow*)> attached, std::function<void()> exposed) {
  new NativeWindowWatch(w, std::move(attached), std::move(exposed));
}

void placeOver(QWidget* dialog, const QWidget* owner) {
  const QScreen* screen = owner ? owner->screen() : dialog->screen();
  if (!screen) return;
  // The dialog's own frame is not known before it is shown: the owner's stands for it.
  const QMargins frame = owner ? frameMargins(owner) : QMargins();
  QRect wanted(QPoint(), dialog->size());
  wanted.moveCenter(owner ? owner->geometry().center() : screen->availableGeometry().center());
  const QRect placed = fittedWindowFrame(dialog->size(), frame, screen->availableGeometry(), wanted.marginsAdded(frame));
  const QSize smallest = dialog->minimumSize().expandedTo(dialog->minimumSizeHint());
  const QSize client = placed.size().shrunkBy(frame).expandedTo(smallest);
  if (client != dialog->size()) dialog->resize(client);
  dialog->move(placed.topLeft());
}

}  // namespace vornix
