/*
 * Checks sameFile and identifyFile against real files, links and names in a temporary folder. One
 * test fills the folder, makes it the working one and runs a table of name pairs through sameFile
 * in both orders, covering files that exist as well as names still to be made. The other takes a
 * link that cannot be resolved, a path that goes through a file, and a name below a missing
 * folder, and looks at what identifyFile returns.
 */
#include "platform/same_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace vornix::platform {
namespace {

namespace fs = std::filesystem;

//! Runs the test inside `dir`, so that relative names are relative to it.
class InFolder {
public:
  // The initialiser runs before the body, so before_ holds the old folder when the change is made.
  // The working folder belongs to the whole process, not to this object or its thread.
  explicit InFolder(const fs::path& dir) : before_(fs::current_path()) { fs::current_path(dir); }
  ~InFolder() { fs::current_path(before_); }

private:
  fs::path before_;
};

TEST(SameFile, EverySpellingOfOneFileIsThatFile) {
  // m.txt exists; n.txt is yet to be made. "inner" is a link into deep/inner, so "inner/.." is
  // deep, not the folder itself: ".." must be taken after the link, not cut away as text.
  test::TempDir dir;
  dir.write("m.txt", "m");
  dir.write("r.txt", "r");
  dir.write("deep/inner/x", "");
  dir.write("deep/m.txt", "deep m");
  fs::create_directory(dir.path() / "sub");
  // A relative link target is read from the folder that holds the link, so this leads to the m.txt
  // beside it whatever the working folder is.
  fs::create_symlink("m.txt", dir.path() / "link");
  fs::create_symlink("link", dir.path() / "link2");
  fs::create_symlink("n.txt", dir.path() / "dangling");
  fs::create_symlink(".", dir.path() / "here");
  fs::create_symlink("deep/inner", dir.path() / "inner");
  fs::create_hard_link(dir.path() / "m.txt", dir.path() / "hard");
  // Declared after dir, hence destroyed first: the working folder is restored before the temporary
  // one goes.
  const InFolder inside(dir.path());
  // Must stay open until the table has run, because /proc/self/fd/N leads to m.txt only while N is
  // open.
  const int fd = ::open("m.txt", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string absolute = dir.path().string();
  struct Case {
    const char* name;
    std::string a, b;
    bool same;
  };
  const Case cases[] = {
      {"one name twice", "m.txt", "m.txt", true},
      {"with ./", "m.txt", "./m.txt", true},
      {"absolute and relative", "m.txt", absolute + "/m.txt", true},
      {"through sub/..", "m.txt", "sub/../m.txt", true},
      {"a link", "m.txt", "link", true},
      {"a link to a link", "link2", "./m.txt", true},
      {"a hard link", "hard", "m.txt", true},
      {"through a link to the folder", "here/m.txt", "m.txt", true},
      {"a link of /proc to an open file", "/proc/self/fd/" + std::to_string(fd), "m.txt", true},
      {"another file", "m.txt", "r.txt", false},
      {"a file and one to be made", "m.txt", "n.txt", false},
      {"new: with ./", "n.txt", "./n.txt", true},
      {"new: absolute and relative", absolute + "/n.txt", "n.txt", true},
      {"new: through sub/..", "sub/../n.txt", "n.txt", true},
      {"new: a dangling link names its target", "dangling", "n.txt", true},
      {"new: through a link to the folder", "here/n.txt", absolute + "/n.txt", true},
      {"new: another name", "n.txt", "o.txt", false},
      {"new: the same name in another folder", "n.txt", "sub/n.txt", false},
      {"'..' after a link leads where the link leads", "inner/../m.txt", "m.txt", false},
      {"'..' after a link: the file there", "inner/../m.txt", "deep/m.txt", true},
      {"new: '..' after a link", "inner/../n.txt", "deep/n.txt", true},
      {"new: '..' after a link, not here", "inner/../n.txt", "n.txt", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sameFile(c.a, c.b), c.same) << c.name << ": " << c.a << " / " << c.b;
    EXPECT_EQ(sameFile(c.b, c.a), c.same) << c.name << " (reversed)";
  }
  ::close(fd);
}

TEST(SameFile, WhatCannotBeToldIsNoFile) {
  test::TempDir dir;
  // The link leads to itself, so following it ends in an error and not at a name that could be
  // made.
  fs::create_symlink("loop", dir.path() / "loop");
  dir.write("file", "");
  EXPECT_FALSE(identifyFile(dir.file("loop")).has_value());
  // Two names without an identity must not count as equal, even when they are spelled alike.
  EXPECT_FALSE(sameFile(dir.file("loop"), dir.file("loop")));
  EXPECT_FALSE(identifyFile(dir.file("file/below")).has_value()) << "a file where a folder should be";
  const std::optional<FileIdentity> missing = identifyFile(dir.file("none/n.txt"));
  ASSERT_TRUE(missing.has_value()) << "a missing folder is a name to be made";
  EXPECT_EQ(missing->path, dir.file("none/n.txt"));
}

}  // namespace
}  // namespace vornix::platform
