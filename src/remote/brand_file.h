#pragma once
// The brand file "smsa.dll" in the installation folder: an encrypted stream whose plaintext is
// GBK text of at least three lines (the SMS page address, the product title, the version).
// Without a valid brand file the program does not run.

#include <string>
#include <string_view>

#include "platform/result.h"

namespace vornix {

inline constexpr std::string_view kBrandFileName = "smsa.dll";
//! What the window shows (a system box of kind 3) before it ends for any failure of the file.
inline constexpr std::string_view kBrandFileErrorText = "smsa.dll 文件发生了错误，请重新下载！";
inline constexpr std::string_view kBrandFileErrorCaption = "错误";

//! The three lines, as UTF-8.
struct BrandInfo {
  std::string smsPageUrl;  //!< line 1: SmsPageUrl
  std::string title;       //!< line 2
  std::string version;     //!< line 3: BrandVersion

  //! The window caption: line 2, " v", line 3.
  std::string caption() const { return title + " v" + version; }
};

//! The brand file's content from its sealed bytes. Lines end at CR LF, LF or CR; lines after
//! the third are ignored (and not decoded). An error (the message is for diagnosis only) when
//! the stream does not decrypt, fewer than three lines come out or one of them is no valid GBK.
Result<BrandInfo> readBrandFile(std::string_view sealed, std::string_view keyText);

//! `appDir` + "smsa.dll" read with the build's data key; a missing or unreadable file is an error.
Result<BrandInfo> LoadBrandFile(const std::string& appDir);

}  // namespace vornix
