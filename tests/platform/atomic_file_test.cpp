#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace vornix::platform {
namespace {

size_t filesIn(const std::filesystem::path& dir) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

TEST(AtomicFile, AppearsOnlyWhenCommitted) {
  test::TempDir dir;
  const std::string out = dir.write("out.txt", "old\r\n");
  {
    AtomicFile file;
    ASSERT_TRUE(file.open(out).ok());
    file.write("new\r\n");
    EXPECT_EQ(test::readFile(out), "old\r\n") << "the old file stays until the commit";
  }  // not committed
  EXPECT_EQ(test::readFile(out), "old\r\n");
  EXPECT_EQ(filesIn(dir.path()), 1u) << "no temporary file is left behind";

  ASSERT_TRUE(writeFileAtomically(out, "new\r\n").ok());
  EXPECT_EQ(test::readFile(out), "new\r\n");
  EXPECT_EQ(filesIn(dir.path()), 1u);
}

TEST(AtomicFile, ReportsAFolderThatCannotTakeIt) {
  test::TempDir dir;
  EXPECT_FALSE(writeFileAtomically(dir.file("no/such/folder/out.txt"), "x").ok());
  EXPECT_FALSE(writeFileAtomically("/proc/version", "x").ok());
}

}  // namespace
}  // namespace vornix::platform
