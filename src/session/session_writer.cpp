// The session's writer thread.

#include "session/session_writer.h"

#include "common/failure_text.h"

namespace vornix {

SessionWriter::SessionWriter(std::string folder, std::function<void(const Error&)> failed)
    : store_(std::move(folder)), failed_(std::move(failed)), thread_([this] { run(); }, "session") {}

SessionWriter::~SessionWriter() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void SessionWriter::save(Snapshot source, Snapshot target) {
  {
    std::lock_guard lock(mutex_);
    if (ending_) return;
    // A newer snapshot of a list replaces one not yet written; an unchanged list keeps it.
    if (source) pending_[0] = std::move(source);
    if (target) pending_[1] = std::move(target);
    hasPending_ = true;
  }
  changed_.notify_all();
}

SessionWriter::Snapshot SessionWriter::takeSpare(int side) {
  std::lock_guard lock(mutex_);
  Snapshot spare = std::move(spare_[side]);
  return spare ? spare : std::make_shared<NumberList>();
}

void SessionWriter::flush() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !hasPending_ && !writing_; });
}

Result<void> SessionWriter::finishAndClear() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !hasPending_ && !writing_; });
  ending_ = true;
  return store_.clear();
}

void SessionWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // What was handed over is written even when the writer is ending (the window's lists are final then).
    changed_.wait(lock, [this] { return hasPending_ || ending_; });
    if (!hasPending_) return;
    Snapshot lists[2] = {std::move(pending_[0]), std::move(pending_[1])};
    pending_[0] = pending_[1] = nullptr;
    hasPending_ = false;
    writing_ = true;
    lock.unlock();
    Result<void> written = Error{};
    try {
      written = store_.write(lists[0].get(), lists[1].get());
    } catch (...) {
      written = currentError();
    }
    if (!written && failed_) failed_(written.failure());
    lock.lock();
    for (int i = 0; i < 2; ++i) {
      if (!written && !pending_[i]) pending_[i] = std::move(lists[i]);  // written again with the next state
      else if (lists[i] && lists[i].use_count() == 1) spare_[i] = std::move(lists[i]);
    }
    writing_ = false;
    changed_.notify_all();
  }
}

}  // namespace vornix
