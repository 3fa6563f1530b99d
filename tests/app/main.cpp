// Widget tests run offscreen with one application object for the whole program.

#include <QApplication>

#include <gtest/gtest.h>

#include "app/startup.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  vornix::prepareEnvironment();
  QApplication app(argc, argv);
  vornix::prepareApplication(app);
  return RUN_ALL_TESTS();
}
