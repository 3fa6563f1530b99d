/*
 * Turns an encrypted configuration body into a list of effects and, when a newer main version is
 * announced, an update offer. The body is decrypted, joined into lines, converted from GBK to
 * UTF-8 and parsed as XML; a failure on that path returns the config before it is marked applied.
 * The children of the root are then read in document order: system elements append effects, while
 * version elements fill one shared TUpDateInfo. That record is handed over only if a main version
 * qualified.
 */
#include "remote/remote_config.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "common/gbk.h"
#include "common/line_splitter.h"
#include "common/processes.h"
#include "common/text.h"
#include "common/version.h"
#include "remote/encrypted_stream.h"

namespace vornix {
namespace {

// Control characters count as blanks too. The cast matters where char is signed: a UTF-8 byte such
// as 0xE4 would be negative there and be trimmed as a blank.
std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

//! The element's first text node without its surrounding white space; empty for no element.
std::string textOf(const pugi::xml_node& element) { return std::string(trimBlanks(element.text().get())); }

//! `crc` as a decimal integer of which the low 32 bits count; 0 when absent or invalid.
std::uint32_t crcOf(const pugi::xml_node& element) {
  return static_cast<std::uint32_t>(parseInteger(element.attribute("crc").value(), 0));
}

//! The plaintext as the XML reader takes it: lines joined with CR LF, converted to UTF-8.
std::optional<std::string> documentText(std::string_view body, std::string_view keyText) {
  std::string plain;
  if (!DecryptStream(body, keyText, &plain)) return std::nullopt;
  std::string joined;
  joined.reserve(plain.size());
  // The separator goes before each line but the first, so "a" and "b" become "a", CR LF, "b" with
  // nothing after the last.
  bool first = true;
  forEachLine(plain, [&](std::string_view line) {
    if (!first) joined += "\r\n";
    joined += line;
    first = false;
  });
  auto text = gbkToUtf8(joined);
  if (!text) return std::nullopt;
  return std::move(text).value();
}

//! The first top-level element, if it was read to its end: a failed parse still counts when the
//! failure lies after it (the parser had gone on to a later node).
pugi::xml_node firstCompleteElement(const pugi::xml_document& document, const pugi::xml_parse_result& parsed) {
  const pugi::xml_node root = document.document_element();
  if (!root) return {};
  // pugixml keeps the nodes it built before an error. Text cut off inside the root leaves the root
  // without a sibling, so the partial tree is dropped.
  if (!parsed && !root.next_sibling()) return {};
  return root;
}

void readSystem(const pugi::xml_node& system, std::vector<ConfigEffect>& effects) {
  effects.push_back(SetTargetOverlayUrl{textOf(system.child("default"))});
  effects.push_back(SetSourceOverlayUrl{textOf(system.child("upurl"))});
  effects.push_back(SetCheckPageUrl{textOf(system.child("jcurl"))});
  // A missing URL element above still pushes its effect with an empty text, whereas the label is
  // left alone unless btninfo is present.
  if (const pugi::xml_node info = system.child("btninfo"))
    effects.push_back(SetLinkLabel{info.attribute("title").value(), textOf(info)});
  effects.push_back(EnableWebTimer{});
}

void readMain(const pugi::xml_node& main, std::string_view brandVersion, TUpDateInfo& info) {
  const std::string_view ver = main.attribute("ver").value();
  // Versions compare as decimal numbers, so "2.10" equals 2.1 and is older than "2.9". An equal
  // version is not offered.
  if (ver.empty() || !(mainVersionValue(ver) > mainVersionValue(brandVersion))) return;
  info.MainAvailable = true;
  info.MainForced = std::string_view(main.attribute("force").value()) == "1";
  info.MainUrl = textOf(main);
  info.MainCrc = crcOf(main);
  info.MainVersion = std::string(ver);
  info.MainSignature = main.attribute("sig").value();
}

void readUpdate(const pugi::xml_node& update, UpdaterHost& updater, TUpDateInfo& info) {
  // A missing updater is needed whatever version is announced, even with no ver attribute; an
  // existing one is replaced only by a newer version.
  if (updater.exists()) {
    const std::string_view ver = update.attribute("ver").value();
    if (ver.empty() || !IsNewerVersion(ver, updater.fileVersion())) return;
  }
  info.UpdaterNeeded = true;
  info.UpdaterUrl = textOf(update);
  info.UpdaterCrc = crcOf(update);
  info.UpdaterVersion = update.attribute("ver").value();
  info.UpdaterSignature = update.attribute("sig").value();
}

}  // namespace

// The two parts are joined with nothing between them, so a non-empty appDir must end with its own
// separator.
InstalledUpdater::InstalledUpdater(std::string appDir, std::string exeName)
    // Without a folder the bare name would be a file of the working folder, someone else's.
    : path_(appDir.empty() ? std::string() : std::move(appDir) + exeName) {}

bool InstalledUpdater::exists() {
  if (path_.empty()) return false;
  std::error_code error;
  const auto status = std::filesystem::status(path_, error);
  // A failed lookup counts as absent. Links are followed, so a link to a file exists and one to a
  // folder does not.
  return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

// Unlike kill, this does not check for an empty path; readUpdate calls it only after exists() has
// returned true.
std::string InstalledUpdater::fileVersion() { return GetFileVersionText(path_); }

void InstalledUpdater::kill() {
  if (!path_.empty()) killProcessByPath(path_);
}

double mainVersionValue(std::string_view text) {
  text = trimBlanks(text);
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
  // The whole text must be one finite number: "1.2.3" stops at the second dot and "inf" parses but
  // is not finite, so both give 1.0, as does empty text.
  if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value)) return 1.0;
  return value;
}

RemoteConfig readRemoteConfig(std::string_view body, const RemoteConfigInput& input) {
  RemoteConfig config;
  if (body.empty()) return config;
  const auto text = documentText(body, input.keyText);
  if (!text) return config;
  pugi::xml_document document;
  const pugi::xml_parse_result parsed =
      document.load_buffer(text->data(), text->size(), pugi::parse_default, pugi::encoding_utf8);
  const pugi::xml_node root = firstCompleteElement(document, parsed);
  if (!root) return config;

  // Set as soon as a complete root is found, even if it holds no element known here.
  config.applied = true;
  // Shared by all version elements, so main and update may come in either order; a later
  // qualifying one overwrites the fields of an earlier one.
  TUpDateInfo info;
  for (const pugi::xml_node& element : root.children()) {
    if (element.type() != pugi::node_element) continue;
    const std::string_view name = element.name();
    if (name == "system") {
      readSystem(element, config.effects);
    } else if (name == "version") {
      for (const pugi::xml_node& child : element.children()) {
        if (child.type() != pugi::node_element) continue;
        const std::string_view childName = child.name();
        if (childName == "main") readMain(child, input.brandVersion, info);
        else if (childName == "update" && input.updater) readUpdate(child, *input.updater, info);
      }
    }
  }
  // An updater marked as needed is not reported on its own: without a newer main version, the
  // whole record is dropped.
  if (info.MainAvailable) config.updateInfo = std::move(info);
  return config;
}

}  // namespace vornix
