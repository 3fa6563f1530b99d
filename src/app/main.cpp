// Vornix: the program main. It reads no command-line arguments (the updater passes "-start").

#include <QApplication>

#include "app/main_window.h"
#include "app/qt_message_port.h"
#include "app/startup.h"
#include "common/app_dir.h"

int main(int argc, char* argv[]) {
  vornix::prepareEnvironment();
  QApplication app(argc, argv);
  vornix::prepareApplication(app);

  vornix::QtMessagePort messages;
  vornix::setMessagePort(&messages);
  vornix::Tfhmain window(vornix::StartupOptions{vornix::AppDir()});
  messages.setMainWindow(&window);
  if (window.brandFailed()) return 1;  // its message has been shown
  window.show();
  const int result = QApplication::exec();
  vornix::setMessagePort(nullptr);
  return result;
}
