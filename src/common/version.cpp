/*
 * Reads an executable's version as text and compares dotted versions number by number, after
 * splitting them into integers.
 */
#include "common/version.h"

#include <vector>

#include "common/line_splitter.h"
#include "common/text.h"
#include "platform/version_note.h"

namespace vornix {
namespace {

// A "." separates components like a line break does, so "1..2" has an empty middle component
// and a trailing "." adds none.
std::vector<int> versionComponents(std::string_view text) {
  std::string lines(text);
  for (char& c : lines)
    if (c == '.') c = '\n';
  std::vector<int> components;
  // A component beyond int's range also becomes 0.
  forEachLine(lines, [&](std::string_view part) { components.push_back(parseInt32(part, 0)); });
  return components;
}

}  // namespace

std::string GetFileVersionText(const std::string& fileName) {
  const auto note = platform::readVersionNote(fileName);
  if (!note) return "1.0.0.0";
  const auto& v = note->fileVersion;
  return std::to_string(v[0]) + '.' + std::to_string(v[1]) + '.' + std::to_string(v[2]) + '.' +
         std::to_string(v[3]);
}

bool IsNewerVersion(std::string_view candidate, std::string_view current) {
  const std::vector<int> a = versionComponents(candidate);
  const std::vector<int> b = versionComponents(current);
  if (a.size() != b.size()) return false;
  // The first differing component decides: "1.10" against "1.9" compares 10 with 9 and is newer,
  // though it sorts lower as text.
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return a[i] > b[i];
  // Equal versions end here, so the same version is not newer.
  return false;
}

}  // namespace vornix
