// The number-file reader against the plain line rules: the text is fed to the line splitter in
// blocks of random sizes (empty ones too) and read from a file with a random block size, with
// and without a line-length limit; every reading must give the model's lines, fail at the
// model's overlong line, and leave the list as it was when it fails. A file is read in pieces of
// its own, a pipe as it comes: both are read. A file of short digit lines read as words gives
// the model's lines; any other file is left to the list.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/line_splitter.h"
#include "fuzz_support.h"
#include "lists/number_file.h"
#include "lists/words/word_file.h"

using namespace vornix;
using vornix::fuzz::check;

namespace {

struct Expected {
  std::vector<std::string> lines;  //!< the lines handed out before any overlong line
  std::size_t overlong = 0;        //!< the number of the first overlong line, 0 for none
};

Expected expected(std::string_view text, std::size_t maxLine) {
  Expected e;
  for (std::string& line : fuzz::modelLines(text)) {
    if (line.size() > maxLine) {
      e.overlong = e.lines.size() + 1;
      break;
    }
    e.lines.push_back(std::move(line));
  }
  return e;
}

std::string describe(const std::vector<std::string>& lines) {
  std::string out = std::to_string(lines.size()) + " lines:";
  for (std::size_t i = 0; i < lines.size() && i < 8; ++i) out += " " + fuzz::shown(lines[i]);
  return out;
}

void checkLines(const std::vector<std::string>& got, const Expected& want, const std::string& how) {
  check(got == want.lines, how + ": got " + describe(got) + ", the rules give " + describe(want.lines));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  const std::size_t limitChoice = in.byte() % 24;
  const std::size_t maxLine = limitChoice < 20 ? limitChoice : kMaxEntryBytes;
  const std::size_t blockSize = 1 + in.byte() % 64;
  std::uint32_t seed = in.byte() | std::uint32_t{in.byte()} << 8;
  const std::string_view text = in.rest();
  const Expected want = expected(text, maxLine);

  // The splitter fed in blocks of 0 to 31 bytes.
  {
    LineSplitter splitter(maxLine);
    std::vector<std::string> got;
    auto sink = [&](std::string_view line) { got.emplace_back(line); };
    std::size_t at = 0;
    while (at < text.size()) {
      seed = seed * 1103515245u + 12345u;
      const std::size_t n = std::min<std::size_t>((seed >> 16) % 32, text.size() - at);
      splitter.feed(text.substr(at, n), sink);
      at += n;
    }
    if (!splitter.overlongLine()) splitter.finish(sink);
    checkLines(got, want, "splitter in random blocks");
    check(splitter.overlongLine() == want.overlong,
          "overlong line " + std::to_string(splitter.overlongLine()) + ", the rules give " + std::to_string(want.overlong));
  }

  const fuzz::MemoryFile file(text);
  const std::string limitText =
      maxLine == kMaxEntryBytes ? "4 GiB or longer" : "longer than " + std::to_string(maxLine) + " bytes";
  const std::string overlongError = file.path() + ": line " + std::to_string(want.overlong) + " is " + limitText;
  {
    std::vector<std::string> got;
    const Result<void> r = forEachLineInFile(
        file.path(), [&](std::string_view line) { got.emplace_back(line); }, blockSize, maxLine);
    checkLines(got, want, "forEachLineInFile, blocks of " + std::to_string(blockSize));
    check(r.ok() == (want.overlong == 0), "forEachLineInFile: " + (r.ok() ? std::string("no error") : r.error()));
    if (!r.ok()) check(r.error() == overlongError, "forEachLineInFile error: " + r.error());
  }
  // The list read, after an entry that was there before, and the result of the reading.
  auto checkRead = [&](const Result<void>& r, const NumberList& list, EmptyLines empties, std::string how) {
    if (empties == EmptyLines::Skip) how += " skipping empty lines";
    std::vector<std::string> got;
    for (std::size_t i = 0; i < list.size(); ++i) got.emplace_back(list[i]);
    Expected whole;
    whole.lines.push_back("keep");
    if (want.overlong == 0) {
      for (const std::string& line : want.lines)
        if (empties == EmptyLines::Keep || !line.empty()) whole.lines.push_back(line);
    }
    checkLines(got, whole, how);
    check(r.ok() == (want.overlong == 0), how + ": " + (r.ok() ? std::string("no error") : r.error()));
    if (!r.ok()) check(r.error() == overlongError, how + " error: " + r.error());
  };
  for (const EmptyLines empties : {EmptyLines::Keep, EmptyLines::Skip}) {
    NumberList list;
    list.append("keep");
    checkRead(appendNumberFile(file.path(), list, empties, blockSize, maxLine), list, empties, "appendNumberFile");
  }
  // As words: the model's lines exactly when each is empty or up to 12 digits and no zero byte
  // ends the text.
  {
    bool digits = text.find('\0') == std::string_view::npos;
    for (const std::string& line : fuzz::modelLines(text))
      digits = digits && line.size() <= 12 && line.find_first_not_of("0123456789") == std::string::npos;
    const int fd = ::open(file.path().c_str(), O_RDONLY);
    check(fd >= 0, "cannot open the file");
    Result<std::optional<WordFile>> r = readWordFile(fd, file.path(), LineWord::Text, blockSize);
    ::close(fd);
    check(r.ok(), "readWordFile: " + (r.ok() ? std::string() : r.error()));
    check(r.value().has_value() == digits,
          digits ? "readWordFile left digit lines to the list" : "readWordFile took other lines");
    if (r.value()) {
      std::vector<std::string> got;
      char bytes[12];
      for (const std::uint64_t w : r.value()->words) got.emplace_back(wordText(LineWord::Text, w, bytes));
      checkLines(got, Expected{fuzz::modelLines(text), 0}, "readWordFile, blocks of " + std::to_string(blockSize));
    }
  }
  // The same text through a pipe that holds all of it (made as large as it takes).
  int ends[2];
  check(::pipe(ends) == 0, "no pipe");
  if ((text.size() <= 65536 || ::fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(text.size())) >= 0) &&
      ::write(ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size())) {
    ::close(ends[1]);
    const EmptyLines empties = blockSize % 2 ? EmptyLines::Keep : EmptyLines::Skip;
    NumberList list;
    list.append("keep");
    checkRead(appendNumberStream(ends[0], file.path(), list, empties, blockSize, maxLine), list, empties,
              "appendNumberStream from a pipe");
  } else {
    ::close(ends[1]);
  }
  ::close(ends[0]);
  return 0;
}
