// The CSV side of the classified table, and the choice of format; XLSX is in xlsx_writer.cpp.

#include "tables/table_export.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "lists/parallel.h"
#include "platform/atomic_file.h"
#include "tables/utf8_text.h"
#include "tables/xlsx_writer.h"

namespace vornix {
namespace {

// Written once, ahead of the header row, by writeClassifiedCsv.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Appends one field, quoted only when it has to be. Inside quotes each quote character is doubled,
// so a,"b goes out as "a,""b".
void appendField(std::string& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.append(field);
    return;
  }
  out.push_back('"');
  for (const char c : field) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

// Turns entries first to last (last excluded) into lines at the end of `out`. It runs on several
// threads at once, so the decoder and buffer inside EntryText are local to the call.
void appendRows(const NumberList& list, const Classifier& classifier, std::size_t first, std::size_t last,
                std::string& out) {
  EntryText text;
  for (std::size_t i = first; i < last; ++i) {
    const std::string_view entry = list[i];
    // The view from text.of holds only until its next call, so it is copied into `out` straight
    // away. The classifier below gets the raw entry, not this decoded text.
    appendField(out, text.of(entry));
    out.push_back(',');
    out.append(carrierName(classifier.CarrierOf(entry)));
    out.push_back(',');
    appendField(out, classifier.RegionOf(entry, RegionUnit::Province));
    out.push_back(',');
    appendField(out, classifier.RegionOf(entry, RegionUnit::City));
    out.append("\r\n");
  }
}

class FileOutput final : public ByteOutput {
public:
  // Holds a reference only: the AtomicFile must outlive this object, and committing it stays with
  // the caller.
  explicit FileOutput(platform::AtomicFile& file) : file_(file) {}
  bool write(std::string_view bytes) override { return file_.write(bytes); }

private:
  platform::AtomicFile& file_;
};

}  // namespace

TableFormat tableFormatOf(std::string_view path) {
  constexpr std::string_view kXlsx = ".xlsx";
  // A shorter name cannot end in the suffix, and the subtraction below would wrap around for it.
  if (path.size() < kXlsx.size()) return TableFormat::Csv;
  const std::string_view tail = path.substr(path.size() - kXlsx.size());
  // Only the path's characters are lowered, since kXlsx is lower case already. The cast keeps
  // bytes above 0x7F from reaching tolower as negative values.
  const bool xlsx = std::equal(tail.begin(), tail.end(), kXlsx.begin(),
                               [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
  return xlsx ? TableFormat::Xlsx : TableFormat::Csv;
}

Result<void> writeClassifiedCsv(const NumberList& list, const Classifier& classifier, ByteOutput& out,
                                const TableExportOptions& options, const WorkControl& control) {
  ProgressSink* const progress = control.progress;
  const Error writeFailed = makeError("the table could not be written");
  std::string head(kUtf8Bom);
  for (std::size_t c = 0; c < 4; ++c) head.append(c ? "," : "").append(kTableHeader[c]);
  head.append("\r\n");
  if (!out.write(head)) return writeFailed;
  // A batch of 0 becomes 1, because the slice is a divisor below and a round of 0 entries would
  // never advance the loop.
  const std::size_t slice = std::max<std::size_t>(options.batch, 1);
  // Only one round's text is held at a time: a batch of 65536 with 8 workers makes rounds of
  // 524288 entries.
  const std::size_t perRound = slice * std::max(1u, workerThreads());
  std::vector<std::string> blocks;
  if (progress) progress->start(static_cast<std::int64_t>(list.size()));
  for (std::size_t begin = 0; begin < list.size(); begin += perRound) {
    if (control.stopRequested()) return stoppedError();
    const std::size_t end = std::min(list.size(), begin + perRound);
    // Rounded up so that a short last slice gets a block too: 150000 entries left with a slice of
    // 65536 give 3 blocks, the last of 18928 rows.
    blocks.resize((end - begin + slice - 1) / slice);
    // Each task fills only its own block, so no lock is needed; the last slice is cut at `end`.
    parallelFor(blocks.size(), [&](std::size_t s) {
      blocks[s].clear();
      appendRows(list, classifier, begin + s * slice, std::min(end, begin + (s + 1) * slice), blocks[s]);
    });
    // Writing waits until the whole round is made and goes through the blocks by index, which
    // keeps the rows in list order whichever thread finished first.
    for (const std::string& block : blocks)
      if (!out.write(block)) return writeFailed;
    if (progress) progress->position(static_cast<std::int64_t>(end));
  }
  if (progress) progress->done();
  return {};
}

Result<void> exportClassifiedTable(const NumberList& list, const Classifier& classifier, const std::string& path,
                                   TableFormat format, const TableExportOptions& options, const WorkControl& control) {
  if (format == TableFormat::Xlsx) return writeClassifiedXlsx(list, classifier, path, options, control);
  platform::AtomicFile file;
  if (Result<void> r = file.open(path); !r) return r;
  FileOutput out(file);
  // A failed write is told by commit, with the system's reason.
  if (Result<void> r = writeClassifiedCsv(list, classifier, out, options, control); !r && r.errorKind() != ErrorKind::Failed)
    return r;
  // Reached after a full table or a failed write; a stop has returned above without committing.
  return file.commit();
}

}  // namespace vornix
