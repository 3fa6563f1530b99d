// The six exports against a plain grouping: entries from the input, any export with any batch
// size, prefix length and region unit, a writer that may fail at any file. Every entry must end
// up in the file a walk of the list puts it in, in list order, or among the entries handed back
// (the repeat count: each distinct text once, in the file of its count, in value order); every
// file is named inside the chosen folder; a failure keeps the files before it and hands back
// nothing, whether the files are prepared one after another or side by side.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "export/export.h"
#include "fuzz_support.h"
#include "lists/compare_numbers.h"

using namespace vornix;
using vornix::fuzz::check;
using vornix::fuzz::shown;

namespace {

// One file of the plan. The label is what stands between the base name and the entry count, so it
// alone tells two groups apart.
struct File {
  std::string label;
  std::vector<std::string> entries;
};

//! Keeps each file as it is put in place, in that order; the put-in-place number `failAt`
//! fails. Concurrent or not as asked: the files are then prepared on the export's threads.
class Writer final : public ExportFileWriter {
public:
  Writer(std::size_t failAt, bool concurrent) : failAt_(failAt), concurrent_(concurrent) {}
  // Fails on purpose: an export that came this way instead of through prepareFile would end in an
  // error the plan does not have.
  Result<void> writeFile(const std::string&, const ExportEntries&) override { return makeError("not used"); }
  // Touches only the new pending file, not the writer's list or counter, so several threads may
  // prepare at once. File here is the nested struct, not the plan's.
  Result<std::unique_ptr<Pending>> prepareFile(const std::string& path, const ExportEntries& entries) override {
    auto file = std::make_unique<File>(*this, path);
    for (std::size_t k = 0; k < entries.count; ++k) file->texts.emplace_back(entries.at(k));
    // Turned into a pointer to the base first, which leaves the return a single conversion, into
    // Result.
    return std::unique_ptr<Pending>(std::move(file));
  }
  bool concurrent() const override { return concurrent_; }
  std::vector<std::pair<std::string, std::vector<std::string>>> files;

private:
  struct File final : Pending {
    File(Writer& writer, std::string path) : writer(writer), path(std::move(path)) {}
    Result<void> publish() override {
      // Counted at publishing and not at preparing, so failAt means a place in the final order
      // whatever the threads do. Neither the counter nor the list is locked: publish calls must
      // come one at a time.
      if (writer.published_++ == writer.failAt_) return makeError(path + ": Input/output error");
      writer.files.emplace_back(path, std::move(texts));
      return {};
    }
    // A pending file must not outlive its writer.
    Writer& writer;
    std::string path;
    std::vector<std::string> texts;
  };
  std::size_t failAt_;
  bool concurrent_;
  std::size_t published_ = 0;
};

//! Groups in the order of their first entry.
void addTo(std::vector<File>& files, const std::string& label, const std::string& entry) {
  auto it = std::find_if(files.begin(), files.end(), [&](const File& f) { return f.label == label; });
  if (it == files.end()) files.push_back({label, {entry}});
  else it->entries.push_back(entry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built once and shared by all runs. The last line has a slash inside a region's name, which a
  // file name cannot hold.
  static const TAreaUnit areas = TAreaUnit::fromText("head\n0755 广东-深圳\n020 广东-广州\n010 北京-北京\n0999 新/疆-某地\n");
  static const std::shared_ptr<const SegmentRegionMap> segments = [] {
    auto map = std::make_shared<SegmentRegionMap>();
    map->insert("1380755", "广东", "深圳");
    map->insert("1330200", "广东", "广州");
    map->insert("1398900", "西藏", "");
    return map;
  }();

  // The order of these reads is the input format: moving one changes what every saved input means.
  // Bytes that are missing read as 0, so an empty input still makes a full request, with failAt 0.
  fuzz::Bytes in(data, size);
  ExportRequest request;
  request.kind = static_cast<ExportKind>(in.byte() % 6);
  const std::int64_t batchSizes[] = {1, 2, 3, 5000, 0, -1};
  request.batchSize = batchSizes[in.byte() % 6];
  // From -1 (byte 0) to 13 (byte 14). -1 must be refused, while 0 is valid and puts every entry
  // under the label "-".
  request.prefixLength = static_cast<std::int32_t>(in.byte() % 15) - 1;
  request.regionUnit = in.flag() ? RegionUnit::City : RegionUnit::Province;
  const NumberMode mode = in.flag() ? NumberMode::Landline : NumberMode::Mobile;
  const char* const names[] = {"/out/名单.txt", "/out/a.b/list", "/out/.hidden", "/out/x.txt.txt", "名单.txt"};
  request.chosenName = names[in.byte() % 5];
  const std::uint8_t failChoice = in.byte();
  // Byte values 0 to 7 pick the file that fails; the others give an index no export reaches.
  const std::size_t failAt = failChoice < 8 ? failChoice : SIZE_MAX;
  const bool concurrent = in.flag();
  const Classifier classifier(PrefixTexts{"13;15", "138;139;150", "130;155", "133"}, mode, &areas, segments);

  // Holds at least one entry, if only an empty one: "a\n" gives "a" and "".
  const std::vector<std::string> entries = fuzz::entriesBetweenLineFeeds(in.rest());
  NumberList list;
  for (const std::string& e : entries) list.append(e);

  Writer writer(failAt, concurrent);
  const Result<ExportOutcome> exported = runExport(list, request, classifier, writer);
  // What it did: its outcome, or how far it got when it failed (which every failure tells).
  check(exported || exported.reached(), "a failed export tells nothing of the files it wrote");
  const ExportOutcome got = exported ? exported.value() : (exported.reached() ? *exported.reached() : ExportOutcome{});
  const bool failed = !exported;

  // Has to return before the plan is made: a batch size of 0 would divide by zero there, and a
  // negative prefix length would become a huge unsigned one.
  if ((request.kind == ExportKind::Batches && request.batchSize <= 0) ||
      (request.kind == ExportKind::Prefix && request.prefixLength < 0)) {
    check(failed && writer.files.empty() && got.remaining.size() == 0, "a bad request writes or keeps something");
    return 0;
  }

  // The plan of a plain walk.
  std::vector<File> files;
  // Only the prefix and region walks fill this; for the other kinds nothing may be handed back.
  std::vector<std::string> remaining;
  bool repeat = false;
  switch (request.kind) {
    case ExportKind::All:
      if (!entries.empty()) files.push_back({"", entries});
      break;
    case ExportKind::Batches:
      // With batches of 2, the fifth entry (i = 4) goes to 4 / 2 + 1, the file "-3".
      for (std::size_t i = 0; i < entries.size(); ++i)
        addTo(files, "-" + std::to_string(i / static_cast<std::size_t>(request.batchSize) + 1), entries[i]);
      break;
    case ExportKind::Prefix:
      // Lengths are in bytes, so a prefix may cut a character or contain a slash or a zero byte.
      // An entry exactly as long as the prefix is still exported.
      for (const std::string& e : entries) {
        if (e.size() < static_cast<std::size_t>(request.prefixLength)) remaining.push_back(e);
        else addTo(files, "-" + e.substr(0, static_cast<std::size_t>(request.prefixLength)), e);
      }
      break;
    case ExportKind::Region:
      for (const std::string& e : entries) {
        if (e.empty()) remaining.push_back(e);
        else addTo(files, "-" + std::string(classifier.RegionOf(e, request.regionUnit)), e);
      }
      break;
    case ExportKind::Carrier: {
      const std::string labels[] = {"移动号码", "联通号码", "电信号码", "其他"};
      // The position is the carrier's numeric value, so this order must follow the enum. Carriers
      // without entries are dropped afterwards, and the rest keep their order.
      for (const std::string& label : labels) files.push_back({label, {}});
      for (const std::string& e : entries) files[static_cast<std::size_t>(classifier.CarrierOf(e))].entries.push_back(e);
      files.erase(std::remove_if(files.begin(), files.end(), [](const File& f) { return f.entries.empty(); }), files.end());
      break;
    }
    case ExportKind::RepeatCount: {
      repeat = true;
      std::map<std::string, std::size_t> counts;
      for (const std::string& e : entries) ++counts[e];
      // Highest count first. From a, b, a come "-重复2次" with a, then "-重复1次" with b. Texts within a
      // file are in byte order, as the first map yields them.
      std::map<std::size_t, std::vector<std::string>, std::greater<>> byCount;
      for (const auto& [text, count] : counts) byCount[count].push_back(text);
      for (auto& [count, texts] : byCount) files.push_back({"-重复" + std::to_string(count) + "次", texts});
      break;
    }
  }

  const std::string base = ExportBase(request.chosenName);
  // Without a slash, rfind gives npos, and npos + 1 wraps to 0: the folder is empty.
  const std::string folder = base.substr(0, base.rfind('/') + 1);
  std::size_t expectedFiles = files.size();
  std::string expectedError;
  for (std::size_t k = 0; k < files.size(); ++k) {
    const std::string path = base + files[k].label + "_" + std::to_string(files[k].entries.size()) + "条.txt";
    const std::string name = path.substr(path.rfind('/') + 1);
    // The first file that cannot be named or is set to fail ends the plan. The length 2 keeps the
    // zero byte in the search set, and 255 is a limit in bytes, not characters. Comparing k with
    // failAt works because each earlier file was published exactly once.
    if (files[k].label.find_first_of(std::string("/\0", 2)) != std::string::npos || name.size() > 255 || k == failAt) {
      expectedFiles = k;
      break;
    }
  }
  check(writer.files.size() == expectedFiles && got.files.size() == expectedFiles,
        std::to_string(writer.files.size()) + " files written, the plan " + std::to_string(expectedFiles));
  // A failAt beyond the last planned file never strikes, so the export must then succeed.
  check(failed == (expectedFiles < files.size()), "failed: " + (failed ? exported.error() : std::string()));
  for (std::size_t k = 0; k < expectedFiles; ++k) {
    const std::string& path = writer.files[k].first;
    check(path == got.files[k], "the outcome names another file than was written");
    check(path.compare(0, folder.size(), folder) == 0 && path.find('/', folder.size()) == std::string::npos &&
              path.find('\0') == std::string::npos,
          "a file outside the chosen folder: " + shown(path));
    check(path == base + files[k].label + "_" + std::to_string(files[k].entries.size()) + "条.txt",
          "file " + std::to_string(k) + " is " + shown(path) + ", the plan " + shown(files[k].label));
    std::vector<std::string> written = writer.files[k].second;
    if (repeat) {
      // Texts of equal value may stand in either order, so value order is checked first; the copy
      // is then sorted by bytes to match the plan.
      check(std::is_sorted(written.begin(), written.end(),
                           [](const std::string& a, const std::string& b) { return numberValue(a) < numberValue(b); }),
            "a repeat file out of value order");
      std::sort(written.begin(), written.end());
    }
    check(written == files[k].entries, "file " + shown(path) + " holds other entries than the plan");
  }
  if (failed) {
    // Holds even where the plan has entries left over, such as those shorter than the prefix.
    check(got.remaining.size() == 0, "a failed export hands entries back");
  } else {
    std::vector<std::string> handedBack;
    for (std::size_t i = 0; i < got.remaining.size(); ++i) handedBack.emplace_back(got.remaining[i]);
    check(handedBack == remaining, "handed back " + std::to_string(handedBack.size()) + " entries, the plan " +
                                       std::to_string(remaining.size()));
    std::size_t exported = 0;
    for (const File& f : files) exported += f.entries.size();
    // Repeats count here although the files hold each text once: a, b, a puts two texts in files
    // but counts as 3 exported.
    if (repeat) exported = entries.size();
    check(got.exported == exported, "exported " + std::to_string(got.exported) + ", the plan " + std::to_string(exported));
  }
  return 0;
}
