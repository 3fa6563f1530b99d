#pragma once
// A package file opened once and mapped read-only, so that the bytes whose signature is checked
// are the bytes that are unpacked, without a copy in memory.

#include <string>
#include <string_view>

#include "platform/result.h"

namespace vornix {

class PackageFile {
public:
  //! Maps the regular file at `path`; a missing file, a folder, a link or a device is an error.
  static Result<PackageFile> open(const std::string& path);

  PackageFile() = default;
  ~PackageFile();
  PackageFile(PackageFile&& other) noexcept;
  PackageFile& operator=(PackageFile&& other) noexcept;
  PackageFile(const PackageFile&) = delete;
  PackageFile& operator=(const PackageFile&) = delete;

  std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

private:
  void release();

  void* data_ = nullptr;  //!< the mapping; nullptr for an empty file
  std::size_t size_ = 0;
};

}  // namespace vornix
