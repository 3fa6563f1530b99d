// update: the updater program. It reads no command-line arguments; Vornix starts it after a
// verified package has been saved as update.zip beside it.

#include <QApplication>
#include <QFont>

#include "common/app_dir.h"
#include "common/names.h"
#include "remote/update_key.h"
#include "updater/form1.h"
#include "updater/single_instance.h"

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

  vornix::TForm1 form(vornix::UpdaterSetup{appDir, appDir + vornix::kMainExecutableName,
                                           std::string(vornix::updatePublicKey())});
  QObject::connect(&instance, &vornix::SingleInstance::raiseRequested, &form, [&form] {
    form.showNormal();
    form.raise();
    form.activateWindow();
  });
  return QApplication::exec();
}
