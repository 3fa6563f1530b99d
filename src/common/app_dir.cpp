/*
 * Cuts the executable's path just after its last separator; a path without one, even empty, gives
 * an empty result.
 */
#include "common/app_dir.h"

#include "common/text.h"
#include "platform/process.h"

namespace vornix {

std::string AppDir() {
  const std::string exe = platform::currentExecutablePath();
  const size_t slash = exe.rfind(kPathSeparator);
  if (slash == std::string::npos) return {};
  return WithTrailingBackslash(exe.substr(0, slash + 1));
}

}  // namespace vornix
