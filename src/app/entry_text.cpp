#include "app/entry_text.h"

#include <QByteArrayView>
#include <QStringDecoder>

#include <algorithm>

namespace vornix {
namespace {

//! Bytes that hold at least `characters` characters in either encoding (4 bytes at most each).
std::size_t bytesFor(int characters) { return static_cast<std::size_t>(characters) * 4 + 4; }

QString decode(QByteArrayView bytes) {
  // Stateful decoders: a character cut at the end of the bytes read is pending, not an error.
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(bytes);
  if (!utf8.hasError()) return text;
  // GB18030 decodes every GBK pair, the user-defined ones of code page 936 included.
  QStringDecoder gbk("GB18030");
  if (!gbk.isValid()) gbk = QStringDecoder("GBK");
  if (gbk.isValid()) return gbk.decode(bytes);
  return QString::fromLatin1(bytes.data(), bytes.size());
}

}  // namespace

QString entryDisplayText(std::string_view entry, int maxCharacters) {
  const std::size_t taken = std::min(entry.size(), bytesFor(maxCharacters));
  QString text = decode(QByteArrayView(entry.data(), static_cast<qsizetype>(taken)));
  if (text.size() <= maxCharacters && taken == entry.size()) return text;
  if (text.size() <= maxCharacters) return text + QChar(0x2026);
  qsizetype cut = maxCharacters;
  if (cut > 0 && text.at(cut - 1).isHighSurrogate()) --cut;  // never half a character
  return text.left(cut) + QChar(0x2026);
}

}  // namespace vornix
