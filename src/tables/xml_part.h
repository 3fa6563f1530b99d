#pragma once
// One XML part of a ZIP archive streamed through expat as libzip inflates it: the handler sees
// elements by their local names (whatever prefix the writer gave their namespace) and the text
// inside them, a block at a time.

#include <cstddef>
#include <string>
#include <string_view>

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

//! Parses the part `name` of the open archive `zip` (a zip_t*) with `handler`, inflating
//! `blockSize` bytes at a time. No such part, a damaged archive, XML that is not well formed or
//! has a document type, or the handler's error is an error naming the part (and the line).
//! Progress: start(the part's size), position(bytes inflated) after every block.
Result<void> parseXmlPart(void* zip, const std::string& name, XmlHandler& handler, std::size_t blockSize,
                          ProgressSink* progress = nullptr);

//! Whether the archive holds the part `name` (ignoring case, as parts are named).
bool hasPart(void* zip, const std::string& name);

}  // namespace vornix
