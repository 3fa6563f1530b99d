#include "settings/settings_file.h"

#include <SimpleIni.h>

#include <string>

#include "common/text.h"
#include "platform/atomic_file.h"

namespace vornix {

struct SettingsFile::Ini {
  // Case-insensitive keys, one value per key, bytes kept as they are.
  CSimpleIniA ini{/*isUtf8=*/false, /*multiKey=*/false, /*multiLine=*/false};
};

SettingsFile::SettingsFile(std::string path) : path_(std::move(path)), ini_(std::make_unique<Ini>()) {
  ini_->ini.SetSpaces(false);
  ini_->ini.LoadFile(path_.c_str());  // a missing or unreadable file reads as empty
}

SettingsFile::~SettingsFile() = default;

long long SettingsFile::readInteger(std::string_view section, std::string_view key, long long fallback) const {
  const std::string text = readText(section, key, "");
  return ParseInteger(text, fallback);
}

std::string SettingsFile::readText(std::string_view section, std::string_view key, std::string_view fallback) const {
  const char* value = ini_->ini.GetValue(std::string(section).c_str(), std::string(key).c_str(), nullptr);
  return value ? std::string(value) : std::string(fallback);
}

Result<void> SettingsFile::writeInteger(std::string_view section, std::string_view key, long long value) {
  return writeText(section, key, std::to_string(value));
}

Result<void> SettingsFile::writeText(std::string_view section, std::string_view key, std::string_view value) {
  const SI_Error e =
      ini_->ini.SetValue(std::string(section).c_str(), std::string(key).c_str(), std::string(value).c_str());
  if (e < 0) return makeError(path_ + ": the value cannot be stored");
  return save();
}

Result<void> SettingsFile::save() {
  std::string text;
  if (ini_->ini.Save(text) < 0) return makeError(path_ + ": the settings cannot be written");
  // Windows tools read this file too: keep CR LF line ends.
  std::string crlf;
  crlf.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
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
  for (auto [key, value] : {std::pair{"hm", &p.hm}, {"ydhm", &p.ydhm}, {"lthm", &p.lthm}, {"dxhm", &p.dxhm}})
    if (auto r = file.writeText(kSettingsSection, key, *value); !r) return r;
  return {};
}

}  // namespace vornix
