#pragma once
// A fresh folder for one test, removed with everything in it when the test ends.

#include <filesystem>
#include <string>
#include <string_view>

namespace vornix::test {

class TempDir {
public:
  TempDir();
  //! A folder inside `parent` instead of the system's temporary folder.
  explicit TempDir(const std::filesystem::path& parent);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  //! Full path of `name` inside the folder.
  std::string file(std::string_view name) const;
  //! Writes `bytes` to `name` exactly as given and returns its full path.
  std::string write(std::string_view name, std::string_view bytes) const;

private:
  std::filesystem::path path_;
};

//! A folder in memory (/dev/shm) where the system has one, else the system's temporary folder:
//! for tests that write many files and sync them.
std::filesystem::path memoryFolder();

//! The whole content of a file, or an empty text when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace vornix::test
