#pragma once
// The data of an installation folder that the classifying commands read: the prefix settings
// of "pas.dt", the region table "des.dll" and the segment map of "Data/data.db".

#include <memory>
#include <optional>
#include <string>

#include "classify/area_unit.h"
#include "classify/classification.h"
#include "classify/segment_map.h"
#include "cli/commands.h"
#include "segments/data_manager.h"
#include "settings/settings_file.h"

namespace vornix::cli {

// Unlike the window, which starts without them, a command refuses an installation whose files
// are missing or cannot be read: read as empty, they would make a removal remove every entry
// and name every carrier or area "其他".

//! --appdir, else the program's own folder; with its trailing separator. Reports a failure
//! (no such folder, the program's own path unreadable) and returns an empty text.
std::string installationFolder(const Options& options);

//! The four prefix lists of the folder's "pas.dt" (a missing key reads as empty). Reports a
//! missing file or one that cannot be read and returns nothing.
std::optional<PrefixSettings> loadPrefixes(const std::string& folder);

//! The folder's region table. Reports a missing "des.dll" or one that cannot be read (or is not
//! GBK) and returns nothing.
std::optional<TAreaUnit> loadRegionTable(const std::string& folder);

//! The folder's segment database, opened. Reports a missing "Data" folder or database file, or
//! one that cannot be opened, and returns null. A file that is no database (or has another key)
//! opens; its first query fails.
std::unique_ptr<TDataManager> openDatabase(const std::string& folder);

//! Every row of the folder's segment database, read at once. Reports a missing "Data" folder or
//! a database that cannot be read (missing file, wrong key, no segment table) and returns null:
//! without it every mobile name would silently read "其他".
std::shared_ptr<const SegmentRegionMap> loadSegments(const std::string& folder);

//! What a classifying command names the entries by: the prefixes of the installation and the
//! one table its mode reads (area codes for --landline, else the segments).
struct ClassifyingTables {
  PrefixSettings prefixes;
  bool landline = false;
  TAreaUnit areas;
  std::shared_ptr<const SegmentRegionMap> segments;
  //! Answers from these tables, which must outlive it.
  Classifier classifier() const;
};

//! The tables of --appdir (or the program's folder) for the mode of `options`. Reports what is
//! missing or unreadable and returns nothing.
std::optional<ClassifyingTables> loadClassifyingTables(const Options& options);

}  // namespace vornix::cli
