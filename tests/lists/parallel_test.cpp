// The list work on every thread count gives what one thread gives: the reader, de-duplication,
// sort, filter and shuffle over inputs of every kind of entry and of sizes around the sizes in
// which the work is cut (reader rounds and pieces, key chunks, sort slices and runs, shuffle
// chunks, lookup batches); and the shuffles of lists and of words give every order equally often.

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
#include "lists/parallel_inputs.h"
#include "lists/words/word_file.h"
#include "lists/words/word_ops.h"
#include "support/number_lists.h"
#include "support/pipe_feed.h"
#include "support/temp_dir.h"

namespace vornix {
namespace {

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