#pragma once
// A temporary installation for the updater's tests: a brand file of version 1.2, a stand-in
// "Vornix" that only records the arguments it was started with, the real updater program when a
// test runs it, a package with its claim.

#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <filesystem>
#include <functional>
#include <string>

#include "remote/data_key.h"
#include "remote/fixtures.h"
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

//! A brand file "smsa.dll" of `version`, sealed with the build's data key as the programs read it.
inline std::string brandFile(const std::string& version) {
  return sealGbk("http://127.0.0.1:1/sms.html\r\nVornix\r\n" + version + "\r\n", dataKey());
}

class Installation {
public:
  explicit Installation(const std::filesystem::path& parent = std::filesystem::temp_directory_path()) : dir(parent) {
    std::filesystem::create_directories(app / "Data");
    dir.write("app/smsa.dll", brandFile("1.2"));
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
  //! update.zip and "update.zip.sig" with the text `claim`.
  void placePackage(const std::string& bytes, const std::string& claim) const {
    dir.write("app/update.zip", bytes);
    dir.write("app/update.zip.sig", claim);
  }
  //! update.zip signed as the main package `version`, as Vornix leaves it.
  void placeSignedPackage(const std::string& bytes, const std::string& version = "1.3") const {
    placePackage(bytes, signatureFile(bytes, version));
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
