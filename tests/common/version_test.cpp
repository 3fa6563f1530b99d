/*
 * Checks how versions are compared, how a program's version text is read from its file, and what
 * folder the running program reports as its own. The paths and expected versions of the two real
 * programs come in as macros, so those programs must be built before this test runs. Broken input
 * files are made in a temporary folder.
 */
#include "common/version.h"

#include <gtest/gtest.h>

#include "common/app_dir.h"
#include "support/temp_dir.h"

namespace vornix {
namespace {

TEST(IsNewerVersion, ComparesComponentByComponent) {
  struct Case {
    const char* candidate;
    const char* current;
    bool newer;
    const char* what;
  };
  // "1..1" against "1.0.0" compares 1, empty, 1 with 1, 0, 0, so the third component decides.
  // "2.0" against four components is not newer, although 2 is greater than 1.
  const Case cases[] = {
      {"1.0.0.10", "1.0.0.9", true, "numeric, not textual"},
      {"1.0.0.9", "1.0.0.10", false, "smaller"},
      {"1.0.0.9", "1.0.0.9", false, "equal"},
      {"2.0", "1.0.0.0", false, "component counts differ"},
      {"1.x.0.0", "1.0.0.0", false, "a letter counts as 0"},
      {"1.1.0.0", "1.x.0.0", true, "a letter in current counts as 0"},
      {"2.0.0.0", "1.9.9.9", true, "first component decides"},
      {"1.0.0.1.", "1.0.0.0", true, "a trailing dot adds no component"},
      {"1..1", "1.0.0", true, "two dots give an empty component"},
      {"1\n1", "1.0", true, "a line break also separates"},
      {"", "", false, "no components on either side"},
      {"1.-1", "1.0", false, "signed components"},
  };
  for (const Case& c : cases) EXPECT_EQ(IsNewerVersion(c.candidate, c.current), c.newer) << c.what;
}

TEST(GetFileVersionText, ReadsTheNoteOfBothPrograms) {
  EXPECT_EQ(GetFileVersionText(VORNIX_TEST_UPDATER_EXE), VORNIX_TEST_UPDATER_VERSION);
  EXPECT_EQ(GetFileVersionText(VORNIX_TEST_MAIN_EXE), VORNIX_TEST_MAIN_VERSION);
}

TEST(GetFileVersionText, FallsBackWithoutANote) {
  test::TempDir dir;
  const std::string updater = test::readFile(VORNIX_TEST_UPDATER_EXE);
  // Makes sure that the 200-byte copy below really is cut short.
  ASSERT_GT(updater.size(), 256u);
  const std::string cases[] = {
      dir.file("missing"),
      VORNIX_TEST_SLEEPER_EXE,  // an ELF program built without the note
      dir.write("text.txt", "13800138000\r\n"),
      dir.write("empty", ""),
      dir.write("truncated", updater.substr(0, 200)),
      dir.path().string(),
  };
  for (const std::string& file : cases) EXPECT_EQ(GetFileVersionText(file), "1.0.0.0") << file;
}

TEST(AppDir, IsTheProgramsFolderWithASeparator) {
  const std::string dir = AppDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  // The name is joined without a slash of its own, so this also depends on the trailing one
  // checked above.
  EXPECT_TRUE(std::filesystem::exists(dir + "common_test"));
}

}  // namespace
}  // namespace vornix
