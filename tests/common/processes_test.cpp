/*
 * Checks the ending of processes by name and by path on real children. Copies of a small sleeping
 * program are started, found in the process list and then killed, and waitpid tells whether the
 * kill signal was what ended them. A name matches in either ASCII case, while a path must lead to
 * the very file that is running. The last test starts a copy of this test program to show that a
 * process does not end itself.
 */
#include "common/processes.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "platform/process.h"
#include "support/sleepers.h"
#include "support/temp_dir.h"

// POSIX leaves the declaration of environ to the program. It is handed to the children, which
// posix_spawn would not do by itself.
extern char** environ;

namespace vornix {
namespace {

// Copies of the sleeper under a name nothing else on the machine carries.
class Sleepers : public ::testing::Test {
protected:
  void SetUp() override {
    std::random_device rd;
    // The process id and a random number keep test programs that run at the same time from killing
    // each other's sleepers.
    name = "vxsleep" + std::to_string(::getpid()) + "x" + std::to_string(rd() % 100000);
    exe = dir.file(name);
    std::filesystem::copy_file(VORNIX_TEST_SLEEPER_EXE, exe);
  }
  void TearDown() override {
    // Only children not yet reaped are left in the list. The waitpid after the kill clears them
    // from the process table.
    for (pid_t pid : pids) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }

  pid_t start() {
    pid_t pid = 0;
    char* argv[] = {exe.data(), nullptr};
    EXPECT_EQ(::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
    pids.push_back(pid);
    return pid;
  }

  // Waits until the child shows up in /proc with its executable, so the kill can see it.
  void waitVisible(pid_t pid) {
    // Up to 200 looks, 10 ms apart, so about two seconds at the least before giving up. The
    // executable is compared too, as a process that was just spawned may not yet run its own
    // program.
    for (int i = 0; i < 200; ++i) {
      auto all = platform::listProcesses();
      if (std::any_of(all.begin(), all.end(), [&](auto& p) { return p.pid == pid && p.executable == exe; }))
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "child " << pid << " never appeared";
  }

  // True when the child ended by the kill signal.
  bool endedByKill(pid_t pid) {
    int status = 0;
    // Blocks until the child ends, so it belongs after a kill that is expected to have worked.
    const pid_t r = ::waitpid(pid, &status, 0);
    // The process id is free for reuse once it has been reaped, so TearDown must no longer send a
    // signal to it.
    pids.erase(std::remove(pids.begin(), pids.end(), pid), pids.end());
    return r == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

  test::TempDir dir;
  std::string name, exe;
  std::vector<pid_t> pids;
};

TEST_F(Sleepers, EndsEveryCopyByFileName) {
  // Two copies with one name: ending just the first match would leave the other running.
  const pid_t a = start(), b = start();
  waitVisible(a);
  waitVisible(b);
  std::string shouted = name;
  std::transform(shouted.begin(), shouted.end(), shouted.begin(), ::toupper);
  EXPECT_TRUE(KillProcessByName(shouted)) << "ASCII case is ignored";
  EXPECT_TRUE(endedByKill(a));
  EXPECT_TRUE(endedByKill(b));
}

TEST_F(Sleepers, EndsACopyByItsFullPath) {
  const pid_t a = start();
  waitVisible(a);
  EXPECT_TRUE(KillProcessByName(exe));
  EXPECT_TRUE(endedByKill(a));
}

TEST_F(Sleepers, ANameThatMatchesNothingEndsNothing) {
  const pid_t a = start();
  waitVisible(a);
  // One name is longer than the sleeper's and one is a character shorter, so matching by a common
  // beginning would be noticed.
  EXPECT_FALSE(KillProcessByName(name + "-other"));
  EXPECT_FALSE(KillProcessByName(name.substr(0, name.size() - 1)));
  // With WNOHANG a result of 0 means that the child exists and has not ended.
  EXPECT_EQ(::waitpid(a, nullptr, WNOHANG), 0) << "the sleeper still runs";
}

// Only the file that the path names is ended, however the path is spelt; a copy of the same
// program in another folder lives on.
TEST(KillProcessByPath, EndsOnlyTheFileItsPathNames) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.path() / "app");
  std::filesystem::create_directory(dir.path() / "other");
  // A second way to the same file, for the spellings that must match below.
  std::filesystem::create_directory_symlink(dir.path() / "app", dir.path() / "link");
  const std::string root = dir.path().string(), exe = root + "/app/prog";
  test::Sleepers sleepers;
  // Has the same file name as the one to be ended, so only the folder tells them apart.
  const pid_t decoy = sleepers.start(root + "/other/prog");

  pid_t ours = sleepers.start(exe);
  std::string shouted = exe;
  std::transform(shouted.begin(), shouted.end(), shouted.begin(), ::toupper);
  // Bare and relative names, a path in the wrong case, a folder, a name too short or too long and
  // an empty path all miss. Case counts here, unlike in KillProcessByName.
  for (const std::string& miss : {std::string("prog"), std::string("app/prog"), shouted, root + "/app/", root + "/app/pro",
                                  root + "/app/prog2", std::string()}) {
    EXPECT_FALSE(killProcessByPath(miss)) << miss;
    EXPECT_TRUE(sleepers.running(ours)) << miss << " ended " << exe;
  }
  // All four lead to root/app/prog once the link, ".." and "." are resolved. Each hit ends the
  // process, so a new one is started for the next round.
  for (const std::string& hit : {exe, root + "/link/prog", root + "/other/../app/prog", root + "/app/./prog"}) {
    EXPECT_TRUE(killProcessByPath(hit)) << hit;
    EXPECT_TRUE(sleepers.endedByKill(ours)) << hit;
    ours = sleepers.start(exe);
  }
  EXPECT_TRUE(sleepers.running(decoy)) << "the copy in another folder was ended";
}

TEST(KillProcessByName, NeverEndsTheCallingProcess) {
  // Other copies of this test program may run in parallel, so a private copy of it, under a
  // unique name, asks to end every process of its own name.
  if (std::getenv("VORNIX_TEST_KILL_SELF")) {
    // This branch runs in the copy. It asks for its own full path and its bare file name, and all
    // three calls must find nothing to end, as the copy's name is its own.
    const std::string self = platform::currentExecutablePath();
    ASSERT_FALSE(self.empty());
    EXPECT_FALSE(KillProcessByName(self));
    EXPECT_FALSE(KillProcessByName(self.substr(self.rfind('/') + 1)));
    EXPECT_FALSE(killProcessByPath(self));
    return;
  }
  test::TempDir dir;
  const std::string copy = dir.file("vxself" + std::to_string(::getpid()));
  std::filesystem::copy_file(platform::currentExecutablePath(), copy);
  // Limits the copy to this one test, so it does not run the rest of the program again.
  std::string filter = "--gtest_filter=KillProcessByName.NeverEndsTheCallingProcess";
  char* argv[] = {const_cast<char*>(copy.c_str()), filter.data(), nullptr};
  // The variable sends the copy into the branch above; without it the copy would start a further
  // copy. The rest of the environment is passed on unchanged.
  std::vector<std::string> env = {"VORNIX_TEST_KILL_SELF=1"};
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  // The pointers are taken only when env is complete, because growing the vector moves its strings
  // and would leave earlier pointers dangling.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, copy.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // A copy that killed itself would have ended by a signal. One that lived but found a check
  // failing exits with a status other than 0, which the next line catches.
  EXPECT_TRUE(WIFEXITED(status)) << "the copy was ended by a signal";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the copy's own checks failed";
}

}  // namespace
}  // namespace vornix
