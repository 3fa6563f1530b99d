#pragma once
// One HTTP GET through libcurl, the body held in memory or handed on piece by piece. Shared by
// the configuration fetch and the update downloads; each says how it asks (user agent,
// redirects, time-outs, size cap, whether an error status fails).

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace vornix {

struct HttpGetOptions {
  std::string userAgent;
  //! Bounds the whole exchange, connection to last byte, so a server that trickles bytes cannot
  //! hold the request open for longer either; 0: no bound (then stallTimeout should be set).
  std::chrono::milliseconds timeout{90000};
  //! A transfer that receives nothing for this long is given up; 0: only `timeout` applies.
  std::chrono::milliseconds stallTimeout{0};
  //! A body beyond this many bytes is a failure, and is not kept past the cap.
  std::size_t maxBody = 4u << 20;
  bool followRedirects = false;
  //! A final status of 400 or more is a failure, its body not handed on.
  bool failOnHttpError = false;
  //! Certificates that https:// servers are checked against; empty: the system's.
  std::string caFile;
};

//! Lets another thread end a running httpGet at once (and any httpGet begun after it).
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
Result<std::string> httpGet(const std::string& url, const HttpGetOptions& options, HttpStop* stop = nullptr);

//! Receives the body piece by piece, in order; false ends the transfer as a failure.
using HttpBodySink = std::function<bool(std::string_view piece)>;

//! The same GET, the body handed to `sink` as it arrives rather than kept. Success means the
//! whole body was received and taken (then `sink` had every byte of it).
Result<void> httpGetInto(const std::string& url, const HttpGetOptions& options, const HttpBodySink& sink,
                         HttpStop* stop = nullptr);

}  // namespace vornix
