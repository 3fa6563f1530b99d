/*
 * Checks how a sealed configuration body becomes a list of effects and an update decision. The
 * tests build XML text, seal it, pass it through read with a brand version and an updater, and
 * compare the whole RemoteConfig. All but the last use RecordingUpdater, so what is asked of the
 * updater, and in which order, is part of the expected result. The last one runs InstalledUpdater
 * against real processes and files, to show that reading a document has no side effects and that
 * kill reaches one program only.
 */
#include "remote/remote_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "remote/fixtures.h"
#include "remote/openssl_stream.h"
#include "remote/recording_updater.h"
#include "support/sleepers.h"
#include "support/temp_dir.h"

namespace vornix {

// Readable failures for the effect lists.
std::ostream& operator<<(std::ostream& os, const ConfigEffect& effect) {
  // The last branch takes whatever the ones above do not name, so a new effect type would print as
  // "tmrweb on" until it gets a branch of its own.
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, SetTargetOverlayUrl>) os << "TargetOverlayUrl=" << e.url;
        else if constexpr (std::is_same_v<E, SetSourceOverlayUrl>) os << "SourceOverlayUrl=" << e.url;
        else if constexpr (std::is_same_v<E, SetCheckPageUrl>) os << "CheckPageUrl=" << e.url;
        else if constexpr (std::is_same_v<E, SetLinkLabel>) os << "lblurl=" << e.caption << "|" << e.url;
        else os << "tmrweb on";
      },
      effect);
  return os;
}

namespace {

using test::kTestKey;
using test::RecordingUpdater;
using test::sealGbk;
using Effects = std::vector<ConfigEffect>;

// Puts the children under a well-formed config root. Tests that need a broken root, another root
// or none skip this and hand their own text to sealGbk.
std::string document(std::string_view children) {
  return "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<config>\r\n" + std::string(children) + "\r\n</config>\r\n";
}

// Takes the body as it would arrive, already sealed, so that a test can pass a damaged one. The
// default brand version 1.2 lies below the 1.3 of kVersion, so that document offers a main update.
RemoteConfig read(std::string_view body, UpdaterHost& updater, std::string_view brandVersion = "1.2") {
  return readRemoteConfig(body, RemoteConfigInput{kTestKey, brandVersion, &updater});
}

// Seals without naming a key while read opens with kTestKey, so the default key of sealGbk has to
// be that same key.
RemoteConfig readDocument(std::string_view children, UpdaterHost& updater, std::string_view brandVersion = "1.2") {
  return read(sealGbk(document(children)), updater, brandVersion);
}

// The blanks around the first address are deliberate: kSystemEffects expects it without them. The
// title is not ASCII, so it comes out right only if the text survives the way through GBK.
const char* const kSystem =
    "<system>\r\n"
    "  <default> http://h/target.html </default>\r\n"
    "  <upurl>http://h/source.html</upurl>\r\n"
    "  <jcurl>http://h/check.html</jcurl>\r\n"
    "  <btninfo title=\"演示站点\">http://h/</btninfo>\r\n"
    "</system>";
const char* const kVersion =
    "<version>\r\n"
    "  <main ver=\"1.3\" force=\"1\" crc=\"305419896\" sig=\"c2ln\">http://h/update.zip</main>\r\n"
    "  <update ver=\"1.0.0.1\" crc=\"17\">http://h/up.zip</update>\r\n"
    "</version>";

// Compared as a vector, so the order counts too: the addresses, then the label, and the timer
// last.
const Effects kSystemEffects = {SetTargetOverlayUrl{"http://h/target.html"}, SetSourceOverlayUrl{"http://h/source.html"},
                                SetCheckPageUrl{"http://h/check.html"}, SetLinkLabel{"演示站点", "http://h/"},
                                EnableWebTimer{}};

// Runs the same two elements in both orders and expects equal results, so neither may depend on
// the other having been read first.
TEST(ReadRemoteConfig, AGoodDocumentInEitherOrder) {
  TUpDateInfo expected;
  expected.MainAvailable = true;
  expected.MainForced = true;
  expected.MainUrl = "http://h/update.zip";
  expected.MainCrc = 305419896;
  expected.MainVersion = "1.3";
  expected.MainSignature = "c2ln";
  expected.UpdaterNeeded = true;
  expected.UpdaterUrl = "http://h/up.zip";
  expected.UpdaterCrc = 17;
  expected.UpdaterVersion = "1.0.0.1";
  for (const std::string& children : {std::string(kSystem) + kVersion, std::string(kVersion) + kSystem}) {
    SCOPED_TRACE(children);
    // A fresh recorder for each order; a shared one would add up the calls of both rounds and fail
    // the comparison below.
    RecordingUpdater updater(true, "1.0.0.0");
    const RemoteConfig config = readDocument(children, updater);
    EXPECT_TRUE(config.applied);
    EXPECT_EQ(config.effects, kSystemEffects);
    ASSERT_TRUE(config.updateInfo);
    EXPECT_EQ(*config.updateInfo, expected);
    // True because the main package is both newer (1.3 over 1.2) and marked force="1".
    EXPECT_TRUE(config.startUpdate());
    EXPECT_EQ(updater.calls, (std::vector<std::string>{"exists", "fileVersion"}));
  }
}

// Covers the effects alone: no case offers a version, so there must be no update info and no
// question to the updater, even where an empty version element is present.
TEST(ReadRemoteConfig, SystemElement) {
  struct Case {
    const char* name;
    const char* children;
    Effects effects;
  };
  // A missing address child still yields its effect, with an empty address, while a missing
  // btninfo yields no label effect at all. Effects are appended per system element, timer
  // included: two elements with no btninfo give 4 + 4 = 8 effects.
  const Case cases[] = {
      {"without btninfo the label is left alone, the rest is set and tmrweb enabled",
       "<system><default>http://h/t</default><upurl>http://h/s</upurl><jcurl>http://h/c</jcurl></system>",
       {SetTargetOverlayUrl{"http://h/t"}, SetSourceOverlayUrl{"http://h/s"}, SetCheckPageUrl{"http://h/c"},
        EnableWebTimer{}}},
      {"absent children give empty addresses",
       "<system><jcurl>http://h/c</jcurl></system>",
       {SetTargetOverlayUrl{""}, SetSourceOverlayUrl{""}, SetCheckPageUrl{"http://h/c"}, EnableWebTimer{}}},
      {"only the first of repeated children counts; a btninfo without title clears the caption",
       "<system><default>one</default><default>two</default><btninfo>http://h/a</btninfo>"
       "<btninfo title=\"b\">http://h/b</btninfo></system>",
       {SetTargetOverlayUrl{"one"}, SetSourceOverlayUrl{""}, SetCheckPageUrl{""}, SetLinkLabel{"", "http://h/a"},
        EnableWebTimer{}}},
      {"each system element applies in turn",
       "<system><default>one</default></system><other/><system><default>two</default></system>",
       {SetTargetOverlayUrl{"one"}, SetSourceOverlayUrl{""}, SetCheckPageUrl{""}, EnableWebTimer{},
        SetTargetOverlayUrl{"two"}, SetSourceOverlayUrl{""}, SetCheckPageUrl{""}, EnableWebTimer{}}},
      {"names in another case are other elements",
       "<System><default>x</default></System><SYSTEM/>"
       "<system><Default>x</Default><UPURL>y</UPURL><jcurl>z</jcurl><BtnInfo title=\"t\">u</BtnInfo></system>",
       {SetTargetOverlayUrl{""}, SetSourceOverlayUrl{""}, SetCheckPageUrl{"z"}, EnableWebTimer{}}},
      {"text in CDATA and entities, comments around it",
       "<system><!-- c --><default><![CDATA[http://h/?a=1&b=2]]></default><upurl>http://h/?a=1&amp;b=2</upurl></system>",
       {SetTargetOverlayUrl{"http://h/?a=1&b=2"}, SetSourceOverlayUrl{"http://h/?a=1&b=2"}, SetCheckPageUrl{""},
        EnableWebTimer{}}},
      {"no system: tmrweb stays off", "<version/><extra>x</extra>", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingUpdater updater;
    const RemoteConfig config = readDocument(c.children, updater);
    EXPECT_TRUE(config.applied);
    EXPECT_EQ(config.effects, c.effects);
    EXPECT_FALSE(config.updateInfo);
    EXPECT_TRUE(updater.calls.empty());
  }
}

// The main package is offered only when its ver is greater than the brand version as a decimal
// number. So "1.20" equals 1.2 and is not offered, and "abc", counting as 1.0, loses to 1.2 but
// beats 0.9.
TEST(ReadRemoteConfig, MainVersionDecision) {
  struct Case {
    const char* brand;
    const char* attributes;
    bool available;
    bool forced = false;
    std::uint32_t crc = 0;
  };
  // Only the exact text "1" forces; "true" and " 1" do not. A crc keeps its low 32 bits:
  // 4294967297 is 2^32 + 1 and gives 1, and -1 gives all bits set. "0x10" is read as decimal,
  // stops at the x and gives 0.
  const Case cases[] = {
      {"1.2", "ver=\"1.3\" force=\"1\"", true, true},
      {"1.2", "ver=\"1.3\" force=\"0\"", true, false},
      {"1.2", "ver=\"1.3\" force=\"true\"", true, false},
      {"1.2", "ver=\"1.3\" force=\" 1\"", true, false},
      {"1.2", "ver=\"1.3\"", true, false},
      {"1.9", "ver=\"1.10\" force=\"1\"", false},  // decimal numbers: 1.10 < 1.9
      {"1.2", "ver=\"1.2\" force=\"1\"", false},
      {"1.2", "ver=\"1.20\" force=\"1\"", false},
      {"1.2", "ver=\"2\" force=\"1\"", true, true},
      {"1.2", "ver=\"abc\" force=\"1\"", false},  // counts as 1.0
      {"0.9", "ver=\"abc\" force=\"1\"", true, true},
      {"abc", "ver=\"1.1\" force=\"1\"", true, true},  // the brand version counts as 1.0 too
      {"1.2", "ver=\"1,3\" force=\"1\"", false},  // only "." separates the fraction
      {"1.2", "ver=\"\" force=\"1\"", false},
      {"1.2", "force=\"1\"", false},
      {"1.2", "ver=\"1.3\" crc=\"123\"", true, false, 123},
      {"1.2", "ver=\"1.3\" crc=\"4294967297\"", true, false, 1},  // low 32 bits
      {"1.2", "ver=\"1.3\" crc=\"-1\"", true, false, 0xFFFFFFFFu},
      {"1.2", "ver=\"1.3\" crc=\"0x10\"", true, false, 0},
      {"1.2", "ver=\"1.3\" Ver=\"1.0\" FORCE=\"1\"", true, false},
      {"1.2", "ver=\" 1.3 \" force=\"1\"", true, true},  // newer as a number; its statement names " 1.3 "
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.brand) + " / " + c.attributes);
    RecordingUpdater updater;
    const RemoteConfig config =
        readDocument("<version><main " + std::string(c.attributes) + "> http://h/u.zip </main></version>", updater,
                     c.brand);
    // Applied is expected in the rows without an offer too: an old version number is a valid
    // document, not a failed one.
    ASSERT_TRUE(config.applied);
    ASSERT_EQ(config.updateInfo.has_value(), c.available);
    // The info is empty in these rows, so the checks below would dereference an empty optional.
    if (!c.available) continue;
    EXPECT_TRUE(config.updateInfo->MainAvailable);
    EXPECT_EQ(config.updateInfo->MainForced, c.forced);
    // An offer that is not forced is reported but does not start the update.
    EXPECT_EQ(config.startUpdate(), c.forced);
    EXPECT_EQ(config.updateInfo->MainUrl, "http://h/u.zip");
    EXPECT_EQ(config.updateInfo->MainCrc, c.crc);
    const std::string attributes = c.attributes;
    // Cuts the expected version out of the raw attribute text. The prefix ver=" has 5 characters,
    // so for ver=" 1.3 " the value starts at 5, the closing quote is at 10, and the 5 characters
    // between them keep their blanks. Rows without a ver never get here.
    const std::size_t ver = attributes.find("ver=\"") + 5;
    EXPECT_EQ(config.updateInfo->MainVersion, attributes.substr(ver, attributes.find('"', ver) - ver))
        << "the version its statement must name, exactly as given";
  }
}

// Each document also carries a newer, forced main package, so the update info exists in every row
// and the updater's fields can be checked when it is not needed. The expected calls show where the
// decision stops: a missing file or an empty ver makes the installed version irrelevant, and it is
// not asked for.
TEST(ReadRemoteConfig, UpdaterDecision) {
  struct Case {
    const char* name;
    bool present;
    const char* installed;
    const char* ver;
    std::vector<std::string> calls;
    bool needed;
  };
  const std::vector<std::string> outdated = {"exists", "fileVersion"};
  const Case cases[] = {
      {"missing: needed without looking at ver", false, "", "", {"exists"}, true},
      {"older installed: needed", true, "1.0.0.0", "1.0.0.1", outdated, true},
      {"components compared as numbers", true, "1.0.0.9", "1.0.0.10", outdated, true},
      {"the same version", true, "1.0.0.1", "1.0.0.1", {"exists", "fileVersion"}, false},
      {"a newer one installed", true, "2.0.0.0", "1.9.9.9", {"exists", "fileVersion"}, false},
      {"other component count", true, "1.0.0.0", "2.0", {"exists", "fileVersion"}, false},
      {"no ver", true, "1.0.0.0", "", {"exists"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingUpdater updater(c.present, c.installed);
    const std::string update =
        std::string("<update ver=\"") + c.ver + "\" crc=\"9\" sig=\"dXA=\">http://h/up.zip</update>";
    const RemoteConfig config =
        readDocument("<version><main ver=\"1.3\" force=\"1\">http://h/u.zip</main>" + update + "</version>", updater);
    EXPECT_EQ(updater.calls, c.calls);
    ASSERT_TRUE(config.updateInfo);
    EXPECT_EQ(config.updateInfo->UpdaterNeeded, c.needed);
    EXPECT_EQ(config.updateInfo->UpdaterUrl, c.needed ? "http://h/up.zip" : "");
    EXPECT_EQ(config.updateInfo->UpdaterCrc, c.needed ? 9u : 0u);
    EXPECT_EQ(config.updateInfo->UpdaterSignature, c.needed ? "dXA=" : "");
    // In the first row the updater is needed while its version is empty, since a missing program
    // is wanted whatever ver says.
    EXPECT_EQ(config.updateInfo->UpdaterVersion, c.needed ? c.ver : "");
  }
}

// A body is applied as a whole or not at all: each of these must leave no effects, no update info
// and no trace at the updater.
TEST(ReadRemoteConfig, BodiesThatChangeNothing) {
  const std::string good = sealGbk(document(std::string(kSystem) + kVersion));
  struct Case {
    const char* name;
    std::string body;
  };
  // Cutting 5 bytes leaves a broken block, while cutting 16 leaves whole blocks with the last one
  // gone, which a check of the length alone would accept. The GBK case goes through sealStream
  // directly to keep its raw byte: 0x81 opens a two-byte character, and the "<" after it cannot be
  // the second byte.
  const Case cases[] = {
      {"empty body", ""},
      {"an HTML error page", "<!DOCTYPE html><html><body><h1>404 Not Found</h1></body></html>"},
      {"the plain document, not sealed", test::toGbk(document(kSystem))},
      {"a truncated body", good.substr(0, good.size() - 5)},
      {"a body cut at a block", good.substr(0, good.size() - 16)},
      {"sealed with another key", sealGbk(document(std::string(kSystem) + kVersion), "wrong1")},
      {"plaintext that is no GBK", sealStream("<config><system><default>\x81</default></system></config>", kTestKey).value()},
      {"malformed XML: the root never closes", sealGbk("<config>" + std::string(kSystem) + kVersion)},
      {"malformed XML: mismatched end tag", sealGbk("<config>" + std::string(kSystem) + "</confi>")},
      {"no element at all", sealGbk("just some text")},
      {"an empty plaintext", sealGbk("")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingUpdater updater(true, "1.0.0.0");
    const RemoteConfig config = read(c.body, updater);
    EXPECT_FALSE(config.applied);
    EXPECT_TRUE(config.effects.empty());
    EXPECT_FALSE(config.updateInfo);
    EXPECT_TRUE(updater.calls.empty());
  }
}

// The root's name does not matter, and reading ends with the first element that closes. What
// follows, even malformed, neither adds effects nor spoils the result, unlike a first element that
// never closes.
TEST(ReadRemoteConfig, FirstCompleteTopLevelElement) {
  RecordingUpdater updater;
  const auto first = "<first><system><default>one</default></system></first>";
  for (const std::string& text : {std::string(first) + "<second><system><default>two</default></system></second>",
                                  std::string(first) + "<broken><system>", std::string(first) + " trailing text"}) {
    SCOPED_TRACE(text);
    const RemoteConfig config = read(sealGbk(text), updater);
    EXPECT_TRUE(config.applied);
    EXPECT_EQ(config.effects, (Effects{SetTargetOverlayUrl{"one"}, SetSourceOverlayUrl{""}, SetCheckPageUrl{""},
                                       EnableWebTimer{}}));
  }
}

// The other tests seal with the project's own code, where a mistake shared by sealing and opening
// would cancel out. Here the openssl command makes the stream.
TEST(ReadRemoteConfig, DocumentMadeByOpenssl) {
  const std::string plain = test::toGbk(document(kSystem));
  RecordingUpdater updater;
  const RemoteConfig config = read(test::opensslStream(plain, test::rawKeyOf(kTestKey, 16)), updater);
  EXPECT_TRUE(config.applied);
  EXPECT_EQ(config.effects, kSystemEffects);
}

// The real updater: a copy of the sleeper program named as the updater is, running, and a
// decoy of the same name in another folder. Reading a document that finds it outdated ends
// and deletes nothing; ending it ends only the file of this installation.
TEST(InstalledUpdater, OnlyTheUpdaterOfThisInstallationIsEnded) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "app");
  std::filesystem::create_directories(dir.path() / "elsewhere");
  // Declared after dir and so destroyed before it, while the folder with the program files still
  // exists.
  test::Sleepers sleepers;
  const std::string ours = dir.file("app/update");
  // Both programs have the same file name, so a search by name alone would end the decoy as well.
  const pid_t running = sleepers.start(ours), decoy = sleepers.start(dir.file("elsewhere/update"));

  InstalledUpdater updater(dir.path().string() + "/app/", "update");
  EXPECT_TRUE(updater.exists());
  EXPECT_EQ(updater.fileVersion(), "1.0.0.0") << "the sleeper carries no version note";
  for (const char* main : {"<main ver=\"1.3\" force=\"1\">u</main>", "<main ver=\"1.3\">u</main>", ""}) {
    SCOPED_TRACE(main);
    const RemoteConfig config = read(
        sealGbk(document(std::string("<version>") + main + "<update ver=\"99.0.0.0\">http://h/up.zip</update></version>")),
        updater);
    // Skips the round with the empty string, where no main element is present; that round checks
    // only that the program and its file survive.
    if (*main) {
      ASSERT_TRUE(config.updateInfo);
      EXPECT_TRUE(config.updateInfo->UpdaterNeeded);
    }
    EXPECT_TRUE(sleepers.running(running)) << "reading the document ended the updater";
    EXPECT_TRUE(std::filesystem::exists(ours)) << "reading the document deleted the updater";
  }

  // Without its folder the bare name would be the working folder's file, which is not ours.
  const auto cwd = std::filesystem::current_path();
  // The decoy's folder becomes the working folder, so that a bare "update" would find a running
  // program there.
  std::filesystem::current_path(dir.path() / "elsewhere");
  InstalledUpdater unplaced("", "update");
  EXPECT_FALSE(unplaced.exists());
  unplaced.kill();
  // The working folder belongs to the whole process, so it is put back before the remaining steps
  // and later tests.
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(sleepers.running(decoy)) << "an updater without a folder ended the working folder's program";

  // Comes last because the checks above need the program running.
  updater.kill();
  EXPECT_TRUE(sleepers.endedByKill(running));
  EXPECT_TRUE(sleepers.running(decoy)) << "a program named update in another folder was ended";
}

}  // namespace
}  // namespace vornix
