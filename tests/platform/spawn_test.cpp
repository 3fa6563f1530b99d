#include "platform/spawn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/temp_dir.h"

namespace vornix::platform {
namespace {

TEST(StartDetached, RunsTheProgramWithItsArgumentsAndFolder) {
  test::TempDir dir;
  const std::string out = dir.file("out.txt");
  auto r = startDetached("/bin/sh", {"-c", "pwd > \"$1\"; echo \"$2\" >> \"$1\"", "sh", out, "两 words"},
                         dir.path().string());
  ASSERT_TRUE(r.ok()) << r.error();
  std::string content;
  for (int i = 0; i < 300 && content.find('\n', content.find('\n') + 1) == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    content = test::readFile(out);
  }
  EXPECT_EQ(content, std::filesystem::canonical(dir.path()).string() + "\n两 words\n");
}

TEST(StartDetached, ReportsAProgramThatCannotRun) {
  test::TempDir dir;
  EXPECT_FALSE(startDetached(dir.file("no-such-program"), {}).ok());
  EXPECT_FALSE(startDetached("/bin/true", {}, dir.file("no-such-folder")).ok());
}

}  // namespace
}  // namespace vornix::platform
