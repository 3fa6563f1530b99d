#pragma once
// A package file taken once into a private copy and mapped read-only from there, so that the
// bytes whose signature is checked are the bytes that are unpacked: a later write to the file,
// a replacement or a truncation does not reach them.

#include <string>
#include <string_view>

#include "platform/result.h"

namespace vornix {

class PackageFile {
public:
  //! Copies the regular file at `path` into an unnamed file beside it (no other program can
  //! open, change or shorten it; it goes with the mapping) and maps the copy. A missing file, a
  //! folder, a link or a device is an error, as is a copy that cannot be made (a full disk).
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

  void* data_ = nullptr;  //!< the mapping of the copy; nullptr for an empty file
  std::size_t size_ = 0;
};

}  // namespace vornix
