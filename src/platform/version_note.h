#pragma once
// The version note that the build writes into both executables (section ".note.vornix.version",
// owner "Vornix"): file and product version as four 16-bit numbers each, then NUL-separated
// "Key=Value" texts such as "FileDescription=...".

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace vornix::platform {

inline constexpr const char* kVersionNoteOwner = "Vornix";
inline constexpr std::uint32_t kVersionNoteType = 1;

struct VersionNote {
  std::array<std::uint16_t, 4> fileVersion{};
  std::array<std::uint16_t, 4> productVersion{};
  std::map<std::string, std::string> texts;
};

//! Reads the note from any ELF file (32 or 64 bit, this machine's byte order);
//! nothing when the file is missing, is no such ELF file or carries no note.
std::optional<VersionNote> readVersionNote(const std::string& path);

}  // namespace vornix::platform
