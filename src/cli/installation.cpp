#include "cli/installation.h"

#include <filesystem>
#include <system_error>

#include "cli/cli_support.h"
#include "common/app_dir.h"
#include "segments/data_manager.h"
#include "segments/load_mob.h"

namespace vornix::cli {

std::string installationFolder(const Options& options) {
  if (!options.appDir.empty()) return options.appDir;
  std::string folder = AppDir();
  if (folder.empty()) reportError("cannot find the program's own folder; name the installation with --appdir");
  return folder;
}

PrefixSettings loadPrefixes(const std::string& folder) {
  return readPrefixSettings(SettingsFile(folder + kSettingsFileName));
}

std::optional<TAreaUnit> loadRegionTable(const std::string& folder) {
  Result<TAreaUnit> table = TAreaUnit::Load(folder + kRegionFileName);
  if (!table) {
    reportError("cannot read the region table: " + table.error());
    return std::nullopt;
  }
  return std::move(table).value();
}

std::shared_ptr<const SegmentRegionMap> loadSegments(const std::string& folder) {
  const std::string path = folder + kDatabaseFolder + kDatabaseFileName;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec) && !ec) {
    reportError("no segment database " + path + " (the mobile province and city names come from it)");
    return nullptr;
  }
  Result<std::unique_ptr<TDataManager>> manager = TDataManager::Create(kDatabaseFileName, folder);
  if (!manager) {
    reportError("cannot open the segment database: " + manager.error());
    return nullptr;
  }
  SegmentMapHolder holder;
  const SegmentLoadOutcome outcome = LoadSegmentMap(*manager.value(), holder);
  if (!outcome.complete) {
    reportError("cannot read the segment database: " + outcome.error);
    return nullptr;
  }
  return holder.snapshot();
}

}  // namespace vornix::cli
