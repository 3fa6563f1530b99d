#pragma once
// Reading and writing number files and reporting to standard error, shared by the commands.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "lists/list_ops.h"
#include "lists/number_list.h"
#include "platform/atomic_file.h"

namespace vornix::cli {

//! "vornix-cli: <text>" on standard error.
void reportError(std::string_view text);
//! A message of the window (UTF-8) on a line of its own on standard error.
void reportMessage(std::string_view text);
//! reportError(text) and a pointer to --help; returns kExitUsage.
int reportUsageError(std::string_view text);

//! The name that stands for standard input as IN and for standard output as OUT.
inline constexpr std::string_view kStandardStream = "-";

//! Reads `path` (standard input for "-") as an import into an empty list does: every line,
//! empty ones included, bytes unchanged. Reports a failure and returns false.
bool readNumbers(const std::string& path, NumberList& list, const Options& options);

//! Writes texts as an export does: each followed by CR LF (LF with --lf), bytes unchanged,
//! gathered into large blocks. The file appears at its path complete, on commit(), or not at all;
//! "-" is standard output, written into as it comes (a closed pipe is a failure of the write).
class NumberFileWriter final : public TextSink {
public:
  explicit NumberFileWriter(const Options& options);
  //! Reports a failure and returns false.
  bool open(const std::string& path);
  void put(std::string_view text) override;
  //! Writes bytes that already are whole lines, each ended by lineEnd().
  void putLines(std::string_view lines) override;
  std::string_view lineEnd() const override { return lineEnd_; }
  //! Whether a write has failed; commit() then reports it.
  bool failed() const { return !ok_; }
  //! Reports a failure (of any write so far) and returns false.
  bool commit();
  //! Drops what was written (see platform::AtomicFile::discard).
  void discard();
  //! Whether OUT is a device, FIFO or standard output written into directly: what went out
  //! cannot be dropped.
  bool writesInPlace() const { return toStandardOutput_ || file_.writesInPlace(); }

private:
  void flush();
  bool write(std::string_view bytes);

  platform::AtomicFile file_;
  bool toStandardOutput_ = false;
  int standardOutputError_ = 0;
  std::string_view lineEnd_;
  std::vector<char> block_;
  std::size_t used_ = 0;
  bool ok_ = true;
};

class ProgressBar;

//! Makes `lines` the entries [first, last) of `list`, each followed by `end`.
void makeLines(const NumberList& list, std::size_t first, std::size_t last, std::string_view end, std::string& lines);
//! Puts every entry of `list`, in list order, to an open `writer` (without committing it): the
//! lines are made on every thread, a large slice of the list at a time. `bar`, if given, is set
//! to `done` plus the entries put so far.
void putNumbers(NumberFileWriter& writer, const NumberList& list, ProgressBar* bar = nullptr, std::int64_t done = 0);
//! Writes every entry of `list`, in list order, to an open `writer` as putNumbers does and
//! commits it.
bool writeNumbers(NumberFileWriter& writer, const NumberList& list, const Options& options);
//! The same through a NumberFileWriter opened on `path`.
bool writeNumbers(const std::string& path, const NumberList& list, const Options& options);

}  // namespace vornix::cli
