// An install cut off at every one of its steps, as a kill cuts it: a child process runs the
// install and ends itself at that step (no destructor, no clean-up runs), and the recovery of the
// next start finishes what it left, itself cut off at each of its own steps first. Every time the
// installation ends exactly as it was or exactly as the package makes it, and no staging folder
// is left.

#include "remote/install_journal.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "remote/package_install.h"
#include "remote/update_fixtures.h"
#include "support/temp_dir.h"

namespace vornix {
namespace {

namespace fs = std::filesystem;

//! Exit status of a child that reached the step it was to end at.
constexpr int kCut = 42;
//! Exit status of a child whose work ended before that step.
constexpr int kFinished = 43;

//! Runs `work` in a child process whose step hook ends it (as a kill would) at its `cutAt`-th
//! step; kCut when it was cut there, kFinished when the work ended first.
int runCutAt(std::uint64_t cutAt, const std::function<void(const InstallStepHook&)>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::uint64_t steps = 0;
    work([&](std::string_view, std::uint64_t) {
      if (++steps == cutAt) ::_exit(kCut);
    });
    ::_exit(kFinished);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class CutInstall : public ::testing::Test {
protected:
  void SetUp() override {
    layOut();
    before = test::snapshot(app);
    // The package replaces files (one read-only, one in a folder), adds files in new folders
    // (one of them with its own mode), and leaves a file it does not hold.
    package = test::makeZip({
        {"Vornix", "new program", 0100755},
        {"smsa.dll", "new brand"},
        {"Data/data.db", "new database"},
        {"readonly.txt", "new read-only"},
        {"new.txt", "added"},
        test::ZipEntry::Folder("tools/", 040700),
        {"tools/run", "added tool", 0100750},
        {"docs/deep/notes.txt", "added deep"},
    });
    // The clean install, counted: its phases in order and the result it must come to.
    ASSERT_TRUE(installPackage(package, appDir(), {}, [&](std::string_view phase, std::uint64_t) {
                  phases.emplace_back(phase);
                }).ok());
    after = test::snapshot(app);
    ASSERT_NE(after, before);
    ASSERT_FALSE(stagingLeft());
  }

  //! The installation as it was before the package.
  void layOut() {
    fs::remove_all(app);
    fs::create_directories(app / "Data");
    write("Vornix", "old program", 0755);
    write("smsa.dll", "old brand", 0644);
    write("Data/data.db", "old database", 0640);
    write("readonly.txt", "old read-only", 0444);
    write("keep.txt", "not in the package", 0644);
  }
  void write(const std::string& name, const std::string& bytes, unsigned mode) const {
    dir.write("app/" + name, bytes);
    fs::permissions(app / name, static_cast<fs::perms>(mode));
  }
  std::string appDir() const { return app.string() + "/"; }
  bool stagingLeft() const {
    for (const auto& e : fs::directory_iterator(app))
      if (e.path().filename().string().rfind(kStagingPrefix, 0) == 0) return true;
    return false;
  }
  //! The install cut at its `step`-th step, from the installation as it was.
  void cutInstallAt(std::uint64_t step) {
    layOut();
    ASSERT_EQ(runCutAt(step, [&](const InstallStepHook& hook) { (void)installPackage(package, appDir(), {}, hook); }),
              kCut);
  }

  test::TempDir dir{test::memoryFolder()};
  fs::path app = dir.path() / "app";
  std::string package;
  std::vector<std::string> phases;
  test::Tree before, after;
};

TEST_F(CutInstall, EveryStepEndsAllOldOrAllNewAfterTheNextStart) {
  ASSERT_GT(phases.size(), 20u);
  bool staged = false;
  for (std::uint64_t step = 1; step <= phases.size(); ++step) {
    staged = staged || phases[step - 1] == "staged";
    // Cut before the journal said Staged the install never touched the installation; from
    // then on it goes forward.
    const test::Tree& expected = staged ? after : before;
    // The recovery cut at each of its steps in turn, until one runs to its end; then a start
    // that is not cut.
    for (std::uint64_t recoveryStep = 1;; ++recoveryStep) {
      SCOPED_TRACE("install cut at step " + std::to_string(step) + " (" + phases[step - 1] + "), recovery at " +
                   std::to_string(recoveryStep));
      cutInstallAt(step);
      const int recovery = runCutAt(recoveryStep, [&](const InstallStepHook& hook) {
        ::_exit(finishInterruptedInstalls(appDir(), std::chrono::seconds(5), hook) ? kFinished : 1);
      });
      ASSERT_TRUE(recovery == kCut || recovery == kFinished) << recovery;
      auto finished = finishInterruptedInstalls(appDir());
      ASSERT_TRUE(finished.ok()) << finished.error();
      ASSERT_EQ(test::snapshot(app), expected);
      ASSERT_FALSE(stagingLeft());
      if (recovery == kFinished) break;
    }
  }
}

// A start that cannot finish the install forward (here: the backup's folder has become a file)
// puts it back instead, and says so. Cut off at any step of that, the next start, with the
// obstacle gone, goes on forward only if the putting back had not begun.
TEST_F(CutInstall, ARecoveryThatCannotGoForwardGoesBack) {
  const auto staged = std::find(phases.begin(), phases.end(), "staged") - phases.begin() + 1;
  const auto replacing = std::find(phases.begin(), phases.end(), "replacing") - phases.begin();
  const auto block = [&](bool blocked) {
    for (const auto& e : fs::directory_iterator(app)) {
      if (e.path().filename().string().rfind(kStagingPrefix, 0) != 0) continue;
      fs::remove_all(e.path() / "old" / "Data");
      if (blocked) std::ofstream(e.path() / "old" / "Data") << "in the backup folder's way";
      else fs::create_directory(e.path() / "old" / "Data");
    }
  };
  // Cut once the journal says Staged, and once two files are in place (the third not yet moved).
  for (const std::uint64_t step : {std::uint64_t(staged), std::uint64_t(replacing + 3 + 4)}) {
    cutInstallAt(step);
    block(true);
    std::vector<std::string> recoveryPhases;
    auto finished = finishInterruptedInstalls(appDir(), std::chrono::seconds(5),
                                              [&](std::string_view phase, std::uint64_t) { recoveryPhases.emplace_back(phase); });
    ASSERT_FALSE(finished.ok());
    EXPECT_NE(finished.error().find("the installation is as it was"), std::string::npos) << finished.error();
    EXPECT_EQ(test::snapshot(app), before);
    EXPECT_FALSE(stagingLeft());

    bool goingBack = false;
    for (std::uint64_t recoveryStep = 1; recoveryStep <= recoveryPhases.size(); ++recoveryStep) {
      SCOPED_TRACE("install cut at step " + std::to_string(step) + ", recovery at " + std::to_string(recoveryStep) +
                   " (" + recoveryPhases[recoveryStep - 1] + ")");
      goingBack = goingBack || recoveryPhases[recoveryStep - 1] == "rolling-back";
      cutInstallAt(step);
      block(true);
      ASSERT_EQ(runCutAt(recoveryStep, [&](const InstallStepHook& hook) {
                  (void)finishInterruptedInstalls(appDir(), std::chrono::seconds(5), hook);
                }),
                kCut);
      block(false);
      (void)finishInterruptedInstalls(appDir());
      ASSERT_EQ(test::snapshot(app), goingBack ? before : after);
      ASSERT_FALSE(stagingLeft());
    }
  }
}

// A staging folder that a running install holds is left to it; one that holds something else
// than a journal of this program is kept for a look; one without a journal only goes.
TEST_F(CutInstall, WhatARecoveryLeavesAlone) {
  layOut();
  {
    auto running = StagingFolder::create(appDir());
    ASSERT_TRUE(running.ok()) << running.error();
    ASSERT_TRUE(running.value().writeJournal(JournalState::Staging, {}).ok());
    auto finished = finishInterruptedInstalls(appDir(), std::chrono::milliseconds(50));
    ASSERT_FALSE(finished.ok());
    EXPECT_NE(finished.error().find("an install that is running holds it"), std::string::npos) << finished.error();
    EXPECT_TRUE(fs::exists(running.value().root()));
    running.value().keep();  // cut off: its lock goes, the folder stays
  }
  ASSERT_TRUE(stagingLeft());
  ASSERT_TRUE(finishInterruptedInstalls(appDir()).ok());
  EXPECT_FALSE(stagingLeft());

  const std::string garbled = std::string(kStagingPrefix) + "garbled";
  dir.write("app/" + garbled + "/journal", "vornix-install-journal-v1\nstate staged\nfile 1 ../outside\nend\n");
  const std::string bare = std::string(kStagingPrefix) + "bare";
  dir.write("app/" + bare + "/new/smsa.dll", "staged, no journal yet");
  auto finished = finishInterruptedInstalls(appDir());
  ASSERT_FALSE(finished.ok());
  EXPECT_NE(finished.error().find("not a journal of this program"), std::string::npos) << finished.error();
  EXPECT_TRUE(fs::exists(app / garbled / "journal"));
  EXPECT_FALSE(fs::exists(app / bare));
  fs::remove_all(app / garbled);
  EXPECT_EQ(test::snapshot(app), before);
}

}  // namespace
}  // namespace vornix
