#pragma once
// Failures as the user reads them: Chinese words for what failed and why, with the system's own
// detail (often English) kept behind them.

#include <string>
#include <string_view>

namespace vornix {

//! The error text of work that ran out of memory (short enough to need no allocation).
inline constexpr std::string_view kOutOfMemory = "out of memory";

//! Inside a catch block: the error text of the exception being handled (kOutOfMemory for
//! std::bad_alloc, what() of a std::exception, "failed" for anything else). Never throws.
std::string currentFailure() noexcept;

//! Runs `work`; an exception becomes the text that is returned (currentFailure), empty when
//! none was thrown.
template <class Work>
std::string failureOf(Work&& work) noexcept {
  try {
    work();
    return {};
  } catch (...) {
    return currentFailure();
  }
}

//! "LEAD：CAUSE（DETAIL）": what failed and why, in Chinese, then the system's own detail in
//! brackets, kept as it came ("号码段查询失败：无法读取号码段数据库（file is encrypted or is not a
//! database）"); without a detail, "LEAD：CAUSE".
std::string FailureText(std::string_view lead, std::string_view cause, std::string_view detail = {});

//! The failure of work that ended with `error`: "LEAD：内存不足" when memory ran out, otherwise
//! FailureText(lead, cause, error).
std::string WorkFailureText(std::string_view lead, std::string_view error, std::string_view cause = "发生错误");

//! The failure of work that reads `file`: an error about the file (one that begins "FILE: ", as
//! the readers' errors do) becomes "LEAD：无法读取文件“FILE”（the rest）"; any other error is
//! told as by WorkFailureText.
std::string FileReadFailureText(std::string_view lead, std::string_view file, std::string_view error);

}  // namespace vornix
