// The staged install: what a package may contain, what it does to the installation, and that a
// refused package or a failed install leaves every byte of the installation as it was.

#include "remote/package_install.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "remote/package_archive.h"
#include "remote/update_fixtures.h"
#include "support/system_calls.h"
#include "support/temp_dir.h"

namespace vornix {
namespace {

namespace fs = std::filesystem;
using test::makeZip;
using test::ZipEntry;

// Runs installPackage against a small installation in a temporary folder and looks at what is on
// disk afterwards. SetUp lays down the old files; a test then builds a package, in memory or with
// the zip command, and installs it. Where the install should succeed, contents and permission bits
// are compared one by one. Where it should fail, a snapshot taken just before the call must equal
// the one taken after it, and no staging folder may be left. That snapshot has to come after a
// test's own changes to the installation, or these would count as differences.
class InstallTest : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(app / "Data");
    write("Vornix", "old program", 0755);
    write("smsa.dll", "old brand", 0644);
    write("Data/data.db", "old database", 0640);
    write("readonly.txt", "old read-only", 0444);
  }

  // The mode is set after the bytes are written, so that 0444 does not hinder the writing and the
  // umask has no say in the result.
  void write(const std::string& name, const std::string& bytes, unsigned mode) const {
    const std::string path = (app / name).string();
    dir.write(fs::relative(path, dir.path()).string(), bytes);
    fs::permissions(path, static_cast<fs::perms>(mode));
  }
  std::string appDir() const { return app.string() + "/"; }
  std::string content(const std::string& name) const { return test::readFile((app / name).string()); }
  // lstat looks at the name itself and does not follow a link. The mask 07777 keeps the set-ID and
  // sticky bits visible beside the nine permission bits. For a name that does not exist, the
  // zeroed struct gives 0.
  unsigned modeOf(const std::string& name) const {
    struct stat st {};
    ::lstat((app / name).c_str(), &st);
    return st.st_mode & 07777;
  }
  // Looks at the direct children of the installation folder, where staging folders are made; rfind
  // with position 0 is a test for the prefix.
  bool stagingLeft() const {
    for (const auto& e : fs::directory_iterator(app))
      if (e.path().filename().string().rfind(kStagingPrefix, 0) == 0) return true;
    return false;
  }

  test::TempDir dir;
  // Initialised from dir, so it must stay declared after it. The installation lies one level down,
  // so that a path climbing out of it with ".." still ends inside the temporary folder, where a
  // test can look for it.
  fs::path app = dir.path() / "app";
};

// A package made by the zip command, as a release would be packed.
TEST_F(InstallTest, APackageReplacesAndAddsFiles) {
  test::TempDir source;
  source.write("pkg/Vornix", "new program");
  source.write("pkg/smsa.dll", "new brand");
  source.write("pkg/readonly.txt", "new read-only");
  source.write("pkg/Data/extra.txt", "extra");
  source.write("pkg/docs/readme.txt", "readme");
  // The mode has to be set before zip runs, because zip records it in the archive and the check
  // for 0755 below depends on it.
  fs::permissions(source.file("pkg/Vornix"), static_cast<fs::perms>(0755));
  const std::string zipped = source.file("p.zip");
  // The cd makes the names in the archive relative to pkg. The test needs the zip command on the
  // machine and stops here without it.
  ASSERT_EQ(std::system(("cd '" + source.file("pkg") + "' && zip -qr '" + zipped + "' .").c_str()), 0);

  std::vector<int> progress;
  auto installed = installPackage(test::readFile(zipped), appDir(), [&](int p) { progress.push_back(p); });
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(content("Vornix"), "new program");
  EXPECT_EQ(modeOf("Vornix"), 0755u) << "the program stays runnable";
  EXPECT_EQ(content("smsa.dll"), "new brand");
  // Moving a new file over a name asks for write permission on the folder, not on the file, so
  // mode 0444 is no obstacle.
  EXPECT_EQ(content("readonly.txt"), "new read-only") << "read-only files are replaced";
  EXPECT_EQ(content("Data/extra.txt"), "extra");
  EXPECT_EQ(content("Data/data.db"), "old database") << "what the package does not hold stays";
  EXPECT_EQ(content("docs/readme.txt"), "readme");
  EXPECT_FALSE(stagingLeft());
  // front() and back() are undefined on an empty vector, hence the ASSERT.
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), 0);
  EXPECT_EQ(progress.back(), 100);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST_F(InstallTest, NamesAndPermissionBits) {
  const std::string gbkName = "\xC9\xFD\xBC\xB6\xCB\xB5\xC3\xF7.txt";  // 升级说明.txt in GBK, as Chinese Windows writes it
  // The first name is not valid UTF-8: 0xC9 opens a two-byte sequence that 0xFD cannot continue.
  // The octal modes hold the file type as well: 0104755 is a regular file (0100000) with
  // set-user-ID (04000) and 0755, and 041777 is a folder (040000) with the sticky bit (01000) and
  // 0777.
  const std::string package = makeZip({
      {gbkName, "gbk", std::nullopt, ZIP_OPSYS_DOS, ZIP_FL_ENC_CP437},
      {"中文/说明.txt", "utf8", 0100644},
      {"setuid", "x", 0104755},
      {"setgid", "x", 0102750},
      ZipEntry::Folder("sticky/", 041777),
      {"Vornix", "new program", std::nullopt, ZIP_OPSYS_DOS},  // no mode: the replaced file's
      {"dos.txt", "dos", std::nullopt, ZIP_OPSYS_DOS},        // no mode, nothing replaced: 0644
  });
  auto installed = installPackage(package, appDir());
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(content("升级说明.txt"), "gbk") << "a GBK name is decoded";
  EXPECT_EQ(content("中文/说明.txt"), "utf8");
  EXPECT_EQ(modeOf("setuid"), 0755u) << "no set-user-ID bit";
  EXPECT_EQ(modeOf("setgid"), 0750u) << "no set-group-ID bit";
  // 0777 also shows that the mode is set outright: a folder merely created under a umask of 022
  // would end up as 0755.
  EXPECT_EQ(modeOf("sticky"), 0777u) << "no sticky bit";
  EXPECT_EQ(modeOf("Vornix"), 0755u);
  EXPECT_EQ(modeOf("dos.txt"), 0644u);
}

// Every row holds one bad entry after a good one: the whole archive is refused, for that entry.
TEST_F(InstallTest, RefusedPackagesChangeNothing) {
  // Comes first in the archives below: an installer working entry by entry would have replaced
  // smsa.dll before it met the bad entry, and the snapshot would show it.
  const ZipEntry good{"smsa.dll", "new brand"};
  std::string noise;
  // A linear congruential generator with a fixed seed, so each run gets the same bytes. The
  // unsigned product wraps at 32 bits, and the top byte is taken because the low bits repeat after
  // short periods. The first x is 0x41C67EA6, which gives the byte 0x41.
  for (unsigned i = 0, x = 1; i < 5000; ++i) noise += static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  const std::string sound = makeZip({good, {"b.bin", noise}});
  // Data that does not compress is stored as it is: one byte of it changed in the archive.
  std::string damaged = sound;
  // Finding the noise in the archive works just because it was stored uncompressed; the ASSERT
  // stops the test if that no longer holds. The changed byte leaves names and directory intact, so
  // the archive still opens and the fault shows when the data of b.bin is checked.
  const std::size_t inData = damaged.find(noise.substr(2000, 16));
  ASSERT_NE(inData, std::string::npos);
  damaged[inData] ^= 0x55;
  test::TempDir linkSource;
  linkSource.write("pkg/smsa.dll", "new brand");
  fs::create_symlink("/etc/passwd", linkSource.file("pkg/passwd"));
  const std::string linkZip = linkSource.file("l.zip");
  // With -y zip stores the link itself; without it, the archive would hold the contents of the
  // file the link points to.
  ASSERT_EQ(std::system(("cd '" + linkSource.file("pkg") + "' && zip -qry '" + linkZip + "' .").c_str()), 0);
  // libzip writes no name twice: the second name is changed in the archive's bytes (and libzip
  // refuses to read it back so).
  std::string twice = makeZip({good, {"a.txt", "1"}, {"b.txt", "2"}});
  // A name stands both in the entry's own header and in the central directory, so every occurrence
  // is replaced. Both names have five characters, which keeps the offsets recorded in the archive
  // right.
  for (std::size_t at = twice.find("b.txt"); at != std::string::npos; at = twice.find("b.txt", at)) twice.replace(at, 5, "a.txt");
  // An absolute path of this test's own folder, so that a write there would show.
  const std::string absolute = dir.file("abs");

  struct Case {
    const char* what;
    std::string archive;
    std::string why;  //!< the refusal names this
  };
  // "a/../../x" steps into a, back out and then one level above the start, so looking at the first
  // component alone would miss it. Backslashes count as separators, which makes "docs\\a.txt" the
  // same file as "docs/a.txt". In the modes, 0120000 marks a symbolic link, 020000 a character
  // device and 010000 a FIFO. The last archive is a bare end-of-directory record of 4 + 18 = 22
  // bytes: a valid ZIP with no entries.
  const Case cases[] = {
      {"a parent folder", makeZip({good, {"../x", "escaped"}}), "\"../x\": a path that leaves its folder"},
      {"an absolute path", makeZip({good, {absolute, "escaped"}}), "\"" + absolute + "\": an absolute path"},
      {"a deep way out", makeZip({good, {"a/../../x", "escaped"}}), "a path that leaves its folder"},
      {"a way out with Windows separators", makeZip({good, {"..\\x", "escaped"}}), "a path that leaves its folder"},
      {"a current-folder component", makeZip({good, {"a/./b", "odd"}}), "\"a/./b\": a path that leaves its folder"},
      {"a symbolic link made by zip -y", test::readFile(linkZip), "\"passwd\": a symbolic link"},
      {"a symbolic link entry", makeZip({good, {"Data", "/etc", 0120777}}), "\"Data\": a symbolic link"},
      {"a character device", makeZip({good, {"dev", "", 020644}}), "\"dev\": a device"},
      {"a FIFO", makeZip({good, {"fifo", "", 010644}}), "\"fifo\": a device"},
      {"a name given twice", twice, "File already exists"},
      {"one name in two spellings", makeZip({good, {"docs/a.txt", "1"}, {"docs\\a.txt", "2"}}),
       "\"docs\\a.txt\": a second entry of the same name"},
      {"a file where a folder is needed", makeZip({good, {"x", "file"}, {"x/y", "inside"}}), "\"x/y\": lies in a folder"},
      {"the staging folder's name", makeZip({good, {std::string(kStagingPrefix) + "1/y", "planted"}}), "staging folder"},
      {"a name that is no GBK text", makeZip({good, {"\xFF\xFE.txt", "?", std::nullopt, ZIP_OPSYS_DOS, ZIP_FL_ENC_CP437}}),
       "neither UTF-8 nor GBK"},
      {"an entry whose data is damaged", damaged, "b.bin: "},
      {"an archive cut in half", sound.substr(0, sound.size() / 2), "not a whole ZIP archive"},
      {"an archive without its last byte", sound.substr(0, sound.size() - 1), "not a whole ZIP archive"},
      {"a file that is no ZIP", "this is not an archive\n", "not a whole ZIP archive"},
      {"an empty file", "", "the package is empty"},
      {"an archive without entries", std::string("PK\x05\x06", 4) + std::string(18, '\0'), "holds nothing"},
  };
  const test::Tree before = test::snapshot(app);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto installed = installPackage(c.archive, appDir());
    // An ASSERT, since the error is read next; a package that is accepted therefore ends the test,
    // and the rows after it do not run.
    ASSERT_FALSE(installed.ok());
    EXPECT_NE(installed.error().find(c.why), std::string::npos) << installed.error();
    EXPECT_EQ(test::snapshot(app), before);
    EXPECT_FALSE(stagingLeft());
    // Taken from the installation folder, "../x" and "a/../../x" both lead here, outside what the
    // snapshot covers.
    EXPECT_FALSE(fs::exists(dir.path() / "x"));
    EXPECT_FALSE(fs::exists(absolute));
  }
}

// An entry that inflates past the size it declares is stopped there: nothing past the declared
// size reaches a file, and the progress never passes 100.
TEST_F(InstallTest, AnEntryLargerThanItDeclaresStopsAtItsSize) {
  const std::string bomb =
      test::declareSize(makeZip({{"smsa.dll", "new brand"}, {"bomb.bin", std::string(std::size_t{20} << 20, '\0')}}),
                        "bomb.bin", 100);
  ASSERT_LT(bomb.size(), std::size_t{1} << 20) << "the zeros compress";
  const test::Tree before = test::snapshot(app);
  std::vector<int> progress;
  auto installed = installPackage(bomb, appDir(), [&](int p) { progress.push_back(p); });
  ASSERT_FALSE(installed.ok());
  EXPECT_NE(installed.error().find("bomb.bin: the entry's data is longer than its recorded size"), std::string::npos)
      << installed.error();
  ASSERT_FALSE(progress.empty());
  // The package declares 9 + 100 = 109 bytes; counting the 20971520 real bytes of the second entry
  // against that would go far past 100.
  EXPECT_LE(*std::max_element(progress.begin(), progress.end()), 100);
  EXPECT_EQ(test::snapshot(app), before);
  EXPECT_FALSE(stagingLeft());

  // installPackage has removed its staging folder by now, so what reached the disk can no longer
  // be seen. The second half unpacks the same entry directly into a file that stays.
  auto archive = PackageArchive::open(bomb);
  ASSERT_TRUE(archive.ok()) << archive.error();
  auto entries = archive.value()->entries();
  ASSERT_TRUE(entries.ok()) << entries.error();
  const PackageEntry& entry = entries.value().at(1);
  ASSERT_EQ(entry.size, 100u);
  const std::string out = dir.file("unpacked");
  // O_EXCL insists on a new file, so its size counts nothing but what unpack writes.
  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  std::size_t heard = 0;
  EXPECT_FALSE(archive.value()->unpack(entry, fd, [&](std::size_t n) { heard += n; }).ok());
  ::close(fd);
  EXPECT_LE(fs::file_size(out), 100u);
  // The callback is told of the bytes that were written, not of those that were inflated and then
  // rejected.
  EXPECT_EQ(heard, fs::file_size(out));
}

// Two entries that declare 1.25 GiB each (their data is a byte): together past what an update
// may hold, refused before anything is unpacked.
TEST_F(InstallTest, APackagePastTheCapIsRefusedBeforeAnythingIsUnpacked) {
  // 0x50000000 is 1342177280. One such entry stays below 2 GiB (2147483648) and the two together
  // make 2684354560, so the cap has to be applied to the sum. That sum is also past the range of a
  // signed 32-bit integer.
  const std::uint32_t declared = 0x50000000;
  const std::string package = test::declareSize(
      test::declareSize(makeZip({{"smsa.dll", "new brand"}, {"a.bin", "a"}, {"b.bin", "b"}}), "a.bin", declared), "b.bin",
      declared);
  const test::Tree before = test::snapshot(app);
  std::vector<int> progress;
  auto installed = installPackage(package, appDir(), [&](int p) { progress.push_back(p); });
  ASSERT_FALSE(installed.ok());
  EXPECT_NE(installed.error().find("more than 2 GiB"), std::string::npos) << installed.error();
  // A successful install reports 0 first, as the first install test checks, so an empty list means
  // that unpacking did not start.
  EXPECT_TRUE(progress.empty()) << "unpacking began";
  EXPECT_EQ(test::snapshot(app), before);
  EXPECT_FALSE(stagingLeft());
}

// An installation on a file system of 1 MiB and a package of 2 MiB: refused before anything is
// unpacked, saying how much it needs.
TEST_F(InstallTest, APackagePastTheFreeSpaceIsRefusedBeforeAnythingIsUnpacked) {
  const fs::path small = dir.path() / "small";
  fs::create_directory(small);
  // Mounting needs privileges that an ordinary user lacks; the test is then skipped, before the
  // guard below exists, so nothing is unmounted that was not mounted.
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "a small file system cannot be mounted here: " << std::strerror(errno);
  // Unmounts on every way out, including a failed ASSERT, and before the fixture's temporary
  // folder is removed. MNT_DETACH takes the mount out of the tree even if something still uses it.
  struct Unmount {
    const fs::path& path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{small};
  // Made after the mount: a folder created earlier would be hidden beneath the new file system.
  fs::create_directory(small / "app");
  const std::string package = makeZip({{"smsa.dll", "new brand"}, {"big.bin", std::string(std::size_t{2} << 20, '\0')}});
  std::vector<int> progress;
  auto installed = installPackage(package, (small / "app").string() + "/", [&](int p) { progress.push_back(p); });
  ASSERT_FALSE(installed.ok());
  // 2 MiB of zeros and the 9 bytes of "new brand": 2097152 + 9 = 2097161. The unpacked size
  // counts, not that of the archive, which is small because zeros compress well.
  EXPECT_NE(installed.error().find("unpacks to 2097161 bytes"), std::string::npos) << installed.error();
  EXPECT_NE(installed.error().find("bytes free in"), std::string::npos) << installed.error();
  EXPECT_TRUE(progress.empty()) << "unpacking began";
  EXPECT_TRUE(fs::is_empty(small / "app"));
}

TEST_F(InstallTest, AFailureHalfWayPutsEverythingBack) {
  write("Data/keep.txt", "a folder with content", 0644);
  const test::Tree before = test::snapshot(app);
  // The order matters. Before the clash at "Data" come a replaced file, a new file, new nested
  // folders and a second replaced file, so the way back has each of these to undo. The modes 0600
  // and 0700 differ from the old 0644 and 0755, so the old permissions have to return too.
  const std::string package = makeZip({
      {"smsa.dll", "new brand", 0100600},
      {"new.txt", "added"},
      {"newdir/sub/x.txt", "added deep"},
      {"Vornix", "new program", 0100700},
      {"Data", "a file where the installation has a folder"},
      {"later.txt", "never reached"},
  });
  auto installed = installPackage(package, appDir());
  ASSERT_FALSE(installed.ok());
  EXPECT_NE(installed.error().find("Data"), std::string::npos) << installed.error();
  EXPECT_NE(installed.error().find("as it was"), std::string::npos) << installed.error();
  EXPECT_EQ(test::snapshot(app), before);
  EXPECT_FALSE(stagingLeft());
}

// The installation's Data is a link to a folder outside it: the package's file in Data is never
// written through it, and nothing of the package is installed.
TEST_F(InstallTest, AFolderOfTheInstallationThatIsALinkIsRefused) {
  const fs::path outside = dir.path() / "outside";
  fs::create_directory(outside);
  dir.write("outside/data.db", "a database outside");
  // SetUp made Data a real folder, and a link cannot be created while that name is taken.
  fs::remove_all(app / "Data");
  fs::create_directory_symlink(outside, app / "Data");
  // The link's target lies outside the installation, so it gets a snapshot of its own.
  const test::Tree before = test::snapshot(app), outsideBefore = test::snapshot(outside);
  auto installed = installPackage(makeZip({{"smsa.dll", "new brand"}, {"Data/extra.txt", "extra"}}), appDir());
  ASSERT_FALSE(installed.ok());
  EXPECT_NE(installed.error().find("Data: is not a folder in the installation"), std::string::npos) << installed.error();
  EXPECT_EQ(test::snapshot(app), before);
  EXPECT_EQ(test::snapshot(outside), outsideBefore);
  EXPECT_FALSE(stagingLeft());
}

// The new copy of a replaced file cannot be moved in after the old one went to the backups: that
// old file comes back from the backups with every other.
TEST_F(InstallTest, ANewCopyThatCannotBeMovedInPutsItsOldFileBack) {
  const test::Tree before = test::snapshot(app);
  // The text fits the staged copy in the folder "new", not the installed Vornix. The move of the
  // old file to the backups therefore succeeds and the fault strikes between the two moves, when
  // the installation has no Vornix at all.
  test::FailingRename failing("/new/Vornix", EIO);
  auto installed = installPackage(makeZip({{"smsa.dll", "new brand"},
                                           {"new.txt", "added"},
                                           {"Vornix", "new program"},
                                           {"Data/data.db", "new database"}}),
                                  appDir());
  // Shows that the planned fault was reached, and that the install did not fail earlier for some
  // other reason.
  EXPECT_FALSE(failing.pending()) << "the staged copy was never moved";
  ASSERT_FALSE(installed.ok());
  EXPECT_NE(installed.error().find("Vornix: Input/output error; the installation is as it was"), std::string::npos)
      << installed.error();
  EXPECT_EQ(test::snapshot(app), before) << test::differences(test::snapshot(app), before);
  EXPECT_FALSE(stagingLeft());
}

// A file that the system refuses to move (immutable as root, in a read-only folder otherwise).
TEST_F(InstallTest, AFileThatCannotBeReplacedPutsEverythingBack) {
  fs::create_directories(app / "locked");
  write("locked/file.txt", "old locked", 0644);
  const std::string locked = (app / "locked/file.txt").string();
  bool immutable = false;
  // Root is not held back by folder permissions, so a read-only folder would block nothing. An
  // immutable file cannot be renamed or removed even by root.
  if (::geteuid() == 0) {
    const int fd = ::open(locked.c_str(), O_RDONLY);
    int flags = 0;
    // The current flags are read first so that the others are kept when the immutable one is
    // added.
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      immutable = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0) ::close(fd);
    if (!immutable) GTEST_SKIP() << "the file system cannot make a file immutable";
  } else {
    fs::permissions(app / "locked", static_cast<fs::perms>(0555));
  }
  const test::Tree before = test::snapshot(app);
  auto installed = installPackage(
      makeZip({{"smsa.dll", "new brand"}, {"Vornix", "new program"}, {"locked/file.txt", "new locked"}}), appDir());
  // Taken while the lock is still on, because unlocking may change the folder's mode from 0555
  // back to 0755, which would look like a difference.
  const test::Tree after = test::snapshot(app);
  // The lock is undone before the first check on the result, so that it is lifted whatever the
  // outcome; the temporary folder could not be deleted with an immutable file in it.
  if (immutable) {
    const int fd = ::open(locked.c_str(), O_RDONLY);
    int flags = 0;
    ::ioctl(fd, FS_IOC_GETFLAGS, &flags);
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    ::close(fd);
  } else {
    fs::permissions(app / "locked", static_cast<fs::perms>(0755));
  }
  EXPECT_FALSE(installed.ok());
  EXPECT_EQ(after, before);
  EXPECT_FALSE(stagingLeft());
}

}  // namespace
}  // namespace vornix
