// "pas.dt" through SettingsFile: any bytes read as settings; the prefix settings read by the
// item reading (the dropping reading must give the kept reading's non-empty items, and items
// joined again must read back the same); then one value written as the window writes it
// (a line of text without breaks or surrounding blanks) must read back from a fresh reading of
// the file, with every other setting of the section unchanged.

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "classify/prefix_items.h"
#include "fuzz_support.h"
#include "platform/atomic_file.h"
#include "settings/settings_file.h"

using namespace vornix;
using vornix::fuzz::check;
using vornix::fuzz::shown;

namespace {

const char* const kKeys[] = {"skin", "hm", "ydhm", "lthm", "dxhm"};

//! A folder of this process for the written file, removed at exit; in memory where there is a
//! memory file system, since every write is synced.
const std::string& folder() {
  static const struct Folder {
    std::string path;
    Folder() {
      std::string name = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
      name += "/vornix-fuzz-settings-XXXXXX";
      check(mkdtemp(name.data()) != nullptr, "mkdtemp");
      path = name;
    }
    ~Folder() { std::filesystem::remove_all(path); }
  } folder;
  return folder.path;
}

bool isBlank(char c) { return static_cast<unsigned char>(c) >= 1 && static_cast<unsigned char>(c) <= ' '; }

void checkItems(const std::string& text) {
  const std::vector<std::string> dropped = readPrefixItems(text, EmptyItems::Drop);
  const std::vector<std::string> kept = readPrefixItems(text, EmptyItems::Keep);
  std::vector<std::string> nonEmpty;
  for (const std::string& item : kept)
    if (!item.empty()) nonEmpty.push_back(item);
  check(dropped == nonEmpty, "the two readings of " + shown(text) + " disagree on the non-empty items");
  const PrefixItemSet set(text);
  std::string joined;
  for (const std::string& item : dropped) {
    check(set.contains(item), "PrefixItemSet of " + shown(text) + " misses " + shown(item));
    bool plain = !item.empty() && item.front() != '"';
    for (const char c : item) plain = plain && !isBlank(c) && c != ';';
    std::string quoted = "\"";
    for (const char c : item) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    joined += (joined.empty() ? "" : ";") + (plain ? item : quoted + "\"");
  }
  check(readPrefixItems(joined) == dropped, "items of " + shown(text) + " joined as " + shown(joined) + " read otherwise");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  const std::string key = kKeys[in.byte() % 5];
  std::string value(in.until('\n'));
  // What a dialog writes: one line, its blanks already taken off, no zero byte.
  while (!value.empty() && isBlank(value.back())) value.pop_back();
  std::size_t start = 0;
  while (start < value.size() && isBlank(value[start])) ++start;
  value.erase(0, start);
  for (char& c : value)
    if (c == '\r' || c == '\0') c = '_';
  const std::string_view file = in.rest();

  const std::string path = folder() + "/pas.dt";
  {
    const fuzz::MemoryFile memory(file);
    const SettingsFile settings(memory.path());
    const PrefixSettings prefixes = readPrefixSettings(settings);
    for (const std::string* text : {&prefixes.hm, &prefixes.ydhm, &prefixes.lthm, &prefixes.dxhm}) checkItems(*text);
    (void)settings.readInteger(kSettingsSection, "skin", 0);
  }

  check(platform::writeFileAtomically(path, file).ok(), "writing the settings file");
  std::vector<std::string> before;
  {
    SettingsFile settings(path);
    if (!settings.loadError().empty()) return 0;  // never written: checked by the tests
    for (const char* k : kKeys) before.push_back(settings.readText(kSettingsSection, k, "\x01missing"));
    const Result<void> written = settings.writeText(kSettingsSection, key, value);
    check(written.ok(), "writing " + key + "=" + shown(value) + ": " + (written.ok() ? "" : written.error()));
    check(settings.readText(kSettingsSection, key, "") == value, "the value written is not what the file object reads");
  }
  const SettingsFile again(path);
  check(again.loadError().empty(), "the file written cannot be read: " + again.loadError());
  for (std::size_t i = 0; i < std::size(kKeys); ++i) {
    const std::string now = again.readText(kSettingsSection, kKeys[i], "\x01missing");
    const std::string want = kKeys[i] == key ? value : before[i];
    check(now == want, std::string(kKeys[i]) + " reads " + shown(now) + " after writing " + key + "=" + shown(value) +
                           ", not " + shown(want));
  }
  return 0;
}
