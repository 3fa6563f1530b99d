// Widget tests run offscreen with one application object for the whole program.

#include <QApplication>

#include <gtest/gtest.h>

#include "app/startup.h"

int main(int argc, char** argv) {
  // Offscreen, the screens are a desktop the window fits on and two where it does not: a
  // 1280 x 800 screen at 125 % (1024 x 640) and an 800 x 500 one.
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.isEmpty() || platform == "offscreen")
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" VORNIX_TEST_SCREENS);
  ::testing::InitGoogleTest(&argc, argv);
  vornix::prepareEnvironment();
  QApplication app(argc, argv);
  vornix::prepareApplication(app);
  return RUN_ALL_TESTS();
}
