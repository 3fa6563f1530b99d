#pragma once
// Files of numbers whose lines are all short digit texts (every phone number), read as one 8-byte
// word a line instead of a list's 16-byte entry: half the memory of a list of the same lines. A
// file with any other line is left to the list (lists/number_file.h).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lists/line_writer.h"
#include "lists/number_file.h"
#include "lists/number_list.h"
#include "platform/result.h"

namespace vornix {

//! What readWordFile makes of a line.
enum class LineWord {
  Text,      //!< the text's digit key, from which wordText gives the text back exactly
  Distinct,  //!< the same under the text's de-duplication bucket (the top byte), runs by bucket
  Value,     //!< the text's value (numberValue) above its length (the low 4 bits)
};

//! A file whose lines are all short digit texts, as one word a line instead of a list: half the
//! memory of a list of the same lines. The words are in runs: one in file order, random runs
//! for the shuffle, or runs by de-duplication bucket (in no order within a run).
struct WordFile {
  LineWord kind = LineWord::Text;
  std::vector<std::uint64_t, UninitializedAllocator<std::uint64_t>> words;
  std::vector<std::size_t> runStart;  //!< runs + 1: run r is words [runStart[r], runStart[r + 1])
  //! Where given, run r ends at runEnd[r] instead (runStart then holds as many starts), and
  //! `words` has unused room between runs: Distinct words, whose bucket b is runs b and 256 + b
  //! (a region of its own, and what did not fit there).
  std::vector<std::size_t> runEnd;
};

//! The word of `kind` of a text of at most 12 decimal digits.
std::uint64_t textWord(LineWord kind, std::string_view text);
//! The text of a word of `kind`, into `bytes`.
std::string_view wordText(LineWord kind, std::uint64_t word, char (&bytes)[12]);
//! Makes `lines` the texts of words[0, count) of `kind`, each followed by `end`; with
//! `skipRepeats` a word equal to the one before it is left out. Returns the number of lines.
std::size_t makeWordLines(LineWord kind, const std::uint64_t* words, std::size_t count, std::string_view end,
                          bool skipRepeats, std::string& lines);

//! Puts the texts of the words of `file`, in order, to an open `writer` (without committing it),
//! as putNumbers puts a list's: the lines are made on every thread, a large slice at a time.
void putWords(LineWriter& writer, const WordFile& file);

//! For the shuffle, words that readWordFile scatters as it reads them into random runs of
//! about `wordsPerRun` (shuffleRuns then shuffles each run): each word's run is drawn for it
//! alone, by generators seeded in a fixed order from `seed`, whatever the thread count.
struct RandomRuns {
  std::uint64_t seed;
  std::size_t wordsPerRun;
};

//! Reads the regular file open at `fd`, from where it stands to its end, as words when every
//! line (line breaks as for appendNumberStream, empty lines kept) is empty or up to 12 decimal
//! digits and no zero byte ends the text. No value, and the descriptor left where it stood, when
//! it is no regular file or another line comes: read it as a list then.
Result<std::optional<WordFile>> readWordFile(int fd, const std::string& name, LineWord kind,
                                             std::size_t blockSize = kNumberFileBlockSize,
                                             std::optional<RandomRuns> randomRuns = std::nullopt);

}  // namespace vornix
