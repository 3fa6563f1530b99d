// The line writer: texts and pieces of lines out in order, whichever thread writes the blocks,
// and a descriptor whose reader went away is a failure of the output.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "lists/line_writer.h"
#include "support/number_lists.h"
#include "support/temp_dir.h"

namespace vornix {
namespace {

TEST(LineWriter, TextsPiecesAndListsComeOutInOrderOnEitherThread) {
  // Short texts around a text longer than a block, a small and a large piece of whole lines,
  // and a list written on every thread: enough to fill several blocks.
  const std::string longText(3 << 20, '5');
  const std::string smallPiece = "a\r\nbb\r\n";
  std::string largePiece;
  for (int i = 0; i < 20000; ++i) largePiece += std::to_string(13800000000LL + i) + "\r\n";
  NumberList list;
  for (int i = 0; i < 70000; ++i) list.append(i % 7 ? std::to_string(i) : std::string(20, 'x'));
  std::string expected = "1\r\n" + longText + "\r\n\r\n" + smallPiece + largePiece;
  for (std::size_t i = 0; i < list.size(); ++i) expected.append(list[i]).append("\r\n");
  expected += "last\r\n";

  test::TempDir dir;
  for (const LineWriter::Blocks blocks : {LineWriter::Blocks::WrittenHere, LineWriter::Blocks::WrittenBehind}) {
    SCOPED_TRACE(blocks == LineWriter::Blocks::WrittenHere ? "written here" : "written behind");
    const std::string path = dir.file("out.txt");
    LineWriter writer("\r\n", blocks);
    ASSERT_TRUE(writer.open(path).ok());
    writer.put("1");
    writer.put(longText);
    writer.put("");
    std::string small = smallPiece, large = largePiece;
    writer.putLines(small);
    writer.putLines(large);
    putNumbers(writer, list);
    writer.put("last");
    ASSERT_TRUE(writer.commit().ok());
    EXPECT_TRUE(test::readFile(path) == expected);
  }
}

TEST(LineWriter, AStreamWhoseReaderWentAwayFailsWithItsName) {
  ::signal(SIGPIPE, SIG_IGN);  // a write to the closed pipe gets EPIPE instead
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  LineWriter writer("\n", LineWriter::Blocks::WrittenBehind);
  writer.openStream(ends[1], "standard output");
  for (int i = 0; i < 300000; ++i) writer.put("13800138000");  // several blocks
  const Result<void> finished = writer.finish();
  ::close(ends[1]);
  ASSERT_FALSE(finished.ok());
  EXPECT_EQ(finished.error(), "standard output: Broken pipe");
  EXPECT_TRUE(writer.failed());
}

}  // namespace
}  // namespace vornix
