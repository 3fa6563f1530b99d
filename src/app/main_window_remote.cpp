// The remote side of the window: the brand file at start-up, the configuration fetched in the
// background and applied on the window's thread, the two overlay pages, the pages of wb2, the
// number file a navigation of the source overlay names, and the links to the system browser.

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

//! The source overlay's page: a navigation to a number file loads that file instead.
class SourceOverlayPage final : public QWebEnginePage {
public:
  SourceOverlayPage(Tfhmain* window, QObject* parent) : QWebEnginePage(parent), window_(window) {}

protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    if (!IsSourceFileAddress(utf8(url.toString()))) return true;
    window_->SourceOverlayBeforeNavigate(url);
    return false;  // cancelled: the file became the source list
  }

private:
  Tfhmain* window_;
};

void Tfhmain::LoadBrandFile() {
  Result<BrandInfo> brand = vornix::LoadBrandFile(options_.appDir);
  if (!brand) {
    // Without its brand file the program does not run: start-up ends here, the program after it.
    brandFailed_ = true;
    ShowSystemMessage(kBrandFileErrorText, kBrandFileErrorCaption, 3);
    throw std::runtime_error("brand file");
  }
  setWindowTitle(qtext(brand.value().caption()));
  SmsPageUrl = brand.value().smsPageUrl;
  BrandVersion = brand.value().version;
}

void Tfhmain::startConfigFetch() {
  if (options_.configUrl.empty()) return;
  // The body reaches the window on its own thread; once the window is gone it is dropped.
  QPointer<Tfhmain> self(this);
  httpCreate_ = std::make_unique<THttpCreate>(options_.configUrl, [self](std::string body) {
    if (!self) return;
    QMetaObject::invokeMethod(self.data(), [self, body = std::move(body)] {
      if (self) self->ApplyRemoteConfig(body);
    }, Qt::QueuedConnection);
  });
}

void Tfhmain::ApplyRemoteConfig(const std::string& body) {
  if (closing_.load()) return;
  InstalledUpdater updater(options_.appDir, kUpdaterExecutableName);
  RemoteConfig config = ReadRemoteConfig(body, {DataKey(), BrandVersion, &updater});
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

void Tfhmain::SourceOverlayBeforeNavigate(const QUrl& address) {
  if (holds_.isHeld(ListSide::Source) || closing_.load()) return;
  SourceNumbers.clear();
  MoveDirection = 0;
  const QString path = address.isLocalFile() ? address.toLocalFile() : address.toString();
  loadSourceFile(path, holds_.hold(ListSide::Source), nullptr);  // an unreadable file leaves the list empty
}

void Tfhmain::lblurlClick() {
  if (const QUrl url = webAddress(lblurlAddress_); !url.isEmpty()) QDesktopServices::openUrl(url);
}

void Tfhmain::prepareOverlay(QWebEngineView* overlay) {
  // Flat and without scroll bars, as an overlay over a list.
  overlay->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
}

QWebEnginePage* Tfhmain::sourceOverlayPage(QObject* parent) { return new SourceOverlayPage(this, parent); }

}  // namespace vornix
