/*
 * Tests that two saved lists survive being written, killed in mid-write and damaged. State is read
 * back through another SessionStore than the one that wrote it, so what comes back must have come
 * from the folder and not from the writer's memory. The lists come from numberedList or listOf,
 * and expectLists compares them entry by entry with what was read. A read has three outcomes that
 * the tests keep apart: a failure, success with no state, and success with both lists.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "session/session_store.h"
#include "support/number_lists.h"
#include "support/temp_dir.h"

namespace vornix::test {
namespace {

// Gives consecutive eleven-digit texts: count 3 and first 1000 make 13800001000, 13800001001 and
// 13800001002. Different values of first keep the lists of one test distinguishable.
NumberList numberedList(int count, int first) {
  NumberList list;
  for (int i = 0; i < count; ++i) list.append(std::to_string(13800000000LL + first + i));
  return list;
}

std::string sessionFolder(const TempDir& dir) { return (dir.path() / kSessionFolderName).string(); }

// The ASSERT lines guard the dereferences below them. They return from this helper only, so after
// a failed read the calling test still goes on with its next step.
void expectLists(const Result<std::optional<SessionLists>>& read, const NumberList& source, const NumberList& target) {
  ASSERT_TRUE(read) << read.failure().message;
  ASSERT_TRUE(read.value().has_value());
  EXPECT_EQ(contents(read.value()->source), contents(source));
  EXPECT_EQ(contents(read.value()->target), contents(target));
}

TEST(SessionStore, BothListsComeBackExactlyAsWordsOrAsRecords) {
  TempDir dir;
  SessionStore store(sessionFolder(dir));
  EXPECT_FALSE(store.holdsState());
  // Short digit texts (leading zeros, empty lines, twelve digits) as words; anything else as records.
  const NumberList digits = listOf({"13800000000", "0123", "", "999999999999", "0", "13800000000"});
  // The explicit length of 3 keeps the zero byte inside the last text; a plain literal would end
  // after its first letter.
  const NumberList other = listOf({"abc", "1380000000012345", "", "13 8", std::string_view("a\0b", 3)});
  ASSERT_TRUE(store.write(&digits, &other));
  expectLists(SessionStore(sessionFolder(dir)).read(), digits, other);
  // Six entries, the empty one included, make 16 + 6 * 8 = 64 bytes.
  EXPECT_EQ(sessionListBytes(digits).size(), 16 + digits.size() * 8) << "8 bytes an entry";
  // A list handed as unchanged is named as written last.
  const NumberList next = listOf({"1"});
  ASSERT_TRUE(store.write(nullptr, &next));
  expectLists(SessionStore(sessionFolder(dir)).read(), digits, next);
  // A target file left over from the first write would make this four.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sessionFolder(dir)), {}), 3)
      << "the manifest and the two files it names";
  // Nothing to restore: the folder is emptied.
  const NumberList none;
  // Pointers to empty lists are not the same as null pointers, which would keep the lists written
  // last.
  ASSERT_TRUE(store.write(&none, &none));
  EXPECT_FALSE(store.holdsState());
  const Result<std::optional<SessionLists>> read = SessionStore(sessionFolder(dir)).read();
  ASSERT_TRUE(read);
  EXPECT_FALSE(read.value().has_value());
  // After that, a list handed as unchanged is the empty one.
  ASSERT_TRUE(store.write(&next, nullptr));
  expectLists(SessionStore(sessionFolder(dir)).read(), next, none);
}

TEST(SessionStore, AKillAtAnyMomentOfAWriteLeavesTheStateBeforeOrAfterIt) {
  const NumberList before = numberedList(300, 0), after = numberedList(500, 1000);
  const NumberList beforeTarget = listOf({"x", "y"}), afterTarget = numberedList(40, 7);
  // The moments of a write of both lists, in order: the state after it is complete from the manifest on.
  const std::vector<std::pair<SessionStage, int>> moments = {
      {SessionStage::HalfAFile, 1},   {SessionStage::ListWritten, 1}, {SessionStage::HalfAFile, 2},
      {SessionStage::ListWritten, 2}, {SessionStage::ManifestWritten, 1}, {SessionStage::Done, 1}};
  for (const auto& [stage, occurrence] : moments) {
    SCOPED_TRACE(static_cast<int>(stage) * 10 + occurrence);
    TempDir dir;
    // The write runs in a child so that SIGKILL can stop it without any cleanup while the parent
    // lives on to inspect the folder. The child leaves by the signal or by _exit, so its copy of
    // dir never runs its destructor and the folder stays for the parent.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SessionStore store(sessionFolder(dir));
      // Exit codes 2 and 3 tell a failed first write from a second write that was never killed;
      // the parent's signal check rejects both.
      if (!store.write(&before, &beforeTarget)) ::_exit(2);
      int seen = 0;
      // The count rises only for the wanted stage: with HalfAFile and 2, the first half-written
      // file passes and the second one kills the child.
      static_cast<void>(store.write(&after, &afterTarget, [&, stage = stage, occurrence = occurrence](SessionStage s) {
        if (s == stage && ++seen == occurrence) ::raise(SIGKILL);
      }));
      ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    const bool complete = stage == SessionStage::ManifestWritten || stage == SessionStage::Done;
    SessionStore again(sessionFolder(dir));
    if (complete) expectLists(again.read(), after, afterTarget);
    else expectLists(again.read(), before, beforeTarget);
    // The next run writes on without taking the name of a file the manifest names.
    const NumberList third = listOf({"3"});
    ASSERT_TRUE(again.write(&third, &third));
    expectLists(SessionStore(sessionFolder(dir)).read(), third, third);
  }
}

TEST(SessionStore, ADamagedOrHalfWrittenStateIsAnErrorAndNothingOfItIsRead) {
  // By the size formula of the first test, source takes 16 + 100 * 8 = 816 bytes, so a cut to 100
  // bytes falls well inside its entries.
  const NumberList source = numberedList(100, 0), target = listOf({"a", "b"});
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& folder)> damage;
  };
  // rfind with position 0 matches only at the start of a name, so a role found later in a name
  // does not count.
  auto listFile = [](const std::filesystem::path& folder, const char* role) {
    for (const auto& item : std::filesystem::directory_iterator(folder))
      if (item.path().filename().string().rfind(role, 0) == 0) return item.path();
    return std::filesystem::path();
  };
  const Case cases[] = {
      {"a list cut short", [&](const auto& f) { std::filesystem::resize_file(listFile(f, "source"), 100); }},
      {"a byte changed",
       [&](const auto& f) {
         // Opening for both in and out keeps the existing content; out alone would empty the file,
         // and the case would no longer be about one changed byte.
         std::fstream file(listFile(f, "target"), std::ios::in | std::ios::out | std::ios::binary);
         file.seekp(20);
         file.put('z');
       }},
      {"a list missing", [&](const auto& f) { std::filesystem::remove(listFile(f, "target")); }},
      {"a manifest of other bytes", [&](const auto& f) { std::ofstream(f / kSessionManifestName) << "vornix-session 1\nsource"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    SessionStore store(sessionFolder(dir));
    ASSERT_TRUE(store.write(&source, &target));
    c.damage(sessionFolder(dir));
    const Result<std::optional<SessionLists>> read = SessionStore(sessionFolder(dir)).read();
    // Damage has to be a failure, not the empty optional that stands for a folder without state.
    ASSERT_FALSE(read);
    EXPECT_NE(read.failure().message.find("damaged"), std::string::npos) << read.failure().message;
  }
}

}  // namespace
}  // namespace vornix::test
