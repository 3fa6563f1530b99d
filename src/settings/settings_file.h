#pragma once
// The settings file "pas.dt" in the installation folder: an INI file read and written with the
// rules of Windows profile files (keys and sections without regard to case, blanks around
// values dropped, a ";" inside a value kept). Every write goes to the file at once.

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/result.h"

namespace vornix {

inline constexpr const char* kSettingsFileName = "pas.dt";
inline constexpr const char* kSettingsSection = "config";
//! The folders the file dialogs open in, remembered across starts: the open dialogs (import and
//! the filters), the exports' save dialog and the statistics' CSV.
inline constexpr const char* kOpenFolderKey = "opendir";
inline constexpr const char* kExportFolderKey = "exportdir";
inline constexpr const char* kStatsFolderKey = "statsdir";
//! The memory that the undo steps of both lists may take, in MiB (0: no undo).
inline constexpr const char* kUndoMemoryKey = "UndoMemoryMiB";
inline constexpr long long kDefaultUndoMemoryMiB = 1024;

class SettingsFile {
public:
  //! Reads `path` when it exists; a missing file reads as empty and is created by the first write.
  //! A file that is there but cannot be read (not a regular file, no permission, a read error)
  //! also reads as empty, but is never replaced: every write then fails with loadError().
  explicit SettingsFile(std::string path);
  ~SettingsFile();
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  const std::string& path() const { return path_; }
  //! Why the file could not be read; empty when it was read or did not exist.
  const std::string& loadError() const { return loadError_; }
  bool exists() const { return exists_; }

  //! The value as a decimal integer; `fallback` when missing or not an integer.
  long long readInteger(std::string_view section, std::string_view key, long long fallback) const;
  std::string readText(std::string_view section, std::string_view key, std::string_view fallback) const;

  Result<void> writeInteger(std::string_view section, std::string_view key, long long value);
  Result<void> writeText(std::string_view section, std::string_view key, std::string_view value);
  //! Several keys of one section in one write: all of them reach the file, or (on failure)
  //! none, and the values read back are then the old ones.
  Result<void> writeTexts(std::string_view section,
                          std::initializer_list<std::pair<std::string_view, std::string_view>> values);

private:
  Result<void> save();

  struct Ini;
  std::string path_;
  std::string loadError_;
  bool exists_ = false;
  std::unique_ptr<Ini> ini_;
};

//! The four prefix lists: hm (two-digit beginnings of mobile numbers) and the three-digit
//! beginnings of China Mobile (ydhm), China Unicom (lthm) and China Telecom (dxhm) numbers,
//! each a ";"-separated text kept exactly as typed.
struct PrefixSettings {
  std::string hm, ydhm, lthm, dxhm;
  bool operator==(const PrefixSettings&) const = default;
};

PrefixSettings readPrefixSettings(const SettingsFile& file);
Result<void> writePrefixSettings(SettingsFile& file, const PrefixSettings& prefixes);

}  // namespace vornix
