// Opening a workbook: its package relationships, its list of sheets and its shared strings.

#include "tables/xlsx_reader.h"

#include <zip.h>

#include <cstring>
#include <fstream>

#include "tables/xlsx_detail.h"
#include "tables/xml_part.h"

namespace vornix {
namespace {

// Opens a workbook in stages: the ZIP archive, the package relationships that name the workbook
// part, then that part and its own relationships, which turn the listed sheets into archive paths.
// Small handlers collect what the XML parser reports, and readWorkbook resolves it into names_,
// sheetParts_ and sharedStringsPart_. Shared strings are not parsed on opening; loadSharedStrings
// does that on demand and keeps the result for later calls. The libzip handle stays in zip_ until
// the object is destroyed, because sheets are read through it afterwards.
constexpr char kPackageRels[] = "_rels/.rels";
constexpr char kDefaultWorkbook[] = "xl/workbook.xml";

bool endsWith(std::string_view s, std::string_view tail) { return s.size() >= tail.size() && s.ends_with(tail); }

// The slash stays on the result, so a file name can be appended directly; a part at the root gives
// an empty string.
std::string folderOf(const std::string& part) {
  const std::size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

//! The part a relationship of `source` names: absolute ("/xl/…") or relative to the source's folder.
std::string resolveTarget(const std::string& source, std::string_view target) {
  std::string path = target.starts_with('/') ? std::string(target.substr(1)) : folderOf(source) + std::string(target);
  // Dot segments and doubled slashes are folded away here. From "xl/workbook.xml", the target
  // "worksheets/a.xml" becomes "xl/worksheets/a.xml" and "../a.xml" becomes "a.xml".
  std::vector<std::string> segments;
  std::size_t from = 0;
  while (from <= path.size()) {
    const std::size_t slash = std::min(path.find('/', from), path.size());
    const std::string segment = path.substr(from, slash - from);
    if (segment == "..") {
      // A ".." at the root has nothing to remove and is ignored.
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    from = slash + 1;
  }
  std::string joined;
  for (const std::string& s : segments) joined += (joined.empty() ? "" : "/") + s;
  return joined;
}

struct Relationship {
  std::string id, type, target;
};

class RelationshipsHandler : public XmlHandler {
public:
  void start(std::string_view name, const XmlAttributes& a) override {
    if (name != "Relationship") return;
    // An external target lies outside the package and is no archive entry, so it is left out; a
    // sheet that refers to one is later refused as having no part.
    const char* mode = a.find("TargetMode");
    if (mode && std::strcmp(mode, "External") == 0) return;
    const char *id = a.find("Id"), *type = a.find("Type"), *target = a.find("Target");
    // A relationship without a type is kept, since a sheet finds its part by id alone.
    if (id && target) relationships.push_back({id, type ? type : "", target});
  }
  void end(std::string_view) override {}
  std::vector<Relationship> relationships;
};

class WorkbookHandler : public XmlHandler {
public:
  void start(std::string_view name, const XmlAttributes& a) override {
    if (name != "sheet") return;
    const char *sheet = a.find("name"), *id = a.find("id");
    if (!sheet || !id) return fail("a sheet without a name or a relationship");
    sheets.push_back({sheet, id});
  }
  void end(std::string_view) override {}
  std::vector<std::pair<std::string, std::string>> sheets;  //!< name, relationship id
};

class SharedStringsHandler : public XmlHandler {
public:
  SharedStringsHandler(XlsxWorkbook::SharedStrings& out, std::size_t maxBytes) : out_(out), maxBytes_(maxBytes) {}
  void start(std::string_view name, const XmlAttributes&) override {
    if (name == "si") {
      inItem_ = true;
      itemStart_ = out_.text.size();
    } else if (name == "rPh") {
      ++phonetic_;  // the reading of an East Asian text, not part of it
    } else if (name == "t") {
      // An item may hold several t elements, one for each rich-text run. Their texts are appended,
      // so the runs "ab" and "cd" give "abcd".
      inText_ = inItem_ && phonetic_ == 0;
    }
  }
  void end(std::string_view name) override {
    if (name == "t") inText_ = false;
    else if (name == "rPh") --phonetic_;
    else if (name == "si") {
      // An empty item stores its end too, because cells refer to strings by position: "ab", "" and
      // "c" give the ends 2, 2 and 3.
      out_.ends.push_back(out_.text.size());
      inItem_ = false;
    }
  }
  void text(std::string_view t) override {
    if (!inText_) return;
    // The parser may deliver one text in several calls, so the limit applies to the item's running
    // length: with itemStart_ at 100, 130 bytes held and 10 arriving, 40 is compared.
    if (out_.text.size() - itemStart_ + t.size() > maxBytes_)
      return fail("shared string " + std::to_string(out_.ends.size()) + " is longer than " + std::to_string(maxBytes_) +
                  " bytes");
    out_.text.append(t);
  }

private:
  XlsxWorkbook::SharedStrings& out_;
  std::size_t maxBytes_;
  std::size_t itemStart_ = 0;
  int phonetic_ = 0;
  bool inItem_ = false, inText_ = false;
};

Result<std::vector<Relationship>> readRelationships(void* zip, const std::string& part, std::size_t block) {
  RelationshipsHandler handler;
  if (Result<void> r = parseXmlPart(zip, part, handler, block); !r) return makeError(r.error());
  // A member is not moved implicitly on return; without std::move the list would be copied.
  return std::move(handler.relationships);
}

//! The part of the workbook itself, by the package's relationships.
Result<std::string> findWorkbookPart(void* zip, std::size_t block) {
  if (!hasPart(zip, kPackageRels)) return std::string(kDefaultWorkbook);
  Result<std::vector<Relationship>> rels = readRelationships(zip, kPackageRels, block);
  if (!rels) return makeError(rels.error());
  // Types are matched by their last segment because the transitional and strict forms of the
  // format use different prefixes.
  for (const Relationship& r : rels.value())
    if (endsWith(r.type, "/officeDocument")) return resolveTarget("", r.target);
  return std::string(kDefaultWorkbook);
}

bool startsLikeOle2(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[8] = {};
  in.read(head, sizeof head);
  // A file shorter than the signature gives a smaller gcount and does not match.
  return in.gcount() == 8 && std::memcmp(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0;
}

}  // namespace

XlsxWorkbook::XlsxWorkbook(std::string path, const TableLimits& limits) : path_(std::move(path)), limits_(limits) {}

XlsxWorkbook::~XlsxWorkbook() {
  if (zip_) zip_discard(static_cast<zip_t*>(zip_));
}

Result<std::unique_ptr<XlsxWorkbook>> XlsxWorkbook::open(const std::string& path, const TableLimits& limits) {
  // The object owns the handle from the start, so an error return from readWorkbook still closes
  // the archive through the destructor.
  std::unique_ptr<XlsxWorkbook> book(new XlsxWorkbook(path, limits));
  int code = 0;
  book->zip_ = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (!book->zip_) {
    if (code == ZIP_ER_NOZIP && startsLikeOle2(path))
      return makeError(path + ": an old Excel workbook (.xls) or an encrypted one; save it as .xlsx");
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The library's text is copied into the message before zip_error_fini, which may release it.
    std::string message = path + ": " + (code == ZIP_ER_NOZIP ? "not an XLSX workbook (no ZIP archive)"
                                                                 : std::string(zip_error_strerror(&error)));
    zip_error_fini(&error);
    return makeError(std::move(message));
  }
  if (Result<void> r = book->readWorkbook(); !r) return makeError(path + ": " + r.error());
  return book;
}

Result<void> XlsxWorkbook::readWorkbook() {
  Result<std::string> workbook = findWorkbookPart(zip_, limits_.blockSize);
  if (!workbook) return makeError(workbook.error());
  const std::string& part = workbook.value();
  if (!hasPart(zip_, part)) return makeError("not an XLSX workbook (no " + part + ")");
  WorkbookHandler sheets;
  if (Result<void> r = parseXmlPart(zip_, part, sheets, limits_.blockSize); !r) return r;
  // For "xl/workbook.xml" this is "xl/_rels/workbook.xml.rels".
  const std::string relsPart = folderOf(part) + "_rels/" + part.substr(folderOf(part).size()) + ".rels";
  std::vector<Relationship> rels;
  if (hasPart(zip_, relsPart)) {
    Result<std::vector<Relationship>> read = readRelationships(zip_, relsPart, limits_.blockSize);
    if (!read) return makeError(read.error());
    rels = std::move(read.value());
  }
  for (const Relationship& r : rels)
    if (endsWith(r.type, "/sharedStrings")) sharedStringsPart_ = resolveTarget(part, r.target);
  // Without a relationship for the strings, the customary name beside the workbook is tried. If
  // that is absent too, the path stays empty and loadSharedStrings makes an empty table.
  if (sharedStringsPart_.empty() && hasPart(zip_, folderOf(part) + "sharedStrings.xml"))
    sharedStringsPart_ = folderOf(part) + "sharedStrings.xml";
  for (const auto& sheet : sheets.sheets) {
    const std::string& name = sheet.first;
    const auto rel = std::find_if(rels.begin(), rels.end(), [&](const Relationship& r) { return r.id == sheet.second; });
    if (rel == rels.end()) return makeError(part + ": the sheet \"" + name + "\" has no part");
    // Both lists grow together, so one index gives a sheet's name and its part.
    names_.push_back(name);
    sheetParts_.push_back(resolveTarget(part, rel->target));
  }
  if (names_.empty()) return makeError(part + ": a workbook without sheets");
  return {};
}

Result<void> XlsxWorkbook::loadSharedStrings() {
  if (shared_) return {};
  auto strings = std::make_unique<SharedStrings>();
  if (!sharedStringsPart_.empty()) {
    SharedStringsHandler handler(*strings, limits_.maxCellBytes);
    if (Result<void> r = parseXmlPart(zip_, sharedStringsPart_, handler, limits_.blockSize); !r)
      return makeError(path_ + ": " + r.error());
  }
  // Stored only after a complete parse: a failed load leaves shared_ null, and the next call
  // starts again instead of using half a table.
  shared_ = std::move(strings);
  return {};
}

}  // namespace vornix
