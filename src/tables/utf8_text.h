#pragma once
// UTF-8 checks of bytes, and number entries (bytes as they came in) made UTF-8 for a table.

#include <memory>
#include <string>
#include <string_view>

namespace vornix {

class GbkDecoder;

//! Whether `bytes` are UTF-8 (a character cut off at the end is not).
bool isUtf8(std::string_view bytes);

//! An entry as UTF-8 text: itself when it is UTF-8, else read as GBK (the code page of the
//! program's files), else with U+FFFD for every byte that is neither. One per thread.
class EntryText {
public:
  EntryText();
  ~EntryText();
  //! Valid until the next call.
  std::string_view of(std::string_view entry);

private:
  std::unique_ptr<GbkDecoder> gbk_;
  std::string buffer_;
};

}  // namespace vornix
