#include "cli/progress_bar.h"

#include <algorithm>
#include <cstdio>

namespace vornix::cli {

namespace {
constexpr int kBarWidth = 40;
}

ProgressBar::ProgressBar(bool enabled, std::string label) : enabled_(enabled), label_(std::move(label)) {}

ProgressBar::~ProgressBar() { abandon(); }

void ProgressBar::start(std::int64_t total) {
  if (!enabled_) return;
  total_ = total;
  open_ = true;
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
}

void ProgressBar::abandon() {
  if (!open_) return;
  std::fputc('\n', stderr);
  open_ = false;
}

void ProgressBar::draw(int percent) {
  if (percent == shown_) return;  // redraw only when the figure changes
  shown_ = percent;
  char bar[kBarWidth + 1];
  const int filled = percent < 0 ? 0 : percent * kBarWidth / 100;
  for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : (percent < 0 ? ' ' : '.');
  bar[kBarWidth] = '\0';
  if (percent < 0) std::fprintf(stderr, "\r%-8s [%s]  ...", label_.c_str(), bar);
  else std::fprintf(stderr, "\r%-8s [%s] %3d%%", label_.c_str(), bar, percent);
  std::fflush(stderr);
}

}  // namespace vornix::cli
