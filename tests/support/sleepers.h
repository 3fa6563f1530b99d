#pragma once
// Copies of the sleeper program (a program that only waits to be ended) running from paths a
// test chooses; every copy still running is ended when the test's Sleepers go. The including
// test defines VORNIX_TEST_SLEEPER_EXE.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vornix::test {

class Sleepers {
public:
  Sleepers() = default;
  Sleepers(const Sleepers&) = delete;
  Sleepers& operator=(const Sleepers&) = delete;
  ~Sleepers() {
    for (const pid_t pid : pids_) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }

  //! Copies the sleeper to `path` (its folder must exist), starts it and waits until the
  //! kernel names `path` as its executable, so that a scan of the processes sees it.
  pid_t start(const std::string& path) {
    std::filesystem::copy_file(VORNIX_TEST_SLEEPER_EXE, path, std::filesystem::copy_options::overwrite_existing);
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    EXPECT_EQ(::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ), 0) << path;
    pids_.push_back(pid);
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    for (int i = 0; i < 500; ++i) {
      std::error_code error;
      if (std::filesystem::read_symlink(exe, error) == path) return pid;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << path << " never showed as running";
    return pid;
  }

  //! It has not ended (yet).
  bool running(pid_t pid) {
    if (::waitpid(pid, nullptr, WNOHANG) == 0) return true;
    forget(pid);
    return false;
  }

  //! Waits until it ends (up to 10 s); true when the kill signal ended it.
  bool endedByKill(pid_t pid) {
    int status = 0;
    pid_t reaped = 0;
    for (int i = 0; i < 1000 && (reaped = ::waitpid(pid, &status, WNOHANG)) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (reaped == pid) forget(pid);
    return reaped == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

private:
  void forget(pid_t pid) { pids_.erase(std::remove(pids_.begin(), pids_.end(), pid), pids_.end()); }

  std::vector<pid_t> pids_;
};

}  // namespace vornix::test
