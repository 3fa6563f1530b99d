/*
 * Turns entries into text with one line each, and such text back into a list. Going out, both
 * overloads send each entry through appendEntry, which picks the decoding; coming in, a
 * LineSplitter cuts the bytes and hands the lines to a callback that appends them.
 */
#include "app/clipboard_text.h"

#include <limits>
#include <string>

#include "app/entry_text.h"
#include "common/line_splitter.h"

namespace vornix {
namespace {

void appendEntry(QString& text, std::string_view entry) {
  // ASCII bytes read the same in Latin-1, UTF-8 and GBK, so such entries skip the trial decoding;
  // a single byte from 0x80 up sends the whole entry there.
  const bool ascii = std::all_of(entry.begin(), entry.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) text.append(QLatin1StringView(entry.data(), static_cast<qsizetype>(entry.size())));
  else text.append(entryDisplayText(entry, std::numeric_limits<int>::max()));
  text.append(QLatin1Char('\n'));
}

}  // namespace

QString entriesAsText(const NumberList& list) {
  QString text;
  text.reserve(static_cast<qsizetype>(list.size()) * 12);
  for (std::size_t i = 0; i < list.size(); ++i) appendEntry(text, list[i]);
  return text;
}

QString entriesAsText(const NumberList& list, std::span<const std::size_t> indices) {
  QString text;
  text.reserve(static_cast<qsizetype>(indices.size()) * 12);
  for (std::size_t i : indices) appendEntry(text, list[i]);
  return text;
}

Result<NumberList> entriesOfText(const QByteArray& text, bool keepEmptyLines) {
  NumberList entries;
  LineSplitter splitter(NumberList::kMaxEntryBytes);
  auto take = [&](std::string_view line) {
    if (keepEmptyLines || !line.empty()) entries.append(line);
  };
  splitter.feed(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), take);
  // Checked before finish(), so an overlong line fails the whole text and the entries taken so far
  // are dropped.
  if (const std::size_t line = splitter.overlongLine())
    return makeError("line " + std::to_string(line) + " is longer than a number may be");
  splitter.finish(take);
  return entries;
}

}  // namespace vornix
