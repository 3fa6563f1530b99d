#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vornix::platform {

AtomicFile::~AtomicFile() { discard(); }

Result<void> AtomicFile::open(const std::string& destination) {
  discard();
  destination_ = destination;
  std::vector<char> pattern(destination.begin(), destination.end());
  const char suffix[] = ".tmp-XXXXXX";
  pattern.insert(pattern.end(), suffix, suffix + sizeof suffix);
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return makeError(destination + ": " + std::strerror(errno));
  temporary_ = pattern.data();
  // The new file gets the usual permissions of a created file, not mkstemp's private ones.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    const int e = errno;
    ::close(fd);
    ::unlink(temporary_.c_str());
    temporary_.clear();
    return makeError(destination + ": " + std::strerror(e));
  }
  error_ = 0;
  return {};
}

bool AtomicFile::write(std::string_view bytes) {
  if (!file_ || error_) return false;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) error_ = errno ? errno : EIO;
  return error_ == 0;
}

Result<void> AtomicFile::commit() {
  if (!file_) return makeError(destination_ + ": not open");
  if (!error_ && std::fflush(file_) != 0) error_ = errno;
  if (!error_ && ::fsync(::fileno(file_)) != 0) error_ = errno;
  if (std::fclose(file_) != 0 && !error_) error_ = errno;
  file_ = nullptr;
  if (!error_ && ::rename(temporary_.c_str(), destination_.c_str()) != 0) error_ = errno;
  if (error_) {
    const int e = error_;
    ::unlink(temporary_.c_str());
    temporary_.clear();
    return makeError(destination_ + ": " + std::strerror(e));
  }
  temporary_.clear();
  return {};
}

void AtomicFile::discard() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
}

Result<void> writeFileAtomically(const std::string& destination, std::string_view bytes) {
  AtomicFile file;
  if (auto r = file.open(destination); !r) return r;
  file.write(bytes);
  return file.commit();
}

}  // namespace vornix::platform
