/*
 * Paints the window's icons and banner with QPainter instead of loading image files. Each icon is
 * a lambda run by drawn(), which prepares a transparent canvas and wraps the result in a QIcon, so
 * icon coordinates lie between 0 and 64; banner() paints straight at the size it is given.
 */
#include "app/glyphs.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vornix::glyphs {
namespace {

constexpr int kSize = 64;  // drawn large, scaled down by the icon engine

template <class Draw>
QIcon drawn(Draw draw) {
  QPixmap pixmap(kSize, kSize);
  // A new pixmap holds undefined pixels, and what the drawing leaves uncovered must be
  // see-through.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p);
  return QIcon(pixmap);
}

QPen outline(const QColor& c, qreal width) { return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

}  // namespace

QIcon mobile() {
  return drawn([](QPainter& p) {
    p.setPen(outline(QColor(0x2e, 0x7d, 0x32), 5));
    p.setBrush(QColor(0xe8, 0xf5, 0xe9));
    // Spans x 18 to 46, centred on 32; the pen, 5 wide, adds 2.5 on each side, which still fits
    // the canvas.
    p.drawRoundedRect(QRectF(18, 6, 28, 52), 6, 6);
    p.setBrush(QColor(0x2e, 0x7d, 0x32));
    p.drawEllipse(QPointF(32, 49), 3, 3);
    p.drawLine(QPointF(27, 13), QPointF(37, 13));
  });
}

QIcon landline() {
  return drawn([](QPainter& p) {
    p.setPen(outline(QColor(0x1f, 0x5f, 0xa8), 5));
    p.setBrush(QColor(0xe3, 0xee, 0xfa));
    QPainterPath handset;
    // The outer arc starts at (8, 24) and, with its control points at y 8, tops out at y 12; the
    // inner edge runs back from right to left, so closing the path gives one outline to fill.
    handset.moveTo(8, 24);
    handset.cubicTo(12, 8, 52, 8, 56, 24);
    handset.lineTo(46, 28);
    handset.lineTo(42, 20);
    handset.cubicTo(36, 17, 28, 17, 22, 20);
    handset.lineTo(18, 28);
    handset.closeSubpath();
    p.drawPath(handset);
    p.drawRoundedRect(QRectF(14, 32, 36, 24), 5, 5);
    p.setBrush(QColor(0x1f, 0x5f, 0xa8));
    p.drawEllipse(QPointF(32, 44), 5, 5);
  });
}

QIcon check() {
  return drawn([](QPainter& p) {
    p.setPen(outline(QColor(0xd8, 0x43, 0x15), 5));
    p.setBrush(QColor(0xfb, 0xe9, 0xe7));
    p.drawEllipse(QRectF(8, 8, 48, 48));
    p.setPen(outline(QColor(0xd8, 0x43, 0x15), 7));
    p.drawPolyline(QPolygonF({QPointF(20, 33), QPointF(29, 42), QPointF(45, 23)}));
  });
}

QIcon message() {
  return drawn([](QPainter& p) {
    p.setPen(outline(QColor(0x6a, 0x1b, 0x9a), 5));
    p.setBrush(QColor(0xf3, 0xe5, 0xf5));
    p.drawRoundedRect(QRectF(6, 14, 52, 36), 5, 5);
    p.drawPolyline(QPolygonF({QPointF(8, 17), QPointF(32, 36), QPointF(56, 17)}));
  });
}

namespace {
QIcon arrow(bool up) {
  return drawn([up](QPainter& p) {
    QLinearGradient g(0, 0, 0, kSize);
    g.setColorAt(0, up ? QColor(0x4f, 0xa3, 0xe0) : QColor(0xf5, 0x9a, 0x3c));
    g.setColorAt(1, up ? QColor(0x1c, 0x63, 0xa8) : QColor(0xc8, 0x5a, 0x0c));
    p.setPen(outline(QColor(0, 0, 0, 90), 2));
    p.setBrush(g);
    QPolygonF shape({QPointF(32, 6), QPointF(58, 32), QPointF(42, 32), QPointF(42, 58), QPointF(22, 58),
                     QPointF(22, 32), QPointF(6, 32)});
    if (!up) {
      // Mirrors the up arrow top to bottom: the tip moves from y 6 to 58, the tail from 58 to 6,
      // and the shoulders stay at 32. The gradient is not mirrored, so both arrows are lighter at
      // the top.
      for (QPointF& pt : shape) pt.setY(kSize - pt.y());
    }
    p.drawPolygon(shape);
  });
}
}  // namespace

QIcon moveUp() { return arrow(true); }
QIcon moveDown() { return arrow(false); }

QPixmap banner(const QSize& size) {
  // `size` must not be empty, since a null pixmap cannot be painted on.
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // A picture of its own colours, so that it reads on every skin.
  QLinearGradient g(0, 0, size.width(), 0);
  g.setColorAt(0, QColor(0x0d, 0x3b, 0x66));
  g.setColorAt(1, QColor(0x12, 0x8a, 0x8a));
  p.setPen(QPen(QColor(255, 255, 255, 120), 1));
  p.setBrush(g);
  p.drawRoundedRect(QRectF(0, 2, size.width(), size.height() - 4), 8, 8);
  QFont title = p.font();
  title.setBold(true);
  title.setPointSizeF(15);
  p.setFont(title);
  p.setPen(QColor(255, 255, 255));
  // Leaves 12 pixels at the left and 8 at the right: at a width of 300 the text ends at 292.
  const QRect area(12, 0, size.width() - 20, size.height());
  p.drawText(area, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Vornix 号码工作台"));
  return pixmap;
}

}  // namespace vornix::glyphs
