#pragma once
// TForm1: the updater's one window. It ends the running Vornix, finishes an install that an
// earlier run left cut off, installs update.zip from its own folder with a percent bar once its
// claim (role, version, signature) has been checked again and its version is newer than the
// installed one, removes the package and closes; Vornix is started again whenever the window is
// destroyed.

#include <QWidget>

#include <functional>
#include <string>
#include <string_view>

#include "remote/install_journal.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace vornix {

//! What the updater works on; the program fills it from its own folder and the build's key,
//! tests from a folder of their own.
struct UpdaterSetup {
  std::string appDir;       //!< the installation folder, with a trailing separator
  std::string mainProgram;  //!< Vornix's full path: ended at start, started with "-start" at the end
  std::string publicKey;    //!< the key update.zip must be signed with; empty: nothing is installed
  int startDelayMs = 1000;  //!< Timer1's interval
  //! How long a failure stays on screen before the window closes by itself.
  int failureShownMs = 15000;
  //! Called once the package's signature has been checked, before anything is unpacked; tests
  //! change the file here.
  std::function<void()> checked = {};
  //! Hears of every step of the install (tests stop the program at one of them).
  InstallStepHook step = {};
};

class TForm1 final : public QWidget {
  Q_OBJECT
public:
  explicit TForm1(UpdaterSetup setup, QWidget* parent = nullptr);
  //! FormDestroy: starts Vornix again.
  ~TForm1() override;

  //! What failed, as the window shows it; empty while running and after success.
  const QString& failure() const { return failure_; }

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void buildUi();
  void FormCreate();
  void Timer1Timer();
  //! The designed `update`: checks and installs the package.
  void unzipUpdate();
  //! The package's claim checked against its bytes, the build's key and the installed version.
  //! False when a failure has been shown; `installed` says that it is in place already.
  bool checkPackage(std::string_view bytes, bool& installed);
  void onUnzipProcess(int percent);
  void onUnzipDone();
  void showFailure(const QString& text);
  void openmain();

  UpdaterSetup setup_;
  std::string ZipPath;
  QString failure_;
  QString interrupted_;      //!< why an install that an earlier run left could not be finished
  bool installing_ = false;  //!< the window may not close while files are being replaced

  QLabel* Image1 = nullptr;
  QProgressBar* pb_unzip = nullptr;
  QLabel* lblstatus = nullptr;
  QPushButton* btnclose = nullptr;
  QTimer* Timer1 = nullptr;
};

}  // namespace vornix
