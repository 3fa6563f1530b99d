#pragma once
// An export writer that keeps every file in memory, and can fail on purpose: at the k-th file,
// or once a number of bytes has gone out (a full disk). A failed file is not kept, as
// AtomicFile leaves none.

#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "export/export.h"

namespace vornix::test {

//! What an export did: its outcome when it succeeded, how far it got when it failed (every
//! failed export tells that).
inline ExportOutcome outcomeOf(const Result<ExportOutcome>& exported) {
  if (exported) return exported.value();
  EXPECT_NE(exported.reached(), nullptr) << "a failed export tells the files it wrote";
  return exported.reached() ? *exported.reached() : ExportOutcome{};
}
//! Why an export failed; empty when it did not.
inline std::string errorOf(const Result<ExportOutcome>& exported) { return exported ? std::string() : exported.error(); }

class MemoryExportWriter final : public ExportFileWriter {
public:
  //! Name and bytes of each file, in the order written.
  std::vector<std::pair<std::string, std::string>> files;
  //! The file (counting from 0) whose write fails.
  std::size_t failAtFile = std::numeric_limits<std::size_t>::max();
  //! Bytes, over all files, that may go out; the write that would pass them fails.
  std::size_t byteLimit = std::numeric_limits<std::size_t>::max();

  Result<void> writeFile(const std::string& path, const ExportEntries& entries) override {
    if (calls_++ == failAtFile) return makeError(path + ": Input/output error");
    std::string bytes;
    for (std::size_t k = 0; k < entries.count; ++k) {
      bytes += entries.at(k);
      bytes += "\r\n";
    }
    if (bytes.size() > byteLimit - written_) return makeError(path + ": No space left on device");
    written_ += bytes.size();
    files.emplace_back(path, std::move(bytes));
    return {};
  }

private:
  std::size_t calls_ = 0;
  std::size_t written_ = 0;
};

}  // namespace vornix::test
