#pragma once
// THttpCreate: the fetch of the remote configuration at start-up, on a thread of its own.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/thread.h"
#include "remote/http_get.h"

namespace vornix {

//! The request of the configuration fetch.
inline constexpr std::string_view kConfigUserAgent = "Mozilla/4.0 (compatible; Synapse)";
inline constexpr std::chrono::milliseconds kConfigTimeout{90000};
//! No configuration comes near this; a larger body is dropped so that a hostile server cannot
//! exhaust memory.
inline constexpr std::size_t kMaxConfigBody = 4u << 20;

//! How the configuration is asked for: no redirects, status not looked at.
HttpGetOptions configRequestOptions(std::chrono::milliseconds timeout = kConfigTimeout,
                                    std::size_t maxBody = kMaxConfigBody);

class THttpCreate {
public:
  //! Receives the body: the bytes of a complete response whatever its status, or an empty text
  //! after any failure (no connection, time-out, a cut-off body, a body over the cap).
  using OnLoaded = std::function<void(std::string body)>;

  //! Starts the fetch of `configUrl` at once. `onLoaded` runs on the fetch's own thread, exactly
  //! once, unless a stop was requested before the exchange ended; the receiver hands the body
  //! to its own thread and drops it when it has gone away meanwhile.
  THttpCreate(std::string configUrl, OnLoaded onLoaded, HttpGetOptions options = configRequestOptions());
  //! Requests a stop and waits for the thread, a running onLoaded included.
  ~THttpCreate();
  THttpCreate(const THttpCreate&) = delete;
  THttpCreate& operator=(const THttpCreate&) = delete;

  //! Ends a running exchange at once; onLoaded is then not called. Does not wait.
  void requestStop();
  //! Waits until the thread has ended.
  void join();

private:
  void run(std::string url, OnLoaded onLoaded, HttpGetOptions options);

  HttpStop stop_;
  platform::Thread thread_;
};

}  // namespace vornix
