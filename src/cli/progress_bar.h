#pragma once
// A progress bar on standard error for one phase of a command ("reading", "dedup", ...).

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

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
  //! Ends the line of whichever bar is open (reportError calls it: an error on a line of its own).
  static void abandonOpen();

private:
  void draw(int percent);

  bool enabled_;
  std::string label_;
  std::int64_t total_ = 0;
  int shown_ = -2;  //!< last percentage drawn; -1: drawn without one
  bool open_ = false;
};

//! Tells a stage of a bar the bytes of lines as they come (a line break counted as one byte), a
//! mebibyte at a time: start(`expected`) first, then position(bytes so far).
class LineBytes {
public:
  LineBytes(ProgressSink& to, std::uint64_t expected) : to_(to) { to_.start(static_cast<std::int64_t>(expected)); }
  void add(std::string_view line) {
    if ((bytes_ += line.size() + 1) - told_ >= kTellEvery) to_.position(static_cast<std::int64_t>(told_ = bytes_));
  }
  std::uint64_t bytes() const { return bytes_; }

private:
  static constexpr std::uint64_t kTellEvery = std::uint64_t{1} << 20;
  ProgressSink& to_;
  std::uint64_t bytes_ = 0, told_ = 0;
};

//! The bytes of the regular file at `path`, 0 where they cannot be told: a bar's weight.
std::uint64_t fileBytes(const std::string& path);

//! One bar through the whole of a command beyond memory, whose stages (reading IN into temporary
//! files, the work on the partitions, reading IN again) each move it across a share of its own
//! weight (their bytes, about). As a ProgressSink it takes the current stage's own figures:
//! start(n), then position(k) for k of n done; done() ends the whole bar at 100 %.
class StagedBar final : public ProgressSink {
public:
  StagedBar(bool enabled, std::string label) : bar_(enabled, std::move(label)) {}
  //! Begins the bar over stages that weigh `total` together; 0 while that is not known (a stream
  //! being read): drawn without a percentage until begun again.
  void begin(std::uint64_t total);
  //! The next stage, of `weight`, from where the stages before it ended.
  void stage(std::uint64_t weight);
  //! Begins the bar again as one stage: the work on the partitions of a stream once it is read.
  void beginOne() {
    begin(kOneStage);
    stage(kOneStage);
  }
  void start(std::int64_t total) override;
  void position(std::int64_t reached) override;
  void done() override { bar_.done(); }
  void abandon() { bar_.abandon(); }

private:
  static constexpr std::uint64_t kOneStage = 10000;
  ProgressBar bar_;
  std::uint64_t from_ = 0, weight_ = 0;  //!< the current stage
  std::uint64_t units_ = 0;              //!< the current stage's own total
};

}  // namespace vornix::cli
