// vornix-seal as a user runs it: its output against the openssl command's, its errors.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "remote/data_key.h"
#include "remote/openssl_stream.h"
#include "support/temp_dir.h"

namespace vornix {
namespace {

// The exit code, or -1 if the program did not exit normally, and what it wrote to stderr.
struct SealRun {
  int status;
  std::string err;
};

// The command goes through the shell and args is inserted as it stands, so callers quote their
// paths. Stderr goes to a file in dir, overwritten by each run, which adds one entry to that
// folder.
SealRun seal(const test::TempDir& dir, const std::string& args) {
  const std::string err = dir.file("stderr");
  const int raw = std::system((std::string(VORNIX_TEST_SEAL) + " " + args + " 2>'" + err + "'").c_str());
  // std::system returns a wait status, and WEXITSTATUS means something only after a normal exit.
  // The -1 matches no expected status.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::readFile(err)};
}

TEST(SealTool, SealsLikeOpensslAndOpensAgain) {
  test::TempDir dir;
  const std::string plain = "http://127.0.0.1:8765/sms.html\r\nVornix\r\n1.2\r\n";
  const std::string in = dir.write("brand.txt", plain);
  // The file ends in a newline but the expected key text does not: the line end is not part of the
  // key.
  const std::string key = dir.write("key", "other7\n");
  struct Case {
    const char* name;
    std::string options;
    std::string keyText;
  };
  const Case cases[] = {{"the build's key", "", std::string(dataKey())}, {"a key file", "--key-file '" + key + "' ", "other7"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = dir.file("smsa.dll"), back = dir.file("back.txt");
    const SealRun sealed = seal(dir, c.options + "seal '" + in + "' '" + out + "'");
    ASSERT_EQ(sealed.status, 0) << sealed.err;
    // Comparing bytes works because the same text and key give the same stream each time.
    EXPECT_EQ(test::readFile(out), test::opensslStream(plain, test::rawKeyOf(c.keyText, 16)));
    const SealRun opened = seal(dir, c.options + "open '" + out + "' '" + back + "'");
    ASSERT_EQ(opened.status, 0) << opened.err;
    EXPECT_EQ(test::readFile(back), plain);
    // The key must not show up in the messages.
    EXPECT_EQ(sealed.err.find(c.keyText), std::string::npos);
  }
}

// Each run names an existing output or fails before using one, and the old content must survive.
TEST(SealTool, ErrorsLeaveTheOutputAlone) {
  test::TempDir dir;
  const std::string out = dir.write("out", "previous");
  const std::string notSealed = dir.write("plain.txt", "not an encrypted stream");
  const std::string emptyKey = dir.write("empty.key", "\n");
  struct Case {
    const char* name;
    std::string args;
    int status;
    std::string message;
  };
  // Status 1 is for work that failed, 2 for a command line that was not understood.
  const Case cases[] = {
      {"no such input", "seal '" + dir.file("absent") + "' '" + out + "'", 1, "no such file"},
      {"not an encrypted stream", "open '" + notSealed + "' '" + out + "'", 1, "Decrypt stream error."},
      {"an empty key file", "--key-file '" + emptyKey + "' seal '" + notSealed + "' '" + out + "'", 1, "empty"},
      {"a missing key file", "--key-file '" + dir.file("nokey") + "' seal '" + notSealed + "' '" + out + "'", 1,
       "no such file"},
      {"an unknown command", "wrap '" + notSealed + "' '" + out + "'", 2, "usage"},
      {"an unknown option", "--key '" + notSealed + "' seal a b", 2, "usage"},
      {"too few arguments", "seal '" + notSealed + "'", 2, "usage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SealRun run = seal(dir, c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(test::readFile(out), "previous");
  }
  // The four are out, plain.txt, empty.key and the stderr file of seal; "absent" and "nokey" are
  // never created.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 4) << "no temporary file left";
}

}  // namespace
}  // namespace vornix
