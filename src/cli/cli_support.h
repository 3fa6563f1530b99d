#pragma once
// Reading and writing number files and reporting to standard error, shared by the commands.

#include <cstddef>
#include <cstdint>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "lists/line_writer.h"
#include "lists/list_ops.h"
#include "lists/number_file.h"
#include "lists/number_list.h"
#include "lists/spill.h"
#include "platform/same_file.h"
#include "platform/thread.h"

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

//! The memory a command may hold: --memory, else defaultMemoryBudget() as first read in this run.
std::uint64_t memoryOf(const Options& options);
//! Whether IN is a regular file larger than the memory allowed.
bool fileBeyondMemory(const std::string& in, const Options& options);
//! Whether IN is a stream (standard input, a FIFO, a device): read once, its size unknown.
bool isStream(const std::string& in);
//! Reads the regular file IN a round at a time, each round's pieces to `round`; `progress`, where
//! given, gets start(IN's bytes) and position(bytes read) after each round. Reports a failure
//! and returns false.
bool forEachRound(const std::string& in, const std::function<void(std::span<NumberList>)>& round,
                  ProgressSink* progress = nullptr);
//! The folder the temporary folder of a command is made in: --temp, else OUT's folder, else
//! (standard output, a device or FIFO, no OUT at all) the system's.
std::string spillParent(const Options& options, const std::string& out);
//! Makes `folder` in spillParent(options, out) and opens the files of each of `parts`. Reports a
//! failure ("cannot make a temporary folder: …", "cannot write temporary files: …") and returns
//! false.
bool startSpill(SpillFolder& folder, std::initializer_list<SpillPartitions*> parts, const Options& options,
                const std::string& out);
//! Writes out the files of each of `parts`. Reports a failure and returns false.
bool finishSpill(std::initializer_list<SpillPartitions*> parts);

//! Reads the stream IN into `list` while it takes no more than `room` bytes. Past that,
//! `overflow(list)` is called once with what was read, to start the spill (false: it could not,
//! and reported why; the rest is dropped); then every entry of `list`, which is emptied, and
//! every later line go to `spill(line)`. Reports a read failure and returns false.
bool readStreamWithin(const std::string& in, std::uint64_t room, NumberList& list,
                      const std::function<bool(const NumberList&)>& overflow,
                      const std::function<void(std::string_view)>& spill);

//! An OUT of a command: texts written as lines, as an export writes them (each followed by CR LF,
//! LF with --lf, bytes unchanged) by the lists' LineWriter, full blocks on a thread of its own
//! while the command goes on making the next ones. The file appears at its path complete, on
//! commit(), or not at all; "-" is standard output, written into as it comes (a closed pipe is a
//! failure of the write). Failures are reported.
class NumberFileWriter final : public TextSink {
public:
  explicit NumberFileWriter(const Options& options);
  //! Reports a failure and returns false.
  bool open(const std::string& path);
  void put(std::string_view text) override { lines_.put(text); }
  void putLines(std::string& lines) override { lines_.putLines(lines); }
  std::string_view lineEnd() const override { return lines_.lineEnd(); }
  //! Whether a write has failed (so far as the blocks handed on have been written); commit()
  //! then reports it.
  bool failed() const { return lines_.failed(); }
  //! Reports a failure (of any write so far) and returns false: finish(), then publish().
  bool commit();
  //! Writes out everything and syncs it under the temporary name (what goes into a device, FIFO
  //! or standard output is done then). Reports a failure, which removes the temporary file, and
  //! returns false.
  bool finish();
  //! After finish(): renames the file into place. Reports a failure and returns false.
  bool publish();
  //! Drops what was written (see platform::AtomicFile::discard).
  void discard() { lines_.discard(); }
  //! Whether OUT is a device, FIFO or standard output written into directly: what went out
  //! cannot be dropped.
  bool writesInPlace() const { return lines_.writesInPlace(); }
  //! The writer itself, for the lists' and the words' writing on every thread.
  LineWriter& lines() { return lines_; }

private:
  LineWriter lines_;
};

//! Writes every entry of `list`, in list order, to an open `writer` (putNumbers) and commits it.
bool writeNumbers(NumberFileWriter& writer, const NumberList& list, const Options& options);
//! The same through a NumberFileWriter opened on `path`.
bool writeNumbers(const std::string& path, const NumberList& list, const Options& options);

//! Whether two OUTs lead to one file that writing both would spoil: the same regular file, or
//! the same name yet to be made, by whatever names (links, "..", "-" for a standard output that
//! is such a file). A device or FIFO, and standard output named twice, take both one after the
//! other.
bool spoilEachOther(const std::string& firstPath, const std::string& secondPath);

//! Commits two outputs, both or neither as far as can be known before the first rename: both
//! are written out and synced under their temporary names first, and only then renamed into
//! place, the first first. Should the second's rename then fail, a first that did not exist
//! before is removed again (one that replaced a file keeps the new text, and the error says so).
//! What went into a device or FIFO was committed as it was written (`firstInPlace`,
//! `secondInPlace`: as the outputs were opened). Reports a failure and returns false.
bool commitBoth(NumberFileWriter& firstOut, const std::string& firstPath, bool firstInPlace,
                NumberFileWriter& secondOut, const std::string& secondPath, bool secondInPlace);

}  // namespace vornix::cli
