#include "lists/parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/thread.h"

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
  std::size_t helpers = 0;           //!< pool threads that joined it (under the pool's mutex)
  std::size_t helping = 0;           //!< of those, the ones still taking parts (under the mutex)
  std::atomic<std::size_t> next{0};  //!< the next part to hand out
  std::atomic<std::size_t> ended{0};
  std::exception_ptr error;  //!< under the mutex
  Job* later = nullptr;      //!< the job posted after this one
};

//! Threads that sleep until a job is posted, then take its parts one at a time by an atomic
//! counter; the mutex guards only the list of jobs, who helps, and the first error.
class Pool {
public:
  void run(std::size_t parts, PartBody body, unsigned threads) {
    Job job;
    job.body = body;
    job.parts = parts;
    job.helpersAllowed = threads - 1;
    {
      std::lock_guard lock(mutex_);
      startThreads(threads);
      Job** end = &jobs_;
      while (*end) end = &(*end)->later;
      *end = &job;
    }
    // As many helpers as can get a part; the caller takes parts too.
    for (std::size_t h = std::min<std::size_t>(threads - 1, parts - 1); h > 0; --h) wake_.notify_one();
    takeParts(job);
    std::unique_lock lock(mutex_);
    for (Job** at = &jobs_; *at; at = &(*at)->later)
      if (*at == &job) {
        *at = job.later;
        break;
      }
    // Once no helper takes parts any more and every part has ended, nothing touches the job.
    ended_.wait(lock, [&] { return job.helping == 0 && job.ended.load(std::memory_order_acquire) == job.parts; });
    if (job.error) std::rethrow_exception(job.error);
  }

  //! Makes sure that `threads` - 1 pool threads are there.
  void prepare(unsigned threads) {
    std::lock_guard lock(mutex_);
    startThreads(threads);
  }

private:
  void startThreads(unsigned threads) {
    if (threads_.size() + 1 >= threads) return;
    threads_.reserve(threads - 1);  // so that a thread that cannot start is the only failure
    while (threads_.size() + 1 < threads) threads_.emplace_back([this] { work(); });
  }

  //! Runs parts of `job` until none is left to take.
  void takeParts(Job& job) {
    for (;;) {
      const std::size_t part = job.next.fetch_add(1, std::memory_order_relaxed);
      if (part >= job.parts) return;
      try {
        job.body(part);
      } catch (...) {
        std::lock_guard lock(mutex_);
        if (!job.error) job.error = std::current_exception();
      }
      job.ended.fetch_add(1, std::memory_order_release);
    }
  }

  //! A job that a pool thread may help with: parts left and fewer helpers than it allows.
  Job* open() {
    for (Job* job = jobs_; job; job = job->later)
      if (job->next.load(std::memory_order_relaxed) < job->parts && job->helpers < job->helpersAllowed) return job;
    return nullptr;
  }

  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      Job* job = nullptr;
      wake_.wait(lock, [&] { return (job = open()) != nullptr; });
      ++job->helpers;
      ++job->helping;
      lock.unlock();
      takeParts(*job);
      lock.lock();
      if (--job->helping == 0) ended_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, ended_;
  Job* jobs_ = nullptr;  //!< posted jobs, oldest first (a list through the jobs: posting allocates nothing)
  std::vector<platform::Thread> threads_;
};

Pool& pool() {
  // Never destroyed: its threads sleep until the process ends. Joining them at exit would end
  // each one, and every thread that ends gives its stack back with a flush on every core.
  static Pool& instance = *new Pool;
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

void prepareWorkerThreads() {
  if (const unsigned threads = workerThreads(); threads > 1) pool().prepare(threads);
}

void detail::parallelFor(std::size_t parts, PartBody body) {
  const unsigned threads = std::min<std::size_t>(workerThreads(), parts);
  if (threads <= 1) {
    for (std::size_t p = 0; p < parts; ++p) body(p);
    return;
  }
  pool().run(parts, body, threads);
}

}  // namespace vornix
