#include "app/gauge.h"

#include <QCoreApplication>
#include <QProgressBar>

#include <algorithm>
#include <limits>
#include <memory>

namespace vornix {
namespace {
int toGauge(qint64 v) {
  return static_cast<int>(std::clamp<qint64>(v, 0, std::numeric_limits<int>::max()));
}

//! "约剩 12 秒", or with minutes from one minute on.
QString timeLeftText(qint64 seconds) {
  if (seconds < 60) return QStringLiteral("约剩 %1 秒").arg(seconds);
  return QStringLiteral("约剩 %1 分 %2 秒").arg(seconds / 60).arg(seconds % 60);
}

}  // namespace

Gauge::Gauge(QProgressBar* bar, QObject* parent) : QObject(parent), bar_(bar) {
  format_ = bar_->format();
  clock_ = [timer = std::make_shared<QElapsedTimer>()] {
    if (!timer->isValid()) timer->start();
    return timer->elapsed();
  };
  tmrpro_.setObjectName(QStringLiteral("tmrpro"));
  tmrpro_.setInterval(10);
  connect(&tmrpro_, &QTimer::timeout, this, &Gauge::tmrproTimer);
  sinceRepaint_.start();
}

void Gauge::begin(qint64 total) {
  bar_->setFormat(format_);
  begunAt_ = clock_();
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
  if (begunAt_ < 0) return;
  // The rate so far, applied to what is left: known once the work has run a while and moved.
  const qint64 ran = clock_() - begunAt_;
  const qint64 done = bar_->value() - bar_->minimum(), total = bar_->maximum() - bar_->minimum();
  if (ran < kEstimateAfterMs || done <= 0 || done >= total) return;
  const qint64 leftMs = static_cast<qint64>(static_cast<double>(ran) * static_cast<double>(total - done) / static_cast<double>(done));
  bar_->setFormat(format_ + QStringLiteral("  ") + timeLeftText((leftMs + 999) / 1000));
}

void Gauge::end() {
  begunAt_ = -1;
  bar_->setFormat(format_);
  bar_->hide();
}

void Gauge::setBusy(bool on) {
  begunAt_ = -1;  // the ramp tells no time
  bar_->setFormat(format_);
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
