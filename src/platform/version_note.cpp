/*
 * Finds the version note in an ELF file by walking its section table. readVersionNote checks the
 * magic, byte order and class, readSections loads the table with the header types of that class,
 * and the SHT_NOTE sections are then searched in table order until one yields a note. Headers and
 * numbers are copied raw from the bytes, which is why only files in this machine's byte order are
 * accepted.
 */
#include "platform/version_note.h"

#include <elf.h>

#include <bit>

#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

namespace vornix::platform {
namespace {

struct Section {
  std::uint32_t type;
  std::uint64_t offset;
  std::uint64_t size;
};

class FileReader {
public:
  explicit FileReader(const std::string& path) : in_(path, std::ios::binary) {
    if (in_) {
      in_.seekg(0, std::ios::end);
      size_ = static_cast<std::uint64_t>(in_.tellg());
    }
  }
  bool ok() const { return static_cast<bool>(in_); }
  std::uint64_t size() const { return size_; }

  bool read(std::uint64_t offset, void* out, std::uint64_t n) {
    // Comparing `n` with what is left after `offset` avoids a sum that could overflow: with size
    // 100 and offset 90, n = 20 exceeds 10 and is refused. The refusal comes before the stream is
    // touched, so later reads still work.
    if (offset > size_ || n > size_ - offset) return false;
    in_.seekg(static_cast<std::streamoff>(offset));
    in_.read(static_cast<char*>(out), static_cast<std::streamsize>(n));
    return static_cast<bool>(in_);
  }

private:
  std::ifstream in_;
  std::uint64_t size_ = 0;
};

template <class Ehdr, class Shdr>
std::optional<std::vector<Section>> readSections(FileReader& file) {
  Ehdr header;
  if (!file.read(0, &header, sizeof header)) return std::nullopt;
  // The table is stepped through by sizeof(Shdr), so a file whose entries have another size cannot
  // be read this way.
  if (header.e_shentsize != sizeof(Shdr) || header.e_shnum == 0) return std::nullopt;
  std::vector<Section> sections;
  for (std::uint32_t i = 0; i < header.e_shnum; ++i) {
    Shdr section;
    if (!file.read(header.e_shoff + std::uint64_t{i} * sizeof(Shdr), &section, sizeof section))
      return std::nullopt;
    sections.push_back({section.sh_type, section.sh_offset, section.sh_size});
  }
  return sections;
}

// Rounds up to a multiple of four, the padding of names and descriptions: 7 gives 10 & ~3 = 8,
// while 8 stays 8.
constexpr std::uint32_t align4(std::uint32_t n) { return (n + 3u) & ~3u; }

std::optional<VersionNote> parseDescription(std::string_view desc) {
  constexpr size_t kNumbers = 2 * 4 * sizeof(std::uint16_t);
  if (desc.size() < kNumbers) return std::nullopt;
  VersionNote note;
  std::memcpy(note.fileVersion.data(), desc.data(), sizeof note.fileVersion);
  std::memcpy(note.productVersion.data(), desc.data() + sizeof note.fileVersion, sizeof note.productVersion);
  std::string_view texts = desc.substr(kNumbers);
  while (!texts.empty()) {
    size_t end = texts.find('\0');
    std::string_view item = texts.substr(0, end);
    size_t eq = item.find('=');
    // Splits at the first '=', so a value may hold more of them; for a repeated key emplace keeps
    // the first value.
    if (eq != std::string_view::npos) note.texts.emplace(item.substr(0, eq), item.substr(eq + 1));
    if (end == std::string_view::npos) break;
    texts.remove_prefix(end + 1);
  }
  return note;
}

std::optional<VersionNote> findInNoteSection(std::string_view data) {
  // The stored name length counts the terminating NUL, so the owner compared with it includes one:
  // 7 bytes for "Vornix".
  const std::string_view owner(kVersionNoteOwner, std::strlen(kVersionNoteOwner) + 1);
  while (data.size() >= sizeof(Elf64_Nhdr)) {
    Elf64_Nhdr header;  // the note header has the same three 32-bit words in both classes
    std::memcpy(&header, data.data(), sizeof header);
    data.remove_prefix(sizeof header);
    const std::uint64_t nameSpace = align4(header.n_namesz);
    const std::uint64_t descSpace = align4(header.n_descsz);
    if (nameSpace > data.size() || descSpace > data.size() - nameSpace) return std::nullopt;
    std::string_view name = data.substr(0, header.n_namesz);
    std::string_view desc = data.substr(nameSpace, header.n_descsz);
    if (header.n_type == kVersionNoteType && name == owner) return parseDescription(desc);
    data.remove_prefix(nameSpace + descSpace);
  }
  return std::nullopt;
}

}  // namespace

std::optional<VersionNote> readVersionNote(const std::string& path) {
  FileReader file(path);
  if (!file.ok()) return std::nullopt;
  unsigned char ident[EI_NIDENT];
  if (!file.read(0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0) return std::nullopt;
  const unsigned char nativeOrder = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
  if (ident[EI_DATA] != nativeOrder) return std::nullopt;

  std::optional<std::vector<Section>> sections;
  if (ident[EI_CLASS] == ELFCLASS64) sections = readSections<Elf64_Ehdr, Elf64_Shdr>(file);
  else if (ident[EI_CLASS] == ELFCLASS32) sections = readSections<Elf32_Ehdr, Elf32_Shdr>(file);
  if (!sections) return std::nullopt;

  for (const Section& section : *sections) {
    // A section claiming more bytes than the whole file is skipped before a buffer of that size is
    // allocated.
    if (section.type != SHT_NOTE || section.size > file.size()) continue;
    std::string data(section.size, '\0');
    if (!file.read(section.offset, data.data(), section.size)) continue;
    if (auto note = findInNoteSection(data)) return note;
  }
  return std::nullopt;
}

}  // namespace vornix::platform
