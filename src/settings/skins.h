#pragma once
// The seven skins of the program, in the order of their stored index.

#include <array>
#include <cstdint>

namespace vornix {

struct SkinInfo {
  const char* fileName;     //!< the skin's name in the skin list
  const char* menuCaption;  //!< its entry in the skin menu
  const char* menuName;     //!< object name of that entry
  const char* styleName;    //!< names the sheet of its palette and own rules
};

inline constexpr std::array<SkinInfo, 7> kSkins = {{
    {"Optima_Aero.skn", "Optima主题", "Optima1", "optima"},
    {"Android_Aero.skn", "Android主题", "Android1", "android"},
    {"Win8.skn", "Windows主题", "Charm1", "windows"},
    {"Ubuntu_Aero.skn", "Ubuntu主题", "Ubuntu1", "ubuntu"},
    {"Air_Remix.skn", "Air主题", "Air1", "air"},
    {"FineVector_Aero.skn", "FineVector主题", "FineVector1", "finevector"},
    {"HUD_Aero.skn", "HUD主题", "HUD1", "hud"},
}};

inline constexpr int kDefaultSkin = 3;
inline constexpr const char* kSkinKey = "skin";

//! The stored value is used as a byte: its low 8 bits.
constexpr std::uint8_t skinIndexFromStored(long long stored) { return static_cast<std::uint8_t>(stored & 0xFF); }
constexpr bool isKnownSkin(int index) { return index >= 0 && index < static_cast<int>(kSkins.size()); }

}  // namespace vornix
