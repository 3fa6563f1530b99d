// The list work on every thread count gives what one thread gives: the reader, de-duplication,
// sort, filter and shuffle over inputs of every kind of entry and of sizes around the sizes in
// which the work is cut (reader rounds and pieces, key chunks, sort slices and runs, shuffle
// chunks, lookup batches).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "lists/compare_numbers.h"
#include "lists/list_ops.h"
#include "lists/number_file.h"
#include "lists/parallel.h"
#include "support/number_lists.h"
#include "support/pipe_feed.h"
#include "support/temp_dir.h"

namespace vornix {
namespace {

using Texts = std::vector<std::string>;
using test::contents;

constexpr unsigned kMostThreads = 16;

//! Sets the thread count for one scope and restores the default after it.
class Threads {
public:
  explicit Threads(unsigned count) { setWorkerThreads(count); }
  ~Threads() { setWorkerThreads(0); }
};

NumberList listOf(const Texts& texts) {
  NumberList list;
  for (const std::string& t : texts) list.append(t);
  return list;
}

//! `count` entries of every kind: phone numbers of which about half repeat, texts equal in value
//! but not in text (leading zeros, a sign), other short texts, empty entries, and texts longer
//! than an entry holds inline.
Texts mixedTexts(std::size_t count, unsigned seed) {
  std::mt19937 g(seed);
  Texts texts;
  texts.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned kind = g() % 20;
    const long long number = 13000000000LL + static_cast<long long>(g() % (count / 2 + 1)) * 7919;
    if (kind < 14) texts.push_back(std::to_string(number));
    else if (kind == 14) texts.push_back("0" + std::to_string(number % 100000));
    else if (kind == 15) texts.push_back(std::to_string(number % 100000));
    else if (kind == 16) texts.push_back("+" + std::to_string(number % 1000));
    else if (kind == 17) texts.push_back("");
    else if (kind == 18) texts.push_back("x" + std::to_string(g() % 50));
    else texts.push_back(std::string(13 + g() % 30, static_cast<char>('a' + g() % 3)) + std::to_string(g() % 40));
  }
  return texts;
}

struct Input {
  std::string name;
  Texts texts;
};

std::vector<Input> inputs() {
  std::vector<Input> all = {
      {"empty", {}},
      {"one line", {"13800138000"}},
      {"lines longer than 12 bytes", {}},
      {"all duplicates", Texts(70001, "13800138000")},
  };
  for (int i = 0; i < 3000; ++i) all[2].texts.push_back(std::string(13 + i % 20, 'L') + std::to_string(i % 700));
  // Around the reader's and de-duplication's chunk sizes (16384), the shuffle's chunk (32768)
  // and the sort's slices and runs (65536), and past two of each.
  for (std::size_t size : {16383, 16385, 32769, 65535, 65537, 131073})
    all.push_back({std::to_string(size) + " mixed entries", mixedTexts(size, static_cast<unsigned>(size))});
  return all;
}

//! The file of `texts` with line ends of every kind in turn (CR LF, LF, CR); a CR never comes
//! right before an empty line, which would make it one CR LF.
std::string fileOf(const Texts& texts) {
  std::string bytes;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    bytes += texts[i];
    const bool nextEmpty = i + 1 < texts.size() && texts[i + 1].empty();
    bytes += i % 3 == 0 ? "\r\n" : (i % 3 == 1 || nextEmpty ? "\n" : "\r");
  }
  return bytes;
}

class CollectTexts final : public TextSink {
public:
  Texts texts;
  void put(std::string_view text) override { texts.emplace_back(text); }
};

const std::vector<Input>& allInputs() {
  static const std::vector<Input> all = inputs();
  return all;
}

//! work(input) on every input with 1 to 16 threads, each result held to the one of one thread
//! (compared without printing lists of a hundred thousand entries).
template <class Work>
void expectOneResultOnEveryThreadCount(Work&& work) {
  for (const Input& input : allInputs()) {
    SCOPED_TRACE(input.name);
    Texts one;
    for (unsigned threads = 1; threads <= kMostThreads; ++threads) {
      Threads scope(threads);
      Texts result = work(input);
      if (threads == 1) one = std::move(result);
      else EXPECT_TRUE(result == one) << threads << " threads";
    }
  }
}

TEST(ParallelListWork, ReadingGivesTheLinesOfTheLineSplitter) {
  test::TempDir dir;
  expectOneResultOnEveryThreadCount([&](const Input& input) {
    const std::string path = dir.write("in.txt", fileOf(input.texts));
    Texts lines;
    EXPECT_TRUE(forEachLineInFile(path, [&](std::string_view line) { lines.emplace_back(line); }).ok());
    EXPECT_TRUE(lines == input.texts);
    NumberList list, piped;
    EXPECT_TRUE(appendNumberFile(path, list, EmptyLines::Keep, 1u << 16).ok());
    EXPECT_TRUE(contents(list) == lines);
    EXPECT_TRUE(test::appendThroughPipe(path, piped, EmptyLines::Keep, 1u << 16).ok());
    EXPECT_TRUE(contents(piped) == lines) << "from a pipe";
    return contents(list);
  });
}

TEST(ParallelListWork, DeDuplication) {
  expectOneResultOnEveryThreadCount([](const Input& input) {
    NumberList source = listOf(input.texts), target = listOf(input.texts);
    EXPECT_TRUE(removeDuplicates(source));
    EXPECT_TRUE(removeTargetDuplicates(target));
    if (workerThreads() == 1) {
      // One thread's result is the definition's: by bucket, then bytes, one of each.
      Texts expected = input.texts;
      std::sort(expected.begin(), expected.end());
      expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
      std::stable_sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
        return duplicateBucket(a) < duplicateBucket(b);
      });
      EXPECT_TRUE(contents(target) == expected);
    }
    Texts both = contents(source);
    both.push_back("--");
    for (std::string& t : contents(target)) both.push_back(std::move(t));
    return both;
  });
}

TEST(ParallelListWork, SortInPlaceAndIntoASink) {
  expectOneResultOnEveryThreadCount([](const Input& input) {
    NumberList list = listOf(input.texts);
    CollectTexts streamed;
    EXPECT_TRUE(forEachInNumberOrder(list, streamed));
    EXPECT_TRUE(sortNumbers(list));
    EXPECT_TRUE(contents(list) == streamed.texts);
    if (workerThreads() == 1) {
      Texts expected = input.texts;
      std::stable_sort(expected.begin(), expected.end(),
                       [](const std::string& a, const std::string& b) { return CompareNumbers(a, b) < 0; });
      EXPECT_TRUE(contents(list) == expected);
    }
    return contents(list);
  });
}

TEST(ParallelListWork, Filter) {
  test::TempDir dir;
  expectOneResultOnEveryThreadCount([&](const Input& input) {
    Texts leaveOut;
    for (std::size_t i = 0; i < input.texts.size(); i += 3) leaveOut.push_back(input.texts[i] + (i % 2 ? "" : "0"));
    NumberList list = listOf(input.texts);
    EXPECT_TRUE(filterNumbers(list, dir.write("filter.txt", fileOf(leaveOut))));
    if (workerThreads() == 1) {
      const std::set<std::string> out(leaveOut.begin(), leaveOut.end());
      Texts expected;
      for (const std::string& t : input.texts)
        if (!out.count(t)) expected.push_back(t);
      EXPECT_TRUE(contents(list) == expected);
    }
    return contents(list);
  });
}

TEST(ParallelListWork, ShuffleWithOneSeed) {
  expectOneResultOnEveryThreadCount([](const Input& input) {
    NumberList list = listOf(input.texts);
    EXPECT_TRUE(shuffleNumbers(list, 2024));
    return contents(list);
  });
}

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

Texts textsOf(const WordFile& file) {
  Texts texts;
  char bytes[12];
  for (const std::uint64_t w : file.words) texts.emplace_back(wordText(file.kind, w, bytes));
  return texts;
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

TEST(ParallelListWork, TheReaderEndsTheTextAlikeOnEveryThreadCount) {
  // A zero byte far into the file ends the text; an overlong line far into it fails the read
  // with its line number, whichever piece of a round holds it.
  test::TempDir dir;
  std::string lines;
  for (int i = 0; i < 3000; ++i) lines += std::to_string(13800000000LL + i) + (i % 2 ? "\r\n" : "\n");
  const std::string withZero = dir.write("zero.txt", lines + "1\r\n22" + std::string(1, '\0') + "3\n" + lines);
  const std::string overlong = dir.write("long.txt", lines + "123456789012345\n" + lines);
  for (unsigned threads = 1; threads <= kMostThreads; ++threads) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    Threads scope(threads);
    for (std::size_t block : {std::size_t{61}, std::size_t{1000}, kNumberFileBlockSize}) {
      for (const bool piped : {false, true}) {
        SCOPED_TRACE(piped ? "from a pipe" : "from the file");
        auto read = [&](const std::string& path, NumberList& list, std::size_t most) {
          return piped ? test::appendThroughPipe(path, list, EmptyLines::Keep, block, most)
                       : appendNumberFile(path, list, EmptyLines::Keep, block, most);
        };
        NumberList list;
        ASSERT_TRUE(read(withZero, list, kMaxEntryBytes).ok());
        ASSERT_EQ(list.size(), 3002u);
        EXPECT_EQ(list[3000], "1");
        EXPECT_EQ(list[3001], "22");
        NumberList none;
        const Result<void> r = read(overlong, none, 14);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), overlong + ": line 3001 is longer than 14 bytes");
        EXPECT_TRUE(none.empty());
      }
    }
  }
}

//! What is shuffled: a list, words in memory, or words scattered into runs as they are read.
enum class Shuffled { List, Words, ReadWords };

//! The texts "0", "1", ... in the order that a shuffle with `seed` and chunks (runs) of `chunk`
//! gives them.
Texts shuffledOnce(int n, std::size_t chunk, std::uint64_t seed, Shuffled how) {
  Texts input;
  for (int i = 0; i < n; ++i) input.push_back(std::to_string(i));
  if (how == Shuffled::ReadWords) {
    static const test::TempDir dir;
    static std::string path;
    static int written = -1;
    if (written != n) {
      path = dir.write("in.txt", fileOf(input));
      written = n;
    }
    const int fd = ::open(path.c_str(), O_RDONLY);
    Result<std::optional<WordFile>> read =
        readWordFile(fd, path, LineWord::Text, kNumberFileBlockSize, RandomRuns{seed, chunk});
    ::close(fd);
    if (!read.ok() || !read.value()) return {};
    (void)shuffleRuns(*read.value(), ~seed);
    return textsOf(*read.value());
  }
  if (how == Shuffled::Words) {
    WordFile file;
    for (const std::string& t : input) file.words.push_back(std::stoull(t) + 1);  // a stand-in word per text
    (void)shuffleWords(file, seed, chunk);
    Texts out;
    for (const std::uint64_t w : file.words) out.push_back(std::to_string(w - 1));
    return out;
  }
  NumberList list = listOf(input);
  (void)shuffleNumbers(list, seed, chunk);
  return contents(list);
}

//! How often each order of `n` entries comes up in `runs` shuffles with chunks of `chunk`.
std::map<Texts, int> orderCounts(int n, std::size_t chunk, int runs, Shuffled how) {
  std::map<Texts, int> seen;
  for (int seed = 0; seed < runs; ++seed) ++seen[shuffledOnce(n, chunk, static_cast<std::uint64_t>(seed), how)];
  return seen;
}

TEST(ShuffleNumbers, MergedChunksGiveEveryOrderEquallyOften) {
  // Chunks of one entry merged in two levels (4 entries: 24 orders) and chunks of two with an
  // odd one left over (5 entries: 120 orders); for words, the same sizes scattered into four
  // runs, in memory from two slices and as they are read. A chi-square statistic over the orders stays
  // below the value that a uniform shuffle exceeds once in a thousand tries; a merge that
  // favoured one side (a coin of 1/3, say) lands far above it.
  struct Case {
    int entries;
    std::size_t chunk;
    int orders;
    double limit;  // chi-square, orders - 1 degrees of freedom, p = 0.001
  };
  for (const Shuffled how : {Shuffled::List, Shuffled::Words, Shuffled::ReadWords})
  for (const Case& c : {Case{4, 1, 24, 49.7}, Case{5, 2, 120, 173.6}}) {
    SCOPED_TRACE(testing::Message() << c.entries << " entries, way " << static_cast<int>(how));
    const int runs = 100 * c.orders;
    const std::map<Texts, int> seen = orderCounts(c.entries, c.chunk, runs, how);
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(c.orders));
    const double expected = static_cast<double>(runs) / c.orders;
    double chiSquare = 0;
    for (const auto& [order, count] : seen) chiSquare += (count - expected) * (count - expected) / expected;
    EXPECT_LT(chiSquare, c.limit);
  }
}

TEST(ShuffleNumbers, EveryEntryReachesEveryPlaceAcrossChunks) {
  // 130 entries in chunks of 32 (the last one short), and 130 words in eight runs, from three
  // slices in memory and as they are read: where the first and the last one land is uniform
  // over the places.
  const int n = 130, runs = 10000;
  for (const Shuffled how : {Shuffled::List, Shuffled::Words, Shuffled::ReadWords}) {
    SCOPED_TRACE(static_cast<int>(how));
    std::vector<int> firstAt(n), lastAt(n);
    for (int seed = 0; seed < runs; ++seed) {
      const Texts order = shuffledOnce(n, 32, static_cast<std::uint64_t>(seed), how);
      for (int p = 0; p < n; ++p) {
        if (order[p] == "0") ++firstAt[p];
        if (order[p] == "129") ++lastAt[p];
      }
    }
    // By tenths of the list: 1000 expected in each, a standard deviation of 30.
    for (const std::vector<int>* at : {&firstAt, &lastAt})
      for (int tenth = 0; tenth < 10; ++tenth) {
        int count = 0;
        for (int p = tenth * 13; p < (tenth + 1) * 13; ++p) count += (*at)[p];
        EXPECT_NEAR(count, runs / 10, 150) << "tenth " << tenth;
      }
  }
}

}  // namespace
}  // namespace vornix
