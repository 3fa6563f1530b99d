#pragma once
// Files of the update in the installation folder, shared by Vornix and the updater.

namespace vornix {

//! The main package, saved by the download and unpacked by the updater.
inline constexpr const char* kPackageFileName = "update.zip";
//! The verified claim of update.zip (role=, version=, signature= lines), saved beside it by the
//! download and checked again by the updater.
inline constexpr const char* kPackageSignatureSuffix = ".sig";
//! A companion of update.zip that the updater deletes with it.
inline constexpr const char* kPackageIniSuffix = ".ini";
//! The updater archive, unpacked into the installation as soon as it is verified.
inline constexpr const char* kUpdaterArchiveFileName = "up.zip";
//! Left behind by an earlier run of Vornix; the updater deletes it at start.
inline constexpr const char* kMainRunTempFileName = "MainRun._tmp";

}  // namespace vornix
