/*
 * Draws a one-line bar on standard error that is rewritten in place, and maps the stages of a
 * longer command onto one such bar. start() opens the line, position() moves it, and done() or
 * abandon() closes it; on a closed bar the last three do nothing. The bars share openBar, so that
 * code holding no bar can still end the open line.
 */
#include "cli/progress_bar.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace vornix::cli {

namespace {
constexpr int kBarWidth = 40;
//! The bar whose line is open on standard error: one at a time.
ProgressBar* openBar = nullptr;
}

ProgressBar::ProgressBar(bool enabled, std::string label) : enabled_(enabled), label_(std::move(label)) {}

ProgressBar::~ProgressBar() { abandon(); }

void ProgressBar::start(std::int64_t total) {
  if (!enabled_) return;
  total_ = total;
  open_ = true;
  openBar = this;
  // No percentage equals -2, so the first draw() after a start is not skipped as a repeat.
  shown_ = -2;
  draw(total_ > 0 ? 0 : -1);
}

void ProgressBar::position(std::int64_t reached) {
  if (!enabled_ || !open_ || total_ <= 0) return;
  const std::int64_t clamped = std::clamp<std::int64_t>(reached, 0, total_);
  draw(static_cast<int>(clamped * 100 / total_));
}

void ProgressBar::done() {
  if (!enabled_ || !open_) return;
  draw(100);
  std::fputc('\n', stderr);
  open_ = false;
  if (openBar == this) openBar = nullptr;
}

void ProgressBar::abandon() {
  if (!open_) return;
  std::fputc('\n', stderr);
  open_ = false;
  if (openBar == this) openBar = nullptr;
}

void ProgressBar::abandonOpen() {
  if (openBar) openBar->abandon();
}

std::uint64_t fileBytes(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
}

void StagedBar::begin(std::uint64_t total) {
  from_ = weight_ = units_ = 0;
  bar_.start(static_cast<std::int64_t>(total));
}

// After begin(200), stage(100) and half of its units, the bar stands at 50 of 200, or 25 %; the
// next stage() moves it to 100, or 50 %, however far the first one got.
void StagedBar::stage(std::uint64_t weight) {
  from_ += weight_;
  weight_ = weight;
  units_ = 0;
  bar_.position(static_cast<std::int64_t>(from_));
}

void StagedBar::start(std::int64_t total) { units_ = total > 0 ? static_cast<std::uint64_t>(total) : 0; }

void StagedBar::position(std::int64_t reached) {
  if (units_ == 0 || reached <= 0) return;
  // Capped at 1, so a stage with more units than announced stays within its own share.
  const double share = std::min(1.0, static_cast<double>(reached) / static_cast<double>(units_));
  bar_.position(static_cast<std::int64_t>(from_ + static_cast<std::uint64_t>(share * static_cast<double>(weight_))));
}

void ProgressBar::draw(int percent) {
  if (percent == shown_) return;  // redraw only when the figure changes
  shown_ = percent;
  char bar[kBarWidth + 1];
  const int filled = percent < 0 ? 0 : percent * kBarWidth / 100;
  for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : (percent < 0 ? ' ' : '.');
  bar[kBarWidth] = '\0';
  // Both endings after the bracket are five characters wide, so a rewrite leaves nothing of the
  // old line.
  if (percent < 0) std::fprintf(stderr, "\r%-8s [%s]  ...", label_.c_str(), bar);
  else std::fprintf(stderr, "\r%-8s [%s] %3d%%", label_.c_str(), bar, percent);
  std::fflush(stderr);
}

}  // namespace vornix::cli
