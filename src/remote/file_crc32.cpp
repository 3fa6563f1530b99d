/*
 * Computes a file's CRC-32 block by block with zlib, so memory use depends on the block size and
 * not on the file's size.
 */
#include "remote/file_crc32.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <vector>

namespace vornix {

std::uint32_t FileCrc32(const std::string& fileName, std::size_t blockSize) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  // A block size of 0 becomes 1, because a read of zero bytes returns 0 and would look like the
  // end of the file.
  std::vector<unsigned char> block(blockSize == 0 ? 1 : blockSize);
  uLong crc = crc32(0L, Z_NULL, 0);
  for (;;) {
    const ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      crc = 0;  // a file that cannot be read whole has no checksum to compare
      break;
    }
    if (n == 0) break;
    crc = crc32(crc, block.data(), static_cast<uInt>(n));
  }
  ::close(fd);
  return static_cast<std::uint32_t>(crc);
}

}  // namespace vornix
