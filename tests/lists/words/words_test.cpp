// Files of digit lines as words give what the list of the same lines gives, on every thread
// count: read in file order, sorted, de-duplicated, filtered and shuffled; any other file is
// left to the list.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lists/list_ops.h"
#include "lists/number_file.h"
#include "lists/parallel.h"
#include "lists/parallel_inputs.h"
#include "lists/words/word_file.h"
#include "lists/words/word_ops.h"
#include "support/pipe_feed.h"
#include "support/temp_dir.h"

namespace vornix {
namespace {

//! The inputs whose every line is empty or up to 12 digits, which are read as words.
std::vector<Input> digitInputs() {
  std::vector<Input> digits;
  for (const Input& input : allInputs()) {
    Input only{input.name, {}};
    for (const std::string& t : input.texts)
      if (t.size() <= 12 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        only.texts.push_back(t);
    if (only.texts.size() == input.texts.size() || !only.texts.empty()) digits.push_back(std::move(only));
  }
  return digits;
}

//! The words of the file at `path`, with the reading's blocks of `block` bytes; no value when
//! it is read as a list (the descriptor is then where it was).
std::optional<WordFile> wordsOf(const std::string& path, LineWord kind, std::size_t block = kNumberFileBlockSize) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  Result<std::optional<WordFile>> read = readWordFile(fd, path, kind, block);
  EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.error());
  if (read.ok() && !read.value()) {
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);
  }
  ::close(fd);
  return read.ok() ? std::move(read.value()) : std::nullopt;
}

TEST(ParallelListWork, FilesOfDigitLinesAsWordsGiveTheListsResults) {
  // Read in file order, sorted, de-duplicated and filtered, the words give what the list of the
  // same lines gives, on every thread count and around the reader's piece edges.
  test::TempDir dir;
  for (const Input& input : digitInputs()) {
    SCOPED_TRACE(input.name);
    const std::string path = dir.write("in.txt", fileOf(input.texts));
    NumberList list = listOf(input.texts), sorted = listOf(input.texts);
    ASSERT_TRUE(sortNumbers(sorted));
    CollectTexts distinct;
    const Result<std::size_t> listed = forEachDistinct(list, distinct);
    ASSERT_TRUE(listed);
    // The filter leaves out a third of the texts, some of them as other texts ("x" after them).
    Texts leaveOut;
    for (std::size_t i = 0; i < input.texts.size(); i += 3) leaveOut.push_back(input.texts[i] + (i % 2 ? "" : "x"));
    const std::string filterFile = dir.write("filter.txt", fileOf(leaveOut));
    NumberList filtered = listOf(input.texts);
    ASSERT_TRUE(filterNumbers(filtered, filterFile));
    for (unsigned threads : {1u, 2u, 3u, 7u, 16u}) {
      SCOPED_TRACE(testing::Message() << threads << " threads");
      Threads scope(threads);
      for (std::size_t block : {std::size_t{61}, std::size_t{1000}, kNumberFileBlockSize}) {
        SCOPED_TRACE(block);
        std::optional<WordFile> text = wordsOf(path, LineWord::Text, block);
        ASSERT_TRUE(text.has_value());
        EXPECT_TRUE(textsOf(*text) == input.texts);
        std::optional<WordFile> value = wordsOf(path, LineWord::Value, block);
        ASSERT_TRUE(value.has_value());
        ASSERT_TRUE(sortValueWords(*value));
        EXPECT_TRUE(textsOf(*value) == contents(sorted));
        std::optional<WordFile> keyed = wordsOf(path, LineWord::Distinct, block);
        ASSERT_TRUE(keyed.has_value());
        CollectTexts fromWords;
        const Result<std::size_t> worded = forEachDistinctWord(*keyed, fromWords);
        ASSERT_TRUE(worded);
        EXPECT_EQ(worded.value(), listed.value());
        EXPECT_TRUE(fromWords.texts == distinct.texts);
        const Result<std::size_t> left = filterWords(*text, filterFile);
        ASSERT_TRUE(left);
        EXPECT_EQ(left.value(), input.texts.size() - filtered.size());
        EXPECT_TRUE(textsOf(*text) == contents(filtered));
      }
    }
  }
}

//! The calls of a progress sink as text ("start 10", "position 501"); sets a stop flag at the
//! position call numbered `stopAt` (1-based).
class CallsSink final : public ProgressSink {
public:
  std::vector<std::string> calls;
  StopFlag stop{false};
  int stopAt = 0;
  void start(std::int64_t total) override { calls.push_back("start " + std::to_string(total)); }
  void position(std::int64_t reached) override {
    calls.push_back("position " + std::to_string(reached));
    if (static_cast<int>(calls.size()) == stopAt) stop = true;
  }
  void done() override { calls.push_back("done"); }
};

//! Each bucket's texts and copies as a tally hands them on, a vector a bucket (one thread each).
class BucketTally final : public CopiesSink {
public:
  std::vector<Texts> texts = std::vector<Texts>(256);
  std::vector<std::vector<std::size_t>> copies = std::vector<std::vector<std::size_t>>(256);
  void put(std::size_t bucket, std::string_view text, std::size_t n) override {
    texts[bucket].emplace_back(text);
    copies[bucket].push_back(n);
  }
};

TEST(ParallelListWork, TheTallyOfWordsHandsOnEachDistinctTextWithItsCopies) {
  // Repeats of one number and of many, empty lines: the tally gives de-duplication's texts in
  // its order, each with the count of its lines, and the progress of forEachDistinctWord without
  // its start; a stop gives a Stopped error, no count.
  test::TempDir dir;
  Texts lines = mixedTexts(40000, 7);
  lines.erase(std::remove_if(lines.begin(), lines.end(), [](const std::string& t) {
                return t.size() > 12 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
              }), lines.end());
  lines.insert(lines.end(), 3000, "13800138000");
  const std::string path = dir.write("in.txt", fileOf(lines));
  std::map<std::string, std::size_t> counts;
  for (const std::string& line : lines) ++counts[line];
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    Threads scope(threads);
    std::optional<WordFile> words = wordsOf(path, LineWord::Distinct);
    ASSERT_TRUE(words.has_value());
    CollectTexts distinct;
    CallsSink deduped;
    ASSERT_TRUE(forEachDistinctWord(*words, distinct, {.progress = &deduped, .step = 1000}));
    words = wordsOf(path, LineWord::Distinct);
    BucketTally tally;
    CallsSink tallied;
    const Result<std::size_t> removed = tallyDistinctWords(*words, tally, {.progress = &tallied, .step = 1000});
    ASSERT_TRUE(removed);
    Texts inOrder;
    std::size_t copies = 0;
    for (std::size_t b = 0; b < 256; ++b) {
      inOrder.insert(inOrder.end(), tally.texts[b].begin(), tally.texts[b].end());
      for (std::size_t k = 0; k < tally.texts[b].size(); ++k) {
        EXPECT_EQ(tally.copies[b][k], counts[tally.texts[b][k]]);
        copies += tally.copies[b][k];
      }
    }
    EXPECT_TRUE(inOrder == distinct.texts);
    EXPECT_EQ(copies, lines.size());
    EXPECT_EQ(removed.value(), lines.size() - distinct.texts.size());
    deduped.calls.erase(deduped.calls.begin());
    EXPECT_EQ(tallied.calls, deduped.calls);

    words = wordsOf(path, LineWord::Distinct);
    BucketTally stopped;
    CallsSink stopping;
    stopping.stopAt = 3;
    const Result<std::size_t> r = tallyDistinctWords(*words, stopped, {&stopping, &stopping.stop, 1000});
    ASSERT_FALSE(r) << "a stop gives no count";
    EXPECT_EQ(r.errorKind(), ErrorKind::Stopped);
  }
}

TEST(ParallelListWork, OtherFilesAreLeftToTheListAndAMissingFilterFileFails) {
  test::TempDir dir;
  const std::string numbers = "13800138000\r\n\n0\r007\n";
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"a line of letters", numbers + "13800x38000\n" + numbers},
      {"a sign", numbers + "+8613800138000\n"},
      {"13 digits", numbers + "1380013800012\n"},
      {"a zero byte", numbers + "138" + std::string(1, '\0') + "00\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write("in.txt", c.bytes);
    for (LineWord kind : {LineWord::Text, LineWord::Value, LineWord::Distinct})
      for (std::size_t block : {std::size_t{5}, kNumberFileBlockSize}) EXPECT_FALSE(wordsOf(path, kind, block));
  }
  // A filter file that cannot be read fails the filter and leaves the words alone.
  std::optional<WordFile> words = wordsOf(dir.write("in.txt", numbers), LineWord::Text);
  ASSERT_TRUE(words.has_value());
  const Result<std::size_t> missing = filterWords(*words, dir.file("missing.txt"));
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("missing.txt"), std::string::npos) << missing.error();
  EXPECT_EQ(words->words.size(), 4u);
  // Nor is a pipe read as words: it can be read only once.
  const Result<std::optional<WordFile>> piped =
      test::readThroughPipe(numbers, [](int fd) { return readWordFile(fd, "pipe", LineWord::Text); });
  ASSERT_TRUE(piped.ok());
  EXPECT_FALSE(piped.value());
}

TEST(ParallelListWork, ShuffleOfWordsWithOneSeed) {
  test::TempDir dir;
  for (const Input& input : digitInputs()) {
    SCOPED_TRACE(input.name);
    const std::string path = dir.write("in.txt", fileOf(input.texts));
    Texts one;
    for (unsigned threads = 1; threads <= kMostThreads; ++threads) {
      Threads scope(threads);
      std::optional<WordFile> words = wordsOf(path, LineWord::Text);
      ASSERT_TRUE(words.has_value());
      ASSERT_TRUE(shuffleWords(*words, 2024));
      Texts shuffled = textsOf(*words);
      // Scattered into runs as they are read, with runs small enough to make many.
      const int fd = ::open(path.c_str(), O_RDONLY);
      Result<std::optional<WordFile>> read = readWordFile(fd, path, LineWord::Text, 1000, RandomRuns{7, 100});
      ::close(fd);
      ASSERT_TRUE(read.ok() && read.value());
      ASSERT_TRUE(shuffleRuns(*read.value(), 8));
      shuffled.push_back("--");
      for (std::string& t : textsOf(*read.value())) shuffled.push_back(std::move(t));
      if (threads == 1) {
        Texts sortedIn = input.texts, sortedOut = shuffled;
        for (const std::string& t : input.texts) sortedIn.push_back(t);
        sortedIn.push_back("--");
        std::sort(sortedIn.begin(), sortedIn.end());
        std::sort(sortedOut.begin(), sortedOut.end());
        EXPECT_TRUE(sortedOut == sortedIn);
        one = std::move(shuffled);
      } else {
        EXPECT_TRUE(shuffled == one) << threads << " threads";
      }
    }
  }
}

}  // namespace
}  // namespace vornix
