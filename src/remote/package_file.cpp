#include "remote/package_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace vornix {

Result<PackageFile> PackageFile::open(const std::string& path) {
  // O_NOFOLLOW: a package is a file of the installation, never what a link points to.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return makeError(path + ": " + std::strerror(errno));
  struct stat st {};
  PackageFile file;
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return makeError(path + ": " + std::strerror(e));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return makeError(path + ": is not a regular file");
  }
  if (st.st_size > 0) {
    void* data = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) {
      const int e = errno;
      ::close(fd);
      return makeError(path + ": " + std::strerror(e));
    }
    file.data_ = data;
    file.size_ = static_cast<std::size_t>(st.st_size);
  }
  ::close(fd);  // the mapping stays valid without the descriptor
  return file;
}

PackageFile::~PackageFile() { release(); }

PackageFile::PackageFile(PackageFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

PackageFile& PackageFile::operator=(PackageFile&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void PackageFile::release() {
  if (data_) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace vornix
