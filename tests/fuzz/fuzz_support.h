#pragma once
// What the fuzz targets share: a reader of the fuzzer's bytes, an in-memory file with a path,
// a failure that libFuzzer keeps, and the plain model of the line rules.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace vornix::fuzz {

//! Ends the run with a message; libFuzzer (or the corpus replay) records the input as a finding.
[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

inline void check(bool holds, const std::string& what) {
  if (!holds) fail(what);
}

//! Takes parameters from the front of the input; what is left is the text under test.
class Bytes {
public:
  Bytes(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

  std::uint8_t byte() {
    if (rest_.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }
  bool flag() { return byte() & 1; }
  //! A value in [0, n), n > 0.
  std::size_t below(std::size_t n) {
    std::uint32_t v = byte();
    v = v << 8 | byte();
    return v % n;
  }
  //! Up to `n` bytes.
  std::string_view take(std::size_t n) {
    const std::string_view part = rest_.substr(0, n);
    rest_.remove_prefix(part.size());
    return part;
  }
  //! The text up to the next `separator` (which is consumed), or the rest.
  std::string_view until(char separator) {
    const std::size_t at = rest_.find(separator);
    const std::string_view part = rest_.substr(0, at);
    rest_.remove_prefix(at == std::string_view::npos ? rest_.size() : at + 1);
    return part;
  }
  std::string_view rest() const { return rest_; }

private:
  std::string_view rest_;
};

//! The bytes as a regular file that lives in memory, opened by path like any other.
class MemoryFile {
public:
  explicit MemoryFile(std::string_view bytes) : fd_(::memfd_create("fuzz", MFD_CLOEXEC)) {
    check(fd_ >= 0, "memfd_create");
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      check(n > 0, "write to memfd");
      done += static_cast<std::size_t>(n);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemoryFile() { ::close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  const std::string& path() const { return path_; }

private:
  int fd_;
  std::string path_;
};

//! The line rules written out plainly: the text ends at its first zero byte; a line ends at
//! CR LF, CR or LF; a final break adds no empty line.
inline std::vector<std::string> modelLines(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    lines.push_back(line);
    line.clear();
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

//! The entries of a list written as the text's pieces between LF bytes, the last one too
//! (empty when the text ends with LF): any byte but LF can be in an entry.
inline std::vector<std::string> entriesBetweenLineFeeds(std::string_view text) {
  std::vector<std::string> entries(1);
  for (const char c : text) {
    if (c == '\n') entries.emplace_back();
    else entries.back() += c;
  }
  return entries;
}

//! A short printable form of a text for messages.
inline std::string shown(std::string_view text) {
  std::string out = "\"";
  for (const char c : text.substr(0, 80)) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && c != '"' && c != '\\') {
      out += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    }
  }
  if (text.size() > 80) out += "...";
  return out + "\"";
}

}  // namespace vornix::fuzz
