/*
 * Keeps the settings in memory as a CSimpleIniA and rewrites the whole file on each write. Reads
 * are answered from memory; the write methods all go through writeTexts, which changes memory,
 * calls save(), and puts the old values back if that fails, so that memory does not run ahead of
 * the file. An error met while loading is kept in loadError_ and makes each later save() refuse.
 */
#include "settings/settings_file.h"

#include <SimpleIni.h>

#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "platform/atomic_file.h"
#include "platform/read_file.h"

namespace vornix {

struct SettingsFile::Ini {
  // Case-insensitive keys, one value per key, bytes kept as they are.
  CSimpleIniA ini{/*isUtf8=*/false, /*multiKey=*/false, /*multiLine=*/false};
};

SettingsFile::SettingsFile(std::string path) : path_(std::move(path)), ini_(std::make_unique<Ini>()) {
  ini_->ini.SetSpaces(false);
  Result<std::optional<std::string>> bytes = platform::readWholeFile(path_);
  if (!bytes) {
    // A file that cannot be read still counts as existing; only a missing one returns before
    // exists_ is set.
    loadError_ = bytes.error();
    exists_ = true;
    return;
  }
  if (!bytes.value()) return;  // missing: the first write creates it
  exists_ = true;
  const std::string& text = *bytes.value();
  if (ini_->ini.LoadData(text.data(), text.size()) < 0) loadError_ = path_ + ": cannot be read as settings";
}

SettingsFile::~SettingsFile() = default;

long long SettingsFile::readInteger(std::string_view section, std::string_view key, long long fallback) const {
  // A missing key becomes empty text, which parseInteger gets together with the fallback.
  const std::string text = readText(section, key, "");
  return parseInteger(text, fallback);
}

std::string SettingsFile::readText(std::string_view section, std::string_view key, std::string_view fallback) const {
  const char* value = ini_->ini.GetValue(std::string(section).c_str(), std::string(key).c_str(), nullptr);
  return value ? std::string(value) : std::string(fallback);
}

Result<void> SettingsFile::writeInteger(std::string_view section, std::string_view key, long long value) {
  return writeText(section, key, std::to_string(value));
}

Result<void> SettingsFile::writeText(std::string_view section, std::string_view key, std::string_view value) {
  return writeTexts(section, {{key, value}});
}

Result<void> SettingsFile::writeTexts(std::string_view section,
                                      std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  const std::string sectionName(section);
  std::vector<std::pair<std::string, std::optional<std::string>>> before;
  auto restore = [&] {
    for (auto& [key, old] : before) {
      // nullopt marks a key that was absent: it is deleted, along with a section left empty,
      // rather than restored as an empty value.
      if (old) ini_->ini.SetValue(sectionName.c_str(), key.c_str(), old->c_str());
      else ini_->ini.Delete(sectionName.c_str(), key.c_str(), /*removeEmpty=*/true);
    }
  };
  for (auto [key, value] : values) {
    const std::string keyName(key);
    const char* old = ini_->ini.GetValue(sectionName.c_str(), keyName.c_str(), nullptr);
    // Copied before SetValue, since the pointer belongs to the ini data about to change.
    before.emplace_back(keyName, old ? std::optional<std::string>(old) : std::nullopt);
    if (ini_->ini.SetValue(sectionName.c_str(), keyName.c_str(), std::string(value).c_str()) < 0) {
      restore();
      return makeError(path_ + ": the value cannot be stored");
    }
  }
  Result<void> saved = save();
  if (!saved) restore();
  return saved;
}

Result<void> SettingsFile::save() {
  // Writing now would replace the user's file with only what this run set.
  if (!loadError_.empty()) return makeError(loadError_ + "; the file is left as it is");
  std::string text;
  if (ini_->ini.Save(text) < 0) return makeError(path_ + ": the settings cannot be written");
  // Windows tools read this file too: keep CR LF line ends.
  std::string crlf;
  crlf.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a bare LF gets a CR, so an existing pair is not doubled: "a\nb\r\n" becomes
    // "a\r\nb\r\n".
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) crlf += '\r';
    crlf += text[i];
  }
  return platform::writeFileAtomically(path_, crlf);
}

PrefixSettings readPrefixSettings(const SettingsFile& file) {
  return {file.readText(kSettingsSection, "hm", ""), file.readText(kSettingsSection, "ydhm", ""),
          file.readText(kSettingsSection, "lthm", ""), file.readText(kSettingsSection, "dxhm", "")};
}

Result<void> writePrefixSettings(SettingsFile& file, const PrefixSettings& p) {
  // One call for the four keys, so they are saved together or all keep their old values.
  return file.writeTexts(kSettingsSection, {{"hm", p.hm}, {"ydhm", p.ydhm}, {"lthm", p.lthm}, {"dxhm", p.dxhm}});
}

}  // namespace vornix
