#pragma once
// XML parts of a ZIP archive read through expat as libzip inflates them: the handler sees
// elements by their local names (whatever prefix the writer gave their namespace) and the text
// inside them, a block at a time.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lists/progress.h"
#include "platform/result.h"

namespace vornix {

//! Attributes of a start tag as expat hands them: name, value, name, value, ..., null.
struct XmlAttributes {
  const char** pairs;
  //! The value of the attribute whose local name is `name`; null when there is none.
  const char* find(std::string_view name) const;
};

class XmlHandler {
public:
  virtual ~XmlHandler() = default;
  virtual void start(std::string_view name, const XmlAttributes& attributes) = 0;
  virtual void end(std::string_view name) = 0;
  virtual void text(std::string_view) {}
  //! Ends the parsing: with an error (reported with the part's name and line), or quietly.
  void fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    stop_ = true;
  }
  void stop() { stop_ = true; }
  bool stopRequested() const { return stop_; }
  const std::string& error() const { return error_; }

private:
  bool stop_ = false;
  std::string error_;
};

//! An expat parser over text fed in pieces, reporting to a handler. A document type is refused.
class XmlStreamParser {
public:
  explicit XmlStreamParser(XmlHandler& handler);
  ~XmlStreamParser();
  XmlStreamParser(const XmlStreamParser&) = delete;
  XmlStreamParser& operator=(const XmlStreamParser&) = delete;

  //! False once the text is not well formed or the handler stopped (error() is empty then).
  bool feed(std::string_view text, bool last);
  //! The handler's error, or expat's with its line (`lineBase` added: the lines before the text).
  std::string error(std::size_t lineBase = 0) const;
  bool stoppedQuietly() const;

private:
  struct State;
  std::unique_ptr<State> state_;
};

//! One part of an open archive (a zip_t*), inflated on a thread of its own a few blocks ahead of
//! the reader that takes them.
class PartStream {
public:
  //! No such part, or one that cannot be opened, is an error naming it. At most `blocksAhead`
  //! blocks are inflated before the reader takes them.
  static Result<std::unique_ptr<PartStream>> open(void* zip, const std::string& name, std::size_t blockSize,
                                                  std::size_t blocksAhead = 3);
  ~PartStream();
  //! The next block into `block` (empty at the end); an error when inflating failed.
  Result<void> next(std::vector<char>& block);
  //! The part's size when inflated, 0 when the archive does not say.
  std::size_t size() const { return size_; }

private:
  struct Inflater;
  PartStream() = default;
  void* file_ = nullptr;  //!< the zip_file_t
  std::size_t size_ = 0;
  std::unique_ptr<Inflater> inflater_;
};

//! Parses the part `name` of the open archive `zip` (a zip_t*) with `handler`. No such part, a
//! damaged archive, XML that is not well formed or has a document type, or the handler's error
//! is an error naming the part (and the line). Progress: start(the part's size), position(bytes
//! inflated) after every block.
Result<void> parseXmlPart(void* zip, const std::string& name, XmlHandler& handler, std::size_t blockSize,
                          ProgressSink* progress = nullptr);

//! Whether the archive holds the part `name` (ignoring case, as parts are named).
bool hasPart(void* zip, const std::string& name);

//! The local name of a qualified one ("x:c" is "c").
std::string_view localNameOf(std::string_view qualified);

}  // namespace vornix
