#pragma once
// vornix-cli run as a program, with both of its output streams captured.

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vornix::test {

struct CliRun {
  int exitCode = -1;
  std::string out;  //!< standard output
  std::string err;  //!< standard error
};

//! Runs `exe` (vornix-cli unless told) with `args` (paths without single quotes), in the folder
//! `cwd` when one is given; the captured streams pass through files in `dir` that are gone again
//! afterwards.
inline CliRun runCli(const TempDir& dir, const std::vector<std::string>& args,
                     const std::string& exe = VORNIX_TEST_CLI_EXE, const std::string& cwd = "") {
  const std::string outFile = dir.file(".stdout"), errFile = dir.file(".stderr");
  std::string command = cwd.empty() ? "" : "cd '" + cwd + "' && ";
  command += "'" + exe + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  command += " >'" + outFile + "' 2>'" + errFile + "'";
  const int status = std::system(command.c_str());
  CliRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = readFile(outFile);
  run.err = readFile(errFile);
  std::filesystem::remove(outFile);
  std::filesystem::remove(errFile);
  return run;
}

//! The names of the files in `folder`, sorted.
inline std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vornix::test
