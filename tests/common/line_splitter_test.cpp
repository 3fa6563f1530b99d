/*
 * Checks the cutting of text into lines, both in one go and fed piece by piece. Each table of
 * texts is run at all chunk sizes from one byte to more than the whole, since the result must not
 * depend on where the pieces end. CR, LF and CR LF each end one line, and a zero byte ends the
 * text. The caller feeds until feed() returns false or the text runs out, then calls finish() for
 * a last line without a break. The scan for the next break is tested on its own.
 */
#include "common/line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vornix {
namespace {

using Lines = std::vector<std::string>;

struct Case {
  const char* what;
  std::string text;
  Lines lines;
};

const std::vector<Case>& cases() {
  // Texts with a zero byte are given with their length, as a std::string made from a plain literal
  // would stop there. The literals are split because "\034" would be read as one octal escape and
  // "\xBF138" as one long hex escape.
  static const std::vector<Case> table = {
      {"empty text", "", {}},
      {"one line without a break", "138", {"138"}},
      {"LF", "1\n2\n", {"1", "2"}},
      {"CR", "1\r2\r", {"1", "2"}},
      {"CR LF", "1\r\n2\r\n", {"1", "2"}},
      {"last line without a break", "1\r\n2", {"1", "2"}},
      {"empty middle line", "1\r\n\r\n2", {"1", "", "2"}},
      {"only a break gives one empty line", "\r\n", {""}},
      {"two breaks give two empty lines", "\n\n", {"", ""}},
      {"LF CR is two breaks", "1\n\r2", {"1", "", "2"}},
      {"CR CR is two breaks", "1\r\r2", {"1", "", "2"}},
      {"zero byte ends the text", std::string("12\0" "34\n5", 6), {"12"}},
      {"zero byte right after a break", std::string("12\n\0" "34", 6), {"12"}},
      {"zero byte first", std::string("\0" "12", 3), {}},
      {"byte-order mark stays", "\xEF\xBB\xBF" "138\n139", {"\xEF\xBB\xBF" "138", "139"}},
      {"blanks are kept", " 1 \t\n", {" 1 \t"}},
      {"long line over several blocks", std::string(40, '7') + "\r\n8", {std::string(40, '7'), "8"}},
  };
  return table;
}

Lines splitInChunks(const std::string& text, size_t chunkSize) {
  Lines lines;
  LineSplitter splitter;
  auto sink = [&](std::string_view line) { lines.emplace_back(line); };
  // feed() returns false once the text has ended, at a zero byte or an overlong line, and nothing
  // after that may be fed. For an empty text the loop does not run and finish() alone must give no
  // line.
  for (size_t i = 0; i < text.size(); i += chunkSize)
    if (!splitter.feed(std::string_view(text).substr(i, chunkSize), sink)) break;
  splitter.finish(sink);
  return lines;
}

TEST(LineSplitter, SplitsByTheLineRulesAtEveryChunkEdge) {
  // With "1\r\n2\r\n" and chunks of 2 the first piece is "1\r" and the second starts with "\n":
  // that LF belongs to the CR before it and must not give an empty line. A chunk of size + 1 gives
  // the text in one piece.
  for (const Case& c : cases()) {
    // Every chunk size puts a CR, an LF or a NUL at a chunk edge somewhere.
    for (size_t chunk = 1; chunk <= c.text.size() + 1; ++chunk)
      EXPECT_EQ(splitInChunks(c.text, chunk), c.lines) << c.what << ", chunks of " << chunk;
    Lines whole;
    forEachLine(c.text, [&](std::string_view line) { whole.emplace_back(line); });
    EXPECT_EQ(whole, c.lines) << c.what;
  }
}

TEST(LineSplitter, ALineOverTheLimitEndsTheText) {
  const struct {
    const char* what;
    std::string text;
    Lines lines;
    size_t overlong;
  } table[] = {
      {"lines up to the limit", "123\r\n\r\n12\r3", {"123", "", "12", "3"}, 0},
      {"a longer line", "123\n\n1234\n5", {"123", ""}, 3},
      {"a longer last line without a break", "1\n1234", {"1"}, 2},
      {"a longer first line", "12345678\n1", {}, 1},
      {"a zero byte before it", std::string("1\0" "1234", 6), {"1"}, 0},
  };
  for (const auto& c : table) {
    for (size_t chunk = 1; chunk <= c.text.size() + 1; ++chunk) {
      Lines lines;
      LineSplitter splitter(3);
      auto sink = [&](std::string_view line) { lines.emplace_back(line); };
      for (size_t i = 0; i < c.text.size(); i += chunk)
        if (!splitter.feed(std::string_view(c.text).substr(i, chunk), sink)) break;
      splitter.finish(sink);
      EXPECT_EQ(lines, c.lines) << c.what << ", chunks of " << chunk;
      EXPECT_EQ(splitter.overlongLine(), c.overlong) << c.what << ", chunks of " << chunk;
    }
  }
}

TEST(LineSplitter, FindsBreaksInsideAndAfterVectorBlocks) {
  // A break at every position of a 40-byte line tests the 16-byte scan and its scalar tail.
  for (size_t pos = 0; pos < 40; ++pos) {
    for (char brk : {'\r', '\n', '\0'}) {
      std::string text(40, '5');
      // Positions 0 to 31 lie in the two 16-byte blocks, 32 to 39 in the tail. The zero byte
      // counts as a break for this scan.
      text[pos] = brk;
      EXPECT_EQ(findLineBreak(text.data(), text.data() + text.size()), text.data() + pos);
    }
  }
  // 37 is two blocks and a tail of 5. Without a break the end of the range is returned, not a null
  // pointer.
  const std::string none(37, '9');
  EXPECT_EQ(findLineBreak(none.data(), none.data() + none.size()), none.data() + none.size());
}

}  // namespace
}  // namespace vornix
