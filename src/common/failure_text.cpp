#include "common/failure_text.h"

#include <exception>
#include <new>

namespace vornix {

std::string currentFailure() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return std::string(kOutOfMemory);  // short enough to need no allocation
  } catch (const std::exception& e) {
    try {
      std::string what = e.what();
      return what.empty() ? std::string("failed") : what;
    } catch (...) {
      return "failed";
    }
  } catch (...) {
    return "failed";
  }
}

std::string failureText(std::string_view lead, std::string_view cause, std::string_view detail) {
  std::string text;
  text.reserve(lead.size() + cause.size() + detail.size() + 9);
  text.append(lead).append("：").append(cause);
  if (!detail.empty()) text.append("（").append(detail).append("）");
  return text;
}

std::string workFailureText(std::string_view lead, std::string_view error, std::string_view cause) {
  if (error == kOutOfMemory) return failureText(lead, "内存不足");
  return failureText(lead, cause, error);
}

std::string fileReadFailureText(std::string_view lead, std::string_view file, std::string_view error) {
  const bool aboutTheFile = !file.empty() && error.size() > file.size() + 2 && error.substr(0, file.size()) == file &&
                            error.substr(file.size(), 2) == ": ";
  if (!aboutTheFile) return workFailureText(lead, error);
  return failureText(lead, "无法读取文件“" + std::string(file) + "”", error.substr(file.size() + 2));
}

}  // namespace vornix
