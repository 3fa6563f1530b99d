/*
 * Checks that the number lists survive a window that ends without its exit button, and that a
 * clean exit, a declined offer or a damaged file brings nothing back. Tests fill the lists, end
 * the window with endUncleanly() and open another on the same folder with startAgain(). The answer
 * to the restore question is set beforehand, because the question comes up while the new window
 * starts. What was asked is then read from the recorded texts.
 */
#include <QPushButton>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "session/session_store.h"
#include "window_fixture.h"

namespace vornix::test {
namespace {

//! Answers every question with `answer` and records the texts.
class AnsweringMessages : public RecordingMessages {
public:
  int answer = kMessageOk;
  // Recording goes through the base class, whose result is dropped. Only a question gets the
  // preset answer; other kinds get 0.
  int show(MessageStyle style, MessageKind kind, std::string_view text, std::string_view caption) override {
    RecordingMessages::show(style, kind, text, caption);
    return kind == MessageKind::Question ? answer : 0;
  }
};

class Session : public WindowTest {
protected:
  // The port is set after the base class has done its setup, so that this object is the one the
  // windows report to.
  void SetUp() override {
    WindowTest::SetUp();
    setMessagePort(&answering);
  }
  //! Ends the window as a crash or a kill would leave its session: without "退  出".
  void endUncleanly() {
    // Writes the state out before the window is destroyed, so the test does not depend on when the
    // window would have written it.
    window->flushSession();
    window.reset();
  }
  // Clears the texts first, so that they hold only what this start has shown. It uses the same
  // application folder as before, which is how the new window finds the old session.
  Tfhmain& startAgain(bool withoutAsking = false) {
    answering.texts.clear();
    StartupOptions options{appDir(), &chooser, true, std::string()};
    options.restoreWithoutAsking = withoutAsking;
    window = std::make_unique<Tfhmain>(std::move(options));
    window->show();
    return *window;
  }
  std::string folder() const { return (dir.path() / kSessionFolderName).string(); }
  static std::string question(int source, int target) {
    return "上次未正常退出，是否恢复原始号码（" + std::to_string(source) + "个）和目标号码（" + std::to_string(target) +
           "个）？";
  }
  AnsweringMessages answering;
};

TEST_F(Session, AStartAfterAnUncleanEndOffersTheListsAfterTheLastCommand) {
  start();
  window->replaceList(ListSide::Source, numbered(300));
  window->replaceList(ListSide::Target, numbered(20, 900));
  click("spSkinButton13");  // shuffled: the order must come back as it is
  waitIdle();
  // Copied out now, because endUncleanly() destroys the window that holds the lists.
  const auto source = contents(window->sourceNumbers()), target = contents(window->targetNumbers());
  endUncleanly();

  answering.answer = kMessageOk;
  startAgain();
  EXPECT_EQ(answering.texts, std::vector<std::string>{question(300, 20)});
  EXPECT_EQ(contents(window->sourceNumbers()), source);
  EXPECT_EQ(contents(window->targetNumbers()), target);
  EXPECT_EQ(window->sourcePage(), 1) << "the restored lists are shown";
  // The restored state is the session again: a second unclean end offers it once more.
  endUncleanly();
  answering.answer = kMessageCancel;
  startAgain();
  EXPECT_EQ(answering.texts, std::vector<std::string>{question(300, 20)});
  EXPECT_TRUE(window->sourceNumbers().empty()) << "declined";
  // The lists are empty now, and this end must not bring the declined state back.
  endUncleanly();
  startAgain();
  EXPECT_EQ(answering.texts, std::vector<std::string>{}) << "what was declined is not offered again";
}

TEST_F(Session, TheUpdateRestartRestoresWithoutAskingAndExitEndsTheSessionCleanly) {
  start();
  window->replaceList(ListSide::Source, numbered(5));
  endUncleanly();
  startAgain(true);
  EXPECT_EQ(answering.texts, std::vector<std::string>{});
  EXPECT_EQ(contents(window->sourceNumbers()), contents(numbered(5)));
  click("spSkinButton40");  // 退  出
  EXPECT_FALSE(SessionStore(folder()).holdsState());
  // Destroyed without flushSession(), so nothing is written after the exit has emptied the
  // session.
  window.reset();
  startAgain();
  EXPECT_EQ(answering.texts, std::vector<std::string>{});
  EXPECT_TRUE(window->sourceNumbers().empty());
}

// The session is written as one state of both lists. While one of them is held, a finished change
// to the other must wait.
TEST_F(Session, AListThatWorkHoldsIsWrittenWhenItsWorkHasEnded) {
  start();
  // A pipe lets the test decide how long the import lasts: it cannot finish until a writer has
  // opened the pipe, written and closed it.
  const std::string fifo = dir.file("slow.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  chooser.answers = {QString::fromStdString(fifo)};
  click("spSkinButton6");  // the source list is held by an import that waits for its pipe
  ASSERT_TRUE(window->isHeld(ListSide::Source));
  window->replaceList(ListSide::Target, numbered(7, 50));  // ends while the source is held
  window->flushSession();
  EXPECT_FALSE(SessionStore(folder()).holdsState()) << "nothing written beside the held list";
  // Opening for writing lets the waiting reader go on. The two lines become the two entries, and
  // the close that follows gives the import its end of file.
  const int in = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(in, 0);
  ASSERT_EQ(::write(in, "1\n2\n", 4), 4);
  ::close(in);
  waitIdle();
  endUncleanly();
  startAgain();
  // The count of 7 shows that the change made to the target during the import was not lost.
  EXPECT_EQ(answering.texts, std::vector<std::string>{question(2, 7)});
  EXPECT_EQ(contents(window->sourceNumbers()), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(contents(window->targetNumbers()), contents(numbered(7, 50)));
}

TEST_F(Session, ADamagedSessionIsIgnoredWithAMessage) {
  start();
  window->replaceList(ListSide::Source, numbered(50));
  window->replaceList(ListSide::Target, numbered(50, 100));
  endUncleanly();
  // Only files whose names begin with "target" are set to 30 bytes. The source's files stay whole,
  // yet the source must come back empty as well.
  for (const auto& item : std::filesystem::directory_iterator(folder()))
    if (item.path().filename().string().rfind("target", 0) == 0) std::filesystem::resize_file(item.path(), 30);
  startAgain();
  ASSERT_EQ(answering.texts.size(), 1u);
  EXPECT_EQ(answering.texts[0].rfind("上次的会话文件已损坏，未能恢复：", 0), 0u) << answering.texts[0];
  EXPECT_TRUE(window->sourceNumbers().empty()) << "never half a state";
  EXPECT_TRUE(window->targetNumbers().empty());
}

}  // namespace
}  // namespace vornix::test
