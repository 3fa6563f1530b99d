#pragma once
// TDownIdHttp: one update file fetched, checked and put in place. Every check happens before the
// file reaches its name: the body streams to a temporary file beside it, the CRC-32 of the
// configuration and the Ed25519 signature of its statement (role, version, bytes) are checked
// there, and only then is it renamed into place (Kind 1) or installed into its folder (Kind 2).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "remote/http_get.h"
#include "remote/update_statement.h"

namespace vornix {

//! The request of the update downloads.
inline constexpr std::string_view kDownloadUserAgent = "Mozilla/5.0 (Windows NT 6.1; rv:2.0) Gecko/20100101 Firefox/4.0";
//! A package larger than this is refused, so that a hostile server cannot fill the disk.
inline constexpr std::size_t kMaxPackageSize = std::size_t{256} << 20;
//! A download that receives nothing for this long is given up.
inline constexpr std::chrono::milliseconds kDownloadStallTimeout{60000};
//! A download that has not ended after this long is given up, however steadily bytes come, so
//! that a trickling server cannot choose the moment the program closes.
inline constexpr std::chrono::milliseconds kDownloadDeadline{10 * 60 * 1000};

//! How the update files are asked for: redirects followed, an error status a failure, bounded
//! in size, in stalls and as a whole (`timeout` is the deadline; tests shrink it).
HttpGetOptions downloadRequestOptions();

//! Kind: what is done with the verified file.
inline constexpr std::uint8_t kSaveOnly = 1;         //!< renamed into place, its claim saved beside it
inline constexpr std::uint8_t kSaveAndUnpack = 2;    //!< installed into its folder, then removed
//! State: the result.
inline constexpr std::uint8_t kDownNotCompleted = 0;  //!< start value, also after any failure
inline constexpr std::uint8_t kDownUntrusted = 1;     //!< fetched, but its statement's signature did not verify
inline constexpr std::uint8_t kDownCompleted = 2;
inline constexpr std::uint8_t kDownCrcMismatch = 255; //!< fetched, but its CRC-32 differs

class TDownIdHttp {
public:
  //! `fileName` is the file's full path; `crc` 0 is not checked; `claim` is what the
  //! configuration offers the file as (role, `ver`, `sig`), checked against `publicKey` (the
  //! build's key).
  TDownIdHttp(std::string url, std::string fileName, std::uint8_t kind, std::uint32_t crc, PackageClaim claim,
              std::string publicKey, HttpGetOptions options = downloadRequestOptions());

  //! Fetches, checks and places the file on the calling thread; State then says how it ended,
  //! and the Result fails exactly when it is not kDownCompleted, with why (for tests and
  //! diagnosis, never shown to the user; of the kind Stopped when a stop ended the fetch).
  //! Nothing but an http:// or https:// address (any case) is fetched. A file that fails a check
  //! is deleted; what stood at `fileName` before is replaced only by a file that passed them all.
  //! Kind 1 also writes the verified claim to `fileName` + ".sig" (role=, version=, signature=
  //! lines).
  Result<void> run(HttpStop* stop = nullptr);

  std::uint8_t State = kDownNotCompleted;

private:
  Result<void> fail(std::uint8_t state, Error why);
  Result<void> fail(std::uint8_t state, std::string why) { return fail(state, makeError(std::move(why))); }

  std::string Url;
  std::string FileName;
  std::uint8_t Kind;
  std::uint32_t Crc;
  PackageClaim Claim;
  std::string PublicKey;
  HttpGetOptions Options;
};

}  // namespace vornix
