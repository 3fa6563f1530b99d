#pragma once
// List work shared among the cores: one setting for how many threads it may use, and a loop
// whose parts run at once on a pool of threads that lives as long as the program. Results never
// depend on the setting: work is cut into parts whose results are put together in part order.

#include <cstddef>
#include <functional>

namespace vornix {

//! Threads that list work may use at once, the calling thread included (at least 1). By
//! default every core this process may run on.
unsigned workerThreads();
//! Sets workerThreads(); 0 restores the default. With 1 every part runs on the calling thread.
void setWorkerThreads(unsigned count);

//! Runs body(part) for every part in [0, parts) on up to workerThreads() threads, the calling
//! thread among them, and returns when all have ended. Parts may run in any order. When parts
//! throw, the first exception caught is passed on once every part has ended. May be called
//! from several threads at once and from inside a part.
void parallelFor(std::size_t parts, const std::function<void(std::size_t)>& body);

//! [begin, end) of part `part` when `count` items are cut into `parts` nearly equal parts.
struct PartRange {
  std::size_t begin, end;
};
inline PartRange partRange(std::size_t count, std::size_t parts, std::size_t part) {
  return {count * part / parts, count * (part + 1) / parts};
}

}  // namespace vornix
