#pragma once
// TAutoUpdate: the forced update's downloads on a thread of their own — the main package, then
// the updater archive when one is needed — ending in WM_UPDATEREADY for the window.

#include <cstdint>
#include <functional>
#include <string>

#include "common/names.h"
#include "platform/thread.h"
#include "remote/down_id_http.h"
#include "remote/http_get.h"
#include "remote/update_info.h"

namespace vornix {

//! The window message that ends the downloads, kept as the window event's own number.
inline constexpr int WM_UPDATEREADY = 0xBE3;
//! WM_UPDATEREADY's wParam when the package and the updater are in place; every other value
//! (a State as a signed byte) leaves the program running.
inline constexpr int kUpdateReady = 5;

//! Where the update goes and whom it trusts.
struct UpdateSetup {
  std::string appDir;                               //!< installation folder, with a trailing separator
  std::string updaterName = kUpdaterExecutableName; //!< the updater's file in appDir
  std::string publicKey;                            //!< the build's key; empty: nothing is trusted
  HttpGetOptions options = downloadRequestOptions();
};

class TAutoUpdate {
public:
  //! Receives WM_UPDATEREADY's wParam, once, on the download thread; the window posts it to itself.
  using PostUpdateReady = std::function<void(int wParam)>;

  TAutoUpdate(UpdateSetup setup, TUpDateInfo info, PostUpdateReady post);
  //! Stops a running download and waits for the thread; nothing is posted once this returns.
  ~TAutoUpdate();
  TAutoUpdate(const TAutoUpdate&) = delete;
  TAutoUpdate& operator=(const TAutoUpdate&) = delete;

  //! Begins the downloads when Info offers a main package; at most once.
  void Start();

private:
  void run();
  //! The main package's download ended: fetch the updater (a running one of this installation
  //! ended first, by its full path), or say how it ended.
  void MainDownloaded(std::uint8_t state);
  //! The updater's download ended: ready only if there is an updater to start.
  void UpdaterDownloaded(std::uint8_t state);
  void post(int wParam);

  UpdateSetup setup_;
  TUpDateInfo Info_;
  PostUpdateReady post_;
  HttpStop stop_;
  platform::Thread thread_;
};

}  // namespace vornix
