#pragma once
// Failures as the user reads them: Chinese words for what failed and why, with the system's own
// detail (often English) kept behind them; and the Error of an exception that was caught.

#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace vornix {

//! Inside a catch block: the Error of the exception being handled: OutOfMemory for
//! std::bad_alloc, else Failed with what() of a std::exception or "failed". Never throws.
Error currentError() noexcept;

//! Runs `work`; an exception becomes the Error that is returned (currentError), none when none
//! was thrown.
template <class Work>
std::optional<Error> failureOf(Work&& work) noexcept {
  try {
    work();
    return std::nullopt;
  } catch (...) {
    return currentError();
  }
}

//! "LEAD：CAUSE（DETAIL）": what failed and why, in Chinese, then the system's own detail in
//! brackets, kept as it came ("号码段查询失败：无法读取号码段数据库（file is encrypted or is not a
//! database）"); without a detail, "LEAD：CAUSE".
std::string failureText(std::string_view lead, std::string_view cause, std::string_view detail = {});

//! The failure of work that ended with `error`: "LEAD：内存不足" when memory ran out, otherwise
//! failureText(lead, cause, its message).
std::string workFailureText(std::string_view lead, const Error& error, std::string_view cause = "发生错误");

//! The failure of work that reads `file`: an error about the file (one whose message begins
//! "FILE: ", as the readers' errors do) becomes "LEAD：无法读取文件“FILE”（the rest）"; any other
//! error is told as by workFailureText.
std::string fileReadFailureText(std::string_view lead, std::string_view file, const Error& error);

}  // namespace vornix
