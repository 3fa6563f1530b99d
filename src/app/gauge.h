#pragma once
// The progress gauge `pro1` of the main window: shown while long work runs, hidden when idle,
// values clamped to its range, and the busy ramp of `tmrpro` for work without positions.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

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

private:
  void tmrproTimer();

  QProgressBar* bar_;
  QTimer tmrpro_;
  int ticks_ = 0;
  QElapsedTimer sinceRepaint_;
};

}  // namespace vornix
