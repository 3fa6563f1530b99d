// The remote side of the window: the brand file at start-up, the configuration fetched in the
// background and applied on the window's thread, the two overlay pages, the pages of wb2, the
// number file a navigation of the source overlay names, and the links to the system browser.

#include <QApplication>
#include <QDesktopServices>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <variant>

#include "app/link_label.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "common/messages.h"
#include "common/names.h"
#include "remote/brand_file.h"
#include "remote/data_key.h"
#include "remote/http_create.h"
#include "remote/remote_config.h"
#include "remote/web_pages.h"

namespace vornix {
namespace {

//! An address from the configuration is shown or opened only as a web page.
QUrl webAddress(const std::string& address) {
  const QUrl url(qtext(address));
  return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) ? url
                                                                                                           : QUrl();
}

}  // namespace

//! The page of both overlays: whatever a remote page asks of the user is answered by nothing.
//! The overlays are hidden and mostly unattended, so a box of theirs would only stand in the way.
class OverlayPage : public QWebEnginePage {
public:
  using QWebEnginePage::QWebEnginePage;

protected:
  void javaScriptAlert(const QUrl&, const QString&) override {}
  bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
  bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
};

//! The source overlay's page: a number file dropped onto it becomes the source list. Every other
//! ".txt" navigation (a page's frames, links and scripts) is stopped and loads nothing.
class SourceOverlayPage final : public OverlayPage {
public:
  SourceOverlayPage(Tfhmain* window, QObject* parent) : OverlayPage(parent), window_(window) {}

protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (!isSourceFileAddress(utf8(url.toString()))) return true;
    window_->SourceOverlayBeforeNavigate(url, isMainFrame);
    return false;
  }

private:
  Tfhmain* window_;
};

Result<void> Tfhmain::LoadBrandFile() {
  Result<BrandInfo> brand = vornix::LoadBrandFile(options_.appDir);
  if (!brand) {
    // Without its brand file the program does not run: start-up ends here, the program after it.
    brandFailed_ = true;
    ShowSystemMessage(kBrandFileErrorText, kBrandFileErrorCaption, MessageKind::Error);
    return brand.failure();
  }
  setWindowTitle(qtext(brand.value().caption()));
  SmsPageUrl = brand.value().smsPageUrl;
  BrandVersion = brand.value().version;
  return {};
}

void Tfhmain::startConfigFetch() {
  if (options_.configUrl.empty()) return;
  // The body reaches the window on its own thread; once the window is gone it is dropped.
  QPointer<Tfhmain> self(this);
  httpCreate_ = std::make_unique<THttpCreate>(options_.configUrl, [self](std::string body) {
    if (!self) return;
    QMetaObject::invokeMethod(self.data(), [self, body = std::move(body)]() mutable {
      if (self) self->remoteConfigArrived(std::move(body));
    }, Qt::QueuedConnection);
  });
}

void Tfhmain::remoteConfigArrived(std::string body) {
  pendingConfig_ = std::move(body);
  applyConfigWhenIdle();
}

bool Tfhmain::idleForConfig() const {
  // Not before start-up has ended, nor inside a command: neither a loop of its own that lets
  // events run nor a modal box or dialog that it waits for.
  return startupDone_ && !loop_.running() && !QApplication::activeModalWidget();
}

void Tfhmain::applyConfigWhenIdle() {
  if (!pendingConfig_) return;
  if (brandFailed_ || loop_.closing()) {
    pendingConfig_.reset();  // the program ends without it
    return;
  }
  if (!idleForConfig()) {
    if (configRetry_) configRetry_->start();  // looks again shortly
    return;
  }
  const std::string body = std::move(*pendingConfig_);
  pendingConfig_.reset();
  ApplyRemoteConfig(body);
}

void Tfhmain::ApplyRemoteConfig(const std::string& body) {
  if (loop_.closing()) return;
  InstalledUpdater updater(options_.appDir, kUpdaterExecutableName);
  RemoteConfig config = readRemoteConfig(body, {dataKey(), BrandVersion, &updater});
  if (!config.applied) return;  // every failure is silent and changes nothing
  for (const ConfigEffect& effect : config.effects) {
    std::visit(
        [this](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, SetTargetOverlayUrl>) TargetOverlayUrl = e.url;
          else if constexpr (std::is_same_v<E, SetSourceOverlayUrl>) SourceOverlayUrl = e.url;
          else if constexpr (std::is_same_v<E, SetCheckPageUrl>) CheckPageUrl = e.url;
          else if constexpr (std::is_same_v<E, SetLinkLabel>) {
            lblurl->setText(qtext(e.caption));
            lblurlAddress_ = e.url;
          } else if constexpr (std::is_same_v<E, EnableWebTimer>) {
            tmrweb->start();
          }
        },
        effect);
  }
  UpdateInfo = config.updateInfo;
  if (config.startUpdate()) startUpdate();
}

void Tfhmain::tmrwebTimer() {
  // A single shot, once per configuration; an address that is no web page loads nothing.
  if (TargetOverlay)
    if (const QUrl url = webAddress(TargetOverlayUrl); !url.isEmpty()) TargetOverlay->setUrl(url);
  if (SourceOverlay)
    if (const QUrl url = webAddress(SourceOverlayUrl); !url.isEmpty()) SourceOverlay->setUrl(url);
}

void Tfhmain::showWebPage(const std::string& address) {
  pgc->setCurrentIndex(1);
  if (!wb2) return;
  wb2->stop();  // a running load is stopped first
  wb2->setUrl(webAddress(address));  // an empty address shows an empty page
}

void Tfhmain::btncheckClick() { showWebPage(CheckPageUrl); }
void Tfhmain::spSkinSpeedButton9Click() { showWebPage(SmsPageUrl); }

void Tfhmain::SourceOverlayBeforeNavigate(const QUrl& address, bool mainFrame) {
  // The overlay stands for an empty list: only a local file opened in the overlay the user
  // sees loads, and only into an empty list that no work holds.
  if (!mainFrame || !address.isLocalFile() || !SourceOverlay || !SourceOverlay->isVisible()) return;
  if (!SourceNumbers.empty() || holds_.isHeld(ListSide::Source) || loop_.closing()) return;
  loadSourceFile(
      address.toLocalFile(), nullptr, [this] { MoveDirection = MoveWay::TargetToSource; },
      [this] { RefreshSourceView(); });  // the list as it was, shown as it is
}

void Tfhmain::lblurlClick() {
  if (const QUrl url = webAddress(lblurlAddress_); !url.isEmpty()) QDesktopServices::openUrl(url);
}

void Tfhmain::prepareWebView(QWebEngineView* view) {
  // A page's link to a scheme the browser does not know never reaches the desktop.
  view->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
}

void Tfhmain::prepareOverlay(QWebEngineView* overlay) {
  prepareWebView(overlay);
  // Flat and without scroll bars, as an overlay over a list.
  overlay->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
}

QWebEnginePage* Tfhmain::overlayPage(QObject* parent) { return new OverlayPage(parent); }
QWebEnginePage* Tfhmain::sourceOverlayPage(QObject* parent) { return new SourceOverlayPage(this, parent); }

}  // namespace vornix
