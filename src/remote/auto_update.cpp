#include "remote/auto_update.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "remote/remote_config.h"
#include "remote/update_files.h"

namespace vornix {
namespace {

//! A State as WM_UPDATEREADY carries it: a signed byte, so 255 arrives as -1.
int asWParam(std::uint8_t state) { return static_cast<std::int8_t>(state); }

bool isProgram(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

TAutoUpdate::TAutoUpdate(UpdateSetup setup, TUpDateInfo info, PostUpdateReady post)
    : setup_(std::move(setup)), Info_(std::move(info)), post_(std::move(post)) {}

TAutoUpdate::~TAutoUpdate() {
  stop_.request();
  thread_.join();
}

void TAutoUpdate::Start() {
  if (!Info_.MainAvailable || thread_.joinable()) return;
  thread_ = platform::Thread([this] { run(); });
}

void TAutoUpdate::run() {
  TDownIdHttp main(Info_.MainUrl, setup_.appDir + kPackageFileName, kSaveOnly, Info_.MainCrc,
                   PackageClaim{PackageRole::Main, Info_.MainVersion, Info_.MainSignature}, setup_.publicKey,
                   setup_.options);
  (void)main.run(&stop_);  // how it ended is in its State, which the sequence goes by
  MainDownloaded(main.State);
}

void TAutoUpdate::MainDownloaded(std::uint8_t state) {
  if (state != kDownCompleted) return post(asWParam(state));
  if (!Info_.UpdaterNeeded) return post(kUpdateReady);
  // The outdated updater goes only now that its replacement follows a verified package: a running
  // copy of this installation's file is ended, and the download's install replaces the file in
  // one step (a failed download leaves it in place).
  InstalledUpdater(setup_.appDir, setup_.updaterName).kill();
  TDownIdHttp updater(Info_.UpdaterUrl, setup_.appDir + kUpdaterArchiveFileName, kSaveAndUnpack, Info_.UpdaterCrc,
                      PackageClaim{PackageRole::Updater, Info_.UpdaterVersion, Info_.UpdaterSignature},
                      setup_.publicKey, setup_.options);
  (void)updater.run(&stop_);
  UpdaterDownloaded(updater.State);
}

void TAutoUpdate::UpdaterDownloaded(std::uint8_t state) {
  // Whatever the download did, the update goes on exactly when there is an updater to start;
  // without one the program must not close into nothing.
  const std::string updater = setup_.appDir + setup_.updaterName;
  if (isProgram(updater)) return post(kUpdateReady);
  post(state == kDownCompleted ? asWParam(kDownNotCompleted) : asWParam(state));
}

void TAutoUpdate::post(int wParam) {
  if (stop_.requested()) return;  // the window is going: its completion is not acted upon
  try {
    post_(wParam);
  } catch (...) {
    // A failing receiver must not end the program from a background thread.
  }
}

}  // namespace vornix
