#pragma once
// The pictures of the main window, drawn at run time so that they follow the device pixel
// ratio: the glyphs of the mode buttons, the two move arrows of the image list `imgbtn` and
// the banner.

#include <QIcon>
#include <QPixmap>

namespace vornix::glyphs {

QIcon mobile();
QIcon landline();
QIcon check();
QIcon message();
//! `imgbtn` image 0: from the target list up into the source list.
QIcon moveUp();
//! `imgbtn` image 1: from the source list down into the target list.
QIcon moveDown();
QPixmap banner(const QSize& size);

}  // namespace vornix::glyphs
