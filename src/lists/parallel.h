#pragma once
// List work shared among the cores: one setting for how many threads it may use, and a loop
// whose parts run at once on a pool of threads that lives as long as the program. Results never
// depend on the setting: work is cut into parts whose results are put together in part order.

#include <cstddef>
#include <type_traits>

namespace vornix {

//! Threads that list work may use at once, the calling thread included (at least 1). By
//! default every core this process may run on.
unsigned workerThreads();
//! Sets workerThreads(); 0 restores the default. With 1 every part runs on the calling thread.
void setWorkerThreads(unsigned count);
//! Starts the pool's threads for workerThreads() now (they start with the first loop that
//! needs them otherwise), so that the loops after it allocate nothing and cannot fail for want
//! of a thread: work that rewrites a list in place calls it before it changes the first entry.
//! Throws when a thread cannot be started.
void prepareWorkerThreads();

//! A part of a parallelFor: a call with the part's number, on a body that the caller keeps.
struct PartBody {
  void (*call)(const void* body, std::size_t part);
  const void* body;
  void operator()(std::size_t part) const { call(body, part); }
};

namespace detail {
void parallelFor(std::size_t parts, PartBody body);
}

//! Runs body(part) for every part in [0, parts) on up to workerThreads() threads, the calling
//! thread among them, and returns when all have ended. Parts may run in any order. When parts
//! throw, the first exception caught is passed on once every part has ended. May be called
//! from several threads at once and from inside a part. Allocates nothing once the pool's
//! threads are there.
template <class Body>
void parallelFor(std::size_t parts, const Body& body) {
  detail::parallelFor(parts, PartBody{[](const void* b, std::size_t part) { (*static_cast<const Body*>(b))(part); },
                                      &body});
}

//! [begin, end) of part `part` when `count` items are cut into `parts` nearly equal parts.
struct PartRange {
  std::size_t begin, end;
};
inline PartRange partRange(std::size_t count, std::size_t parts, std::size_t part) {
  return {count * part / parts, count * (part + 1) / parts};
}

}  // namespace vornix
