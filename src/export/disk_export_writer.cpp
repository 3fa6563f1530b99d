// The export's files on disk, each through an AtomicFile.

#include <cstring>

#include "export/export.h"
#include "platform/atomic_file.h"

namespace vornix {
namespace {

//! Bytes gathered before one write.
constexpr std::size_t kWriteBlock = std::size_t{1} << 20;

//! A file synced under its temporary name, renamed into place by publish().
class PendingDiskFile final : public ExportFileWriter::Pending {
public:
  explicit PendingDiskFile(std::unique_ptr<platform::AtomicFile> file) : file_(std::move(file)) {}
  Result<void> publish() override { return file_->publish(); }

private:
  std::unique_ptr<platform::AtomicFile> file_;
};

//! Opens `path` and writes every entry with `lineEnd` in large blocks; the first failed write
//! is kept by the file for finish().
Result<void> fill(platform::AtomicFile& file, const std::string& path, const ExportEntries& entries,
                  std::string_view lineEnd_) {
  if (Result<void> opened = file.open(path); !opened) return opened;
  // One block per thread, reused from file to file: files may be written side by side.
  thread_local std::vector<char> block_;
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
  return {};
}

}  // namespace

Result<void> DiskExportWriter::writeFile(const std::string& path, const ExportEntries& entries) {
  platform::AtomicFile file;
  if (Result<void> filled = fill(file, path, entries, lineEnd_); !filled) return filled;
  // The first failed write, if any, is what commit() reports; a failed file is removed.
  return file.commit();
}

Result<std::unique_ptr<ExportFileWriter::Pending>> DiskExportWriter::prepareFile(const std::string& path,
                                                                                 const ExportEntries& entries) {
  auto file = std::make_unique<platform::AtomicFile>();
  if (Result<void> filled = fill(*file, path, entries, lineEnd_); !filled) return filled.failure();
  if (Result<void> finished = file->finish(); !finished) return finished.failure();
  return std::unique_ptr<Pending>(std::make_unique<PendingDiskFile>(std::move(file)));
}

}  // namespace vornix
