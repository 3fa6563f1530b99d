/*
 * Checks the name a Thread gives itself, read from inside its body, and that destroying, assigning
 * over or joining a Thread waits for the body.
 */
#include "platform/thread.h"

#include <sys/prctl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

namespace vornix::platform {
namespace {

std::string currentName() {
  // PR_GET_NAME fills at most 16 bytes including the closing null, hence the cut to 15 characters
  // seen below.
  char name[16] = {};
  ::prctl(PR_GET_NAME, name);
  return name;
}

TEST(Thread, IsNamedOrKeepsTheNameOfItsStarterAndIsCut) {
  struct Case {
    const char* given;
    std::string seen;
  };
  const std::string starter = currentName();
  const Case cases[] = {
      {"vornix-work", "vornix-work"},
      {"", starter},
      {"a-name-longer-than-fifteen", "a-name-longer-t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    std::string seen;
    Thread([&] { seen = currentName(); }, c.given).join();
    EXPECT_EQ(seen, c.seen);
  }
}

TEST(Thread, IsJoinedBeforeItsOwnerGoesOnOrTakesAnother) {
  std::atomic<int> ended{0};
  auto slow = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ++ended;
  };
  { Thread running(slow); }
  EXPECT_EQ(ended.load(), 1) << "destroyed: joined";
  Thread replaced(slow);
  replaced = Thread([&] { ended += 10; });
  // The new body may or may not have added its 10 yet: 2 and 12 both leave 2, while an unfinished
  // slow body would leave 1.
  EXPECT_EQ(ended.load() % 10, 2) << "assigned over: the slow body had ended first";
  replaced.join();
  EXPECT_EQ(ended.load(), 12);
  EXPECT_FALSE(replaced.joinable());
  replaced.join();  // nothing runs: nothing to wait for
}

}  // namespace
}  // namespace vornix::platform
