#pragma once
// Writes the session in the background: the window hands over snapshots of the lists that a
// command changed and goes on at once; a thread of its own writes the latest state (a snapshot
// handed over while a write runs waits for it, and a newer one replaces it).

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "lists/number_list.h"
#include "platform/result.h"
#include "platform/thread.h"
#include "session/session_store.h"

namespace vornix {

class SessionWriter {
public:
  using Snapshot = std::shared_ptr<NumberList>;
  //! `failed` is told, on the writer's thread, why a write failed (the state before it stays).
  SessionWriter(std::string folder, std::function<void(const Error&)> failed);
  //! Waits for the write under way and for what was handed over.
  ~SessionWriter();
  SessionWriter(const SessionWriter&) = delete;
  SessionWriter& operator=(const SessionWriter&) = delete;

  //! The lists as they are now; null: unchanged since the last one handed over.
  void save(Snapshot source, Snapshot target);
  //! A list whose memory a snapshot of `side` (0 source, 1 target) may reuse: the last one
  //! written of that side, else a new one. Copying into memory already touched keeps the
  //! window's copy of a large list short.
  Snapshot takeSpare(int side);
  //! Waits until everything handed over is written.
  void flush();
  //! A clean end: waits for the writes, then empties the folder; nothing is written after it.
  Result<void> finishAndClear();

private:
  void run();

  SessionStore store_;
  std::function<void(const Error&)> failed_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Snapshot pending_[2];
  Snapshot spare_[2];
  bool hasPending_ = false;
  bool writing_ = false;
  bool ending_ = false;
  platform::Thread thread_;
};

}  // namespace vornix
