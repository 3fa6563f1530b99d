// The real updater program killed by its PID in the middle of installing a package of 5000
// files, at points spread over staging and replacing (the program stops itself at the chosen
// step, VORNIX_UPDATER_STOP_AT, and is killed there), then one more start of the updater or,
// separately, of the real Vornix (offscreen): every time the installation is exactly the old one
// or exactly the new one, byte for byte, and no staging folder is left.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "remote/package_install.h"
#include "updater/installation.h"

extern char** environ;

namespace vornix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

//! The package: a new brand file, 3999 files that replace files of the installation in 40
//! folders, and 1000 new files in 10 new folders. Replacing takes 11 folders made, then two
//! renames for each of the 4000 replaced files, then one for each new file: 9011 steps.
constexpr int kReplaced = 3999;
constexpr int kAdded = 1000;

std::string replacedName(int i) { return "lib/a" + std::to_string(i % 40) + "/f" + std::to_string(i) + ".txt"; }
std::string addedName(int i) { return "added/s" + std::to_string(i % 10) + "/g" + std::to_string(i) + ".txt"; }

const std::string& package() {
  static const std::string bytes = [] {
    std::vector<test::ZipEntry> entries{{"smsa.dll", test::brandFile("1.3")}};
    for (int i = 0; i < kReplaced; ++i) entries.push_back({replacedName(i), "new " + std::to_string(i)});
    for (int i = 0; i < kAdded; ++i) entries.push_back({addedName(i), "added " + std::to_string(i)});
    return test::makeZip(entries);
  }();
  return bytes;
}

//! Which program starts after the kill.
enum class Next { Updater, Vornix };

struct KillPoint {
  const char* step;  //!< VORNIX_UPDATER_STOP_AT
  Next next;
};

void PrintTo(const KillPoint& point, std::ostream* out) {
  *out << point.step << (point.next == Next::Updater ? ", then the updater" : ", then Vornix");
}

std::string nameOf(const ::testing::TestParamInfo<KillPoint>& info) {
  std::string name = info.param.step;
  for (char& c : name)
    if (c == ':' || c == '-') c = '_';
  return name + (info.param.next == Next::Updater ? "_ThenTheUpdater" : "_ThenVornix");
}

class KilledInstall : public ::testing::TestWithParam<KillPoint> {
protected:
  void SetUp() override {
#ifndef VORNIX_TEST_HOOKS
    GTEST_SKIP() << "this build's updater cannot be stopped at a step";
#endif
    if (!test::buildTrustsTheDemoKey()) GTEST_SKIP() << "the updater program trusts another key than the tests sign with";
    ::chmod(runtime.path().c_str(), 0700);
    install.copyUpdater();
    if (GetParam().next == Next::Vornix) {
      // The real program with the demo's settings; without its Data folder its start-up ends
      // after the settings, before the configuration is fetched, so that it writes nothing.
      fs::copy_file(VORNIX_TEST_MAIN_EXE, install.app / "Vornix", fs::copy_options::overwrite_existing);
      fs::copy_file(VORNIX_TEST_DEMO_SETTINGS, install.app / "pas.dt");
      fs::remove_all(install.app / "Data");
    }
    for (int i = 0; i < kReplaced; ++i) install.dir.write("app/" + replacedName(i), "old " + std::to_string(i));
    install.placeSignedPackage(package(), "1.3");
    before = test::snapshot(install.app);
    // The same installation with the package installed in this process: what "all new" is.
    test::Installation reference(test::memoryFolder());
    fs::remove_all(reference.app);
    fs::copy(install.app, reference.app, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    ASSERT_TRUE(installPackage(package(), reference.appDir()).ok());
    after = test::snapshot(reference.app);
  }

  //! Starts `program` of the installation with `extra` in its environment.
  pid_t start(const std::string& program, const std::vector<std::string>& extra) {
    std::vector<std::string> env{"XDG_RUNTIME_DIR=" + runtime.path().string(), "QT_QPA_PLATFORM=offscreen"};
    env.insert(env.end(), extra.begin(), extra.end());
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (entry.rfind("XDG_RUNTIME_DIR=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0 &&
          entry.rfind("VORNIX_UPDATER_STOP_AT=", 0) != 0)
        env.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string path = install.path(program);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    EXPECT_EQ(::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    return pid;
  }

  //! Waits until `pid` stops itself or ends; its wait status.
  int waitStoppedOrEnded(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, WUNTRACED) < 0 && errno == EINTR) {
    }
    return status;
  }

  bool stagingLeft() const { return install.stagingLeft(); }

  test::TempDir runtime;
  test::Installation install{test::memoryFolder()};
  test::Tree before, after;
};

TEST_P(KilledInstall, EndsAllOldOrAllNew) {
  const pid_t killed = start("update", {std::string("VORNIX_UPDATER_STOP_AT=") + GetParam().step});
  const int stopped = waitStoppedOrEnded(killed);
  ASSERT_TRUE(WIFSTOPPED(stopped)) << "the updater never reached " << GetParam().step;
  ::kill(killed, SIGKILL);
  ::waitpid(killed, nullptr, 0);
  ASSERT_TRUE(stagingLeft()) << "the cut left nothing to finish";

  if (GetParam().next == Next::Updater) {
    // The updater finishes the cut-off install, then installs the package (if it went back) or
    // only removes it (if it went forward), and starts Vornix.
    const pid_t next = start("update", {});
    const int ended = waitStoppedOrEnded(next);
    ASSERT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == 0) << ended;
    test::Tree expected = after;
    expected.erase("update.zip");
    expected.erase("update.zip.sig");
    const test::Tree now = test::snapshot(install.app);
    EXPECT_TRUE(now == expected) << test::differences(now, expected);
    EXPECT_TRUE(test::waitUntil([&] { return install.started() == "-start\n"; }, 10000)) << install.started();
  } else {
    // Vornix finishes it before it reads anything of the installation; the package stays.
    const pid_t next = start("Vornix", {});
    const bool finished = test::waitUntil([&] { return !stagingLeft(); }, 20000);
    std::this_thread::sleep_for(200ms);  // anything it wrote after that would show too
    ::kill(next, SIGKILL);
    ::waitpid(next, nullptr, 0);
    ASSERT_TRUE(finished) << "Vornix left the staging folder";
    const bool staged = std::string_view(GetParam().step).rfind("staging:", 0) != 0;
    const test::Tree now = test::snapshot(install.app);
    EXPECT_TRUE(now == (staged ? after : before)) << test::differences(now, staged ? after : before);
  }
  EXPECT_FALSE(stagingLeft());
}

// Cut before the journal says that every new file is staged, an install goes back; from then on
// it goes forward. Replacing: 11 folders (1 to 11), then the brand file's backup (12) and the
// brand file (13), the replaced files (to 8011), the new files (8012 to 9011).
const char* const kPoints[] = {
    "staging:0",      "staging:1250",   "staging:2500",   "staging:3750",   "staging:4999",
    "staging:5000",   "staged:0",       "replacing:1",    "replacing:11",   "replacing:12",
    "replacing:13",   "replacing:2000", "replacing:4011", "replacing:6012", "replacing:8011",
    "replacing:8012", "replacing:8500", "replacing:9011", "replaced:0",     "removing:0",
};

std::vector<KillPoint> points() {
  std::vector<KillPoint> all;
  for (const Next next : {Next::Updater, Next::Vornix})
    for (const char* step : kPoints) all.push_back({step, next});
  return all;
}

INSTANTIATE_TEST_SUITE_P(AtTwentyPoints, KilledInstall, ::testing::ValuesIn(points()), nameOf);

}  // namespace
}  // namespace vornix
