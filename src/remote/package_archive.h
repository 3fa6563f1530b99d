#pragma once
// The ZIP archive of a package, read through libzip (the install's own part; use package_install.h).

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "remote/package_install.h"

struct zip;

namespace vornix {

class PackageArchive {
public:
  //! Opens the archive held in `bytes`, which must outlive it.
  static Result<std::unique_ptr<PackageArchive>> open(std::string_view bytes);
  ~PackageArchive();
  PackageArchive(const PackageArchive&) = delete;
  PackageArchive& operator=(const PackageArchive&) = delete;

  //! Every entry, checked (see readPackageEntries).
  Result<std::vector<PackageEntry>> entries();
  //! Writes the content of the file entry to `fd`, its CRC-32 and size checked: an entry whose
  //! data runs past its recorded size fails there, with nothing past it written. `written`
  //! hears of every piece.
  Result<void> unpack(const PackageEntry& entry, int fd, const std::function<void(std::size_t)>& written);

private:
  PackageArchive() = default;
  struct zip* zip_ = nullptr;
};

}  // namespace vornix
