#pragma once
// Memory that runs out on request: a test program with this file replaces the global operator
// new, so that a test can make one allocation fail where a list would grow.

#include <cstddef>

namespace vornix::test {

//! The next allocation through operator new (of any size) throws std::bad_alloc; the ones after
//! it succeed again.
void failNextAllocation();

//! Which allocation is to fail: the first one that matches once `skip` matching ones have
//! succeeded. Allocations that do not match always succeed.
struct AllocationFailure {
  std::size_t skip = 0;
  std::size_t minBytes = 0;          //!< only allocations of at least this many bytes match
  //! Only allocations on threads of this name match (nullptr: any thread); the text must stay
  //! valid while the failure is armed.
  const char* threadName = nullptr;
};
//! Arms one failure (replacing one armed before); it happens once, then allocations succeed.
void failAllocation(const AllocationFailure& failure);
//! Whether the failure armed last has not happened yet.
bool allocationFailurePending();
//! Disarms a failure that has not happened.
void cancelAllocationFailure();

//! The size of the largest allocation through operator new since the last call (or the start).
std::size_t takeLargestAllocation();

}  // namespace vornix::test
