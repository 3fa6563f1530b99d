#pragma once
// What a work's thread posts to the window passes through Qt's event queue, under a lock that the
// thread sanitizer cannot see in a Qt that was not built for it. The sender releases before it
// posts and the window acquires before it reads, so that the sanitizer knows the order the queue
// gives; in any other build both do nothing.

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace vornix {

//! The one address the hand-offs synchronise on.
inline char windowQueueSync;

inline void releaseToWindowQueue() noexcept {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(&windowQueueSync);
#endif
}

inline void acquireFromWindowQueue() noexcept {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(&windowQueueSync);
#endif
}

}  // namespace vornix
