#pragma once
// Installing a ZIP package into an installation folder. Every entry is checked, and checked
// against the installation, before anything is written; the files are unpacked into a staging
// folder inside the installation and synced, with a journal beside them (install_journal.h);
// then they are moved into place one by one, each file they replace kept as a backup. When a
// step fails, every replaced file is put back and every new one removed, so the installation is
// as it was; when the process is cut off, the next start of either program finishes the install
// from the journal (finishInterruptedInstalls).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "remote/install_journal.h"

namespace vornix {

//! The most a package may unpack to, by the sizes its entries declare.
inline constexpr std::uint64_t kMaxUnpackedSize = std::uint64_t{2} << 30;

//! One entry of a package, checked.
struct PackageEntry {
  std::string path;              //!< relative, UTF-8, "/" between components, none "." or ".."
  bool directory = false;
  std::optional<unsigned> mode;  //!< the permission bits the archive gives (set-ID bits dropped)
  std::uint64_t size = 0;
  std::uint64_t index = 0;       //!< position in the archive
};

//! The entries of the ZIP archive `archive`. The whole archive is refused, with the entry named,
//! for an absolute path, a "." or ".." component, a symbolic link, a device or other special
//! file, an encrypted entry, a name given twice, a file where another entry needs a folder, and a
//! name that is neither declared UTF-8 nor GBK text (archives made on Chinese Windows carry GBK
//! names without the UTF-8 flag); a damaged or cut-off archive or one that is no ZIP is an error.
Result<std::vector<PackageEntry>> readPackageEntries(std::string_view archive);

//! Percent of the package unpacked, 0 to 100, in rising order.
using InstallProgress = std::function<void(int percent)>;

//! Installs `archive` into the folder `installDir`. A package whose entries declare more than
//! kMaxUnpackedSize together, or more than the file system of `installDir` has free, is
//! refused before anything is written. Files take the permission
//! bits the archive gives (never set-user-ID or set-group-ID bits), else those of the file they
//! replace, else 0644; a replaced file keeps its owner when run as root. A folder of the
//! installation is never replaced by a file (refused before anything is written), and no path
//! through a symbolic link is written. On success no staging folder or backup remains; on
//! failure the error says what failed, and the installation is as before (unless putting a file
//! back failed too: then the error says so and the backups are kept with the journal, for the
//! next start). `step` hears of every step (see InstallStepHook).
Result<void> installPackage(std::string_view archive, const std::string& installDir,
                            const InstallProgress& progress = {}, const InstallStepHook& step = {});

}  // namespace vornix
