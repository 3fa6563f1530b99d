#include "lists/parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace vornix {
namespace {

//! The cores this process may run on (a `taskset` narrows them), at least 1.
unsigned allowedCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

std::atomic<unsigned> g_threads{0};  // 0: not set, every allowed core

struct Job {
  PartBody body{};
  std::size_t parts = 0;
  std::size_t helpersAllowed = 0;
  std::size_t helpers = 0;  //!< pool threads that took a part of it
  std::size_t next = 0;     //!< the next part to hand out
  std::size_t ended = 0;
  std::exception_ptr error;
  Job* later = nullptr;  //!< the job posted after this one
};

//! Threads that sleep until a job is posted, then take its parts one at a time. All state is
//! under one mutex: parts are coarse (a large slice of a list each), so taking one is rare.
class Pool {
public:
  ~Pool() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  void run(std::size_t parts, PartBody body, unsigned threads) {
    Job job;
    job.body = body;
    job.parts = parts;
    job.helpersAllowed = threads - 1;
    std::unique_lock lock(mutex_);
    while (threads_.size() + 1 < threads) threads_.emplace_back([this] { work(); });
    Job** end = &jobs_;
    while (*end) end = &(*end)->later;
    *end = &job;
    lock.unlock();
    wake_.notify_all();
    lock.lock();
    // The caller works on its own job until every part is taken, then waits for the helpers.
    while (job.next < job.parts) runPart(job, lock);
    for (Job** at = &jobs_; *at; at = &(*at)->later)
      if (*at == &job) {
        *at = job.later;
        break;
      }
    ended_.wait(lock, [&] { return job.ended == job.parts; });
    if (job.error) std::rethrow_exception(job.error);
  }

private:
  void runPart(Job& job, std::unique_lock<std::mutex>& lock) {
    const std::size_t part = job.next++;
    lock.unlock();
    std::exception_ptr error;
    try {
      job.body(part);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    if (error && !job.error) job.error = error;
    if (++job.ended == job.parts) ended_.notify_all();
  }

  //! A job that a pool thread may help with: parts left and fewer helpers than it allows.
  Job* open() {
    for (Job* job = jobs_; job; job = job->later)
      if (job->next < job->parts && job->helpers < job->helpersAllowed) return job;
    return nullptr;
  }

  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      Job* job = nullptr;
      wake_.wait(lock, [&] { return quit_ || (job = open()) != nullptr; });
      if (quit_) return;
      ++job->helpers;
      while (job->next < job->parts) runPart(*job, lock);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, ended_;
  Job* jobs_ = nullptr;  //!< posted jobs, oldest first (a list through the jobs: posting allocates nothing)
  std::vector<std::thread> threads_;
  bool quit_ = false;
};

Pool& pool() {
  static Pool instance;
  return instance;
}

}  // namespace

unsigned workerThreads() {
  const unsigned set = g_threads.load(std::memory_order_relaxed);
  if (set) return set;
  static const unsigned cores = allowedCores();
  return cores;
}

void setWorkerThreads(unsigned count) { g_threads.store(count, std::memory_order_relaxed); }

void detail::parallelFor(std::size_t parts, PartBody body) {
  const unsigned threads = std::min<std::size_t>(workerThreads(), parts);
  if (threads <= 1) {
    for (std::size_t p = 0; p < parts; ++p) body(p);
    return;
  }
  pool().run(parts, body, threads);
}

}  // namespace vornix
