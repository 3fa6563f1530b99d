#pragma once
// One HTTP GET through libcurl, the body held in memory. Shared by the configuration fetch and
// the update downloads; each says how it asks (user agent, redirects, time-out, size cap).

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

#include "platform/result.h"

namespace vornix {

struct HttpGetOptions {
  std::string userAgent;
  //! Bounds the whole exchange, connection to last byte, so a server that trickles bytes cannot
  //! hold the request open for longer either.
  std::chrono::milliseconds timeout{90000};
  //! A body beyond this many bytes is a failure, and is not kept past the cap.
  std::size_t maxBody = 4u << 20;
  bool followRedirects = false;
  //! Certificates that https:// servers are checked against; empty: the system's.
  std::string caFile;
};

//! Lets another thread end a running HttpGet at once (and any HttpGet begun after it).
class HttpStop {
public:
  void request();
  bool requested() const;

private:
  friend class HttpStopScope;
  mutable std::mutex mutex_;
  bool requested_ = false;
  void* multi_ = nullptr;  //!< the running transfer's multi handle, to wake its wait
};

//! GET of an http:// or https:// address, without any proxy (the environment's included);
//! https:// servers must show a certificate that verifies for their host. The body of any
//! complete response, whatever its status; an error for every other scheme, a connection
//! failure, a time-out, a body cut off or over the cap, and a stop.
Result<std::string> HttpGet(const std::string& url, const HttpGetOptions& options, HttpStop* stop = nullptr);

}  // namespace vornix
