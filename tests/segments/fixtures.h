#pragma once
// Segment databases for the tests: built by running vornix-mkdb, or by the sqlcipher shell.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "segments/database_key.h"
#include "support/temp_dir.h"

namespace vornix::test {

struct ToolRun {
  int exitCode;
  std::string errors;
};

//! Runs vornix-mkdb on the file `in`; its standard error comes back (through a file in `dir`).
inline ToolRun runMkdbOn(const TempDir& dir, const std::string& in, const std::string& out) {
  const std::string errors = dir.file("mkdb.err");
  const std::string command = "'" VORNIX_TEST_MKDB "' '" + in + "' '" + out + "' >/dev/null 2>'" + errors + "'";
  const int status = std::system(command.c_str());
  ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(errors)};
  std::remove(errors.c_str());
  return run;
}

//! Runs vornix-mkdb on a CSV written into `dir`.
inline ToolRun runMkdb(const TempDir& dir, const std::string& csv, const std::string& out) {
  const std::string in = dir.write("in.csv", csv);
  ToolRun run = runMkdbOn(dir, in, out);
  std::remove(in.c_str());
  return run;
}

//! Runs SQL through the sqlcipher shell on `db`, after PRAGMA key with `key` (sent on its
//! standard input, not on the command line). Returns the shell's exit code.
inline int runSqlcipher(const std::string& db, const std::string& key, const std::string& sql) {
  const std::string command = "'" VORNIX_TEST_SQLCIPHER "' '" + db + "' >/dev/null 2>&1";
  std::FILE* shell = ::popen(command.c_str(), "w");
  if (!shell) return -1;
  const std::string script = "PRAGMA key='" + key + "';\n" + sql + "\n";
  std::fwrite(script.data(), 1, script.size(), shell);
  const int status = ::pclose(shell);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vornix::test
