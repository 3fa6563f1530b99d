#include "remote/package_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

namespace vornix {
namespace {

Error fileError(const std::string& path, int error) { return makeError(path + ": " + std::strerror(error)); }

//! Closes the descriptor when it goes.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

//! An unnamed file in the folder of `path`: nothing but this process can reach it, and it is
//! gone once closed and unmapped.
Result<int> unnamedFileBeside(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // A file system without unnamed files: a private name, removed at once.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fileError(path, errno);
  std::string pattern = folder + ".package.XXXXXX";
  const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (named < 0) return fileError(path, errno);
  ::unlink(pattern.c_str());
  return named;
}

//! Copies up to `size` bytes of `from` into `to`; the number copied (fewer when the file was
//! cut short meanwhile).
Result<std::size_t> copyInto(int from, int to, std::size_t size, const std::string& path) {
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  std::unique_ptr<char[]> buffer(new char[kBlock]);
  std::size_t copied = 0;
  while (copied < size) {
    const ssize_t n = ::read(from, buffer.get(), std::min(kBlock, size - copied));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fileError(path, errno);
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(to, buffer.get() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return fileError(path, errno);
      done += w;
    }
    copied += static_cast<std::size_t>(n);
  }
  return copied;
}

}  // namespace

Result<PackageFile> PackageFile::open(const std::string& path) {
  // O_NOFOLLOW: a package is a file of the installation, never what a link points to.
  Descriptor original{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)};
  if (original.fd < 0) return fileError(path, errno);
  struct stat st {};
  if (::fstat(original.fd, &st) != 0) return fileError(path, errno);
  if (!S_ISREG(st.st_mode)) return makeError(path + ": is not a regular file");

  auto unnamed = unnamedFileBeside(path);
  if (!unnamed) return unnamed.failure();
  Descriptor copy{unnamed.value()};
  auto copied = copyInto(original.fd, copy.fd, static_cast<std::size_t>(st.st_size), path);
  if (!copied) return copied.failure();
  PackageFile file;
  if (copied.value() > 0) {
    void* data = ::mmap(nullptr, copied.value(), PROT_READ, MAP_PRIVATE, copy.fd, 0);
    if (data == MAP_FAILED) return fileError(path, errno);
    file.data_ = data;
    file.size_ = copied.value();
  }
  return file;  // the mapping keeps the copy without its descriptor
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
