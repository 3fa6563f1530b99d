/*
 * Reads files from a temporary directory with appendNumberFile, which adds the lines to a
 * NumberList, and with forEachLineInFile, which hands them to a callback. Where a test varies the
 * block size, the same lines must come out each time, so a block edge inside a line or between a
 * CR and its LF must leave no trace. Several tests repeat the read through a pipe and expect the
 * same entries or the same error text. A failed read must leave the target list as it was.
 */
#include "lists/number_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/line_splitter.h"
#include "lists/parallel.h"

#include "support/number_lists.h"
#include "support/pipe_feed.h"
#include "support/temp_dir.h"

namespace vornix {
namespace {

using test::contents;

TEST(NumberFile, ReadsLinesAtEveryBlockSize) {
  test::TempDir dir;
  // CR LF is one break but LF CR is two, which is why an empty line stands between 1 and 2. The
  // literal is split after the byte order mark because the hex escape would otherwise take in the
  // digits behind it.
  const std::string bytes = "\xEF\xBB\xBF" "13800138000\r\n\r\n075512345678\r" + std::string(40, '9') + "\n1\n\r2";
  const std::string path = dir.write("numbers.txt", bytes);
  const std::vector<std::string> all = {"\xEF\xBB\xBF" "13800138000", "", "075512345678", std::string(40, '9'),
                                        "1", "", "2"};
  // The first CR is at offset 14 and its LF at 15: blocks of 1 and 3 part them, while a block of
  // 16 ends right after the LF.
  for (size_t block : {size_t{1}, size_t{2}, size_t{3}, size_t{13}, size_t{16}, kNumberFileBlockSize}) {
    NumberList list, piped;
    ASSERT_TRUE(appendNumberFile(path, list, EmptyLines::Keep, block).ok());
    EXPECT_EQ(contents(list), all) << "blocks of " << block;
    ASSERT_TRUE(test::appendThroughPipe(path, piped, EmptyLines::Keep, block).ok());
    EXPECT_EQ(contents(piped), all) << "blocks of " << block << " from a pipe";

    std::vector<std::string> lines;
    ASSERT_TRUE(forEachLineInFile(path, [&](std::string_view l) { lines.emplace_back(l); }, block).ok());
    EXPECT_EQ(lines, all) << "blocks of " << block;
  }
}

TEST(NumberFile, PiecesOfAFileMeetAtLineStartsWhereverTheyAreCut) {
  // Long lines with every kind of break, so that the places where the file is cut into pieces
  // (and the windows in which a piece looks for its first line) fall inside lines, on a CR
  // before its LF and on lone CRs. In the second file each piece starts at a line whose CR is
  // the last byte of the first window read there.
  std::string mixed;
  for (int i = 0; i < 400; ++i) {
    // Lengths run from 1 (i = 0) through 978 (i = 1) up to at most 5000 and are never 0, so a lone
    // CR is followed by a digit and cannot join a later LF.
    mixed += std::string(1 + (i * 977) % 5000, static_cast<char>('0' + i % 10));
    mixed += i % 3 == 0 ? "\r\n" : (i % 3 == 1 ? "\r" : "\n");
  }
  std::string aligned;
  // Each round adds 4097 bytes, the block size used for this file, with its CR at offset 4095.
  // Only the next byte tells a CR LF from a lone CR; after a lone one, that x already belongs to
  // the next line.
  for (int i = 0; i < 30; ++i) aligned += std::string(4095, 'x') + (i % 2 ? "\r\n" : "\rx");
  test::TempDir dir;
  const struct {
    std::string path;
    std::vector<size_t> blocks;
  } files[] = {{dir.write("mixed.txt", mixed), {4095, 4096, 4097, 8191, 65536}},
               {dir.write("aligned.txt", aligned), {4097}}};
  for (const auto& file : files) {
    std::vector<std::string> all;
    forEachLine(test::readFile(file.path), [&](std::string_view line) { all.emplace_back(line); });
    for (unsigned threads : {1u, 3u, 16u}) {
      setWorkerThreads(threads);
      for (size_t block : file.blocks) {
        NumberList list;
        ASSERT_TRUE(appendNumberFile(file.path, list, EmptyLines::Keep, block).ok());
        EXPECT_TRUE(contents(list) == all) << file.path << ", blocks of " << block << ", " << threads << " threads";
      }
    }
  }
  // The count outlives the test, so 0 restores the default.
  setWorkerThreads(0);
}

TEST(NumberFile, AppendsAfterExistingEntriesAndCanSkipEmptyLines) {
  test::TempDir dir;
  const std::string path = dir.write("a.txt", "1\n\n2\n");
  NumberList list;
  list.append("0");
  ASSERT_TRUE(appendNumberFile(path, list, EmptyLines::Skip).ok());
  EXPECT_EQ(contents(list), (std::vector<std::string>{"0", "1", "2"}));
  ASSERT_TRUE(appendNumberFile(path, list, EmptyLines::Keep).ok());
  EXPECT_EQ(contents(list), (std::vector<std::string>{"0", "1", "2", "1", "", "2"}));
}

TEST(NumberFile, StopsAtAZeroByte) {
  test::TempDir dir;
  // The length of 8 keeps the zero byte and the text after it, and the split literal stops the
  // escape from reading \03. The 2 has no line break before the zero but still counts as a line.
  const std::string path = dir.write("nul.txt", std::string("1\n2\0" "3\n4\n", 8));
  NumberList list, piped;
  ASSERT_TRUE(appendNumberFile(path, list, EmptyLines::Keep, 2).ok());
  EXPECT_EQ(contents(list), (std::vector<std::string>{"1", "2"}));
  ASSERT_TRUE(test::appendThroughPipe(path, piped, EmptyLines::Keep, 2).ok());
  EXPECT_EQ(contents(piped), contents(list));
}

TEST(NumberFile, ALineLongerThanAnEntryMayBeFailsTheRead) {
  test::TempDir dir;
  const std::string fits = dir.write("fits.txt", "1234\r\n\r\n123\n1234");
  const std::string over = dir.write("over.txt", "1234\r\n\r\n12345\n1");
  for (size_t block : {size_t{1}, size_t{2}, size_t{5}, size_t{16}, kNumberFileBlockSize}) {
    SCOPED_TRACE(block);
    NumberList list;
    ASSERT_TRUE(appendNumberFile(fits, list, EmptyLines::Keep, block, 4).ok());
    EXPECT_EQ(contents(list), (std::vector<std::string>{"1234", "", "123", "1234"}));

    NumberList kept = test::listOf({"keep"});
    Result<void> r = appendNumberFile(over, kept, EmptyLines::Skip, block, 4);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), over + ": line 3 is longer than 4 bytes");
    EXPECT_EQ(contents(kept), std::vector<std::string>{"keep"});
    r = test::appendThroughPipe(over, kept, EmptyLines::Skip, block, 4);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), over + ": line 3 is longer than 4 bytes");
    EXPECT_EQ(contents(kept), std::vector<std::string>{"keep"});

    std::vector<std::string> lines;
    r = forEachLineInFile(over, [&](std::string_view l) { lines.emplace_back(l); }, block, 4);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), over + ": line 3 is longer than 4 bytes");
  }
}

TEST(NumberFile, FailuresLeaveTheListAsItWas) {
  test::TempDir dir;
  NumberList list;
  list.append("keep");
  for (const std::string& path : {dir.file("missing.txt"), dir.path().string()}) {
    auto r = appendNumberFile(path, list, EmptyLines::Keep);
    EXPECT_FALSE(r.ok()) << path;
    EXPECT_NE(r.error().find(path), std::string::npos) << "the message names the file";
  }
  EXPECT_EQ(contents(list), std::vector<std::string>{"keep"});
  // An empty file is no failure and holds no line, not one empty line, even under Keep.
  NumberList empty;
  ASSERT_TRUE(appendNumberFile(dir.write("empty.txt", ""), empty, EmptyLines::Keep).ok());
  EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace vornix
