#include "platform/process.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace vornix::platform {
namespace {

std::string readLink(const std::string& path) {
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<size_t>(n));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// The kernel marks an executable replaced or removed after start with this suffix.
constexpr std::string_view kDeletedSuffix = " (deleted)";

}  // namespace

std::vector<ProcessEntry> listProcesses() {
  std::vector<ProcessEntry> result;
  DIR* proc = ::opendir("/proc");
  if (!proc) return result;
  while (dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    std::string exe = readLink(std::string("/proc/") + entry->d_name + "/exe");
    if (exe.empty()) continue;  // a kernel thread, a zombie or a process we may not look at
    if (std::string_view(exe).ends_with(kDeletedSuffix)) exe.resize(exe.size() - kDeletedSuffix.size());
    result.push_back({static_cast<pid_t>(pid), std::move(exe)});
  }
  ::closedir(proc);
  return result;
}

bool terminateProcess(pid_t pid) { return pid > 0 && ::kill(pid, SIGKILL) == 0; }

pid_t currentProcessId() { return ::getpid(); }

std::string currentExecutablePath() { return readLink("/proc/self/exe"); }

}  // namespace vornix::platform
