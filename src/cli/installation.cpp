/*
 * Finds the installation folder and loads from it what the classifying commands name numbers by.
 * loadClassifyingTables runs the chain: folder, then prefixes, then the one table of the chosen
 * mode, stopping at the first step that yields nothing. The failing step has already reported its
 * reason, so a caller only has to end with a failure status. Paths are made by plain joining, so
 * the loaders rely on the trailing separator that installationFolder checks.
 */
#include "cli/installation.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "cli/cli_support.h"
#include "common/app_dir.h"
#include "common/text.h"
#include "segments/load_mob.h"

namespace vornix::cli {
namespace {

//! Reports that nothing is at `path` and returns false; `what` names the file, `use` says what
//! comes from it.
bool isThere(const std::string& path, std::string_view what, std::string_view use) {
  std::error_code ec;
  // A missing file gives false with ec clear, so only certain absence is reported here; a folder
  // that denies access sets ec and counts as there.
  if (std::filesystem::exists(path, ec) || ec) return true;  // what cannot be looked at, the reader reports
  reportError("no " + std::string(what) + " " + path + " (" + std::string(use) + ")");
  return false;
}

}  // namespace

std::string installationFolder(const Options& options) {
  std::string folder = options.appDir.empty() ? AppDir() : options.appDir;
  if (folder.empty()) {
    reportError("cannot find the program's own folder; name the installation with --appdir");
    return folder;
  }
  std::error_code ec;
  // A name of blanks only is left without a separator: it names no folder.
  if (folder.back() != kPathSeparator || !std::filesystem::is_directory(folder, ec)) {
    // ec stays clear when the separator test fails first, since is_directory is then skipped, or
    // when the path is a regular file; the fixed text covers both.
    reportError("installation folder \"" + folder + "\": " + (ec ? ec.message() : "no such folder"));
    return {};
  }
  return folder;
}

std::optional<PrefixSettings> loadPrefixes(const std::string& folder) {
  const SettingsFile settings(folder + kSettingsFileName);
  if (!settings.loadError().empty()) {
    reportError("cannot read the settings: " + settings.loadError());
    return std::nullopt;
  }
  if (!settings.exists()) {
    reportError("no settings file " + settings.path() + " (the number prefixes come from it)");
    return std::nullopt;
  }
  return readPrefixSettings(settings);
}

std::optional<TAreaUnit> loadRegionTable(const std::string& folder) {
  const std::string path = folder + kRegionFileName;
  if (!isThere(path, "region table", "the area codes come from it")) return std::nullopt;
  Result<TAreaUnit> table = TAreaUnit::load(path);
  if (!table) {
    reportError("cannot read the region table: " + table.error());
    return std::nullopt;
  }
  return std::move(table).value();
}

std::unique_ptr<TDataManager> openDatabase(const std::string& folder) {
  // This path serves only the check and its message; Create gets the file name and the folder
  // separately.
  const std::string path = folder + kDatabaseFolder + kDatabaseFileName;
  if (!isThere(path, "segment database", "the segments and their regions come from it")) return nullptr;
  Result<std::unique_ptr<TDataManager>> manager = TDataManager::Create(kDatabaseFileName, folder);
  if (!manager) {
    reportError("cannot open the segment database: " + manager.error());
    return nullptr;
  }
  return std::move(manager).value();
}

std::shared_ptr<const SegmentRegionMap> loadSegments(const std::string& folder) {
  const std::unique_ptr<TDataManager> manager = openDatabase(folder);
  if (!manager) return nullptr;
  SegmentMapHolder holder;
  // A file that opened but is no database is noticed here, at the first query.
  if (const Result<std::size_t> loaded = loadSegmentMap(*manager, holder); !loaded) {
    reportError("cannot read the segment database: " + loaded.error());
    return nullptr;
  }
  // The snapshot is shared, so it outlives both the holder and the database connection, which end
  // with this function.
  return holder.snapshot();
}

// The classifier gets the address of areas, so take it only once the tables are in their final
// place: moving them afterwards would leave it pointing at the old object.
Classifier ClassifyingTables::classifier() const {
  return Classifier(prefixTextsOf(prefixes), landline ? NumberMode::Landline : NumberMode::Mobile, &areas, segments);
}

std::optional<ClassifyingTables> loadClassifyingTables(const Options& options) {
  const std::string folder = installationFolder(options);
  if (folder.empty()) return std::nullopt;
  std::optional<PrefixSettings> prefixes = loadPrefixes(folder);
  if (!prefixes) return std::nullopt;
  ClassifyingTables tables;
  tables.prefixes = std::move(*prefixes);
  tables.landline = options.landline;
  // Each mode reads only the table it names by.
  if (options.landline) {
    std::optional<TAreaUnit> areas = loadRegionTable(folder);
    if (!areas) return std::nullopt;
    tables.areas = std::move(*areas);
  } else {
    // In this mode areas stays default-built; in landline mode segments stays null.
    tables.segments = loadSegments(folder);
    if (!tables.segments) return std::nullopt;
  }
  return tables;
}

}  // namespace vornix::cli
