#pragma once
// A full disk for vornix-cli: a tmpfs of 64 KiB mounted on a folder in a mount namespace of its
// own (unshare -m), which lasts as long as one shell command.

#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace vornix::test {

//! Runs the shell `command` (inside double quotes: "$" written "\\$") with a tmpfs of 64 KiB on
//! `folder`; its exit status, or nonzero when no tmpfs can be mounted here.
inline int onSmallDisk(const std::string& folder, const std::string& command) {
  const std::string script = "mount --make-rprivate / && mount -t tmpfs -o size=64k tmpfs '" + folder + "' && " + command;
  const int status = std::system(("unshare -m sh -c \"" + script + "\" 2>/dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vornix::test
