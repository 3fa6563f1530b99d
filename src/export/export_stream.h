#pragma once
// The exports all, batches, region and carrier of a list too large to hold: the entries come in
// list order, a round at a time, and each goes straight into its group's file, written under a
// temporary name beside the export's files. A file gets its name once its count is known (a batch
// when it is full, the others at the end); the files are made durable a batch of
// kFilesSyncedTogether at a time (one sync of their file system) and then renamed into place in
// the order the export in memory writes them, so the same files, names and bytes come out.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "classify/classification.h"
#include "export/export.h"
#include "lists/number_list.h"
#include "platform/atomic_file.h"
#include "platform/result.h"

namespace vornix {

//! What a streamed export did: the files in the order written, the entries in them and the
//! entries in no file (by region: the empty ones; by prefix: those shorter than it).
struct StreamedExport {
  std::vector<std::string> files;
  std::size_t exported = 0;
  std::size_t unfiled = 0;
};

class StreamingExport {
public:
  //! Whether exports of `kind` can be streamed: all, batches, region and carrier.
  static bool streams(ExportKind kind);

  //! `request` (a kind that streams, or prefix for a part of a list whose groups are few; a valid
  //! batch size or prefix length), `classifier` as for runExport, each
  //! entry followed by `lineEnd`; `paths` is asked with the path of each file before it is named
  //! so (checkPaths: a refusal ends the export).
  StreamingExport(const ExportRequest& request, const Classifier& classifier, std::string_view lineEnd,
                  ExportFileWriter& paths);
  ~StreamingExport();
  StreamingExport(const StreamingExport&) = delete;
  StreamingExport& operator=(const StreamingExport&) = delete;

  //! The next entries, in order (the entries of each piece, piece after piece), classified on
  //! every thread. After a failure they are dropped: finish() reports it.
  void put(std::span<const NumberList> pieces);
  //! One entry, gathered into a piece of its own first.
  void put(std::string_view entry);
  //! Whether the export has failed already (reading more is of no use).
  bool failed() const { return error_.has_value(); }
  //! Writes out the files and puts the rest in place. A failure tells the files put in place
  //! before it (reached()); the files not yet in place are removed.
  Result<StreamedExport> finish();

private:
  struct Group;
  Group& group(std::size_t id, std::string_view key);
  void putEntry(std::size_t id, std::string_view key, std::string_view entry);
  void putRound(std::span<const NumberList> pieces);
  void completeBatch();
  //! Finishes `g` under its temporary name and names it; false on a failure (kept).
  bool ready(Group& g);
  //! Makes the ready files durable and puts them in place; false on a failure (kept).
  bool publishReady();
  void fail(Error error);

  ExportRequest request_;
  const Classifier& classifier_;
  std::string lineEnd_;
  ExportFileWriter& paths_;
  std::string base_, folder_;
  std::vector<std::unique_ptr<Group>> groups_;  //!< by group, in the order of the files
  struct Keys;
  std::unique_ptr<Keys> keys_;                   //!< region names to groups
  std::vector<std::unique_ptr<Group>> ready_;    //!< finished and named, waiting for their sync
  std::size_t batches_ = 0;                      //!< batches begun
  NumberList gathered_;                          //!< of put(entry)
  platform::SyncTogether together_;
  StreamedExport outcome_;
  std::optional<Error> error_;
};

}  // namespace vornix
