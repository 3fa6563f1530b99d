#pragma once
// Memory that runs out on request: this test program replaces the global operator new, so that
// a test can make one allocation fail where a list would grow.

namespace vornix::test {

//! The next allocation through operator new (of any size) throws std::bad_alloc; the ones after
//! it succeed again.
void failNextAllocation();

}  // namespace vornix::test
