#pragma once
// Where the window and its dialogs go on the screen: wholly within its available room.

#include <QMargins>
#include <QRect>
#include <QSize>

#include <functional>

class QWidget;
class QWindow;

namespace vornix {

//! The frame of a window whose client area wants `client` and whose frame adds `frame`, on a
//! screen with `available` room: the client takes what fits of its size, and the frame lies
//! wholly within `available`, where it was (`current`, moved as little as needed) or centred
//! when `current` is null.
QRect fittedWindowFrame(QSize client, QMargins frame, const QRect& available, const QRect& current);

//! What the frame of the shown window `w` adds around its client area (none before it is shown
//! under a window manager).
QMargins frameMargins(const QWidget* w);

//! Follows the native window of the window `w` for its lifetime: `attached` is called with its
//! native window now (if it has one) and with every new one it is given, `exposed` each time the
//! window is exposed.
void followNativeWindow(QWidget* w, std::function<void(QWindow*)> attached, std::function<void()> exposed);

//! Places `dialog` centred over `owner` and wholly on the owner's screen; a dialog that may be
//! resized first gives up what of its size does not fit there.
void placeOver(QWidget* dialog, const QWidget* owner);

}  // namespace vornix
