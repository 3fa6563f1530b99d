// The export's files on disk, each written by a LineWriter through an AtomicFile.

#include <memory>

#include "export/export.h"
#include "lists/line_writer.h"

namespace vornix {
namespace {

//! A file synced under its temporary name, renamed into place by publish().
class PendingDiskFile final : public ExportFileWriter::Pending {
public:
  explicit PendingDiskFile(std::unique_ptr<LineWriter> file) : file_(std::move(file)) {}
  Result<void> publish() override { return file_->publish(); }

private:
  std::unique_ptr<LineWriter> file_;
};

//! Opens `path` and writes every entry as a line; the first failed write is kept for finish().
//! Written on the calling thread: files may be written side by side.
Result<void> fill(LineWriter& file, const std::string& path, const ExportEntries& entries,
                  platform::SyncTogether* together = nullptr) {
  if (Result<void> opened = file.open(path, together); !opened) return opened;
  for (std::size_t k = 0; k < entries.count; ++k) file.put(entries.at(k));
  return {};
}

}  // namespace

Result<void> DiskExportWriter::writeFile(const std::string& path, const ExportEntries& entries) {
  LineWriter file(lineEnd_);
  if (Result<void> filled = fill(file, path, entries); !filled) return filled;
  // The first failed write, if any, is what commit() reports; a failed file is removed.
  return file.commit();
}

Result<std::unique_ptr<ExportFileWriter::Pending>> DiskExportWriter::prepareFile(const std::string& path,
                                                                                 const ExportEntries& entries) {
  auto file = std::make_unique<LineWriter>(lineEnd_);
  if (Result<void> filled = fill(*file, path, entries); !filled) return filled.failure();
  if (Result<void> finished = file->finish(); !finished) return finished.failure();
  return std::unique_ptr<Pending>(std::make_unique<PendingDiskFile>(std::move(file)));
}

Result<std::unique_ptr<ExportFileWriter::Pending>> DiskExportWriter::prepareUnsynced(const std::string& path,
                                                                                     const ExportEntries& entries) {
  auto file = std::make_unique<LineWriter>(lineEnd_);
  if (Result<void> filled = fill(*file, path, entries, &together_); !filled) return filled.failure();
  if (Result<void> finished = file->finish(platform::Sync::Later); !finished) return finished.failure();
  return std::unique_ptr<Pending>(std::make_unique<PendingDiskFile>(std::move(file)));
}

}  // namespace vornix
