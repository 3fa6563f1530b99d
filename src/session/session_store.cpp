// The session folder's files: the two lists and the manifest of the last complete state.

#include "session/session_store.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "lists/text_keys.h"
#include "lists/words/word_file.h"
#include "platform/atomic_file.h"
#include "platform/read_file.h"

namespace vornix {
namespace {

// Both magics are eight characters, because the reader takes the first 8 bytes as the magic and
// finds the count at byte 8.
constexpr std::string_view kWordsMagic = "VXWORDS1";  // then the count, then a word an entry
constexpr std::string_view kListMagic = "VXLIST01";   // then the count, then length and bytes an entry
constexpr std::string_view kManifestHead = "vornix-session 1";

// Lowest byte first, whatever the machine's own order: 258 is written as 2, 1 and six zero bytes.
void putU64(std::string& out, std::uint64_t v) {
  char b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<char>(v >> (8 * i));
  out.append(b, 8);
}

std::uint64_t getU64(const char* p) {
  std::uint64_t v = 0;
  // Starts at the highest byte, the last one stored. The cast to unsigned char keeps a byte of
  // 0x80 or more from being sign-extended over the bits above it.
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

std::uint32_t crcOf(std::string_view bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes the length as a uInt, so the bytes go in pieces of at most 1 GiB; the running value
  // makes the result the same as one pass.
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t n = std::min<std::size_t>(bytes.size() - at, 1u << 30);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), static_cast<uInt>(n));
    at += n;
  }
  return static_cast<std::uint32_t>(crc);
}

bool allShortDigits(const NumberList& list) {
  // One entry that fails the test puts the whole list in the length-prefixed form; an empty list
  // passes and is stored as words.
  for (std::size_t i = 0; i < list.size(); ++i)
    if (!text_keys::isDigitText(list[i])) return false;
  return true;
}

Error corrupt(const std::string& what) { return makeError("session file " + what + " is damaged"); }

}  // namespace

std::string sessionListBytes(const NumberList& list) {
  std::string out;
  const bool words = allShortDigits(list);
  // 16 is the header, magic and count. With words the size is exact; otherwise it is only a guess
  // of 8 bytes of text an entry.
  out.reserve(16 + list.size() * (words ? 8 : 16));
  out.append(words ? kWordsMagic : kListMagic);
  putU64(out, list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string_view text = list[i];
    if (words) {
      putU64(out, textWord(LineWord::Value, text));
    } else {
      putU64(out, text.size());
      out.append(text);
    }
  }
  return out;
}

Result<NumberList> sessionListFromBytes(std::string_view bytes) {
  if (bytes.size() < 16) return makeError("too short");
  const std::string_view magic = bytes.substr(0, 8);
  const std::uint64_t count = getU64(bytes.data() + 8);
  const bool words = magic == kWordsMagic;
  if (!words && magic != kListMagic) return makeError("not a session list");
  NumberList list;
  std::size_t at = 16;
  if (words) {
    // Checked by division, since count * 8 could wrap for a damaged count, and before the reserve,
    // so such a count never sizes an allocation. Three entries need 40 bytes: (40 - 16) / 8 = 3,
    // remainder 0.
    if ((bytes.size() - 16) / 8 != count || (bytes.size() - 16) % 8 != 0) return makeError("cut short");
    list.reserve(count);
    char text[12];
    for (std::uint64_t i = 0; i < count; ++i, at += 8) {
      const std::uint64_t word = getU64(bytes.data() + at);
      // text has room for 12 characters, so a word whose low four bits exceed that is refused.
      if ((word & 0xF) > 12) return makeError("a bad word");
      list.append(wordText(LineWord::Value, word, text));
    }
    return list;
  }
  for (std::uint64_t i = 0; i < count; ++i) {
    // at never passes the end, so the subtraction cannot wrap; comparing length with what is left
    // also avoids the overflow that at + length could have.
    if (bytes.size() - at < 8) return makeError("cut short");
    const std::uint64_t length = getU64(bytes.data() + at);
    at += 8;
    if (length > bytes.size() - at) return makeError("cut short");
    list.append(bytes.substr(at, length));
    at += length;
  }
  if (at != bytes.size()) return makeError("bytes after its entries");
  return list;
}

SessionStore::SessionStore(std::string folder) : folder_(std::move(folder)) {
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
  // New files never take the name of one that a manifest left by an earlier run may name.
  std::error_code ec;
  for (const auto& item : std::filesystem::directory_iterator(folder_, ec)) {
    const std::string name = item.path().filename().string();
    const std::size_t dash = name.find('-');
    if (dash == std::string::npos) continue;
    try {
      // From "source-12.list" stoull reads 12 and stops at the dot, so the next file gets 13 or
      // more. Names with no number after the dash throw and are passed over.
      generation_ = std::max<std::uint64_t>(generation_, std::stoull(name.substr(dash + 1)));
    } catch (const std::exception&) {
    }
  }
}

Result<SessionStore::Entry> SessionStore::writeList(const std::string& role, const NumberList& list,
                                                    const std::function<void(SessionStage)>& reached) {
  Entry entry;
  // Source and target share the counter, and a failed write uses up its number too, so no file of
  // this run is written over an earlier one.
  entry.file = role + "-" + std::to_string(++generation_) + ".list";
  const std::string bytes = sessionListBytes(list);
  entry.entries = list.size();
  entry.bytes = bytes.size();
  entry.crc = crcOf(bytes);
  platform::AtomicFile file;
  if (Result<void> r = file.open(folder_ + entry.file); !r) return r.failure();
  const std::string_view all(bytes);
  file.write(all.substr(0, all.size() / 2));
  if (reached) reached(SessionStage::HalfAFile);
  file.write(all.substr(all.size() / 2));
  if (Result<void> r = file.commit(); !r) return r.failure();
  if (reached) reached(SessionStage::ListWritten);
  return entry;
}

Result<void> SessionStore::write(const NumberList* source, const NumberList* target,
                                 const std::function<void(SessionStage)>& reached) {
  const NumberList* lists[2] = {source, target};
  // A null list counts as empty only if its last written entry had none; one never written does
  // not count.
  const bool empty = (source ? source->empty() : last_[0] && last_[0]->entries == 0) &&
                     (target ? target->empty() : last_[1] && last_[1]->entries == 0);
  if (empty && !holdsState() && last_[0] && last_[1]) return {};  // emptied already
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (ec) return makeError(folder_ + ": " + ec.message());
  // Work goes on in a copy: last_ changes only once the manifest is in place, so a failure before
  // that leaves it naming the old files.
  std::optional<Entry> next[2] = {last_[0], last_[1]};
  for (int i = 0; i < 2; ++i) {
    static const NumberList none;
    const NumberList* list = lists[i];
    if (!list) {
      if (!next[i]) return makeError(folder_ + ": the " + (i == 0 ? "source" : "target") + " list was never written");
      // An Entry without a file name is left by an emptied folder. The manifest needs a name for
      // each list, so a file with no entries is written for it.
      if (!next[i]->file.empty()) continue;
      list = &none;  // empty when the folder was emptied, and still so
    }
    Result<Entry> written = writeList(i == 0 ? "source" : "target", *list, reached);
    if (!written) return written.failure();
    next[i] = std::move(written).value();
  }
  std::ostringstream manifest;
  manifest << kManifestHead << '\n';
  for (int i = 0; i < 2; ++i)
    manifest << (i == 0 ? "source " : "target ") << next[i]->file << ' ' << next[i]->entries << ' ' << next[i]->bytes
             << ' ' << next[i]->crc << '\n';
  if (Result<void> r = platform::writeFileAtomically(folder_ + kSessionManifestName, manifest.str()); !r) return r;
  if (reached) reached(SessionStage::ManifestWritten);
  last_[0] = next[0];
  last_[1] = next[1];
  if (empty) {
    // Nothing to restore: the folder is emptied, so that a start offers nothing; both lists
    // are known to be empty, without a file.
    if (Result<void> r = clear(); !r) return r;
    // clear() has reset both entries. An Entry with no file and zero entries says "known to be
    // empty", while nullopt would make the next write with a null list fail.
    last_[0] = last_[1] = Entry{};
  } else {
    removeUnnamed();
  }
  if (reached) reached(SessionStage::Done);
  return {};
}

// Relies on last_ already describing the new manifest; called earlier, it would delete the files
// just written. Leftovers from interrupted writes go as well.
void SessionStore::removeUnnamed() const {
  std::error_code ec;
  for (const auto& item : std::filesystem::directory_iterator(folder_, ec)) {
    const std::string name = item.path().filename().string();
    if (name == kSessionManifestName) continue;
    if ((last_[0] && name == last_[0]->file) || (last_[1] && name == last_[1]->file)) continue;
    std::filesystem::remove(item.path(), ec);
  }
}

bool SessionStore::holdsState() const {
  std::error_code ec;
  return std::filesystem::is_regular_file(folder_ + kSessionManifestName, ec);
}

Result<void> SessionStore::clear() {
  last_[0].reset();
  last_[1].reset();
  std::error_code ec;
  // The manifest first: from then on nothing is offered, whatever else is left.
  std::filesystem::remove(folder_ + kSessionManifestName, ec);
  if (ec) return makeError(folder_ + kSessionManifestName + ": " + ec.message());
  for (const auto& item : std::filesystem::directory_iterator(folder_, ec)) std::filesystem::remove_all(item.path(), ec);
  return {};
}

Result<std::optional<SessionLists>> SessionStore::read() const {
  Result<std::optional<std::string>> manifest = platform::readWholeFile(folder_ + kSessionManifestName);
  if (!manifest) return manifest.failure();
  if (!manifest.value()) return std::optional<SessionLists>();
  std::istringstream lines(*manifest.value());
  std::string head;
  std::getline(lines, head);
  if (head != kManifestHead) return corrupt(kSessionManifestName);
  SessionLists lists;
  for (const char* role : {"source", "target"}) {
    std::string name, file;
    std::uint64_t entries = 0, bytes = 0;
    std::uint32_t crc = 0;
    // Roles must come in the order write() puts them. A file name with '/' is refused, as the
    // lists lie directly in the folder.
    if (!(lines >> name >> file >> entries >> bytes >> crc) || name != role || file.find('/') != std::string::npos)
      return corrupt(kSessionManifestName);
    Result<std::string> read = platform::readExistingFile(folder_ + file);
    if (!read) return corrupt(file);
    if (read.value().size() != bytes || crcOf(read.value()) != crc) return corrupt(file);
    Result<NumberList> list = sessionListFromBytes(read.value());
    if (!list || list.value().size() != entries) return corrupt(file);
    (std::string_view(role) == "source" ? lists.source : lists.target) = std::move(list).value();
  }
  return std::optional<SessionLists>(std::move(lists));
}

}  // namespace vornix
