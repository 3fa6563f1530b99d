#include "remote/http_create.h"

#include <utility>

namespace vornix {

HttpGetOptions configRequestOptions(std::chrono::milliseconds timeout, std::size_t maxBody) {
  HttpGetOptions options;
  options.userAgent = std::string(kConfigUserAgent);
  options.timeout = timeout;
  options.maxBody = maxBody;
  options.followRedirects = false;
  return options;
}

THttpCreate::THttpCreate(std::string configUrl, OnLoaded onLoaded, HttpGetOptions options)
    : thread_([this, url = std::move(configUrl), onLoaded = std::move(onLoaded), options = std::move(options)]() mutable {
        run(std::move(url), std::move(onLoaded), std::move(options));
      }) {}

THttpCreate::~THttpCreate() {
  requestStop();
  join();
}

void THttpCreate::requestStop() { stop_.request(); }

void THttpCreate::join() { thread_.join(); }

void THttpCreate::run(std::string url, OnLoaded onLoaded, HttpGetOptions options) {
  auto body = httpGet(url, options, &stop_);
  if (stop_.requested()) return;
  // Every failure hands over an empty body: the receiver treats it as "nothing to apply".
  std::string bytes = body ? std::move(body).value() : std::string();
  try {
    onLoaded(std::move(bytes));
  } catch (...) {
    // A failing receiver must not end the program from a background thread.
  }
}

}  // namespace vornix
