// The updater's window driven in this process, offscreen, over a temporary installation.

#include "updater/form1.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <spawn.h>

#include "common/processes.h"
#include "updater/installation.h"

// Drives TForm1 against update.zip files that should be installed, refused or rolled back, and
// checks that the program is started again afterwards. The fixture owns the installation and the
// form. A run lets events go until the window hides, copies the outcome out and destroys the form,
// and that destruction is what starts the program. Snapshots of the application folder taken
// before a run show what it changed. Tests that loop over cases share one installation, so each
// round must put back the files it depends on and clear started.txt.
extern char** environ;

namespace vornix {
namespace {

namespace fs = std::filesystem;

class UpdaterWindow : public ::testing::Test {
protected:
  // The key is a parameter so that a test can run the window as a build with a different trusted
  // key. TheWindowAsDesigned leaves out the last two values, because it checks the window with its
  // defaults.
  UpdaterSetup setup(std::string key = test::demoPublicKey()) const {
    return UpdaterSetup{install.appDir(), install.path("Vornix"), std::move(key), 20, 50};
  }
  //! Runs the window until it has closed, then destroys it, as the program's end does.
  void runToTheEnd(const UpdaterSetup& s) {
    // The constructor has to show the window itself: nothing here calls show(), and a hidden
    // window would end the wait at once. A failed ASSERT returns from this helper only, so the
    // calling test goes on with the old failure and progress.
    form = std::make_unique<TForm1>(s);
    ASSERT_TRUE(test::waitUntil([&] { return !form->isVisible(); })) << "the window never closed";
    // The message and the bar belong to the form, so both are read before the reset destroys it.
    failure = form->failure();
    progress = form->findChild<QProgressBar*>(QStringLiteral("pb_unzip"))->value();
    form.reset();
  }
  //! The stand-in Vornix was started again, with "-start".
  bool restarted() {
    // The started program is a separate process, so its line may arrive late and is polled for.
    // The whole file is compared: lines from two starts, "-start\n-start\n", do not match.
    return test::waitUntil([&] { return install.started() == "-start\n"; }, 10000);
  }

  // Declared before the form, so it is destroyed after it: a form left over from a failed
  // assertion still finds the folder when its destruction starts the program.
  test::Installation install;
  std::unique_ptr<TForm1> form;
  QString failure;
  // Outside the bar's range of 0 to 100, so a run that never got to read the bar cannot pass for a
  // real value.
  int progress = -1;
};

TEST_F(UpdaterWindow, TheWindowAsDesigned) {
  // No events are run between the construction and close(), so Timer1, at 1000 ms, does not get to
  // fire here.
  install.placePackage("not yet", "");
  form = std::make_unique<TForm1>(UpdaterSetup{install.appDir(), install.path("Vornix"), ""});
  EXPECT_EQ(form->objectName(), QStringLiteral("Form1"));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("文件正在升级中..."));
  EXPECT_EQ(form->size(), QSize(340, 114));
  EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "a fixed frame";
  const Qt::WindowFlags flags = form->windowFlags();
  EXPECT_FALSE(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint));
  // QRect::center() rounds to whole pixels, hence the tolerance. manhattanLength() adds the
  // horizontal and vertical offsets, so only one of them may be off, and by one pixel.
  EXPECT_LE((form->frameGeometry().center() - form->screen()->availableGeometry().center()).manhattanLength(), 1)
      << "centred";
  auto* image = form->findChild<QLabel*>(QStringLiteral("Image1"));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->geometry(), QRect(0, 0, 340, 114));
  EXPECT_FALSE(image->pixmap().isNull());
  auto* bar = form->findChild<QProgressBar*>(QStringLiteral("pb_unzip"));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->geometry(), QRect(134, 64, 193, 16));
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(bar->maximum(), 100);
  auto* timer = form->findChild<QTimer*>(QStringLiteral("Timer1"));
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval(), 1000);
  EXPECT_TRUE(timer->isActive());
  form->close();  // the closing is refused only while files are replaced
  EXPECT_FALSE(form->isVisible());
  form.reset();
  // A window closed before it installed anything must still bring Vornix back.
  EXPECT_TRUE(restarted());
}

TEST_F(UpdaterWindow, ASignedPackageIsInstalledAndVornixStartedAgain) {
  // One entry replaces an existing file; the other needs a folder that the installation does not
  // have yet.
  const std::string package = test::makeZip({{"smsa.dll", "new brand"}, {"docs/notes.txt", "notes"}});
  install.placeSignedPackage(package);
  // Neither leftover is named in the package, so their absence at the end shows that the updater
  // clears them itself.
  install.dir.write("app/update.zip.ini", "left by the download");
  install.dir.write("app/MainRun._tmp", "left by Vornix");
  runToTheEnd(setup());
  EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
  EXPECT_EQ(progress, 100);
  EXPECT_EQ(install.read("smsa.dll"), "new brand");
  EXPECT_EQ(install.read("docs/notes.txt"), "notes");
  for (const char* gone : {"update.zip", "update.zip.sig", "update.zip.ini", "MainRun._tmp"})
    EXPECT_FALSE(install.has(gone)) << gone;
  EXPECT_FALSE(install.stagingLeft());
  EXPECT_TRUE(restarted()) << install.started();
}

TEST_F(UpdaterWindow, WithoutAPackageNothingChangesAndVornixStartsAgain) {
  const test::Tree before = test::snapshot(install.app);
  runToTheEnd(setup());
  EXPECT_EQ(test::snapshot(install.app), before);
  EXPECT_TRUE(restarted()) << install.started();
}

// The package is checked again before anything is unpacked: it lay on disk since Vornix checked it.
TEST_F(UpdaterWindow, AnUntrustedPackageIsNotInstalled) {
  const std::string package = test::makeZip({{"smsa.dll", "planted brand"}});
  std::string tampered = package;
  // Flips one bit, which always changes the byte but keeps the size, so the size alone cannot give
  // the change away.
  tampered[tampered.size() / 2] ^= 1;
  // Writes one role and version into the file but signs over another pair. With "1.4" written and
  // "1.3" signed, the signature is genuine yet does not cover what the file claims.
  const auto claim = [&](PackageRole role, const std::string& version, PackageRole signedAs, const std::string& signedFor) {
    return formatSignatureFile({role, version, test::sign(package, signedAs, signedFor)});
  };
  struct Case {
    const char* what;
    std::string bytes, claim, key;
    bool claimFile;
  };
  const Case cases[] = {
      {"no update.zip.sig", package, "", test::demoPublicKey(), false},
      {"an empty update.zip.sig", package, "", test::demoPublicKey(), true},
      {"signed with another key", package, test::signatureFile(package, "1.3", test::otherKeyPair().privatePem),
       test::demoPublicKey(), true},
      {"changed after it was signed", tampered, test::signatureFile(package, "1.3"), test::demoPublicKey(), true},
      {"a build that trusts no key", package, test::signatureFile(package, "1.3"), "", true},
      {"the signature alone, without role and version", package, test::sign(package, PackageRole::Main, "1.3"),
       test::demoPublicKey(), true},
      {"signed for 1.3, claimed as 1.4", package, claim(PackageRole::Main, "1.4", PackageRole::Main, "1.3"),
       test::demoPublicKey(), true},
      {"signed as the updater, claimed as the main package", package,
       claim(PackageRole::Main, "1.3", PackageRole::Updater, "1.3"), test::demoPublicKey(), true},
      {"an updater archive, rightly signed", package, claim(PackageRole::Updater, "1.3", PackageRole::Updater, "1.3"),
       test::demoPublicKey(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    install.placePackage(c.bytes, c.claim);
    // placePackage() always writes both files, so a missing claim is made by removing it, before
    // the snapshot that the result is compared with.
    if (!c.claimFile) fs::remove(install.path("update.zip.sig"));
    fs::remove(install.dir.file("started.txt"));
    const test::Tree before = test::snapshot(install.app);
    runToTheEnd(setup(c.key));
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_EQ(test::snapshot(install.app), before) << "the package stays for inspection, nothing else changes";
    EXPECT_TRUE(restarted()) << install.started();
  }
}

// Only a version newer than the installed brand file's is installed. An older one, however well
// signed, is refused; the same one is what a start after a cut-off install has finished, so
// only the package goes; without a readable brand file nothing can be compared.
TEST_F(UpdaterWindow, OnlyANewerVersionIsInstalled) {
  // The brand inside is 1.3 in every case, so what varies is the signed version. With 1.2
  // installed and a package signed as 1.1, the refusal shows that the claim decides, not the brand
  // in the archive.
  const std::string package = test::makeZip({{"smsa.dll", test::brandFile("1.3")}, {"notes.txt", "new"}});
  struct Case {
    const char* what;
    std::string installedBrand, signedAs;
    bool refused, packageRemoved;
  };
  // In the second case 1.10 counts as a decimal number, below 1.9. Compared part by part, 10 would
  // beat 9 and the package would be installed.
  const Case cases[] = {
      {"an older version", test::brandFile("1.2"), "1.1", true, false},
      {"a lower number though a longer text", test::brandFile("1.9"), "1.10", true, false},
      {"the installed version", test::brandFile("1.3"), "1.3", false, true},
      {"a brand file that cannot be read", "not sealed", "1.3", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    install.dir.write("app/smsa.dll", c.installedBrand);
    install.placeSignedPackage(package, c.signedAs);
    fs::remove(install.dir.file("started.txt"));
    test::Tree expected = test::snapshot(install.app);
    // The same version is no failure, but nothing is unpacked either: notes.txt is not in the
    // expected tree, so installing the package again would show.
    if (c.packageRemoved) {
      expected.erase("update.zip");
      expected.erase("update.zip.sig");
    }
    runToTheEnd(setup());
    EXPECT_EQ(failure.isEmpty(), !c.refused) << failure.toStdString();
    EXPECT_EQ(test::snapshot(install.app), expected);
    EXPECT_TRUE(restarted()) << install.started();
  }
  install.dir.write("app/smsa.dll", test::brandFile("1.2"));
  install.placeSignedPackage(package, "1.3");
  runToTheEnd(setup());
  EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
  EXPECT_EQ(install.read("smsa.dll"), test::brandFile("1.3")) << "a newer one is installed";
}

// The bytes that passed the check are the bytes unpacked: update.zip rewritten in place with
// another whole package, or cut short, between the check and the unpacking, changes nothing of
// what is installed.
TEST_F(UpdaterWindow, APackageChangedAfterItWasCheckedInstallsWhatWasChecked) {
  const std::string package = test::makeZip({{"smsa.dll", "signed brand"}});
  const std::string planted = test::makeZip({{"smsa.dll", "forged brand"}});
  // The overwrite starts at offset 0 and does not shorten the file. With equal sizes no tail of
  // the old archive remains, and the result is a whole package.
  ASSERT_EQ(planted.size(), package.size());
  struct Case {
    const char* what;
    std::function<void(const std::string&)> change;
  };
  const Case cases[] = {
      {"rewritten in place",
       [&](const std::string& path) {
         // Opened without O_TRUNC and not replaced by a rename, so it stays the same file: an
         // updater still reading through an open descriptor would see the new bytes.
         const int fd = ::open(path.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         EXPECT_EQ(::pwrite(fd, planted.data(), planted.size(), 0), static_cast<ssize_t>(planted.size()));
         ::close(fd);
       }},
      {"cut short", [](const std::string& path) { EXPECT_EQ(::truncate(path.c_str(), 0), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The round before left "signed brand" here, which is not a sealed brand file, and without a
    // readable version the next package would be refused.
    install.dir.write("app/smsa.dll", test::brandFile("1.2"));
    install.placeSignedPackage(package);
    fs::remove(install.dir.file("started.txt"));
    UpdaterSetup s = setup();
    bool changed = false;
    // The form calls this between the check and the unpacking. The flag proves that it ran;
    // otherwise the test would pass with an unchanged package.
    s.checked = [&] {
      c.change(install.path("update.zip"));
      changed = true;
    };
    runToTheEnd(s);
    EXPECT_TRUE(changed) << "the package was never checked";
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(install.read("smsa.dll"), "signed brand");
    EXPECT_TRUE(restarted()) << install.started();
  }
}

TEST_F(UpdaterWindow, AFailedInstallIsPutBackAndSaysSo) {
  // smsa.dll could be replaced, but Data is a folder in the installation, so a file of that name
  // cannot take its place and the install fails as a whole.
  const std::string package = test::makeZip({{"smsa.dll", "new brand"}, {"Data", "a file over a folder"}});
  install.placeSignedPackage(package);
  const test::Tree before = test::snapshot(install.app);
  runToTheEnd(setup());
  // Only the fixed beginning and end are compared; the reason between the brackets is left open.
  EXPECT_TRUE(failure.startsWith(QStringLiteral("升级失败：文件无法安装（")) &&
              failure.endsWith(QStringLiteral("），原有文件已恢复。")))
      << failure.toStdString();
  EXPECT_EQ(test::snapshot(install.app), before);
  EXPECT_TRUE(restarted()) << install.started();
}

// The Vornix of this installation is ended at start, by its full path; another program's
// copies of the same file name elsewhere are left running.
TEST_F(UpdaterWindow, EndsTheRunningVornixOfItsInstallationOnly) {
  // The PID keeps the name apart from those of other test runs on the same machine.
  const std::string name = "vxmain" + std::to_string(::getpid());
  fs::copy_file(VORNIX_TEST_SLEEPER_EXE, install.path(name));
  fs::create_directory(install.dir.path() / "elsewhere");
  const std::string elsewhere = install.dir.file("elsewhere/" + name);
  fs::copy_file(VORNIX_TEST_SLEEPER_EXE, elsewhere);
  auto spawn = [](const std::string& exe) {
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    EXPECT_EQ(::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
    return pid;
  };
  const pid_t ours = spawn(install.path(name)), other = spawn(elsewhere);
  // Whatever fails, no copy outlives the test: the window starts ours again when it goes.
  struct Cleanup {
    std::unique_ptr<TForm1>& form;
    std::string program;
    pid_t pids[2];
    ~Cleanup() {
      for (const pid_t pid : pids) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
      if (!form) return;  // the test went through its end
      form.reset();
      // The restarted copy is detached and its PID is not known here, so it is ended by path,
      // repeatedly until KillProcessByName() reports success.
      test::waitUntil([&] { return KillProcessByName(program); }, 10000);
    }
  } cleanup{form, install.path(name), {ours, other}};
  auto runs = [](pid_t pid, const std::string& exe) {
    // The link gives the resolved path of the running executable, so the comparison needs a path
    // without symbolic links. For a process that is gone, the error code makes this false instead
    // of throwing.
    std::error_code ec;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) == exe;
  };
  ASSERT_TRUE(test::waitUntil([&] { return runs(ours, install.path(name)) && runs(other, elsewhere); }));

  // The copy's path takes the place of "Vornix", so the same file is the one to end and the one to
  // start again.
  form = std::make_unique<TForm1>(UpdaterSetup{install.appDir(), install.path(name), test::demoPublicKey(), 20, 50});
  int status = 0;
  // waitpid() with WNOHANG gives 0 while the child runs and its PID once it has ended, which also
  // reaps it. The status then tells a signal from an exit of its own.
  ASSERT_TRUE(test::waitUntil([&] { return ::waitpid(ours, &status, WNOHANG) == ours; }, 10000))
      << "the installation's Vornix still runs";
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(::waitpid(other, nullptr, WNOHANG), 0) << "a program of the same name elsewhere was ended too";
  ASSERT_TRUE(test::waitUntil([&] { return !form->isVisible(); }));
  form.reset();  // starts our copy again, detached
  // A successful kill serves twice: it proves that the copy was started again and leaves none
  // running.
  EXPECT_TRUE(test::waitUntil([&] { return KillProcessByName(install.path(name)); }, 10000)) << "never started again";
}

}  // namespace
}  // namespace vornix
