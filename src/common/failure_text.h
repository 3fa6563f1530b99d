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

//! "LEAD：CAUSE（DETAIL）": what failed and why, in Chinese, then the system's own detail in
//! brackets, kept as it came ("号码段查询失败：无法读取号码段数据库（file is encrypted or is not a
//! database）"); without a detail, "LEAD：CAUSE".
std::string failureText(std::string_view lead, std::string_view cause, std::string_view detail = {});

//! The failure of work that ended with `error`: "LEAD：内存不足" when memory ran out, otherwise
//! failureText(lead, cause, error).
std::string workFailureText(std::string_view lead, std::string_view error, std::string_view cause = "发生错误");

//! The failure of work that reads `file`: an error about the file (one that begins "FILE: ", as
//! the readers' errors do) becomes "LEAD：无法读取文件“FILE”（the rest）"; any other error is
//! told as by workFailureText.
std::string fileReadFailureText(std::string_view lead, std::string_view file, std::string_view error);

}  // namespace vornix
