/*
 * Ends processes by walking one listing of the running ones and terminating each match except the
 * caller. One function matches loosely, by file name or path without ASCII case; the other
 * resolves the folder of the given path first and then wants an exact match. Both go on after a
 * match, so several instances are ended.
 */
#include "common/processes.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/text.h"
#include "platform/process.h"

namespace vornix {
namespace {

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // Bytes outside A to Z pass unchanged, so the bytes of non-ASCII characters must match exactly.
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

//! `path` as the kernel names a running executable: its folder resolved where it exists.
std::string resolvedExecutable(std::string_view path) {
  const std::filesystem::path given = std::filesystem::path(path).lexically_normal();
  std::error_code error;
  // The error_code overload reports a missing folder through error instead of throwing.
  const std::filesystem::path folder = std::filesystem::canonical(given.parent_path(), error);
  // A folder that is gone leaves nothing to resolve: its processes still carry the plain path.
  return error ? given.string() : (folder / given.filename()).string();
}

}  // namespace

bool KillProcessByName(std::string_view exeName) {
  const pid_t self = platform::currentProcessId();
  bool result = false;
  for (const platform::ProcessEntry& process : platform::listProcesses()) {
    if (process.pid == self) continue;
    const std::string_view path = process.executable;
    const size_t slash = path.rfind(kPathSeparator);
    // "/opt/x/update" gives "update"; a path without a separator is its own file name.
    const std::string_view fileName = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (equalsIgnoringAsciiCase(exeName, fileName) || equalsIgnoringAsciiCase(exeName, path))
      result = platform::terminateProcess(process.pid);
  }
  return result;
}

bool killProcessByPath(std::string_view path) {
  // The empty test comes first because front() on an empty view is undefined.
  if (path.empty() || path.front() != kPathSeparator) return false;
  const std::string executable = resolvedExecutable(path);
  const pid_t self = platform::currentProcessId();
  bool result = false;
  for (const platform::ProcessEntry& process : platform::listProcesses())
    if (process.pid != self && process.executable == executable) result = platform::terminateProcess(process.pid);
  return result;
}

}  // namespace vornix
