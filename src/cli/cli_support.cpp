#include "cli/cli_support.h"

#include <cstdio>
#include <cstring>

#include "cli/progress_bar.h"
#include "lists/number_file.h"

namespace vornix::cli {
namespace {

//! Bytes gathered before one write: the output goes out in large blocks, not line by line.
constexpr std::size_t kWriteBlock = std::size_t{1} << 20;
//! Entries between two updates of the writing bar.
constexpr std::size_t kWriteProgressStep = std::size_t{1} << 16;

}  // namespace

void reportError(std::string_view text) {
  std::fprintf(stderr, "vornix-cli: %.*s\n", static_cast<int>(text.size()), text.data());
}

void reportMessage(std::string_view text) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

int reportUsageError(std::string_view text) {
  reportError(text);
  std::fputs("Try 'vornix-cli --help'.\n", stderr);
  return kExitUsage;
}

bool readNumbers(const std::string& path, NumberList& list, const Options& options) {
  ProgressBar bar(options.progress, "reading");
  bar.start(0);
  if (Result<void> read = appendNumberFile(path, list, EmptyLines::Keep); !read) {
    bar.abandon();
    reportError("cannot read " + read.error());
    return false;
  }
  bar.done();
  return true;
}

NumberFileWriter::NumberFileWriter(const Options& options)
    : lineEnd_(options.lineFeedOnly ? std::string_view("\n") : std::string_view("\r\n")), block_(kWriteBlock) {}

bool NumberFileWriter::open(const std::string& path) {
  used_ = 0;
  ok_ = true;
  if (Result<void> opened = file_.open(path); !opened) {
    reportError("cannot write " + opened.error());
    return false;
  }
  return true;
}

void NumberFileWriter::put(std::string_view text) {
  const std::size_t need = text.size() + lineEnd_.size();
  if (used_ + need > block_.size()) flush();
  if (need > block_.size()) {  // an entry longer than a block goes out on its own
    ok_ = ok_ && file_.write(text) && file_.write(lineEnd_);
    return;
  }
  char* at = block_.data() + used_;
  std::memcpy(at, text.data(), text.size());
  std::memcpy(at + text.size(), lineEnd_.data(), lineEnd_.size());
  used_ += need;
}

void NumberFileWriter::putLines(std::string_view lines) {
  flush();
  ok_ = ok_ && file_.write(lines);
}

void NumberFileWriter::flush() {
  if (used_ && ok_) ok_ = file_.write(std::string_view(block_.data(), used_));
  used_ = 0;
}

bool NumberFileWriter::commit() {
  flush();
  // commit() reports the first failed write, and removes the temporary file on any failure.
  if (Result<void> committed = file_.commit(); !committed) {
    reportError("cannot write " + committed.error());
    return false;
  }
  return true;
}

void NumberFileWriter::discard() {
  used_ = 0;
  file_.discard();
}

bool writeNumbers(const std::string& path, const NumberList& list, const Options& options) {
  NumberFileWriter writer(options);
  return writer.open(path) && writeNumbers(writer, list, options);
}

bool writeNumbers(NumberFileWriter& writer, const NumberList& list, const Options& options) {
  ProgressBar bar(options.progress, "writing");
  bar.start(static_cast<std::int64_t>(list.size()));
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (k % kWriteProgressStep == 0) bar.position(static_cast<std::int64_t>(k));
    writer.put(list[k]);
  }
  if (!writer.commit()) {
    bar.abandon();
    return false;
  }
  bar.done();
  return true;
}

}  // namespace vornix::cli
