/*
 * Turns a workbook part into handler calls with two threads at work. One inflates the part through
 * libzip into a queue of limited length; the calling thread takes the blocks in order and feeds
 * them to expat, whose callbacks pass elements and text to the handler. The threads share the
 * queue, its flags and the error text under one mutex and condition variable. An empty block marks
 * the end of the part. The archive must stay open as long as a PartStream on it lives.
 */
#include "tables/xml_part.h"

#include <expat.h>
#include <zip.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace vornix {
namespace {

struct ParserDeleter {
  void operator()(XML_ParserStruct* p) const { XML_ParserFree(p); }
};

}  // namespace

// Names are taken without namespace processing, which would make every name the namespace's
// address and cost the parser a third of its time: the local name is what follows a prefix.
// Only the spreadsheet's own elements are looked at, inside the parts' known structure.
std::string_view localNameOf(std::string_view n) {
  const std::size_t colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

const char* XmlAttributes::find(std::string_view name) const {
  // Names and values alternate, so with r, B2, t, s, null a search for t skips the first pair and
  // returns s. The value is expat's own memory, good only during the callback.
  for (const char** a = pairs; a && *a; a += 2)
    if (localNameOf(a[0]) == name) return a[1];
  return nullptr;
}

struct XmlStreamParser::State {
  std::unique_ptr<XML_ParserStruct, ParserDeleter> parser;
  XmlHandler& handler;

  void stopIfAsked() {
    // XML_FALSE makes the stop final, and XML_Parse then returns an error status. Expat may still
    // deliver the end of an empty element stopped at its start.
    if (handler.stopRequested()) XML_StopParser(parser.get(), XML_FALSE);
  }
  static State& of(void* data) { return *static_cast<State*>(data); }
  static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    State& s = of(data);
    s.handler.start(localNameOf(name), XmlAttributes{attributes});
    s.stopIfAsked();
  }
  static void XMLCALL onEnd(void* data, const XML_Char* name) {
    State& s = of(data);
    s.handler.end(localNameOf(name));
    s.stopIfAsked();
  }
  static void XMLCALL onText(void* data, const XML_Char* text, int length) {
    State& s = of(data);
    // Expat may split one run of text over several calls, so a handler that needs it whole has to
    // join the pieces.
    s.handler.text(std::string_view(text, static_cast<std::size_t>(length)));
    s.stopIfAsked();
  }
  // The parts of a workbook have no document type; one would only bring entities.
  static void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    State& s = of(data);
    s.handler.fail("a document type declaration, which a workbook's part never has");
    s.stopIfAsked();
  }
};

XmlStreamParser::XmlStreamParser(XmlHandler& handler)
    : state_(new State{std::unique_ptr<XML_ParserStruct, ParserDeleter>(XML_ParserCreate(nullptr)), handler}) {
  XML_Parser p = state_->parser.get();
  if (!p) throw std::bad_alloc();
  XML_SetUserData(p, state_.get());
  XML_SetElementHandler(p, State::onStart, State::onEnd);
  XML_SetCharacterDataHandler(p, State::onText);
  XML_SetStartDoctypeDeclHandler(p, State::onDoctype);
}

XmlStreamParser::~XmlStreamParser() = default;

bool XmlStreamParser::feed(std::string_view text, bool last) {
  // With last set, expat takes the document as complete, so an element still open becomes an
  // error.
  return XML_Parse(state_->parser.get(), text.data(), static_cast<int>(text.size()), last) == XML_STATUS_OK;
}

bool XmlStreamParser::stoppedQuietly() const {
  return state_->handler.stopRequested() && state_->handler.error().empty();
}

std::string XmlStreamParser::error(std::size_t lineBase) const {
  if (!state_->handler.error().empty()) return state_->handler.error();
  XML_Parser p = state_->parser.get();
  return "line " + std::to_string(XML_GetCurrentLineNumber(p) + lineBase) + ": " + XML_ErrorString(XML_GetErrorCode(p));
}

struct PartStream::Inflater {
  // A block size of 0 would read nothing and look like the end of the part, and an ahead of 0
  // would never let a block into the queue, so both become 1.
  Inflater(zip_file_t* file, std::size_t blockSize, std::size_t ahead)
      : file(file), blockSize(blockSize ? blockSize : 1), ahead(ahead ? ahead : 1) {
    thread = std::thread([this] { run(); });
  }
  ~Inflater() {
    {
      std::lock_guard lock(mutex);
      // Set under the mutex, so that the thread cannot miss it between testing its condition and
      // going to sleep.
      quit = true;
    }
    changed.notify_all();
    thread.join();
  }
  void run() {
    for (;;) {
      std::vector<char> block(blockSize);
      // Read without the lock, so the reader can take queued blocks meanwhile.
      const zip_int64_t n = zip_fread(file, block.data(), block.size());
      std::unique_lock lock(mutex);
      if (n <= 0) {
        if (n < 0) error = zip_file_strerror(file);
        ended = true;
        changed.notify_all();
        return;
      }
      block.resize(static_cast<std::size_t>(n));
      // Waits with a block already in hand: when ahead is 3, three are queued and a fourth is held
      // here.
      changed.wait(lock, [&] { return ready.size() < ahead || quit; });
      if (quit) return;
      ready.push_back(std::move(block));
      changed.notify_all();
    }
  }

  zip_file_t* file;
  std::size_t blockSize, ahead;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::vector<char>> ready;
  bool ended = false, quit = false;
  std::string error;
  std::thread thread;
};

Result<std::unique_ptr<PartStream>> PartStream::open(void* zip, const std::string& name, std::size_t blockSize,
                                                     std::size_t blocksAhead) {
  auto* archive = static_cast<zip_t*>(zip);
  const zip_int64_t index = zip_name_locate(archive, name.c_str(), ZIP_FL_NOCASE);
  if (index < 0) return makeError(name + ": no such part in the workbook");
  std::unique_ptr<PartStream> stream(new PartStream);
  zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
  if (!file) return makeError(name + ": " + zip_strerror(archive));
  stream->file_ = file;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
    stream->size_ = static_cast<std::size_t>(st.size);
  stream->inflater_ = std::make_unique<Inflater>(file, blockSize, blocksAhead);
  return stream;
}

PartStream::~PartStream() {
  inflater_.reset();  // the thread ends before the file closes
  if (file_) zip_fclose(static_cast<zip_file_t*>(file_));
}

Result<void> PartStream::next(std::vector<char>& block) {
  Inflater& in = *inflater_;
  std::unique_lock lock(in.mutex);
  in.changed.wait(lock, [&] { return !in.ready.empty() || in.ended; });
  // The queue is looked at before the error, so blocks inflated ahead of a failure are still
  // delivered. The ended flag stays set, so a further call gives the same answer.
  if (in.ready.empty()) {
    block.clear();
    if (!in.error.empty()) return makeError(in.error);
    return {};
  }
  block.swap(in.ready.front());
  in.ready.pop_front();
  in.changed.notify_all();
  return {};
}

bool hasPart(void* zip, const std::string& name) {
  return zip_name_locate(static_cast<zip_t*>(zip), name.c_str(), ZIP_FL_NOCASE) >= 0;
}

Result<void> parseXmlPart(void* zip, const std::string& name, XmlHandler& handler, std::size_t blockSize,
                          ProgressSink* progress) {
  Result<std::unique_ptr<PartStream>> opened = PartStream::open(zip, name, blockSize);
  if (!opened) return makeError(opened.error());
  PartStream& stream = *opened.value();
  if (progress) progress->start(static_cast<std::int64_t>(stream.size()));
  XmlStreamParser parser(handler);
  std::vector<char> block;
  for (std::int64_t inflated = 0;;) {
    // next() leaves the part's name out of its errors, while open() has put it in already.
    if (Result<void> r = stream.next(block); !r) return makeError(name + ": " + r.error());
    const bool last = block.empty();
    // The empty last block is fed too, since that call lets expat report a document cut short.
    if (!parser.feed(std::string_view(block.data(), block.size()), last)) {
      if (parser.stoppedQuietly()) return {};
      return makeError(name + ": " + parser.error());
    }
    if (last) return {};
    inflated += static_cast<std::int64_t>(block.size());
    if (progress) progress->position(inflated);
  }
}

}  // namespace vornix
