/*
 * Starts real programs through startDetached and judges them by the file they write, since the
 * call hands back no output; waitForLines polls that file until the expected lines are there.
 * Starts that must fail are judged by the returned result alone.
 */
#include "platform/spawn.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "support/temp_dir.h"

namespace vornix::platform {
namespace {

//! What the started program wrote to `path` once it holds `lines` lines (or after 3 s).
std::string waitForLines(const std::string& path, std::size_t lines) {
  std::string content;
  // Up to 300 rounds of 10 ms make the 3 s. The count looks at the text last read, so a complete
  // file ends the loop without another sleep.
  for (int i = 0; i < 300 && static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n')) < lines; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    content = test::readFile(path);
  }
  return content;
}

TEST(StartDetached, RunsTheProgramWithItsArgumentsAndFolder) {
  test::TempDir dir;
  const std::string out = dir.file("out.txt");
  // With sh -c the word after the script becomes $0, so out is $1 and the text with a space is $2.
  auto r = startDetached("/bin/sh", {"-c", "pwd > \"$1\"; echo \"$2\" >> \"$1\"", "sh", out, "两 words"},
                         dir.path().string());
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(waitForLines(out, 2), std::filesystem::canonical(dir.path()).string() + "\n两 words\n");
}

TEST(StartDetached, PassesOnNoDescriptorBeyondTheStandardThree) {
  test::TempDir dir;
  const int inherited = ::open(dir.write("held.txt", "x").c_str(), O_RDONLY);  // no O_CLOEXEC
  ASSERT_GE(inherited, 3);
  const std::string out = dir.file("out.txt");
  // Within the shell /dev/fd lists the shell's own descriptors, so the entry exists only if the
  // number was passed on.
  const std::string check = "if [ -e /dev/fd/" + std::to_string(inherited) + " ]; then echo open; else echo closed; fi > \"$1\"";
  auto r = startDetached("/bin/sh", {"-c", check, "sh", out});
  ::close(inherited);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(waitForLines(out, 1), "closed\n");
}

TEST(StartDetached, ReportsAProgramThatCannotRun) {
  test::TempDir dir;
  EXPECT_FALSE(startDetached(dir.file("no-such-program"), {}).ok());
  // The program itself can run here, which leaves the folder as the reason to fail.
  EXPECT_FALSE(startDetached("/bin/true", {}, dir.file("no-such-folder")).ok());
}

}  // namespace
}  // namespace vornix::platform
