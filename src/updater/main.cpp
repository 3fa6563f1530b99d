// update: the updater program. It reads no command-line arguments; Vornix starts it after a
// verified package has been saved as update.zip beside it.

#include <QApplication>
#include <QFont>

#include <csignal>
#include <cstdlib>
#include <string>

#include "common/app_dir.h"
#include "common/names.h"
#include "remote/update_key.h"
#include "updater/form1.h"
#include "updater/single_instance.h"

namespace {

#ifdef VORNIX_TEST_HOOKS
//! For the tests of an install cut off at a chosen step: VORNIX_UPDATER_STOP_AT=PHASE:COUNT
//! makes the program stop itself (SIGSTOP) right after that step, for the test to kill it.
vornix::InstallStepHook stopAtStep() {
  const char* wanted = std::getenv("VORNIX_UPDATER_STOP_AT");
  if (!wanted || !*wanted) return {};
  return [at = std::string(wanted)](std::string_view phase, std::uint64_t count) {
    if (at == std::string(phase) + ":" + std::to_string(count)) std::raise(SIGSTOP);
  };
}
#else
vornix::InstallStepHook stopAtStep() { return {}; }
#endif

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("软件升级器"));
  QApplication::setFont(QFont(QStringList{QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK SC")}, 9));

  vornix::SingleInstance instance(QString::fromLatin1(vornix::kUpdaterInstanceName));
  if (!instance.acquire()) {
    instance.askToRaise();  // the running copy comes to the front; this one shows nothing
    return 0;
  }
  const std::string appDir = vornix::AppDir();
  if (appDir.empty()) return 1;  // without its own folder there is nothing it may touch

  vornix::UpdaterSetup setup{appDir, appDir + vornix::kMainExecutableName, std::string(vornix::updatePublicKey())};
  setup.step = stopAtStep();
  vornix::TForm1 form(std::move(setup));
  QObject::connect(&instance, &vornix::SingleInstance::raiseRequested, &form, [&form] {
    form.showNormal();
    form.raise();
    form.activateWindow();
  });
  return QApplication::exec();
}
