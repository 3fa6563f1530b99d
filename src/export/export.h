#pragma once
// The six exports: a list's entries written to text files named after one chosen file name,
// every file complete or absent (written under a temporary name beside it and renamed into
// place), each entry's bytes as stored followed by CR LF, no header, no byte-order mark.
//
// An export never loses an entry: what went into no file (by prefix: entries shorter than the
// prefix; by prefix and by region: empty entries) is handed back as `remaining`, in list order,
// and the caller keeps it as the list. A failure stops the export at the failing file: the files
// already written stay, and the caller leaves its list as it was.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classify/classification.h"
#include "lists/number_list.h"
#include "lists/progress.h"
#include "platform/atomic_file.h"
#include "platform/result.h"

namespace vornix {

enum class ExportKind : std::uint8_t { All, Batches, Prefix, RepeatCount, Region, Carrier };

//! Whether an export of this kind reports progress: the repeat count and the region export,
//! which take long enough to show it.
inline bool exportReportsProgress(ExportKind kind) {
  return kind == ExportKind::RepeatCount || kind == ExportKind::Region;
}

struct ExportRequest {
  ExportKind kind = ExportKind::All;
  //! The name chosen in the save dialog; every file is named ExportBase (it without its last
  //! extension) followed by the export's suffix.
  std::string chosenName;
  std::int64_t batchSize = 5000;             //!< Batches: entries per file, above 0
  std::int32_t prefixLength = 5;             //!< Prefix: characters (bytes) of the prefix, 0 or more
  RegionUnit regionUnit = RegionUnit::Province;  //!< Region
};

//! Entries between two progress reports (and looks at the stop flag) while counting repeats.
inline constexpr std::size_t kRepeatCountProgressStep = 500;
//! The same while grouping by region.
inline constexpr std::size_t kRegionProgressStep = 2000;

//! The entries of one file: entries [first, first + count) of `list`, or, with `indices`,
//! the entries at indices[0 .. count) in that order.
struct ExportEntries {
  const NumberList* list = nullptr;
  const std::uint32_t* indices = nullptr;
  std::size_t first = 0;
  std::size_t count = 0;
  std::string_view at(std::size_t k) const { return (*list)[indices ? indices[k] : first + k]; }
};

//! Writes one file of an export. The real one writes through platform::AtomicFile; tests
//! write to memory or fail on purpose.
class ExportFileWriter {
public:
  virtual ~ExportFileWriter() = default;
  //! Each entry followed by the writer's line end; the file is complete or absent afterwards.
  //! An error names the file and the cause ("PATH: No space left on device").
  virtual Result<void> writeFile(const std::string& path, const ExportEntries& entries) = 0;

  //! A file written whole but not yet in place: publish() puts it there; dropped unpublished,
  //! it leaves nothing behind.
  class Pending {
  public:
    virtual ~Pending() = default;
    virtual Result<void> publish() = 0;
  };
  //! Writes the file up to its last step. The default writes it at once (publish() then has
  //! nothing left to do); a concurrent writer defers the step that puts it in place.
  virtual Result<std::unique_ptr<Pending>> prepareFile(const std::string& path, const ExportEntries& entries);
  //! Whether prepareFile may run for several files at once (on disk, their syncs then overlap).
  //! A file that fails while others are prepared beside it is tried again on its own, with them
  //! dropped, and the export then goes on one file at a time: on a nearly full disk the others
  //! may have taken its room.
  virtual bool concurrent() const { return false; }
  //! How many files prepared side by side are made durable together at most, 0 when each is
  //! synced on its own: each prepared by prepareUnsynced, then syncPrepared() once for the
  //! batch, then each published in order, then syncPublished(). A file under its final name is
  //! complete all the same, also after a crash, for one sync of many files instead of one each.
  virtual std::size_t filesSyncedTogether() const { return 0; }
  //! prepareFile without the file's own sync: syncPrepared() comes before it is published.
  virtual Result<std::unique_ptr<Pending>> prepareUnsynced(const std::string& path, const ExportEntries& entries) {
    return prepareFile(path, entries);
  }
  //! Makes every file that prepareUnsynced has prepared durable; a failure publishes none of them.
  virtual Result<void> syncPrepared() { return {}; }
  //! After the files of syncPrepared are published: makes their names durable.
  virtual Result<void> syncPublished() { return {}; }
  //! Called once with the path of every file the export is about to write, before the first; a
  //! failure ends the export there, with nothing written.
  virtual Result<void> checkPaths(const std::vector<std::string>& paths) {
    static_cast<void>(paths);
    return {};
  }
};

//! Files on disk: each through an AtomicFile, written in large blocks; CR LF, or LF for vornix-cli --lf.
//! Files a DiskExportWriter syncs together at most.
inline constexpr std::size_t kFilesSyncedTogether = 1024;

//! Files prepared side by side are synced a batch at a time (one syncfs of their file system:
//! of the ways measured, the fastest that holds the guarantee).
class DiskExportWriter final : public ExportFileWriter {
public:
  explicit DiskExportWriter(std::string_view lineEnd = "\r\n", std::size_t filesSyncedTogether = kFilesSyncedTogether)
      : lineEnd_(lineEnd), batch_(filesSyncedTogether) {}
  Result<void> writeFile(const std::string& path, const ExportEntries& entries) override;
  Result<std::unique_ptr<Pending>> prepareFile(const std::string& path, const ExportEntries& entries) override;
  bool concurrent() const override { return true; }
  std::size_t filesSyncedTogether() const override { return batch_; }
  Result<std::unique_ptr<Pending>> prepareUnsynced(const std::string& path, const ExportEntries& entries) override;
  Result<void> syncPrepared() override { return together_.syncFiles(); }
  Result<void> syncPublished() override { return together_.syncFolders(); }

private:
  std::string lineEnd_;
  std::size_t batch_;
  platform::SyncTogether together_;
};

struct ExportOutcome {
  std::vector<std::string> files;  //!< the files written, in the order written
  std::size_t exported = 0;        //!< entries in those files (occurrences, for the repeat count)
  //! Entries that went into no file, in list order; empty after a failure, when the caller
  //! keeps its list as it was.
  NumberList remaining;
};

//! ExportBase: the chosen name without its last extension (TextBeforeLast of "."), looked for
//! in the last path component only: a dot in a folder's name is no extension.
std::string ExportBase(std::string_view chosenName);

//! The path of the file of `count` entries that `label` (what goes between the base and
//! "_N条.txt") names, or empty with `error` set (PATH: why) when the label cannot be part of a file
//! name or the name is too long.
std::string exportFilePath(const std::string& base, const std::string& label, std::size_t count, std::string& error);

//! Above this many files an export asks first (the window) or says how many (vornix-cli).
inline constexpr std::size_t kManyExportFiles = 10000;

//! The files an export of `list` by `request` makes, where they can be many: batches (the
//! entries over the batch size, rounded up) and prefix (the distinct prefixes of the entries
//! long enough, counted on every thread); no value for the others, which make at most one file,
//! four (carrier) or one a region or a repeat count.
std::optional<std::size_t> exportFileCount(const NumberList& list, const ExportRequest& request);
//! The question before an export of `files` files: "将生成约N个文件，继续吗？" (UTF-8).
std::string manyExportFilesQuestion(std::size_t files);

//! Runs one export of `list`. `classifier` answers RegionOf (by its mode) and CarrierOf; it is
//! read by the exports by region and by carrier only. Progress (repeat count and region only):
//! start(entries); position(i + 1) at every kRepeatCountProgressStep-th entry i while counting,
//! or position(i) at every kRegionProgressStep-th while grouping; done() at the end, also after a
//! failure. The stop flag is read at those steps and before each file; a stop ends the export as
//! a failure of the kind Stopped. A failure (the failing file and the cause) tells how far the
//! export got: reached() holds the files written before it, and no remaining entries. No export
//! writes an empty file (an empty list writes none). A group name that cannot be part of a file
//! name (a "/" or a zero byte in it, a file name of more than 255 bytes) fails like a write of
//! that file. Grouping is linear in the list (one hash map keyed by the text, prefix or region);
//! the one sort (repeat count) is over the distinct numbers. A bad request (batch size 0,
//! negative prefix length) fails before any file.
Result<ExportOutcome> runExport(const NumberList& list, const ExportRequest& request, const Classifier& classifier,
                                ExportFileWriter& writer, const WorkControl& control = {});

}  // namespace vornix
