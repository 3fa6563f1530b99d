// The streamed exports: each group's entries gathered into a small buffer and written into its
// file as they come; the names given once the counts are known.

#include "export/export_stream.h"

#include <absl/container/flat_hash_map.h>
#include <absl/strings/string_view.h>

#include <filesystem>
#include <stdexcept>
#include <utility>

#include "common/failure_text.h"
#include "lists/parallel.h"

namespace vornix {
namespace {

//! Bytes gathered for one file before they are written: with a file a region, hundreds at once.
constexpr std::size_t kGroupBuffer = std::size_t{64} << 10;
//! Entries that put(entry) gathers before they are classified together: a stream is read a line
//! at a time on one thread, which the classification of a piece on it keeps up with.
constexpr std::size_t kGatheredEntries = std::size_t{1} << 12;
//! The name the files are opened under until their own is known (their temporary file lies beside).
constexpr const char kUnnamed[] = ".vx-export";

//! ": why" of a failure of a file opened under kUnnamed (of its own name: ": why" as it is).
std::string causeOf(const Result<void>& failed) {
  if (failed) return ": unknown error";
  const std::string& why = failed.error();
  const std::size_t at = why.rfind(": ");
  return at == std::string::npos ? ": " + why : why.substr(at);
}

std::string carrierLabel(Carrier c) {
  return c == Carrier::Other ? std::string(carrierName(c)) : std::string(carrierName(c)) + "号码";
}

}  // namespace

struct StreamingExport::Group {
  std::string label;
  platform::AtomicFile file;
  std::string buffer;
  std::size_t count = 0;
  std::string path;  //!< once named
};

//! Region names and prefixes to groups; a prefix lives no longer than its round, so the keys are
//! copies.
struct StreamingExport::Keys {
  absl::flat_hash_map<std::string, std::size_t> ids;
  std::size_t idOf(std::string_view key) {
    const absl::string_view text(key.data(), key.size());
    if (const auto at = ids.find(text); at != ids.end()) return at->second;
    return ids.emplace(std::string(key), ids.size()).first->second;
  }
};

bool StreamingExport::streams(ExportKind kind) {
  return kind == ExportKind::All || kind == ExportKind::Batches || kind == ExportKind::Region ||
         kind == ExportKind::Carrier;
}

StreamingExport::StreamingExport(const ExportRequest& request, const Classifier& classifier, std::string_view lineEnd,
                                 ExportFileWriter& paths)
    : request_(request), classifier_(classifier), lineEnd_(lineEnd), paths_(paths),
      base_(ExportBase(request.chosenName)), keys_(std::make_unique<Keys>()) {
  if ((!streams(request.kind) && request.kind != ExportKind::Prefix) ||
      (request.kind == ExportKind::Batches && request.batchSize <= 0) ||
      (request.kind == ExportKind::Prefix && request.prefixLength < 0))
    throw std::invalid_argument("not an export that streams");
  folder_ = std::filesystem::path(base_).parent_path().string();
  if (folder_.empty()) folder_.assign(1, '.');
  if (request.kind == ExportKind::Carrier) groups_.resize(4);
}

StreamingExport::~StreamingExport() = default;

void StreamingExport::fail(Error error) {
  if (!error_) error_ = std::move(error);
}

StreamingExport::Group& StreamingExport::group(std::size_t id, std::string_view key) {
  if (id >= groups_.size()) groups_.resize(id + 1);
  std::unique_ptr<Group>& g = groups_[id];
  if (g) return *g;
  g = std::make_unique<Group>();
  switch (request_.kind) {
    case ExportKind::Batches: g->label = std::string(1, '-').append(std::to_string(++batches_)); break;
    case ExportKind::Carrier: g->label = carrierLabel(static_cast<Carrier>(id)); break;
    case ExportKind::Region:
    case ExportKind::Prefix: g->label.append("-").append(key); break;
    default: break;
  }
  g->buffer.reserve(kGroupBuffer);
  Result<void> opened = g->file.open((std::filesystem::path(folder_) / kUnnamed).string());
  if (opened) opened = together_.note(g->file);
  if (!opened) fail(makeError(base_ + g->label + causeOf(opened)));
  return *g;
}

void StreamingExport::putEntry(std::size_t id, std::string_view key, std::string_view entry) {
  Group& g = group(id, key);
  g.buffer.append(entry).append(lineEnd_);
  ++g.count;
  if (g.buffer.size() >= kGroupBuffer) {
    // A failed write is kept by the file and reported when it is finished; reading on is of no use.
    if (!g.file.write(g.buffer)) {
      const Result<void> closed = g.file.finish(platform::Sync::Later);
      fail(makeError(base_ + g.label + causeOf(closed)));
    }
    g.buffer.clear();
  }
  if (request_.kind == ExportKind::Batches && g.count == static_cast<std::size_t>(request_.batchSize)) completeBatch();
}

void StreamingExport::put(std::string_view entry) {
  gathered_.append(entry);
  if (gathered_.size() < kGatheredEntries) return;
  const NumberList round = std::exchange(gathered_, NumberList());
  put(std::span(&round, 1));
}

void StreamingExport::put(std::span<const NumberList> pieces) {
  if (error_) return;
  if (auto thrown = failureOf([&] { putRound(pieces); })) fail(std::move(*thrown));
}

void StreamingExport::putRound(std::span<const NumberList> pieces) {
  const ExportKind kind = request_.kind;
  // Each entry's group worked out on every thread, a piece each; the entries then written in order.
  std::vector<std::vector<std::string_view>> regions(kind == ExportKind::Region ? pieces.size() : 0);
  std::vector<std::vector<std::uint8_t>> carriers(kind == ExportKind::Carrier ? pieces.size() : 0);
  if (kind == ExportKind::Region || kind == ExportKind::Carrier)
    parallelFor(pieces.size(), [&](std::size_t p) {
      const NumberList& entries = pieces[p];
      for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string_view entry = entries[i];
        if (kind == ExportKind::Carrier) carriers[p].push_back(static_cast<std::uint8_t>(classifier_.CarrierOf(entry)));
        else regions[p].push_back(entry.empty() ? std::string_view() : classifier_.RegionOf(entry, request_.regionUnit));
      }
    });
  for (std::size_t p = 0; p < pieces.size() && !error_; ++p) {
    const NumberList& entries = pieces[p];
    for (std::size_t i = 0; i < entries.size() && !error_; ++i) {
      const std::string_view entry = entries[i];
      const auto length = static_cast<std::size_t>(request_.prefixLength);
      if (kind == ExportKind::Carrier) {
        putEntry(carriers[p][i], {}, entry);
      } else if (kind == ExportKind::Prefix) {
        if (entry.size() < length) ++outcome_.unfiled;  // too short for a prefix
        else putEntry(keys_->idOf(entry.substr(0, length)), entry.substr(0, length), entry);
      } else if (kind != ExportKind::Region) {
        putEntry(0, {}, entry);
      } else if (entry.empty()) {
        ++outcome_.unfiled;  // an empty entry has no region
      } else {
        putEntry(keys_->idOf(regions[p][i]), regions[p][i], entry);
      }
    }
  }
}

void StreamingExport::completeBatch() {
  std::unique_ptr<Group> g = std::move(groups_[0]);
  groups_.clear();
  Result<std::string> path = exportFilePath(base_, g->label, g->count);
  if (!path) return fail(path.failure());
  if (Result<void> allowed = paths_.checkPaths({path.value()}); !allowed) return fail(allowed.failure());
  g->path = std::move(path.value());
  if (ready(*g)) ready_.push_back(std::move(g));
  if (ready_.size() >= kFilesSyncedTogether) publishReady();
}

bool StreamingExport::ready(Group& g) {
  g.file.write(g.buffer);  // a failed write is reported by finish()
  std::string().swap(g.buffer);
  Result<void> named = g.file.finish(platform::Sync::Later);
  if (named) named = g.file.retarget(g.path, together_);
  if (!named) fail(makeError(g.path + causeOf(named)));
  return named.ok();
}

bool StreamingExport::publishReady() {
  if (ready_.empty() || error_) return !error_;
  std::vector<std::unique_ptr<Group>> files = std::exchange(ready_, {});
  // Durable before the first is named: a file under its final name is complete, also after a crash.
  if (Result<void> synced = together_.syncFiles(); !synced) {
    fail(synced.failure());
    return false;
  }
  for (const std::unique_ptr<Group>& g : files) {
    if (Result<void> placed = g->file.publish(); !placed) {
      fail(placed.failure());
      return false;
    }
    outcome_.files.push_back(g->path);
    outcome_.exported += g->count;
  }
  if (Result<void> named = together_.syncFolders(); !named) {
    fail(named.failure());
    return false;
  }
  return true;
}

Result<StreamedExport> StreamingExport::finish() {
  if (!error_ && !gathered_.empty()) {
    const NumberList round = std::exchange(gathered_, NumberList());
    put(std::span(&round, 1));
  }
  if (!error_ && request_.kind == ExportKind::Batches) {
    if (!groups_.empty() && groups_[0]) completeBatch();
  } else if (!error_) {
    // Every file's name first, checked together; a name that cannot be made ends the export
    // there, after the files before it, as in memory.
    std::vector<std::size_t> ids;
    std::vector<std::string> paths;
    std::optional<Error> nameError;
    for (std::size_t id = 0; id < groups_.size(); ++id) {
      if (!groups_[id]) continue;
      Result<std::string> path = exportFilePath(base_, groups_[id]->label, groups_[id]->count);
      if (!path) {
        nameError = path.failure();
        break;
      }
      groups_[id]->path = path.value();
      ids.push_back(id);
      paths.push_back(std::move(path.value()));
    }
    if (Result<void> allowed = paths_.checkPaths(paths); !allowed) fail(allowed.failure());
    for (std::size_t k = 0; k < ids.size() && !error_; ++k) {
      if (ready(*groups_[ids[k]])) ready_.push_back(std::move(groups_[ids[k]]));
      if (ready_.size() >= kFilesSyncedTogether) publishReady();
    }
    if (!error_) publishReady();
    if (nameError) fail(std::move(*nameError));
  }
  if (!error_) publishReady();
  // What is not in place now is dropped: its temporary file goes with it.
  groups_.clear();
  ready_.clear();
  if (error_) return Result<StreamedExport>::failedAt(*error_, outcome_);
  return outcome_;
}

}  // namespace vornix
