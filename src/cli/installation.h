#pragma once
// The data of an installation folder that the classifying commands read: the prefix settings
// of "pas.dt", the region table "des.dll" and the segment map of "Data/data.db".

#include <memory>
#include <optional>
#include <string>

#include "classify/area_unit.h"
#include "classify/segment_map.h"
#include "cli/commands.h"
#include "settings/settings_file.h"

namespace vornix::cli {

//! --appdir, else the program's own folder; with its trailing separator. Reports a failure
//! (the program's own path unreadable) and returns an empty text.
std::string installationFolder(const Options& options);

//! The four prefix lists of the folder's "pas.dt"; a missing file or key reads as empty, as in
//! the window.
PrefixSettings loadPrefixes(const std::string& folder);

//! The folder's region table; a missing "des.dll" gives an empty table. Reports a file that
//! cannot be read and returns nothing.
std::optional<TAreaUnit> loadRegionTable(const std::string& folder);

//! Every row of the folder's segment database, read at once. Reports a missing "Data" folder or
//! a database that cannot be read (missing file, wrong key, no segment table) and returns null:
//! without it every mobile name would silently read "其他".
std::shared_ptr<const SegmentRegionMap> loadSegments(const std::string& folder);

}  // namespace vornix::cli
