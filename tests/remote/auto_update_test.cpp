// TAutoUpdate: the order of the downloads and the one WM_UPDATEREADY that ends them.

#include "remote/auto_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>

#include "remote/package_site.h"
#include "support/sleepers.h"
#include "support/temp_dir.h"

namespace vornix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

//! The wParams posted, as the window would receive them.
class Posts {
public:
  // Called by the update while the test thread may be waiting in first(), so the list is touched
  // only under the mutex.
  void post(int wParam) {
    std::lock_guard lock(mutex_);
    values_.push_back(wParam);
    changed_.notify_all();
  }
  //! The first value, once it came; nothing after 60 s.
  std::optional<int> first() {
    std::unique_lock lock(mutex_);
    // The condition is also tested before waiting, so a value posted before this call is not
    // missed.
    if (!changed_.wait_for(lock, 60s, [&] { return !values_.empty(); })) return std::nullopt;
    return values_.front();
  }
  std::vector<int> all() {
    std::lock_guard lock(mutex_);
    return values_;
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> values_;
};

// Runs TAutoUpdate against a local package site and a temporary installation folder. Both live as
// long as one test, so several runs within a test meet the files left by the earlier ones.
class AutoUpdateTest : public ::testing::Test {
protected:
  // The version and signature are those of the site's real package whatever mainPath is. A path
  // that serves other bytes therefore comes with a claim that does not fit them.
  TUpDateInfo offer(const std::string& mainPath) const {
    TUpDateInfo info;
    info.MainAvailable = info.MainForced = true;
    info.MainUrl = site.url(mainPath);
    info.MainVersion = site.version;
    info.MainSignature = site.signature;
    return info;
  }
  TUpDateInfo withUpdater(TUpDateInfo info, const std::string& path) const {
    info.UpdaterNeeded = true;
    info.UpdaterUrl = site.url(path);
    info.UpdaterVersion = site.updaterVersion;
    info.UpdaterSignature = site.updaterSignature;
    return info;
  }
  //! Runs the sequence to its end and returns what was posted.
  std::vector<int> run(TUpDateInfo info) {
    // Declared outside the inner block because the callback refers to it: the update must be gone
    // before posts is.
    Posts posts;
    {
      TAutoUpdate update(UpdateSetup{appDir(), "update", test::demoPublicKey()}, std::move(info),
                         [&](int w) { posts.post(w); });
      update.Start();
      // Waits for the end of the sequence, since leaving the block earlier would destroy the
      // update and cut it short.
      EXPECT_TRUE(posts.first()) << "nothing was posted";
    }
    // Read after the update is destroyed, so a second post made up to then would show as an extra
    // element and fail the comparison.
    return posts.all();
  }
  std::string appDir() const { return dir.path().string() + "/"; }
  bool has(const std::string& name) const { return fs::exists(dir.path() / name); }

  test::TempDir dir;
  test::PackageSite site;
};

TEST_F(AutoUpdateTest, ThePackageAloneWhenTheUpdaterIsCurrent) {
  EXPECT_EQ(run(offer("/update.zip")), std::vector<int>{kUpdateReady});
  EXPECT_TRUE(has("update.zip"));
  EXPECT_TRUE(has("update.zip.sig"));
  EXPECT_EQ(site.requests(), std::vector<std::string>{"/update.zip"});
}

TEST_F(AutoUpdateTest, TheUpdaterIsFetchedAfterThePackageWhenNeeded) {
  EXPECT_EQ(run(withUpdater(offer("/update.zip"), "/up.zip")), std::vector<int>{kUpdateReady});
  // The list is compared in order: the updater must be requested after the package, not merely as
  // well.
  EXPECT_EQ(site.requests(), (std::vector<std::string>{"/update.zip", "/up.zip"}));
  EXPECT_TRUE(has("update"));
  // The archive is a means to get the program named update and must not stay behind once unpacked.
  EXPECT_FALSE(has("up.zip"));
}

TEST_F(AutoUpdateTest, AFailedPackageEndsTheSequenceWithItsState) {
  TUpDateInfo mismatch = offer("/update.zip");
  mismatch.MainCrc = 1;
  TUpDateInfo unsigned_ = offer("/update.zip");
  unsigned_.MainSignature.clear();
  TUpDateInfo otherVersion = offer("/update.zip");
  otherVersion.MainVersion = "1.4";
  struct Case {
    const char* what;
    TUpDateInfo info;
    int posted;
  };
  // Each offer also asks for the updater, so a missing request for /up.zip shows that the sequence
  // stopped at the package and not that nothing more was wanted.
  const Case cases[] = {
      {"404", withUpdater(offer("/missing"), "/up.zip"), 0},
      {"a CRC-32 that differs", withUpdater(mismatch, "/up.zip"), -1},
      {"unsigned", withUpdater(unsigned_, "/up.zip"), kDownUntrusted},
      {"signed for another version", withUpdater(otherVersion, "/up.zip"), kDownUntrusted},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.info), std::vector<int>{c.posted}) << c.what;
    const auto requests = site.requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/up.zip"), 0) << c.what << ": no updater fetched";
    EXPECT_FALSE(has("update.zip")) << c.what;
  }
}

// Without an updater to start the program must not close, whatever the download did.
TEST_F(AutoUpdateTest, ReadyAfterAFailedUpdaterDownloadOnlyWithAnUpdater) {
  // The folder holds no program named update yet, so a verified package alone is not enough to
  // report ready.
  EXPECT_NE(run(withUpdater(offer("/update.zip"), "/missing")), std::vector<int>{kUpdateReady});
  dir.write("update", "#!/bin/sh\n");
  // 0755 makes the file executable, so it can stand as an updater that is able to start.
  fs::permissions(dir.path() / "update", static_cast<fs::perms>(0755));
  EXPECT_EQ(run(withUpdater(offer("/update.zip"), "/missing")), std::vector<int>{kUpdateReady})
      << "an updater that could not be replaced still runs";
}

// A running updater of the installation is ended, by its full path, only when its replacement is
// fetched after a verified package; a program of the same name elsewhere lives on.
TEST_F(AutoUpdateTest, TheRunningUpdaterIsEndedOnlyWhenItsReplacementIsFetched) {
  fs::create_directory(dir.path() / "elsewhere");
  test::Sleepers sleepers;
  // Both programs have the same base name and differ only in their folder, so ending by name alone
  // would hit the decoy too.
  const pid_t ours = sleepers.start(dir.file("update")), decoy = sleepers.start(dir.file("elsewhere/update"));
  // One path fails to download and the other delivers a package that fails its check. Neither may
  // get as far as the updater step.
  for (const char* failing : {"/missing", "/tampered.zip"}) {
    EXPECT_NE(run(withUpdater(offer(failing), "/up.zip")), std::vector<int>{kUpdateReady}) << failing;
    EXPECT_TRUE(sleepers.running(ours)) << failing << ": ended although no replacement followed";
  }
  // The package succeeds here but no updater is asked for, so the process must survive this run as
  // well.
  EXPECT_EQ(run(offer("/update.zip")), std::vector<int>{kUpdateReady});
  EXPECT_TRUE(sleepers.running(ours)) << "ended although it is current";

  EXPECT_EQ(run(withUpdater(offer("/update.zip"), "/up.zip")), std::vector<int>{kUpdateReady});
  EXPECT_TRUE(sleepers.endedByKill(ours));
  EXPECT_TRUE(sleepers.running(decoy)) << "a program named update in another folder was ended";
  EXPECT_EQ(test::readFile(dir.file("update")), "#!/bin/sh\nexit 0\n") << "replaced by the download";
}

TEST_F(AutoUpdateTest, NothingIsPostedOnceItIsDestroyed) {
  Posts posts;
  {
    TAutoUpdate update(UpdateSetup{appDir(), "update", test::demoPublicKey()}, offer("/held"),
                       [&](int w) { posts.post(w); });
    update.Start();
    // The server now holds the request, so the block ends in the middle of a download and not
    // before it began.
    ASSERT_TRUE(site.gate.waitEntered());
  }
  // Opened after the update is gone: had the destructor waited for the whole reply, the test would
  // hang at the closing brace above.
  site.gate.open();
  EXPECT_TRUE(posts.all().empty());
  EXPECT_FALSE(has("update.zip"));
}

}  // namespace
}  // namespace vornix
