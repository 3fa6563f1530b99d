#pragma once

#include <cstdint>
#include <string>

namespace vornix {

//! TUpDateInfo: what a configuration document offers for updating, created empty for every
//! document that is applied.
struct TUpDateInfo {
  bool MainAvailable = false;   //!< a newer main package is offered
  bool MainForced = false;      //!< the offer is forced (`force` is "1")
  std::string MainUrl;          //!< address of the main package (update.zip)
  std::uint32_t MainCrc = 0;    //!< expected CRC-32 of the package, 0: not checked
  std::string MainVersion;      //!< `ver` of `main`, exactly as given: the version its statement names
  std::string MainSignature;    //!< `sig` of `main` (base64 Ed25519 of the statement), checked by the download
  bool UpdaterNeeded = false;   //!< the updater archive must be fetched first
  std::string UpdaterUrl;       //!< address of the updater archive (up.zip)
  std::uint32_t UpdaterCrc = 0; //!< expected CRC-32 of the archive, 0: not checked
  std::string UpdaterVersion;   //!< `ver` of `update`, exactly as given
  std::string UpdaterSignature; //!< `sig` of `update`, checked by the download

  bool operator==(const TUpDateInfo&) const = default;
};

}  // namespace vornix
