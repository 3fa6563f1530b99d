#include "common/processes.h"

#include <algorithm>

#include "common/text.h"
#include "platform/process.h"

namespace vornix {
namespace {

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

bool KillProcessByName(std::string_view exeName) {
  const pid_t self = platform::currentProcessId();
  bool result = false;
  for (const platform::ProcessEntry& process : platform::listProcesses()) {
    if (process.pid == self) continue;
    const std::string_view path = process.executable;
    const size_t slash = path.rfind(kPathSeparator);
    const std::string_view fileName = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (equalsIgnoringAsciiCase(exeName, fileName) || equalsIgnoringAsciiCase(exeName, path))
      result = platform::terminateProcess(process.pid);
  }
  return result;
}

}  // namespace vornix
