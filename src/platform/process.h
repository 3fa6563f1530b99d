#pragma once
// Running processes of this machine, read from /proc, and their termination.

#include <sys/types.h>

#include <string>
#include <vector>

namespace vornix::platform {

struct ProcessEntry {
  pid_t pid = 0;
  std::string executable;  //!< full path of the process's executable, as the kernel names it
};

//! Every process whose executable can be read (others' processes may be hidden from us).
std::vector<ProcessEntry> listProcesses();

//! Ends a process at once (it cannot catch or ignore this). False when the signal was refused.
bool terminateProcess(pid_t pid);

pid_t currentProcessId();

//! Full path of the running program's executable; empty when it cannot be read.
std::string currentExecutablePath();

}  // namespace vornix::platform
