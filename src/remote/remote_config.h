#pragma once
// The remote configuration document: an encrypted stream whose plaintext is GBK XML. Reading it
// is a pure decision: what the window sets, in document order, and what the update check
// decided. It looks at the installed updater through UpdaterHost and changes nothing: an
// outdated updater is ended and replaced only by the forced update's download (auto_update.h).

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "remote/update_info.h"

namespace vornix {

//! Page addresses of the window, from `system`.
struct SetTargetOverlayUrl {
  std::string url;
  bool operator==(const SetTargetOverlayUrl&) const = default;
};
struct SetSourceOverlayUrl {
  std::string url;
  bool operator==(const SetSourceOverlayUrl&) const = default;
};
struct SetCheckPageUrl {
  std::string url;
  bool operator==(const SetCheckPageUrl&) const = default;
};
//! Caption and link address of the link label `lblurl`, from the first `btninfo`.
struct SetLinkLabel {
  std::string caption;
  std::string url;
  bool operator==(const SetLinkLabel&) const = default;
};
//! Enable `tmrweb`, which loads the two overlay pages once.
struct EnableWebTimer {
  bool operator==(const EnableWebTimer&) const = default;
};

using ConfigEffect = std::variant<SetTargetOverlayUrl, SetSourceOverlayUrl, SetCheckPageUrl, SetLinkLabel, EnableWebTimer>;

//! The installed updater as the update check sees it.
class UpdaterHost {
public:
  virtual ~UpdaterHost() = default;
  virtual bool exists() = 0;
  //! Its file version, "1.0.0.0" when it carries none.
  virtual std::string fileVersion() = 0;
};

//! The updater `exeName` in the folder `appDir` (which ends with a separator). Without a folder
//! there is no updater: it does not exist and nothing is ended.
class InstalledUpdater : public UpdaterHost {
public:
  InstalledUpdater(std::string appDir, std::string exeName);
  bool exists() override;
  std::string fileVersion() override;
  //! Ends the running processes of this very file, named by its full path (a program of the
  //! same name elsewhere lives on); a failure goes unreported.
  void kill();

private:
  std::string path_;  //!< empty without a folder
};

struct RemoteConfigInput {
  std::string_view keyText;      //!< the data key
  std::string_view brandVersion; //!< BrandVersion of the window, which `main`'s `ver` must exceed
  UpdaterHost* updater = nullptr; //!< required
};

struct RemoteConfig {
  //! False when the body was empty, did not decrypt, was no GBK text or held no complete
  //! top-level element: the window then changes nothing at all.
  bool applied = false;
  //! What the window sets, in document order; apply them all, in this order.
  std::vector<ConfigEffect> effects;
  //! The window's new UpdateInfo: present only when a newer main version is offered (else the
  //! window's UpdateInfo becomes empty, whatever `update` decided).
  std::optional<TUpDateInfo> updateInfo;

  //! A forced newer main version: the window hands updateInfo to the update download.
  bool startUpdate() const { return updateInfo && updateInfo->MainAvailable && updateInfo->MainForced; }
};

//! Reads one downloaded document. Names are matched exactly; children of the root other than
//! `system` and `version` are ignored. An outdated or missing updater makes UpdaterNeeded; the
//! installed one is only looked at, never ended or deleted here.
RemoteConfig readRemoteConfig(std::string_view body, const RemoteConfigInput& input);

//! A main version text as a decimal number ("." separates the fraction, so 1.10 is below 1.9);
//! a text that is no valid number counts as 1.0.
double mainVersionValue(std::string_view text);

}  // namespace vornix
