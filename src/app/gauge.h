#pragma once
// The progress gauge `pro1` of the main window: shown while long work runs, hidden when idle,
// values clamped to its range, and the busy ramp of `tmrpro` for work without positions. Work
// that reports positions shows the time it has left once it has run a second ("约剩 12 秒").

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class QProgressBar;

namespace vornix {

class Gauge : public QObject {
  Q_OBJECT
public:
  explicit Gauge(QProgressBar* bar, QObject* parent = nullptr);

  //! Value 0, shown, maximum `total`.
  void begin(qint64 total);
  //! Value set, clamped to the gauge's range.
  void setPosition(qint64 value);
  void end();

  //! The busy ramp: maximum 100, value 0, the timer counts ticks from 0.
  void setBusy(bool on);
  QTimer* timer() { return &tmrpro_; }
  int ticks() const { return ticks_; }

  //! True at most a few dozen times a second: when a UI-thread loop should let events run.
  bool dueForRepaint();

  //! Milliseconds of a steady clock; tests give their own.
  using Clock = std::function<qint64()>;
  void setClock(Clock clock) { clock_ = std::move(clock); }
  //! Work runs this long before the time left is told.
  static constexpr qint64 kEstimateAfterMs = 1000;

private:
  void tmrproTimer();

  QProgressBar* bar_;
  QTimer tmrpro_;
  int ticks_ = 0;
  QElapsedTimer sinceRepaint_;
  QString format_;           //!< the design's text, without the time left
  Clock clock_;
  qint64 begunAt_ = -1;      //!< when counted work began; -1: none runs
};

}  // namespace vornix
