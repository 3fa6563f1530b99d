#include "platform/spawn.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vornix::platform {

Result<void> startDetached(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& workingDirectory) {
  // Everything the child needs is prepared before fork: after it only async-signal-safe calls.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const char* dir = workingDirectory.empty() ? nullptr : workingDirectory.c_str();

  // The grandchild reports a failed exec through this pipe; a successful exec closes it.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return makeError(std::strerror(errno));

  pid_t child = ::fork();
  if (child < 0) {
    int e = errno;
    ::close(report[0]);
    ::close(report[1]);
    return makeError(std::strerror(e));
  }
  if (child == 0) {
    ::close(report[0]);
    ::setsid();
    pid_t grandchild = ::fork();
    if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
    // The started program inherits only standard input, output and error: a descriptor left open
    // (a socket, a web-engine helper's pipe) would otherwise keep what it belongs to alive.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    int err = 0;
    if (dir && ::chdir(dir) != 0) err = errno;
    if (err == 0) {
      ::execvp(argv[0], argv.data());
      err = errno;
    }
    ssize_t written = ::write(report[1], &err, sizeof err);
    (void)written;
    ::_exit(127);
  }

  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int childError = 0;
  ssize_t n;
  while ((n = ::read(report[0], &childError, sizeof childError)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return makeError("the program could not be started");
  if (n == static_cast<ssize_t>(sizeof childError) && childError != 0)
    return makeError(program + ": " + std::strerror(childError));
  return {};
}

Result<void> openUrl(const std::string& url) { return startDetached("xdg-open", {url}); }

}  // namespace vornix::platform
