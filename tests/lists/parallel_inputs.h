#pragma once
// The inputs of the tests of list work on every thread count, and what they share: inputs of
// every kind of entry and of sizes around the sizes in which the work is cut, their files with
// line ends of every kind, and a check that every thread count gives one thread's result.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lists/list_ops.h"
#include "lists/number_list.h"
#include "lists/parallel.h"
#include "lists/words/word_file.h"
#include "support/number_lists.h"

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

//! The texts of the words of `file`, in order.
Texts textsOf(const WordFile& file) {
  Texts texts;
  char bytes[12];
  for (const std::uint64_t w : file.words) texts.emplace_back(wordText(file.kind, w, bytes));
  return texts;
}

}  // namespace
}  // namespace vornix
