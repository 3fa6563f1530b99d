#pragma once
// A real main window in a folder of its own, with recorded messages and answered dialogs.

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScreen>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/file_chooser.h"
#include "app/main_window.h"
#include "common/messages.h"
#include "support/number_lists.h"
#include "support/temp_dir.h"

namespace vornix::test {

class RecordingMessages : public MessagePort {
public:
  std::vector<std::string> texts;
  std::vector<std::string> captions;
  std::deque<int> replies;  //!< the answers to questions, in turn; OK once they run out
  int show(MessageStyle, MessageKind kind, std::string_view text, std::string_view caption) override {
    texts.emplace_back(text);
    captions.emplace_back(caption);
    if (kind != MessageKind::Question || replies.empty()) return kMessageOk;
    const int reply = replies.front();
    replies.pop_front();
    return reply;
  }
};

class ScriptedChooser : public FileChooser {
public:
  std::deque<QString> answers;  //!< an empty text cancels
  int asked = 0;
  std::vector<QString> folders;  //!< each dialog's folder, in turn
  QString openFile(QWidget*, const QString&, const QString& folder) override {
    folders.push_back(folder);
    return next();
  }
  QString saveFile(QWidget*, SaveKind, const QString&, const QString&, bool, const QString& folder) override {
    folders.push_back(folder);
    return next();
  }

private:
  QString next() {
    ++asked;
    if (answers.empty()) return {};
    QString a = answers.front();
    answers.pop_front();
    return a;
  }
};

//! Lets events run until `done` holds or `ms` milliseconds have passed.
bool waitUntil(const std::function<bool()>& done, int ms = 10000);

NumberList numbered(int count, int first = 1);

//! UTF-8 text in GBK, as the installation's data files hold it.
std::string toGbk(const std::string& utf8);

//! A sealed "smsa.dll" in `dir` (SMS page, title "Vornix", version "1.2"), without which the
//! window does not start.
void writeBrandFile(const TempDir& dir, const std::string& lines = "http://127.0.0.1:1/sms.html\r\nVornix\r\n1.2\r\n");

class WindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    setMessagePort(&messages);
    std::filesystem::create_directory(dir.path() / "Data");  // an installation always has it
    writeBrandFile(dir);
  }
  void TearDown() override {
    window.reset();
    setMessagePort(nullptr);
  }

  //! Starts the window in the fixture's folder (write a "pas.dt" there first if wanted), shown
  //! on `screen` (the primary one unless given).
  Tfhmain& start(QScreen* screen = nullptr);

  template <class T = QWidget>
  T* child(const char* name) {
    T* w = window->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << "no control " << name;
    return w;
  }
  void click(const char* name);
  QAction* skinEntry(const char* name);
  //! Waits until no background work runs and its completion has been handled.
  void waitIdle();
  std::string appDir() const { return dir.path().string() + "/"; }

  TempDir dir;
  RecordingMessages messages;
  ScriptedChooser chooser;
  std::unique_ptr<Tfhmain> window;
};

}  // namespace vornix::test
