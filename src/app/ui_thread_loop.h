#pragma once
// Loops on the window's own thread that let its events run while they work on a list (the
// target's de-duplication and filter, the removals, copy, paste, moving all): whether one runs,
// whether the window is closing, and the one way events run inside them.

#include <cstdint>

#include "lists/progress.h"

class QWidget;

namespace vornix {

class Gauge;

class UiThreadLoop {
public:
  //! `window` is the one whose close a running loop holds up.
  explicit UiThreadLoop(QWidget* window) : window_(window) {}
  UiThreadLoop(const UiThreadLoop&) = delete;
  UiThreadLoop& operator=(const UiThreadLoop&) = delete;

  //! While one lives, a loop runs; the last to end closes the window if a close came meanwhile.
  class Scope {
  public:
    explicit Scope(UiThreadLoop& loop) : loop_(loop) { ++loop_.depth_; }
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

  private:
    UiThreadLoop& loop_;
  };

  //! Thrown out of a loop's progress once the window is closing: the list work ends there, as
  //! after any failure of its sink, and nothing of it is shown.
  struct Closed {};

  //! A loop's gauge: start, position and done drive `gauge`; a position lets events run as
  //! often as the gauge can repaint (so the window answers without slowing the loop), wait()
  //! each time it is called; both throw Closed once the window is closing.
  class Progress final : public ProgressSink {
  public:
    Progress(UiThreadLoop& loop, Gauge& gauge) : loop_(loop), gauge_(gauge) {}
    void start(std::int64_t total) override;
    void position(std::int64_t reached) override;
    void done() override;
    void wait() override;

  private:
    UiThreadLoop& loop_;
    Gauge& gauge_;
  };

  bool running() const { return depth_ > 0; }
  //! The window is asked to close: from now on loops end at their next step and nothing more
  //! is shown. False while a loop runs: the window is closed again once it has ended.
  bool close();
  bool closing() const { return closing_.load(); }
  //! Set once the window is closing: the stop flag of the work run in the loops.
  const StopFlag& closingFlag() const { return closing_; }
  //! Lets pending events run; false once the window is closing, when the loop is to end.
  bool letEventsRun();

private:
  QWidget* window_;
  int depth_ = 0;
  bool closePending_ = false;  //!< a close came while a loop ran
  StopFlag closing_{false};
};

}  // namespace vornix
