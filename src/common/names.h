#pragma once
// File names of the installation that both programs know.

namespace vornix {

//! The workbench's executable (the Windows build calls it "Vornix.exe").
inline constexpr const char* kMainExecutableName = "Vornix";
//! The updater's executable (the Windows build calls it "update.exe").
inline constexpr const char* kUpdaterExecutableName = "update";

}  // namespace vornix
