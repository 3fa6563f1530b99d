#pragma once
// Installation folders for the commands that read one: pas.dt, des.dll (GBK) and Data/data.db
// built by vornix-mkdb, in a temporary folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/encodings.h"
#include "support/temp_dir.h"

namespace vornix::test {

//! pas.dt with `settings`, des.dll with `regions` (given in UTF-8, written in GBK) and
//! Data/data.db from the CSV `segments` (province,city,number) in `dir`.
inline void writeInstallation(const TempDir& dir, const std::string& settings, const std::string& regions,
                              const std::string& segments) {
  dir.write("pas.dt", settings);
  dir.write("des.dll", toGbk(regions));
  std::filesystem::create_directory(dir.path() / "Data");
  const std::string csv = dir.write("segments.csv", segments);
  const std::string command =
      "'" VORNIX_TEST_MKDB_EXE "' '" + csv + "' '" + dir.file("Data/data.db") + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::filesystem::remove(csv);
}

//! Every path under `dir`, sorted: to see that a run wrote nothing.
inline std::vector<std::string> filesUnder(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) names.push_back(e.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vornix::test
