// The export's files on disk, each through an AtomicFile.

#include <cstring>

#include "export/export.h"
#include "platform/atomic_file.h"

namespace vornix {
namespace {

//! Bytes gathered before one write.
constexpr std::size_t kWriteBlock = std::size_t{1} << 20;

}  // namespace

Result<void> DiskExportWriter::writeFile(const std::string& path, const ExportEntries& entries) {
  platform::AtomicFile file;
  if (Result<void> opened = file.open(path); !opened) return opened;
  if (block_.empty()) block_.resize(kWriteBlock);
  std::size_t used = 0;
  const auto flush = [&] {
    file.write(std::string_view(block_.data(), used));
    used = 0;
  };
  for (std::size_t k = 0; k < entries.count; ++k) {
    const std::string_view text = entries.at(k);
    const std::size_t need = text.size() + lineEnd_.size();
    if (used + need > block_.size()) flush();
    if (need > block_.size()) {  // an entry longer than a block goes out on its own
      file.write(text);
      file.write(lineEnd_);
      continue;
    }
    std::memcpy(block_.data() + used, text.data(), text.size());
    std::memcpy(block_.data() + used + text.size(), lineEnd_.data(), lineEnd_.size());
    used += need;
  }
  flush();
  // The first failed write, if any, is what commit() reports; a failed file is removed.
  return file.commit();
}

}  // namespace vornix
