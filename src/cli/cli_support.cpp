/*
 * Holds what the command-line tool's commands share: messages on standard error, the check whether
 * two names mean one file, the choice between memory and temporary files, and the reading and
 * writing of number lists. Failures are reported here, at the point where they occur, and callers
 * get a plain false. Output goes through a writer in three steps, open, finish and publish, and
 * the last two are separate so that two outputs can both be finished before either is published.
 * The name kStandardStream stands for standard input or output in most of these functions.
 */
#include "cli/cli_support.h"

#include <unistd.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "cli/progress_bar.h"
#include "lists/number_file.h"
#include "lists/spill.h"

namespace vornix::cli {

namespace fs = std::filesystem;

// Gives up an open progress bar before printing. The length goes with the text because a
// string_view need not end in a zero byte.
void reportError(std::string_view text) {
  ProgressBar::abandonOpen();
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

// The standard stream's name is looked up through the process's own descriptor, 0 for input and 1
// for output, so a redirected stream is identified as the file behind it. With FileRole::Named the
// same text is an ordinary file name.
std::optional<platform::FileIdentity> identifyArgument(const std::string& name, FileRole role) {
  if (name != kStandardStream || role == FileRole::Named) return platform::identifyFile(name);
  return platform::identifyFile(role == FileRole::In ? "/proc/self/fd/0" : "/proc/self/fd/1");
}

// False also when either file cannot be identified.
bool sameFile(const std::string& a, FileRole aRole, const std::string& b, FileRole bRole) {
  const std::optional<platform::FileIdentity> x = identifyArgument(a, aRole), y = identifyArgument(b, bRole);
  return x && y && platform::sameFile(*x, *y);
}

std::uint64_t memoryOf(const Options& options) {
  if (options.memory) return *options.memory;
  // Read once: the figure is asked for per group of partitions, and every part of a run plans
  // with the same one.
  static const std::uint64_t budget = defaultMemoryBudget();
  return budget;
}

// Only a regular file has a size to compare beforehand; for a stream, or a name that stat fails
// on, the answer is false.
bool fileBeyondMemory(const std::string& in, const Options& options) {
  struct stat st {};
  return in != kStandardStream && ::stat(in.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         static_cast<std::uint64_t>(st.st_size) > memoryOf(options);
}

// A missing file or a directory is no stream.
bool isStream(const std::string& in) {
  struct stat st {};
  return in == kStandardStream || (::stat(in.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode));
}

// The folder named in the options comes first, then the output's own folder if the output is a
// regular file or does not exist yet: "out/a.txt" gives "out", "a.txt" gives ".". For a device,
// standard output or no output at all it is TMPDIR, or /tmp when that is unset or empty.
std::string spillParent(const Options& options, const std::string& out) {
  if (options.temp) return *options.temp;
  struct stat st {};
  const bool replaced = !out.empty() && out != kStandardStream && (::stat(out.c_str(), &st) != 0 || S_ISREG(st.st_mode));
  if (replaced) {
    const std::string folder = std::filesystem::path(out).parent_path().string();
    return folder.empty() ? "." : folder;
  }
  const char* system = std::getenv("TMPDIR");
  return system && *system ? system : "/tmp";
}

// Stops at the first failure, so on false some of the partitions may not have been opened.
bool startSpill(SpillFolder& folder, std::initializer_list<SpillPartitions*> parts, const Options& options,
                const std::string& out) {
  if (Result<void> made = folder.create(spillParent(options, out)); !made) {
    reportError("cannot make a temporary folder: " + made.error());
    return false;
  }
  for (SpillPartitions* part : parts)
    if (Result<void> opened = part->open(); !opened) {
      reportError("cannot write temporary files: " + opened.error());
      return false;
    }
  return true;
}

bool finishSpill(std::initializer_list<SpillPartitions*> parts) {
  for (SpillPartitions* part : parts)
    if (Result<void> done = part->finish(); !done) {
      reportError("cannot write temporary files: " + done.error());
      return false;
    }
  return true;
}

// Gathers lines in `list` until they outgrow `room`, then calls `overflow` once and passes the
// gathered lines, and each later one, to `spill` in input order. With a room of 1600 bytes, 100
// entries stay in the list (16 * 100 = 1600) and the 101st starts the spilling. If `overflow`
// returns false, the lines that follow are ignored and the result is false, with no message from
// here.
bool readStreamWithin(const std::string& in, std::uint64_t room, NumberList& list,
                      const std::function<bool(const NumberList&)>& overflow,
                      const std::function<void(std::string_view)>& spill) {
  Result<int> opened = in == kStandardStream ? Result<int>(STDIN_FILENO) : openNumberFile(in);
  if (!opened) {
    reportError("cannot read " + opened.error());
    return false;
  }
  // Standard input was not opened here, so the guard gets -1 instead of its descriptor.
  const ClosesFile closes{in == kStandardStream ? -1 : opened.value()};
  bool spilling = false, dropped = false;
  auto take = [&](std::string_view line) {
    if (dropped) return;
    if (spilling) return spill(line);
    list.append(line);
    // A list entry takes 16 bytes (a long one more, in its arena).
    if (16 * static_cast<std::uint64_t>(list.size()) <= room) return;
    spilling = true;
    dropped = !overflow(list);
    if (dropped) return;
    for (std::size_t i = 0; i < list.size(); ++i) spill(list[i]);
    list = NumberList();
  };
  const std::string name = in == kStandardStream ? "standard input" : in;
  if (Result<void> read = forEachLineInStream(opened.value(), name, take); !read) {
    reportError("cannot read " + read.error());
    return false;
  }
  return !dropped;
}

// A failed opening is carried into `read`, so both kinds of failure are reported in one place at
// the end. Progress counts bytes, not entries: the total is the file's size, the position its
// offset after each round. done() is left to the caller.
bool forEachRound(const std::string& in, const std::function<void(std::span<NumberList>)>& round,
                  ProgressSink* progress) {
  Result<int> fd = openNumberFile(in);
  Result<void> read = fd ? Result<void>() : Result<void>(fd.failure());
  if (fd) {
    const ClosesFile closes{fd.value()};
    struct stat st {};
    if (progress) progress->start(::fstat(fd.value(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0);
    read = forEachNumberRound(fd.value(), in, EmptyLines::Keep, [&](std::span<NumberList> pieces) {
      round(pieces);
      if (progress) progress->position(static_cast<std::int64_t>(::lseek(fd.value(), 0, SEEK_CUR)));
    });
  }
  if (!read) reportError("cannot read " + read.error());
  return read.ok();
}

// Blank lines are kept as empty entries. The bar starts with a total of 0, since the number of
// entries is not known before reading.
bool readNumbers(const std::string& path, NumberList& list, const Options& options) {
  ProgressBar bar(options.progress, "reading");
  bar.start(0);
  Result<void> read = path == kStandardStream ? appendNumberStream(STDIN_FILENO, "standard input", list, EmptyLines::Keep)
                                              : appendNumberFile(path, list, EmptyLines::Keep);
  if (!read) {
    bar.abandon();
    reportError("cannot read " + read.error());
    return false;
  }
  bar.done();
  return true;
}

NumberFileWriter::NumberFileWriter(const Options& options)
    : lines_(options.lineFeedOnly ? std::string_view("\n") : std::string_view("\r\n"),
             LineWriter::Blocks::WrittenBehind) {}

bool NumberFileWriter::open(const std::string& path) {
  if (path == kStandardStream) {
    lines_.openStream(STDOUT_FILENO, "standard output");
    return true;
  }
  if (Result<void> opened = lines_.open(path); !opened) {
    reportError("cannot write " + opened.error());
    return false;
  }
  return true;
}

// Publishes only what was finished without an error.
bool NumberFileWriter::commit() { return finish() && publish(); }

bool NumberFileWriter::finish() {
  if (Result<void> finished = lines_.finish(); !finished) {
    reportError("cannot write " + finished.error());
    return false;
  }
  return true;
}

bool NumberFileWriter::publish() {
  if (Result<void> published = lines_.publish(); !published) {
    reportError("cannot write " + published.error());
    return false;
  }
  return true;
}

bool writeNumbers(const std::string& path, const NumberList& list, const Options& options) {
  NumberFileWriter writer(options);
  return writer.open(path) && writeNumbers(writer, list, options);
}

bool writeNumbers(NumberFileWriter& writer, const NumberList& list, const Options& options) {
  ProgressBar bar(options.progress, "writing");
  bar.start(static_cast<std::int64_t>(list.size()));
  putNumbers(writer.lines(), list, 0, {.progress = &bar});
  if (!writer.commit()) {
    bar.abandon();
    return false;
  }
  bar.done();
  return true;
}

//! Whether two OUTs lead to one file that writing both would spoil: the same regular file, or
//! the same name yet to be made, by whatever names (links, "..", "-" for a standard output that
//! is such a file). A device or FIFO, and standard output named twice, take both one after the other.
bool spoilEachOther(const std::string& firstPath, const std::string& secondPath) {
  if (firstPath == kStandardStream && secondPath == kStandardStream) return false;
  const std::optional<platform::FileIdentity> first = identifyArgument(firstPath, FileRole::Out);
  const std::optional<platform::FileIdentity> second = identifyArgument(secondPath, FileRole::Out);
  // If either identity is unknown, the two count as separate files.
  return first && second && platform::sameFile(*first, *second) && (!first->exists || first->regular);
}

// Both outputs are finished before either is published, so a write error in the second leaves the
// first unpublished too. An output marked as in place is neither finished nor published here.
bool commitBoth(NumberFileWriter& firstOut, const std::string& firstPath, bool firstInPlace,
                NumberFileWriter& secondOut, const std::string& secondPath, bool secondInPlace) {
  std::error_code ec;
  // Must be asked before publishing, which makes the file exist. If the check itself fails, the
  // file counts as not new, so it is not deleted below.
  const bool firstIsNew = !firstInPlace && !fs::exists(firstPath, ec) && !ec;
  // A writer that is not published removes its temporary file when it goes.
  if (!firstInPlace && !firstOut.finish()) return false;
  if (!secondInPlace && !secondOut.finish()) return false;
  if (!firstInPlace && !firstOut.publish()) return false;
  if (!secondInPlace && !secondOut.publish()) {
    // The second could not be published, so a first output that this run created is taken away
    // again; canonical() follows links, so the file itself goes and not a link to it. A file that
    // was there before has already been replaced, which leaves only telling the user.
    if (firstIsNew) fs::remove(fs::canonical(firstPath, ec), ec);
    else if (!firstInPlace) reportError(firstPath + " holds the output of this run; " + secondPath + " was not written");
    return false;
  }
  return true;
}

}  // namespace vornix::cli
