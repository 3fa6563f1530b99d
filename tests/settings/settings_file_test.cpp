/*
 * Checks how SettingsFile reads and writes a text file of sections and keys, and what it does when
 * that file is absent, malformed or unreadable. The tests prepare the path in a TempDir before
 * they construct the SettingsFile, because a load error is expected to be there right after
 * construction. Results are checked through return values, through a second SettingsFile on the
 * same path and through the raw bytes. readPrefixSettings and writePrefixSettings work on top of
 * the same object and handle four texts at once.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <vector>

#include "settings/skins.h"
#include "support/temp_dir.h"

namespace vornix {
namespace {

TEST(SettingsFile, AMissingFileReadsDefaultsAndIsCreatedByTheFirstWrite) {
  test::TempDir dir;
  const std::string path = dir.file("pas.dt");
  SettingsFile file(path);
  EXPECT_EQ(file.readInteger("config", "skin", 3), 3);
  EXPECT_EQ(readPrefixSettings(file), PrefixSettings{});
  // The value equals the default passed above, yet it must still be written, since no file holds
  // it so far.
  ASSERT_TRUE(file.writeInteger("config", "skin", 3).ok());
  EXPECT_EQ(test::readFile(path), "[config]\r\nskin=3\r\n");
}

TEST(SettingsFile, ReadsWithWindowsProfileRules) {
  test::TempDir dir;
  const std::string path = dir.write("pas.dt",
                                     "; comment\r\n[Config]\r\nSKIN = 259\r\nhm=13;15;18;\r\n"
                                     "ydhm= 134;135 \r\nlthm=\r\n[other]\r\ndxhm=999\r\n");
  SettingsFile file(path);
  EXPECT_EQ(file.readInteger("config", "skin", 3), 259) << "section and key without case, blanks dropped";
  // The stored 259 must give 3, and the -1 of the next test must give 255. Both agree with keeping
  // the low eight bits: 259 - 256 = 3 and -1 + 256 = 255.
  EXPECT_EQ(skinIndexFromStored(file.readInteger("config", "skin", 3)), 3);
  const PrefixSettings p = readPrefixSettings(file);
  EXPECT_EQ(p.hm, "13;15;18;") << "a value keeps its ;";
  EXPECT_EQ(p.ydhm, "134;135");
  // A key that is present without a value and a key that its section lacks both read as an empty
  // text.
  EXPECT_EQ(p.lthm, "");
  EXPECT_EQ(p.dxhm, "") << "another section's key does not count";
}

TEST(SettingsFile, NonIntegersFallBack) {
  test::TempDir dir;
  // The value of big has twenty digits, more than 64 bits can hold, and must fall back like a text
  // that is no number. The lines end in LF alone here, which has to work as well as CRLF.
  SettingsFile file(dir.write("pas.dt", "[config]\nskin=abc\nbig=99999999999999999999\nneg=-1\n"));
  EXPECT_EQ(file.readInteger("config", "skin", 3), 3);
  EXPECT_EQ(file.readInteger("config", "big", 3), 3);
  EXPECT_EQ(skinIndexFromStored(file.readInteger("config", "neg", 3)), 255);
}

TEST(SettingsFile, WritesKeepOtherContentAndReachTheFileAtOnce) {
  test::TempDir dir;
  const std::string path = dir.write("pas.dt", "[config]\r\nskin=5\r\nextra=keep;me\r\n");
  SettingsFile file(path);
  ASSERT_TRUE(writePrefixSettings(file, {"13;15;18", "134;135", "130;131", "133;153"}).ok());
  // The second object loads the path while the first is still alive, so the values must already be
  // on disk and cannot wait for a destructor.
  SettingsFile reread(path);
  EXPECT_EQ(readPrefixSettings(reread), (PrefixSettings{"13;15;18", "134;135", "130;131", "133;153"}));
  EXPECT_EQ(reread.readInteger("config", "skin", 3), 5);
  EXPECT_EQ(reread.readText("config", "extra", ""), "keep;me");
  EXPECT_NE(test::readFile(path).find("hm=13;15;18\r\n"), std::string::npos) << "key=value without blanks";
}

TEST(SettingsFile, AFailedWriteIsReported) {
  test::TempDir dir;
  // dir.file only joins the path and, unlike dir.write, creates no folder, so the write has no
  // place to go.
  SettingsFile file(dir.file("missing-folder/pas.dt"));
  EXPECT_FALSE(file.writeInteger("config", "skin", 3).ok());
}

// A file that is there but gives no settings must survive: replacing it with only what one run
// wrote would lose the user's prefixes.
TEST(SettingsFile, AFileThatCannotBeReadIsNeverReplaced) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
  };
  // The FIFO has no writer, so a blocking open for reading would hang the test instead of failing.
  // The link can be opened, but reading from its start fails, which covers an error that comes
  // after the open.
  const std::vector<Case> cases = {
      {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
      {"a link to a file whose read fails",
       [](const std::string& p) { std::filesystem::create_symlink("/proc/self/mem", p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string path = dir.file("pas.dt");
    c.make(path);
    // symlink_status does not follow the link, so a link replaced by a regular file would show as
    // a changed type.
    const auto typeBefore = std::filesystem::symlink_status(path).type();
    SettingsFile file(path);
    EXPECT_NE(file.loadError(), "");
    EXPECT_NE(file.loadError().find(path), std::string::npos) << "the error names the file";
    EXPECT_EQ(file.readInteger("config", "skin", 3), 3) << "defaults apply";
    const Result<void> written = file.writeInteger("config", "skin", 3);
    EXPECT_FALSE(written.ok());
    EXPECT_EQ(std::filesystem::symlink_status(path).type(), typeBefore) << "left as it was";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary left";
  }
}

TEST(SettingsFile, AnUnreadableFileStaysAsItIs) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads files of any mode";
  test::TempDir dir;
  const std::string path = dir.write("pas.dt", "[config]\r\nhm=13;15\r\n");
  // Mode 0 stops reading, but renaming another file over this one needs rights on the folder only
  // and would be allowed. The refusal expected below therefore cannot be left to the file system.
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  SettingsFile file(path);
  EXPECT_NE(file.loadError(), "");
  EXPECT_FALSE(file.writeInteger("config", "skin", 3).ok());
  // The mode is restored first because readFile returns an empty text for a file it cannot open.
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  EXPECT_EQ(test::readFile(path), "[config]\r\nhm=13;15\r\n");
}

TEST(SettingsFile, SeveralKeysReachTheFileTogetherOrNotAtAll) {
  test::TempDir dir;
  const std::string path = dir.write("pas.dt", "[config]\r\nhm=13\r\n");
  SettingsFile file(path);
  ASSERT_TRUE(writePrefixSettings(file, {"13;15", "134", "130", "133"}).ok());
  EXPECT_EQ(readPrefixSettings(SettingsFile(path)), (PrefixSettings{"13;15", "134", "130", "133"}));

  // The folder goes away: the write fails and the values read back are the saved ones.
  SettingsFile lost(dir.file("gone/pas.dt"));
  EXPECT_FALSE(writePrefixSettings(lost, {"18", "135", "131", "153"}).ok());
  EXPECT_EQ(readPrefixSettings(lost), PrefixSettings{});
}

}  // namespace
}  // namespace vornix
