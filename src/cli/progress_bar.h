#pragma once
// A progress bar on standard error for one phase of a command ("reading", "dedup", ...).

#include <cstdint>
#include <string>

#include "lists/progress.h"

namespace vornix::cli {

class ProgressBar : public ProgressSink {
public:
  //! A disabled bar draws nothing.
  ProgressBar(bool enabled, std::string label);
  ~ProgressBar() override;
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  //! A total of 0 (or below) draws the phase without a percentage until done().
  void start(std::int64_t total) override;
  void position(std::int64_t reached) override;
  void done() override;
  //! Ends the bar's line where it stands, before an error is reported.
  void abandon();

private:
  void draw(int percent);

  bool enabled_;
  std::string label_;
  std::int64_t total_ = 0;
  int shown_ = -2;  //!< last percentage drawn; -1: drawn without one
  bool open_ = false;
};

}  // namespace vornix::cli
