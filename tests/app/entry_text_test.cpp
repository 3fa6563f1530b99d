/*
 * Checks how the raw bytes of an entry become the text shown for it: read as UTF-8 or else as GBK,
 * and cut to a limit with an ellipsis added. A table runs through the default limit of 40, and one
 * huge entry is cut at 10.
 */
#include "app/entry_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vornix {
namespace {

std::string times(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

QString qtimes(const QString& s, int n) { return s.repeated(n); }

// The limit counts QChars, and the ellipsis comes on top of it. In the surrogate case "1" and 19
// pairs make 1 + 2 * 19 = 39; a 20th pair would end at 41, so the text stops at 39.
TEST(EntryText, DecodesForDisplayAndCutsLongEntries) {
  const QString ellipsis(QChar(0x2026));
  const QString zhong = QStringLiteral("中");
  const struct {
    const char* name;
    std::string entry;
    QString shown;
  } cases[] = {
      {"empty", "", QString()},
      {"a number", "13800000001", QStringLiteral("13800000001")},
      {"exactly the limit", std::string(40, '1'), QString(40, QLatin1Char('1'))},
      {"one over the limit", std::string(41, '1'), QString(40, QLatin1Char('1')) + ellipsis},
      {"UTF-8", "北京 010", QStringLiteral("北京 010")},
      {"GBK", "\xB1\xB1\xBE\xA9 010", QStringLiteral("北京 010")},
      {"a GBK pair of the user-defined area", "\xAA\xA1", QString(QChar(0xE000))},
      {"long UTF-8, the bytes read end inside a character", times("中", 100), qtimes(zhong, 40) + ellipsis},
      {"long GBK", times("\xD6\xD0", 100), qtimes(zhong, 40) + ellipsis},
      {"never half of a pair of surrogates", "1" + times("\xF0\x9F\x98\x80", 30),
       QStringLiteral("1") + qtimes(QString::fromUtf8("\xF0\x9F\x98\x80"), 19) + ellipsis},
  };
  for (const auto& c : cases) EXPECT_EQ(entryDisplayText(c.entry), c.shown) << c.name;
}

TEST(EntryText, AHugeEntryIsReadOnlyAsFarAsItIsShown) {
  // A 48 MiB entry whose last byte is not UTF-8: decoded whole it would fall back to GBK and
  // show garbage; its head alone is plain UTF-8.
  std::string huge = times("中", 16 << 20);
  huge.back() = '\xFF';
  EXPECT_EQ(entryDisplayText(huge, 10), QStringLiteral("中").repeated(10) + QChar(0x2026));
}

}  // namespace
}  // namespace vornix
