/*
 * Turns a caught exception into an Error and an Error into user text; the file and work variants
 * both end in failureText, which joins the parts.
 */
#include "common/failure_text.h"

#include <exception>
#include <new>

namespace vornix {

Error currentError() noexcept {
  try {
    // Rethrows the exception being handled to sort it by type; with none in flight this would
    // terminate the program.
    throw;
  } catch (const std::bad_alloc&) {
    return outOfMemoryError();  // short enough to need no allocation
  } catch (const std::exception& e) {
    // Copying the text can itself run out of memory, and an escape from this noexcept function
    // would terminate.
    try {
      std::string what = e.what();
      return makeError(what.empty() ? std::string("failed") : std::move(what));
    } catch (...) {
      return makeError("failed");
    }
  } catch (...) {
    return makeError("failed");
  }
}

std::string failureText(std::string_view lead, std::string_view cause, std::string_view detail) {
  std::string text;
  // The 9 is the three full-width marks at 3 bytes each in UTF-8.
  text.reserve(lead.size() + cause.size() + detail.size() + 9);
  text.append(lead).append("：").append(cause);
  if (!detail.empty()) text.append("（").append(detail).append("）");
  return text;
}

std::string workFailureText(std::string_view lead, const Error& error, std::string_view cause) {
  if (error.kind == ErrorKind::OutOfMemory) return failureText(lead, "内存不足");
  return failureText(lead, cause, error.message);
}

std::string fileReadFailureText(std::string_view lead, std::string_view file, const Error& error) {
  const std::string_view message = error.message;
  // Needs text after the colon: for "a.txt", "a.txt: denied" leaves "denied", while "a.txt: " goes
  // to workFailureText.
  const bool aboutTheFile = error.kind == ErrorKind::Failed && !file.empty() && message.size() > file.size() + 2 &&
                            message.substr(0, file.size()) == file && message.substr(file.size(), 2) == ": ";
  if (!aboutTheFile) return workFailureText(lead, error);
  return failureText(lead, "无法读取文件“" + std::string(file) + "”", message.substr(file.size() + 2));
}

}  // namespace vornix
