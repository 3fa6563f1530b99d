#pragma once
// Between the core's UTF-8 byte strings and Qt's strings.

#include <QString>

#include <string>
#include <string_view>

namespace vornix {

inline QString qtext(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string utf8(const QString& text) { return text.toStdString(); }

//! A file name for the core: native bytes on Linux.
inline std::string nativePath(const QString& path) { return path.toLocal8Bit().toStdString(); }

}  // namespace vornix
