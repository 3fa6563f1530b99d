#pragma once
// The data files that are GBK by their format are converted to UTF-8 where they are read.
// iconv is used rather than a lenient decoder so that damaged input is noticed. The table is
// GB18030's, which reads every pair of code page 936, its user-defined pairs included.

#include <string>
#include <string_view>

#include "platform/result.h"

namespace vornix {

//! One converter for many texts (the lines of a file): opened once, reset for every text.
class GbkDecoder {
public:
  GbkDecoder();
  ~GbkDecoder();
  GbkDecoder(const GbkDecoder&) = delete;
  GbkDecoder& operator=(const GbkDecoder&) = delete;

  //! `bytes` as UTF-8; an invalid or cut-off byte sequence is an error naming its line.
  Result<std::string> decode(std::string_view bytes);

private:
  void* cd_;  //!< the iconv descriptor, (void*)-1 when none could be opened
};

//! `bytes` (GBK) as UTF-8, by one GbkDecoder.
Result<std::string> gbkToUtf8(std::string_view bytes);

}  // namespace vornix
