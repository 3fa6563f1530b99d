#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vornix {

//! Blocks in which FileCrc32 reads a file.
inline constexpr std::size_t kCrcBlockSize = 65521;

//! The CRC-32 (ISO-HDLC, as in ZIP) of the whole content of `fileName`; 0 when it cannot be
//! opened or read to its end.
std::uint32_t FileCrc32(const std::string& fileName, std::size_t blockSize = kCrcBlockSize);

}  // namespace vornix
