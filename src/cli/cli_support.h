#pragma once
// Reading and writing number files and reporting to standard error, shared by the commands.

#include <cstddef>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/commands.h"
#include "lists/list_ops.h"
#include "lists/number_file.h"
#include "lists/number_list.h"
#include "lists/words/word_file.h"
#include "platform/atomic_file.h"
#include "platform/same_file.h"

namespace vornix::cli {

//! "vornix-cli: <text>" on standard error.
void reportError(std::string_view text);
//! A message of the window (UTF-8) on a line of its own on standard error.
void reportMessage(std::string_view text);
//! reportError(text) and a pointer to --help; returns kExitUsage.
int reportUsageError(std::string_view text);

//! The name that stands for standard input as IN and for standard output as OUT.
inline constexpr std::string_view kStandardStream = "-";

//! What a command's file name stands for: "-" is standard input as an IN and standard output as
//! an OUT; a file that is only ever named (a filter file) is the file of that name.
enum class FileRole { In, Out, Named };

//! Whether two of a command's file names lead to one file (platform::identifyFile, "-" by its
//! role); false when either cannot be told.
bool sameFile(const std::string& a, FileRole aRole, const std::string& b, FileRole bRole);
//! What a command's file name leads to, "-" by its role; nothing when it cannot be told.
std::optional<platform::FileIdentity> identifyArgument(const std::string& name, FileRole role);

//! Reads `path` (standard input for "-") as an import into an empty list does: every line,
//! empty ones included, bytes unchanged. Reports a failure and returns false.
bool readNumbers(const std::string& path, NumberList& list, const Options& options);

//! Reads the regular file at `path` as words (see readWordFile) when all its lines are short
//! digit texts, into `words`; leaves `words` empty for standard input and for any other file,
//! which is then read as a list. Reports a failure and returns false.
bool readWords(const std::string& path, LineWord kind, std::optional<WordFile>& words, const Options& options,
               std::optional<RandomRuns> randomRuns = std::nullopt);

//! Writes texts as an export does: each followed by CR LF (LF with --lf), bytes unchanged,
//! gathered into large blocks. The file appears at its path complete, on commit(), or not at all;
//! "-" is standard output, written into as it comes (a closed pipe is a failure of the write).
//! Full blocks are written on a thread of the writer's own, in order, while the caller goes on
//! making the next ones.
class NumberFileWriter final : public TextSink {
public:
  explicit NumberFileWriter(const Options& options);
  ~NumberFileWriter() override;
  NumberFileWriter(const NumberFileWriter&) = delete;
  NumberFileWriter& operator=(const NumberFileWriter&) = delete;
  //! Reports a failure and returns false.
  bool open(const std::string& path);
  void put(std::string_view text) override;
  //! Writes bytes that already are whole lines, each ended by lineEnd(); a large piece is
  //! handed on as it is, leaving `lines` empty.
  void putLines(std::string& lines) override;
  std::string_view lineEnd() const override { return lineEnd_; }
  //! Whether a write has failed (so far as the blocks handed on have been written); commit()
  //! then reports it.
  bool failed() const { return !ok_.load(std::memory_order_relaxed); }
  //! Reports a failure (of any write so far) and returns false: finish(), then publish().
  bool commit();
  //! Writes out everything and syncs it under the temporary name (what goes into a device, FIFO
  //! or standard output is done then). Reports a failure, which removes the temporary file, and
  //! returns false.
  bool finish();
  //! After finish(): renames the file into place. Reports a failure and returns false.
  bool publish();
  //! Drops what was written (see platform::AtomicFile::discard).
  void discard();
  //! Whether OUT is a device, FIFO or standard output written into directly: what went out
  //! cannot be dropped.
  bool writesInPlace() const { return toStandardOutput_ || file_.writesInPlace(); }

private:
  //! Makes room in the block for `more` bytes, handing it on first when they would not fit.
  void gather(std::size_t more);
  //! Hands the block gathered so far to the writing thread (started at the first block).
  void flush();
  //! Waits until every block handed on is written, and ends the writing thread.
  void drain();
  void writeBlocks();
  //! Writes the block gathered so far on the calling thread.
  void writeHere();
  bool write(std::string_view bytes);

  platform::AtomicFile file_;
  bool toStandardOutput_ = false;
  int standardOutputError_ = 0;  //!< written by the writing thread; read once it has ended
  std::string_view lineEnd_;
  std::string block_;  //!< being gathered
  std::atomic<bool> ok_{true};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> queued_;   //!< handed on, oldest first (under the mutex)
  std::size_t queuedBytes_ = 0;      //!< their bytes, the one being written included (under the mutex)
  std::vector<std::string> spare_;   //!< written blocks, for reuse (under the mutex)
  bool closing_ = false;             //!< under the mutex
  std::thread thread_;
};

class ProgressBar;

//! Makes `lines` the entries [first, last) of `list`, each followed by `end`.
void makeLines(const NumberList& list, std::size_t first, std::size_t last, std::string_view end, std::string& lines);
//! Puts every entry of `list`, in list order, to an open `writer` (without committing it): the
//! lines are made on every thread, a large slice of the list at a time. `bar`, if given, is set
//! to `done` plus the entries put so far.
void putNumbers(NumberFileWriter& writer, const NumberList& list, ProgressBar* bar = nullptr, std::int64_t done = 0);
//! putNumbers for the texts of the words of `file`, in order.
void putWords(NumberFileWriter& writer, const WordFile& file);
//! Writes the texts of the words of `file` to an open `writer` as putWords does and commits it.
bool writeWords(NumberFileWriter& writer, const WordFile& file, const Options& options);
//! The same through a NumberFileWriter opened on `path`.
bool writeWords(const std::string& path, const WordFile& file, const Options& options);
//! Writes every entry of `list`, in list order, to an open `writer` as putNumbers does and
//! commits it.
bool writeNumbers(NumberFileWriter& writer, const NumberList& list, const Options& options);
//! The same through a NumberFileWriter opened on `path`.
bool writeNumbers(const std::string& path, const NumberList& list, const Options& options);

}  // namespace vornix::cli
