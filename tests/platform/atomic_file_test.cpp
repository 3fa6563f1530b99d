#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "support/system_calls.h"
#include "support/temp_dir.h"

namespace {
//! Set in a child that is to receive SIGTERM the moment a temporary file has been created: 1
//! on the creating thread, 2 on the thread g_signalled (which then handles it meanwhile).
volatile std::sig_atomic_t g_termAfterCreate = 0;
pthread_t g_signalled;
}  // namespace

// Stands in for the C library's mkostemp in this program, so that a test can send a signal
// right after the file appears on disk.
extern "C" int mkostemp(char* pattern, int flags) {
  using Real = int (*)(char*, int);
  static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "mkostemp"));
  const int fd = real(pattern, flags);
  if (fd >= 0 && g_termAfterCreate == 1) ::raise(SIGTERM);
  if (fd >= 0 && g_termAfterCreate == 2) {
    ::pthread_kill(g_signalled, SIGTERM);
    ::usleep(200000);  // the other thread's handler runs before this one registers the file
  }
  return fd;
}

namespace vornix::platform {
namespace {

namespace fs = std::filesystem;

size_t filesIn(const fs::path& dir) { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }

mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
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
  fs::create_directory(dir.file("sub"));
  const Result<void> folder = writeFileAtomically(dir.file("sub"), "x");
  ASSERT_FALSE(folder.ok());
  EXPECT_NE(folder.error().find("sub"), std::string::npos) << folder.error();
  EXPECT_EQ(filesIn(dir.path()), 1u);
}

TEST(AtomicFile, WritesIntoAFifoOrADeviceInsteadOfReplacingIt) {
  test::TempDir dir;
  // A FIFO: this end holds it open for reading (and writing, so opening it never blocks).
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(writeFileAtomically(fifo, "new\r\n").ok());
  char got[16] = {};
  const ssize_t n = ::read(reader, got, sizeof got);
  ::close(reader);
  EXPECT_EQ(std::string(got, n > 0 ? static_cast<size_t>(n) : 0), "new\r\n");
  EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);

  // The null device through a link of the test's own: both stay what they were.
  struct stat before {};
  ASSERT_EQ(::stat("/dev/null", &before), 0);
  const std::string link = dir.file("null");
  fs::create_symlink("/dev/null", link);
  ASSERT_TRUE(writeFileAtomically(link, "new\r\n").ok());
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "/dev/null");
  struct stat after {};
  ASSERT_EQ(::stat("/dev/null", &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_rdev, before.st_rdev);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(filesIn(dir.path()), 2u) << "no temporary file";
}

TEST(AtomicFile, FollowsASymbolicLinkAndReplacesItsTarget) {
  test::TempDir dir;
  const std::string target = dir.write("sub/target.txt", "old\r\n");
  const std::string link = dir.file("link.txt");
  const std::string chain = dir.file("chain.txt");
  const std::string dangling = dir.file("dangling.txt");
  fs::create_symlink("sub/target.txt", link);  // relative to the link's folder
  fs::create_symlink(link, chain);
  fs::create_symlink("sub/new.txt", dangling);
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);

  ASSERT_TRUE(writeFileAtomically(chain, "new\r\n").ok());
  EXPECT_EQ(fs::read_symlink(chain), link);
  EXPECT_EQ(fs::read_symlink(link), "sub/target.txt");
  EXPECT_EQ(test::readFile(target), "new\r\n");
  EXPECT_EQ(modeOf(target), 0600u);

  ASSERT_TRUE(writeFileAtomically(dangling, "made\r\n").ok());
  EXPECT_EQ(fs::read_symlink(dangling), "sub/new.txt");
  EXPECT_EQ(test::readFile(dir.file("sub/new.txt")), "made\r\n");
  EXPECT_EQ(filesIn(dir.path()), 4u);
  EXPECT_EQ(filesIn(dir.file("sub")), 2u) << "no temporary file beside the target";

  fs::create_symlink("loop", dir.file("loop"));
  EXPECT_FALSE(writeFileAtomically(dir.file("loop"), "x").ok());
}

TEST(AtomicFile, KeepsTheModeAndOwnerOfTheFileItReplaces) {
  test::TempDir dir;
  for (const mode_t mode : {0600u, 0640u, 0604u, 0755u}) {
    SCOPED_TRACE(mode);
    const std::string out = dir.write("out.txt", "old\r\n");
    ASSERT_EQ(::chmod(out.c_str(), mode), 0);
    ASSERT_TRUE(writeFileAtomically(out, "new\r\n").ok());
    EXPECT_EQ(test::readFile(out), "new\r\n");
    EXPECT_EQ(modeOf(out), mode);
  }
  // A new file gets the permissions a created file gets.
  const mode_t mask = ::umask(027);
  ASSERT_TRUE(writeFileAtomically(dir.file("new.txt"), "x").ok());
  ::umask(mask);
  EXPECT_EQ(modeOf(dir.file("new.txt")), 0640u);

  if (::geteuid() == 0) {
    const std::string owned = dir.write("owned.txt", "old\r\n");
    ASSERT_EQ(::chown(owned.c_str(), 4321, 4322), 0);
    ASSERT_TRUE(writeFileAtomically(owned, "new\r\n").ok());
    struct stat st {};
    ASSERT_EQ(::stat(owned.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
  }
}

TEST(AtomicFile, RefusesAFileWithoutWritePermission) {
  // Root may write anything, but a file without any write bit is still refused, as cp does.
  test::TempDir dir;
  const std::string out = dir.write("out.txt", "old\r\n");
  ASSERT_EQ(::chmod(out.c_str(), 0444), 0);
  const Result<void> r = writeFileAtomically(out, "new\r\n");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find(out), std::string::npos) << r.error();
  EXPECT_EQ(test::readFile(out), "old\r\n");
  EXPECT_EQ(modeOf(out), 0444u);
  EXPECT_EQ(filesIn(dir.path()), 1u);
}

TEST(AtomicFile, TakesANameOfTheLongestLengthAFolderAllows) {
  test::TempDir dir;
  const std::string out = dir.file(std::string(255, 'n'));
  ASSERT_TRUE(writeFileAtomically(out, "new\r\n").ok());
  EXPECT_EQ(test::readFile(out), "new\r\n");
  EXPECT_EQ(filesIn(dir.path()), 1u);
}

// A file reaches its final name only once its bytes are on disk, so that a power cut never
// leaves it short there; a sync that fails is the file's failure, and nothing is put in place.
TEST(AtomicFile, EveryFileIsSyncedBeforeItsRenameAndAFailedSyncPublishesNothing) {
  // The ways files are written: at once (a signature file, "pas.dt"), and finished first and
  // put in place later (the export's files prepared side by side).
  const struct {
    const char* what;
    std::function<Result<void>(const std::string&, const std::string&)> write;
  } ways[] = {
      {"written at once", [](const std::string& path, const std::string& bytes) { return writeFileAtomically(path, bytes); }},
      {"finished, then published",
       [](const std::string& path, const std::string& bytes) {
         AtomicFile file;
         if (Result<void> opened = file.open(path); !opened) return opened;
         file.write(bytes);
         if (Result<void> finished = file.finish(); !finished) return finished;
         return file.publish();
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    test::TempDir dir;
    const std::string replaced = dir.write("replaced.txt", "old\r\n");
    {
      test::SystemCallRecorder recorder;
      ASSERT_TRUE(way.write(dir.file("new.txt"), "new\r\n").ok());
      ASSERT_TRUE(way.write(replaced, "replacing\r\n").ok());
      const std::vector<test::SystemCall> calls = recorder.calls();
      ASSERT_EQ(std::count_if(calls.begin(), calls.end(),
                              [](const test::SystemCall& c) { return c.kind == test::SystemCall::Kind::Rename; }),
                2);
      EXPECT_EQ(test::renamesWithoutSync(calls), "");
    }
    EXPECT_EQ(test::readFile(replaced), "replacing\r\n");

    test::FailingSyncs failing(EIO);
    const Result<void> failed = way.write(replaced, "lost\r\n");
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), replaced + ": Input/output error");
    EXPECT_FALSE(way.write(dir.file("never.txt"), "lost\r\n").ok());
    EXPECT_EQ(test::readFile(replaced), "replacing\r\n");
    EXPECT_EQ(filesIn(dir.path()), 2u) << "no new file, no temporary file";
  }
}

TEST(AtomicFile, TheTemporaryFilesOfTheProcessCanBeRemovedAtOnce) {
  test::TempDir dir;
  AtomicFile first, second;
  ASSERT_TRUE(first.open(dir.file("a.txt")).ok());
  ASSERT_TRUE(second.open(dir.file("b.txt")).ok());
  ASSERT_TRUE(first.write("a"));
  EXPECT_EQ(filesIn(dir.path()), 2u);
  removeTemporaryFiles();
  EXPECT_EQ(filesIn(dir.path()), 0u);
  second.discard();
  AtomicFile third;
  ASSERT_TRUE(third.open(dir.file("c.txt")).ok());
  ASSERT_TRUE(third.commit().ok());
  removeTemporaryFiles();
  EXPECT_EQ(filesIn(dir.path()), 1u) << "a committed file is no temporary file";
}

TEST(AtomicFile, ATerminationRightAfterTheTemporaryFileAppearsRemovesIt) {
  // The signal on the thread that creates the file, and on another one while it does.
  for (const int where : {1, 2}) {
    SCOPED_TRACE(where == 1 ? "the creating thread" : "another thread");
    test::TempDir dir;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      removeTemporaryFilesOnTermination();
      g_signalled = ::pthread_self();
      g_termAfterCreate = where;
      std::thread creating([&] {
        AtomicFile file;
        (void)file.open(dir.file("out.txt"));
        ::pause();  // the signal ends the process
      });
      creating.join();
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child was not ended by the signal";
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(filesIn(dir.path()), 0u) << "the temporary file was left behind";
  }
}

}  // namespace
}  // namespace vornix::platform
