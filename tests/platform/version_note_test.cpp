/*
 * Reads the version note of an updater executable named by the build and compares its four-part
 * product version and three of its texts with the expected values.
 */
#include "platform/version_note.h"

#include <gtest/gtest.h>

namespace vornix::platform {
namespace {

TEST(VersionNote, CarriesProductVersionAndTexts) {
  auto note = readVersionNote(VORNIX_TEST_UPDATER_EXE);
  ASSERT_TRUE(note.has_value());
  const auto& p = note->productVersion;
  // The four numbers are joined with dots to match the build's text form.
  EXPECT_EQ(std::to_string(p[0]) + "." + std::to_string(p[1]) + "." + std::to_string(p[2]) + "." +
                std::to_string(p[3]),
            VORNIX_TEST_UPDATER_PRODUCT_VERSION);
  EXPECT_EQ(note->texts["FileDescription"], "Vornix升级器");
  EXPECT_EQ(note->texts["OriginalFilename"], "Vornix升级器");
  EXPECT_EQ(note->texts["Comments"], "Vornix升级器");
}

}  // namespace
}  // namespace vornix::platform
