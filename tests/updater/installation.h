#pragma once
// A temporary installation for the updater's tests: a stand-in "Vornix" that only records the
// arguments it was started with, the real updater program when a test runs it, a package.

#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <filesystem>
#include <functional>
#include <string>

#include "remote/package_install.h"
#include "remote/update_fixtures.h"
#include "remote/update_key.h"
#include "support/temp_dir.h"

namespace vornix::test {

//! Lets events run until `done` holds or `ms` milliseconds have passed.
inline bool waitUntil(const std::function<bool()>& done, int ms = 30000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

class Installation {
public:
  Installation() {
    std::filesystem::create_directories(app / "Data");
    dir.write("app/smsa.dll", "old brand");
    dir.write("app/Data/data.db", "old database");
    // Each start appends its arguments as one line.
    writeProgram("Vornix", "#!/bin/sh\necho \"$*\" >> \"$(dirname \"$0\")/../started.txt\"\n");
  }

  std::string appDir() const { return app.string() + "/"; }
  std::string path(const std::string& name) const { return (app / name).string(); }
  std::string read(const std::string& name) const { return readFile(path(name)); }
  bool has(const std::string& name) const { return std::filesystem::exists(app / name); }
  //! The lines the stand-in Vornix wrote, one per start; outside the installation, so that
  //! snapshots of the installation do not see them.
  std::string started() const { return readFile(dir.file("started.txt")); }

  void writeProgram(const std::string& name, const std::string& text) const {
    dir.write("app/" + name, text);
    std::filesystem::permissions(app / name, static_cast<std::filesystem::perms>(0755));
  }
  //! The real updater program, copied in.
  void copyUpdater() const {
    std::filesystem::copy_file(VORNIX_TEST_UPDATER_EXE, app / "update", std::filesystem::copy_options::overwrite_existing);
  }
  //! update.zip and its signature, as Vornix leaves them.
  void placePackage(const std::string& bytes, const std::string& signature) const {
    dir.write("app/update.zip", bytes);
    dir.write("app/update.zip.sig", signature);
  }
  bool stagingLeft() const {
    for (const auto& e : std::filesystem::directory_iterator(app))
      if (e.path().filename().string().rfind(kStagingPrefix, 0) == 0) return true;
    return false;
  }

  TempDir dir;
  std::filesystem::path app = dir.path() / "app";
};

//! The updater program trusts the build's key; the tests sign with the demo key.
inline bool buildTrustsTheDemoKey() { return updatePublicKey() == demoPublicKey(); }

}  // namespace vornix::test
