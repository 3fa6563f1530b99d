// One updater at a time: a second copy of the real program asks the running one to raise its
// window and ends without touching anything.

#include "updater/single_instance.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "updater/installation.h"

extern char** environ;

namespace vornix {
namespace {

namespace fs = std::filesystem;

//! The user's runtime folder of this test alone, where the lock and the server live.
class RuntimeFolder {
public:
  RuntimeFolder() : previous_(qgetenv("XDG_RUNTIME_DIR")) {
    ::chmod(dir_.path().c_str(), 0700);
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(dir_.path().string()));
  }
  ~RuntimeFolder() {
    if (previous_.isEmpty()) qunsetenv("XDG_RUNTIME_DIR");
    else qputenv("XDG_RUNTIME_DIR", previous_);
  }
  const fs::path& path() const { return dir_.path(); }

private:
  test::TempDir dir_;
  QByteArray previous_;
};

TEST(SingleInstance, OneHolderAtATime) {
  RuntimeFolder runtime;
  auto first = std::make_unique<SingleInstance>(QString::fromLatin1(kUpdaterInstanceName));
  ASSERT_TRUE(first->acquire());
  EXPECT_TRUE(first->lockPath().startsWith(QString::fromStdString(runtime.path().string())));
  SingleInstance second(QString::fromLatin1(kUpdaterInstanceName));
  EXPECT_FALSE(second.acquire()) << "the lock is held";
  first.reset();
  EXPECT_TRUE(second.acquire()) << "given up with its holder";
}

TEST(SingleInstance, ASecondUpdaterRaisesTheFirstAndEnds) {
  RuntimeFolder runtime;
  SingleInstance first(QString::fromLatin1(kUpdaterInstanceName));
  ASSERT_TRUE(first.acquire());
  int raised = 0;
  QObject::connect(&first, &SingleInstance::raiseRequested, &first, [&] { ++raised; });

  // The second copy finds a package it would install, were it alone.
  test::Installation install;
  install.copyUpdater();
  const std::string package = test::makeZip({{"smsa.dll", "new brand"}});
  install.placeSignedPackage(package);
  const test::Tree before = test::snapshot(install.app);

  const std::string exe = install.path("update");
  char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
  int status = -1;
  ASSERT_TRUE(test::waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) << "the second copy did not end";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(test::waitUntil([&] { return raised == 1; })) << "the first copy was not asked to raise its window";
  EXPECT_EQ(test::snapshot(install.app), before);
  EXPECT_EQ(install.started(), "") << "only the first copy restarts Vornix";
}

}  // namespace
}  // namespace vornix
