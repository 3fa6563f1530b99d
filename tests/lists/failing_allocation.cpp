#include "failing_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> failNext{false};

void* allocate(std::size_t size) {
  if (failNext.exchange(false, std::memory_order_relaxed)) return nullptr;
  return std::malloc(size ? size : 1);
}

}  // namespace

void vornix::test::failNextAllocation() { failNext.store(true, std::memory_order_relaxed); }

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
