// How the real main window takes a 10-million-line import: the time from the command until
// page 1 is shown, and the longest pause of the window's event loop meanwhile (a responsive
// window keeps it to a few dozen milliseconds). With the argument "long", the file is 95
// lines of 10 MB each instead, and the time of one "跳转" to that page is measured too. With
// "segments", no file is read: 1000 segments (10 million numbers) are generated into the list,
// as "插  入" of the segment picker does. With "select", 10 million source numbers go through
// the pattern selection "末尾四位为AAAA形式" to the target list. With "listwork", the source
// list's sort, shuffle, de-duplication and filter run on its 10 million numbers (workers), then
// all of them move to the target list, whose sort, shuffle, de-duplication and filter run too
// (the last two on the window's own thread, which lets events run at their progress steps):
// each with its time, the longest event-loop pause and the peak memory above the list's own.
// With "region", the 10 million source numbers are exported by province (a temporary folder,
// removed afterwards). With "undo", the 10 million source numbers are cleared, the clear undone
// and redone and undone again, then sorted and the sort undone: each with its time, the longest
// event-loop pause, and the time the session's background write of the changed list took after it.

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/file_chooser.h"
#include "app/main_window.h"
#include "remote/data_key.h"
#include "remote/encrypted_stream.h"
#include "app/startup.h"

namespace {

class FixedChooser final : public vornix::FileChooser {
public:
  explicit FixedChooser(QString path) : path_(std::move(path)) {}
  QString openFile(QWidget*, const QString&, const QString&) override { return path_; }
  QString saveFile(QWidget*, vornix::SaveKind, const QString&, const QString&, bool, const QString&) override {
    return savePath;
  }
  void setPath(QString path) { path_ = std::move(path); }
  QString savePath;  //!< the name an export is given

private:
  QString path_;
};

//! A field of /proc/self/status in KiB (VmRSS, VmHWM).
long long statusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::atoll(line.c_str() + std::strlen(field) + 1);
  return -1;
}

//! Starts a new peak (VmHWM) at the current resident size.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

//! Every 10th number of makeFile's and as many numbers that are not in it.
std::string makeFilterFile(long long count) {
  const std::string path = (std::filesystem::temp_directory_path() / "vornix-bench-filter.txt").string();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (long long i = 0; i < count; i += 10) {
    unsigned long long x = static_cast<unsigned long long>(i) * 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    out << 13000000000ull + x % 6000000000ull << "\r\n" << 19000000000ull + static_cast<unsigned long long>(i) << "\r\n";
  }
  return path;
}

std::string makeFile(long long count) {
  const std::string path = (std::filesystem::temp_directory_path() / "vornix-bench-import.txt").string();
  if (std::filesystem::exists(path) && std::filesystem::file_size(path) == static_cast<std::uintmax_t>(count) * 13)
    return path;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string line;
  for (long long i = 0; i < count; ++i) {
    unsigned long long x = static_cast<unsigned long long>(i) * 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    line = std::to_string(13000000000ull + x % 6000000000ull);
    line += "\r\n";
    out << line;
  }
  return path;
}

std::string makeLongLinesFile(int lines, std::size_t bytes) {
  const std::string path = (std::filesystem::temp_directory_path() / "vornix-bench-long-lines.txt").string();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const std::string line(bytes, '8');
  for (int i = 0; i < lines; ++i) out << line << "\r\n";
  return path;
}

//! The brand file without which the window does not start.
void writeBrandFile(const std::filesystem::path& dir) {
  const auto sealed = vornix::sealStream("http://127.0.0.1:1/\r\nVornix\r\n1.2\r\n", vornix::dataKey());
  std::ofstream(dir / "smsa.dll", std::ios::binary) << sealed.value();
}

}  // namespace

int main(int argc, char** argv) {
  const bool longLines = argc > 1 && std::string(argv[1]) == "long";
  const bool segments = argc > 1 && std::string(argv[1]) == "segments";
  const bool select = argc > 1 && std::string(argv[1]) == "select";
  const bool listWork = argc > 1 && std::string(argv[1]) == "listwork";
  const bool region = argc > 1 && std::string(argv[1]) == "region";
  const bool undo = argc > 1 && std::string(argv[1]) == "undo";
  const long long count = longLines                                  ? 95
                          : segments || select || listWork || region || undo ? 10'000'000
                          : argc > 1           ? std::atoll(argv[1])
                                               : 10'000'000;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  vornix::prepareEnvironment();
  QApplication app(argc, argv);
  vornix::prepareApplication(app);

  const std::string file = segments    ? std::string()
                           : select || listWork || region || undo ? makeFile(count)
                           : longLines ? makeLongLinesFile(static_cast<int>(count), 10'000'000)
                                       : makeFile(count);
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "vornix-bench-window";
  std::filesystem::create_directories(dir);
  FixedChooser chooser(QString::fromStdString(file));
  writeBrandFile(dir);
  if (region) {
    // Regions from the real-size segment database, as an installation has them.
    std::filesystem::create_directories(dir / "Data");
    std::filesystem::copy_file(VORNIX_BENCH_FULL_DB, dir / "Data" / "data.db",
                               std::filesystem::copy_options::overwrite_existing);
  }
  vornix::Tfhmain window(vornix::StartupOptions{dir.string() + "/", &chooser, true, std::string()});
  window.show();
  QCoreApplication::processEvents();

  auto* view = window.findChild<QListView*>(QStringLiteral("listview"));
  QElapsedTimer clock, sinceTick;
  qint64 longestPause = 0;
  QTimer ticker;
  ticker.setInterval(5);
  QObject::connect(&ticker, &QTimer::timeout, &window, [&] {
    longestPause = std::max(longestPause, sinceTick.restart());
  });
  // Clicks `button` and lets events run until no worker runs and neither list is held; the
  // time it took is returned and the longest pause left in longestPause.
  auto timeClick = [&](QObject* button) {
    longestPause = 0;
    clock.restart();
    sinceTick.restart();
    ticker.start();
    QMetaObject::invokeMethod(button, "click");
    while (window.runningWorkers() > 0 || window.isHeld(vornix::ListSide::Source) ||
           window.isHeld(vornix::ListSide::Target))
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ticker.stop();
    return clock.elapsed();
  };

  clock.start();
  sinceTick.start();
  ticker.start();
  if (segments) {
    std::vector<std::string> chosen;
    for (int i = 0; i < 1000; ++i) chosen.push_back(std::to_string(1380000 + i));
    window.insertSegments(std::move(chosen));
  } else {
    window.findChild<QPushButton*>(QStringLiteral("spSkinButton6"))->click();
  }
  while (!(window.sourceNumbers().size() == static_cast<size_t>(count) && view->model()->rowCount() > 0 &&
           window.runningWorkers() == 0))
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  const qint64 shown = clock.elapsed();
  ticker.stop();

  if (segments)
    std::printf("1000 segments generated (%lld numbers): page 1 shown after %lld ms; longest event-loop pause %lld ms\n",
                count, static_cast<long long>(shown), static_cast<long long>(longestPause));
  else
    std::printf("import of %lld lines (%.0f MB): page 1 shown after %lld ms; longest event-loop pause %lld ms\n",
                count, static_cast<double>(std::filesystem::file_size(file)) / 1e6, static_cast<long long>(shown),
                static_cast<long long>(longestPause));
  if (select) {
    // "按组合特征" down, "末尾四位为AAAA形式", OK: the pattern dialog as a user fills it.
    window.findChild<QToolButton*>(QStringLiteral("spSkinSpeedButton3"))->click();
    auto* dialog = window.findChild<QDialog*>(QStringLiteral("frmselzh"));
    dialog->findChild<QCheckBox*>(QStringLiteral("chk4"))->setChecked(true);
    const qint64 took = timeClick(dialog->findChild<QPushButton*>(QStringLiteral("btnskin")));
    std::printf("selection of the AAAA endings of %lld numbers (%zu moved): %lld ms; longest event-loop pause %lld ms\n",
                count, window.targetNumbers().size(), static_cast<long long>(took), static_cast<long long>(longestPause));
  }
  if (listWork) {
    const QString filterFile = QString::fromStdString(makeFilterFile(count));
    struct Step {
      const char* what;
      const char* button;
      vornix::ListSide side;
    };
    const Step steps[] = {
        {"source sort (worker)", "spSkinButton4", vornix::ListSide::Source},
        {"source shuffle (worker)", "spSkinButton5", vornix::ListSide::Source},
        {"source de-duplication (worker)", "btnreset", vornix::ListSide::Source},
        {"source filter (worker)", "btnfilter", vornix::ListSide::Source},
        {"all moved to the target", "spSkinSpeedButton8", vornix::ListSide::Target},
        {"target sort (worker)", "spSkinButton27", vornix::ListSide::Target},
        {"target shuffle (worker)", "spSkinButton28", vornix::ListSide::Target},
        {"target de-duplication (window's thread)", "spSkinButton31", vornix::ListSide::Target},
        {"target filter (window's thread)", "spSkinButton26", vornix::ListSide::Target},
    };
    chooser.setPath(filterFile);
    for (const Step& step : steps) {
      const vornix::NumberList& list =
          step.side == vornix::ListSide::Source ? window.sourceNumbers() : window.targetNumbers();
      QCoreApplication::processEvents();
      const std::size_t entries = list.size(), listBytes = list.memoryBytes();
      resetPeak();
      const long long before = statusKiB("VmRSS:");
      const qint64 took = timeClick(window.findChild<QWidget*>(QString::fromUtf8(step.button)));
      const double above = static_cast<double>(statusKiB("VmHWM:") - before) * 1024.0;
      std::printf("%-40s %9zu entries: %5lld ms; longest event-loop pause %3lld ms; peak %6.1f MiB above the "
                  "list's %6.1f MiB (%.2fx the list in all)\n",
                  step.what, entries, static_cast<long long>(took), static_cast<long long>(longestPause),
                  above / 1048576.0, static_cast<double>(listBytes) / 1048576.0,
                  listBytes ? 1.0 + above / static_cast<double>(listBytes) : 0.0);
    }
  }
  if (undo) {
    const char* steps[][2] = {{"清空数据", "spSkinButton2"}, {"撤销 (the clear)", "btnundo"},
                              {"重做 (the clear)", "btnredo"},  {"撤销 (the clear again)", "btnundo"},
                              {"号码排序", "spSkinButton4"},    {"撤销 (the sort)", "btnundo"}};
    window.flushSession();
    for (const auto& step : steps) {
      const qint64 took = timeClick(window.findChild<QWidget*>(QString::fromLatin1(step[1])));
      // The lists' copies for the session are taken as the command ends: the pause they make
      // shows at the ticks that follow.
      ticker.start();
      for (QElapsedTimer after; !after.isValid() || after.elapsed() < 100;) {
        if (!after.isValid()) after.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      }
      ticker.stop();
      QElapsedTimer written;
      written.start();
      window.flushSession();
      std::printf("%-28s %9zu entries after it: %5lld ms; longest event-loop pause %3lld ms; session written %5lld ms later\n",
                  step[0], window.sourceNumbers().size(), static_cast<long long>(took),
                  static_cast<long long>(longestPause), static_cast<long long>(written.elapsed()));
    }
  }
  if (region) {
    window.waitForSegmentLoader();
    // "原始号码", "按地区分类导出", "以省为分类单位", OK, a name in a folder of its own.
    const std::filesystem::path out = std::filesystem::temp_directory_path() / "vornix-bench-region";
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    chooser.savePath = QString::fromStdString((out / "list.txt").string());
    window.findChild<QRadioButton*>(QStringLiteral("chksrc"))->click();
    window.findChild<QPushButton*>(QStringLiteral("spSkinButton36"))->click();
    auto* dialog = window.findChild<QDialog*>(QStringLiteral("frmselarea"));
    const qint64 took = timeClick(dialog->findChild<QPushButton*>(QStringLiteral("btnskin")));
    const auto files = std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator());
    std::printf("export by province of %lld numbers (%ld files): %lld ms; longest event-loop pause %lld ms\n", count,
                static_cast<long>(files), static_cast<long long>(took), static_cast<long long>(longestPause));
    std::filesystem::remove_all(out);
  }
  if (longLines) {
    clock.restart();
    window.spSkinLinkLabel3Click();
    QCoreApplication::processEvents();
    std::printf("jump to page 1 of %lld lines of 10 MB: %lld ms\n", count, static_cast<long long>(clock.elapsed()));
  }
  return 0;
}
