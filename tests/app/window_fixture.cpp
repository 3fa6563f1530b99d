/*
 * Supplies what the window tests stand on: a sealed brand file, a started window, clicks by object
 * name, and waits that keep events running on the test's own thread. The brand file has to be in
 * the folder before the window starts, and waitIdle() builds on waitUntil().
 */
#include "window_fixture.h"

#include <QMenu>
#include <QThread>

#include <iconv.h>

#include "app/link_label.h"
#include "remote/data_key.h"
#include "remote/encrypted_stream.h"

namespace vornix::test {

bool waitUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer timer;
  timer.start();
  // The condition is tested before the clock, so one that already holds succeeds without running
  // events. The short sleep keeps the loop from spinning while workers run.
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

NumberList numbered(int count, int first) {
  NumberList list;
  for (int i = 0; i < count; ++i) list.append(std::to_string(13800000000LL + first + i));
  return list;
}

std::string toGbk(const std::string& utf8) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  // GBK takes at most two bytes for a character and UTF-8 at least one, so twice the input length
  // is room enough; the unused rest is cut off below.
  std::string out(utf8.size() * 2, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size(), outLeft = out.size();
  char* o = out.data();
  iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

void writeBrandFile(const TempDir& dir, const std::string& lines) {
  Result<std::string> sealed = sealStream(toGbk(lines), dataKey());
  ASSERT_TRUE(sealed.ok()) << sealed.error();
  dir.write("smsa.dll", sealed.value());
}

Tfhmain& WindowTest::start(QScreen* screen) {
  // No configuration is fetched unless a test serves one.
  window = std::make_unique<Tfhmain>(StartupOptions{appDir(), &chooser, true, std::string()});
  if (screen) window->move(screen->availableGeometry().topLeft());  // where it first appears
  window->show();
  QCoreApplication::processEvents();
  return *window;
}

void WindowTest::click(const char* name) {
  QObject* o = window->findChild<QObject*>(QString::fromLatin1(name));
  ASSERT_NE(o, nullptr) << "no control " << name;
  if (auto* b = qobject_cast<QAbstractButton*>(o)) {
    b->click();  // does nothing while disabled, as a user's click
  } else if (auto* l = qobject_cast<LinkLabel*>(o)) {
    l->click();
  } else {
    FAIL() << name << " cannot be clicked";
  }
}

QAction* WindowTest::skinEntry(const char* name) {
  auto* menu = window->findChild<QMenu*>(QStringLiteral("popskin"));
  if (!menu) return nullptr;
  for (QAction* a : menu->actions())
    if (a->objectName() == QString::fromLatin1(name)) return a;
  return nullptr;
}

void WindowTest::waitIdle() {
  ASSERT_TRUE(waitUntil([&] {
    return window->runningWorkers() == 0 && !window->isHeld(ListSide::Source) && !window->isHeld(ListSide::Target);
  })) << "background work never ended";
  // One more round of events, so that what the last completion posted is handled before the caller
  // looks.
  QCoreApplication::processEvents();
}

}  // namespace vornix::test
