#include "app/gauge.h"

#include <QCoreApplication>
#include <QProgressBar>

#include <algorithm>
#include <limits>

namespace vornix {
namespace {
int toGauge(qint64 v) {
  return static_cast<int>(std::clamp<qint64>(v, 0, std::numeric_limits<int>::max()));
}
}  // namespace

Gauge::Gauge(QProgressBar* bar, QObject* parent) : QObject(parent), bar_(bar) {
  tmrpro_.setObjectName(QStringLiteral("tmrpro"));
  tmrpro_.setInterval(10);
  connect(&tmrpro_, &QTimer::timeout, this, &Gauge::tmrproTimer);
  sinceRepaint_.start();
}

void Gauge::begin(qint64 total) {
  bar_->setValue(0);
  bar_->show();
  if (total <= 0) {
    // Nothing to do is done at once (a maximum of 0 would draw Qt's busy animation instead).
    bar_->setMaximum(1);
    bar_->setValue(1);
    return;
  }
  bar_->setMaximum(toGauge(total));
}

void Gauge::setPosition(qint64 value) {
  bar_->setValue(std::clamp(toGauge(value), bar_->minimum(), bar_->maximum()));
}

void Gauge::end() { bar_->hide(); }

void Gauge::setBusy(bool on) {
  if (on) {
    bar_->setMaximum(100);
    bar_->setValue(0);
    bar_->show();
    ticks_ = 0;
    tmrpro_.start();
  } else {
    bar_->setValue(100);
    bar_->repaint();  // the full gauge is painted once before it goes
    bar_->hide();
    tmrpro_.stop();
  }
}

// Climbs to 70 in about 0.7 s, then by 1 every 0.6 s: a sign that work runs, not how far it is.
void Gauge::tmrproTimer() {
  if (bar_->value() < 70 || ticks_ % 60 == 0) setPosition(qint64{bar_->value()} + 1);
  ++ticks_;
}

bool Gauge::dueForRepaint() {
  if (sinceRepaint_.elapsed() < 30) return false;
  sinceRepaint_.restart();
  return true;
}

}  // namespace vornix
