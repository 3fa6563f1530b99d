// Vornix: the program main. Its one argument, "-start", comes from the updater's restart: the
// lists of the session it ended are restored without asking.

#include <QApplication>

#include <string>
#include <string_view>
#include <utility>

#include "app/main_window.h"
#include "app/qt_message_port.h"
#include "app/startup.h"
#include "common/app_dir.h"
#include "common/messages.h"
#include "remote/install_journal.h"

int main(int argc, char* argv[]) {
  // An update that was cut off (a kill, a power cut) is finished, forward or back, before any
  // file of the installation is read, the application's own included.
  const std::string appDir = vornix::AppDir();
  const vornix::Result<void> finished =
      appDir.empty() ? vornix::Result<void>() : vornix::finishInterruptedInstalls(appDir);

  vornix::prepareEnvironment();
  QApplication app(argc, argv);
  vornix::prepareApplication(app);

  vornix::QtMessagePort messages;
  vornix::setMessagePort(&messages);
  if (!finished) vornix::ShowSystemMessage("上次升级未能完成，程序文件可能不完整：" + finished.error(), "提示", vornix::MessageKind::Warning);
  vornix::StartupOptions options{appDir};
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "-start") options.restoreWithoutAsking = true;
  vornix::Tfhmain window(std::move(options));
  messages.setMainWindow(&window);
  if (window.brandFailed()) return 1;  // its message has been shown
  window.show();
  const int result = QApplication::exec();
  vornix::setMessagePort(nullptr);
  return result;
}
