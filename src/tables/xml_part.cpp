#include "tables/xml_part.h"

#include <expat.h>
#include <zip.h>

#include <cstring>
#include <memory>

namespace vornix {
namespace {

//! Expat joins a namespace and a local name with this byte.
constexpr char kNamespaceSeparator = '|';

std::string_view localName(const char* name) {
  const std::string_view n(name);
  const std::size_t bar = n.rfind(kNamespaceSeparator);
  return bar == std::string_view::npos ? n : n.substr(bar + 1);
}

struct Parse {
  XML_Parser parser;
  XmlHandler& handler;
};

void stopIfAsked(const Parse& p) {
  if (p.handler.stopRequested()) XML_StopParser(p.parser, XML_FALSE);
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto& p = *static_cast<Parse*>(data);
  p.handler.start(localName(name), XmlAttributes{attributes});
  stopIfAsked(p);
}

void XMLCALL onEnd(void* data, const XML_Char* name) {
  auto& p = *static_cast<Parse*>(data);
  p.handler.end(localName(name));
  stopIfAsked(p);
}

void XMLCALL onText(void* data, const XML_Char* text, int length) {
  auto& p = *static_cast<Parse*>(data);
  p.handler.text(std::string_view(text, static_cast<std::size_t>(length)));
  stopIfAsked(p);
}

// The parts of a workbook have no document type; one would only bring entities.
void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  auto& p = *static_cast<Parse*>(data);
  p.handler.fail("a document type declaration, which a workbook's part never has");
  stopIfAsked(p);
}

struct ParserDeleter {
  void operator()(XML_ParserStruct* p) const { XML_ParserFree(p); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

}  // namespace

const char* XmlAttributes::find(std::string_view name) const {
  for (const char** a = pairs; a && *a; a += 2)
    if (localName(a[0]) == name) return a[1];
  return nullptr;
}

bool hasPart(void* zip, const std::string& name) {
  return zip_name_locate(static_cast<zip_t*>(zip), name.c_str(), ZIP_FL_NOCASE) >= 0;
}

Result<void> parseXmlPart(void* zip, const std::string& name, XmlHandler& handler, std::size_t blockSize,
                          ProgressSink* progress) {
  auto* archive = static_cast<zip_t*>(zip);
  const zip_int64_t index = zip_name_locate(archive, name.c_str(), ZIP_FL_NOCASE);
  if (index < 0) return makeError(name + ": no such part in the workbook");
  std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0));
  if (!file) return makeError(name + ": " + zip_strerror(archive));
  std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreateNS(nullptr, kNamespaceSeparator));
  if (!parser) throw std::bad_alloc();
  Parse p{parser.get(), handler};
  XML_SetUserData(parser.get(), &p);
  XML_SetElementHandler(parser.get(), onStart, onEnd);
  XML_SetCharacterDataHandler(parser.get(), onText);
  XML_SetStartDoctypeDeclHandler(parser.get(), onDoctype);

  if (progress) {
    zip_stat_t st;
    zip_stat_init(&st);
    const bool sized = zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE);
    progress->start(sized ? static_cast<std::int64_t>(st.size) : 0);
  }
  std::int64_t inflated = 0;
  const std::size_t size = blockSize ? blockSize : 1;
  std::unique_ptr<char[]> block(new char[size]);
  auto failed = [&]() -> Result<void> {
    const auto line = std::to_string(XML_GetCurrentLineNumber(parser.get()));
    if (!handler.error().empty()) return makeError(name + ": " + handler.error());
    return makeError(name + ": line " + line + ": " + XML_ErrorString(XML_GetErrorCode(parser.get())));
  };
  for (;;) {
    const zip_int64_t n = zip_fread(file.get(), block.get(), size);
    if (n < 0) return makeError(name + ": " + zip_file_strerror(file.get()));
    const bool last = n == 0;
    if (XML_Parse(parser.get(), block.get(), static_cast<int>(n), last) != XML_STATUS_OK) {
      if (handler.stopRequested() && handler.error().empty()) return {};
      return failed();
    }
    if (last) return {};
    inflated += n;
    if (progress) progress->position(inflated);
  }
}

}  // namespace vornix
