// The window's side of a forced update: the downloads run in the background, and their end,
// WM_UPDATEREADY, starts the updater and closes the window.

#include <QCoreApplication>
#include <QEvent>

#include "app/main_window.h"
#include "common/names.h"
#include "platform/spawn.h"
#include "remote/auto_update.h"

namespace vornix {
namespace {

class UpdateReadyEvent final : public QEvent {
public:
  static QEvent::Type eventType() { return static_cast<QEvent::Type>(QEvent::User + WM_UPDATEREADY); }
  explicit UpdateReadyEvent(int wParam) : QEvent(eventType()), wParam_(wParam) {}
  int wParam() const { return wParam_; }

private:
  int wParam_;
};

}  // namespace

void Tfhmain::startUpdate() {
  // Without its own folder the program has no place to put a package.
  if (!UpdateInfo || AutoUpdater || options_.appDir.empty()) return;
  // The end of the downloads is posted from their thread; the window stops and joins that
  // thread before it goes, and Qt drops what is still queued for it.
  AutoUpdater = std::make_unique<TAutoUpdate>(
      UpdateSetup{options_.appDir, kUpdaterExecutableName, options_.updateKey}, *UpdateInfo,
      [this](int wParam) { QCoreApplication::postEvent(this, new UpdateReadyEvent(wParam)); });
  AutoUpdater->Start();
}

bool Tfhmain::updateReadyEvent(QEvent* e) {
  if (e->type() != UpdateReadyEvent::eventType()) return false;
  updateReady(static_cast<const UpdateReadyEvent*>(e)->wParam());
  return true;
}

void Tfhmain::updateReady(int wParam) {
  // Any other outcome leaves the package where it is and the program running, silently.
  if (wParam != kUpdateReady || loop_.closing()) return;
  // The window closes only once the updater runs: if it cannot be started, the program stays.
  if (!platform::startDetached(options_.appDir + kUpdaterExecutableName, {}, options_.appDir)) return;
  close();
}

}  // namespace vornix
