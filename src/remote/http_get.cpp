/*
 * Performs HTTP GET requests with libcurl, passing the body piece by piece to a sink. httpGetInto
 * sets up one transfer and drives it in a loop on the calling thread; deliver receives the pieces,
 * enforces the size cap and records why it refused one. httpGet is the same transfer with a sink
 * that collects into a string. Another thread can end a transfer through HttpStop, which shares
 * its flag and the running multi handle under a mutex.
 */
#include "remote/http_get.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace vornix {

//! Registers a transfer with its stop for as long as it runs.
class HttpStopScope {
public:
  HttpStopScope(HttpStop* stop, CURLM* multi) : stop_(stop) {
    if (!stop_) return;
    std::lock_guard lock(stop_->mutex_);
    stop_->multi_ = multi;
  }
  // Clears the handle under the lock, so that request cannot wake a multi handle that is being
  // destroyed. The scope must therefore end before multi does.
  ~HttpStopScope() {
    if (!stop_) return;
    std::lock_guard lock(stop_->mutex_);
    stop_->multi_ = nullptr;
  }
  HttpStopScope(const HttpStopScope&) = delete;
  HttpStopScope& operator=(const HttpStopScope&) = delete;

private:
  HttpStop* stop_;
};

void HttpStop::request() {
  std::lock_guard lock(mutex_);
  // Set before the wake-up so that the woken loop finds it. With no transfer registered the flag
  // alone remains, and a transfer started later with this stop ends before its first perform.
  requested_ = true;
  if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

bool HttpStop::requested() const {
  std::lock_guard lock(mutex_);
  return requested_;
}

namespace {

struct EasyFree {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiFree {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct Body {
  const HttpBodySink* sink = nullptr;
  std::size_t received = 0;
  std::size_t cap = 0;
  bool overflow = false;
  bool refused = false;  //!< the sink refused a piece
};

std::size_t deliver(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  const std::size_t n = size * count;
  // received never exceeds cap, so the subtraction cannot wrap. With a cap of 10 and 8 received, 2
  // more bytes pass and 3 are refused whole, without reaching the sink.
  if (n > body->cap - body->received) {
    body->overflow = true;
    return CURL_WRITEFUNC_ERROR;
  }
  body->received += n;
  if (!(*body->sink)(std::string_view(data, n))) {
    body->refused = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return n;
}

void initialiseOnce() {
  // Threads may start their first requests together; call_once lets one initialise libcurl while
  // the others wait for it to finish.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

Result<std::string> httpGet(const std::string& url, const HttpGetOptions& options, HttpStop* stop) {
  std::string bytes;
  auto got = httpGetInto(url, options, [&](std::string_view piece) {
    bytes.append(piece);
    return true;
  }, stop);
  if (!got) return got.failure();
  return bytes;
}

Result<void> httpGetInto(const std::string& url, const HttpGetOptions& options, const HttpBodySink& sink,
                         HttpStop* stop) {
  initialiseOnce();
  std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
  std::unique_ptr<CURLM, MultiFree> multi(curl_multi_init());
  if (!easy || !multi) return makeError("the HTTP client could not be created");
  std::unique_ptr<curl_slist, ListFree> headers(curl_slist_append(nullptr, "Connection: keep-alive"));

  Body body;
  body.sink = &sink;
  body.cap = options.maxBody;
  // One value bounds both the connection phase and the whole transfer.
  const long timeoutMs = static_cast<long>(options.timeout.count());
  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(e, CURLOPT_USERAGENT, options.userAgent.c_str());
  curl_easy_setopt(e, CURLOPT_PROXY, "");  // an empty proxy overrides the environment's
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(e, CURLOPT_FAILONERROR, options.failOnHttpError ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
  if (options.stallTimeout.count() > 0) {
    // Under one byte a second for the whole stall time: nothing is arriving.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // libcurl counts in whole seconds and takes 0 as no limit: 60000 ms gives 60, while 500 ms
    // would give 0 and is raised to 1.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(std::max<std::int64_t>(1, options.stallTimeout.count() / 1000)));
  }
  // Keeps libcurl from using signals for time-outs, which would affect the whole process when
  // requests run on background threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options.caFile.c_str());
  // Refuses a response whose announced length is over the cap; deliver counts the bytes for one
  // that announces none.
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBody));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, deliver);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &body);
  if (curl_multi_add_handle(multi.get(), e) != CURLM_OK) return makeError("the HTTP request could not be started");

  CURLcode result = CURLE_OK;
  bool stopped = false;
  {
    HttpStopScope scope(stop, multi.get());
    int running = 1;
    for (;;) {
      // Asked after the scope has registered the handle: a stop that came earlier is seen here,
      // and a later one wakes the poll below.
      if (stop && stop->requested()) {
        stopped = true;
        break;
      }
      if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
        break;
      }
      if (running == 0) {
        int left = 0;
        const CURLMsg* message = curl_multi_info_read(multi.get(), &left);
        // The result is copied now because the message becomes invalid once the handle is removed.
        result = message && message->msg == CURLMSG_DONE ? message->data.result : CURLE_RECV_ERROR;
        break;
      }
      // Sleeps until there is socket activity, a wake-up or a libcurl timer, for one second at
      // most. A wake-up sent just before this call is kept and makes it return at once.
      if (curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
        break;
      }
    }
  }
  // The easy handle must leave the multi handle before either is cleaned up.
  curl_multi_remove_handle(multi.get(), e);
  if (stopped) return makeError("the request was stopped");
  // overflow and refused are looked at before the general result, because libcurl reports both
  // merely as a write error.
  if (body.overflow || result == CURLE_FILESIZE_EXCEEDED)
    return makeError("the response is larger than " + std::to_string(options.maxBody) + " bytes");
  if (body.refused) return makeError("the body could not be taken");
  if (result != CURLE_OK) return makeError(std::string("HTTP GET failed: ") + curl_easy_strerror(result));
  return {};
}

}  // namespace vornix
