/*
 * Replaces the global operator new and delete with versions over malloc and free, and lets a test
 * make one chosen allocation fail. Each allocation passes through allocate, which records the
 * largest size and then checks the armed failure. The shared state is atomic because allocations
 * may come from several threads at once.
 */
#include "failing_allocation.h"

#include <sys/prctl.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::atomic<bool> armed{false};
std::atomic<long long> left{0};  // matching allocations still to succeed; the one that finds 0 fails
std::atomic<std::size_t> minBytes{0};
std::atomic<const char*> wantedName{nullptr};
std::atomic<std::size_t> largest{0};

bool matches(std::size_t size) {
  if (size < minBytes.load(std::memory_order_relaxed)) return false;
  const char* wanted = wantedName.load(std::memory_order_relaxed);
  if (!wanted) return true;
  char name[16] = {};  // a thread's name is at most 15 bytes
  if (::prctl(PR_GET_NAME, name) != 0) return false;
  // Compares at most 15 bytes, so a longer wanted name matches by its first 15; a shorter one must
  // match as a whole.
  return std::strncmp(name, wanted, sizeof name - 1) == 0;
}

void* allocate(std::size_t size) {
  // A failed exchange reloads seen, so the loop ends once this size is stored or another thread
  // has stored one at least as large.
  for (std::size_t seen = largest.load(std::memory_order_relaxed);
       size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed);) {
  }
  // Only matching allocations count down while armed. With skip 2, left goes 2, 1, and the third
  // match finds 0 and fails; left is then -1, so a thread that still sees armed set cannot fail
  // too.
  if (armed.load(std::memory_order_acquire) && matches(size) && left.fetch_sub(1, std::memory_order_relaxed) == 0) {
    armed.store(false, std::memory_order_relaxed);
    return nullptr;
  }
  // malloc(0) may return null, which would look like a failure here.
  return std::malloc(size ? size : 1);
}

}  // namespace

void vornix::test::failAllocation(const AllocationFailure& failure) {
  armed.store(false, std::memory_order_relaxed);
  minBytes.store(failure.minBytes, std::memory_order_relaxed);
  wantedName.store(failure.threadName, std::memory_order_relaxed);
  left.store(static_cast<long long>(failure.skip), std::memory_order_relaxed);
  // The release store pairs with the acquire load in allocate: a thread that sees this store also
  // sees the settings above.
  armed.store(true, std::memory_order_release);
}

std::size_t vornix::test::takeLargestAllocation() { return largest.exchange(0, std::memory_order_relaxed); }

void vornix::test::failNextAllocation() { failAllocation({}); }

bool vornix::test::allocationFailurePending() { return armed.load(std::memory_order_acquire); }

void vornix::test::cancelAllocationFailure() { armed.store(false, std::memory_order_release); }

// Every form that allocates and frees without an alignment goes through malloc and free, so the
// pairs always match (also under the address sanitizer, which otherwise pairs them itself).
void* operator new(std::size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
