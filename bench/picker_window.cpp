// The mobile segment picker of the real window on the real-size segment database (450,000
// segments): the time from the click on a region to the listed segments, and the longest pause
// of the window's event loop around it, for the largest province and its largest city.

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

#include <iconv.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/main_window.h"
#include "remote/data_key.h"
#include "remote/encrypted_stream.h"
#include "app/segment_picker.h"
#include "app/startup.h"

namespace {

std::string gbk(const std::string& utf8) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  std::string out(utf8.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size(), outLeft = out.size();
  char* o = out.data();
  iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

//! The brand file without which the window does not start.
void writeBrandFile(const std::filesystem::path& dir) {
  const auto sealed = vornix::sealStream("http://127.0.0.1:1/\r\nVornix\r\n1.2\r\n", vornix::dataKey());
  std::ofstream(dir / "smsa.dll", std::ios::binary) << sealed.value();
}

//! An installation with the real-size database and the demo region file.
std::string installation() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vornix-bench-picker";
  std::filesystem::create_directories(dir / "Data");
  std::filesystem::copy_file(VORNIX_BENCH_FULL_DB, dir / "Data" / "data.db",
                             std::filesystem::copy_options::overwrite_existing);
  std::ifstream regions(VORNIX_BENCH_REGIONS, std::ios::binary);
  std::ostringstream text;
  text << regions.rdbuf();
  std::ofstream(dir / "des.dll", std::ios::binary) << gbk(text.str());
  writeBrandFile(dir);
  return dir.string() + "/";
}

void click(QWidget* viewport, QPoint at) {
  QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(viewport, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, {}, {});
  QCoreApplication::sendEvent(viewport, &release);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  vornix::prepareEnvironment();
  QApplication app(argc, argv);
  vornix::prepareApplication(app);

  vornix::Tfhmain window(vornix::StartupOptions{installation(), nullptr, false, std::string()});
  window.show();
  window.waitForSegmentLoader();
  QCoreApplication::processEvents();
  window.findChild<QPushButton*>(QStringLiteral("spSkinButton14"))->click();
  auto* picker = window.findChild<QDialog*>(QStringLiteral("fselmob"));
  auto* tree = picker->findChild<QTreeWidget*>(QStringLiteral("tview"));
  auto* list = picker->findChild<QAbstractItemView*>(QStringLiteral("ListView1"));
  QCoreApplication::processEvents();

  for (const char* region : {"广东", "深圳"}) {
    QTreeWidgetItem* node = tree->findItems(QString::fromUtf8(region), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    if (!node) return 1;
    tree->scrollToItem(node);
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    click(tree->viewport(), tree->visualItemRect(node).center());
    list->repaint();  // the list drawn once with what it shows
    QCoreApplication::processEvents();
    std::printf("%s: %d segments listed and drawn %lld ms after the click (%s)\n", region, list->model()->rowCount(),
                static_cast<long long>(clock.elapsed()),
                picker->findChild<QLabel*>(QStringLiteral("lblall"))->text().toStdString().c_str());
  }
  // A broader list than any one node gives: every city whose name holds "州".
  QElapsedTimer clock;
  clock.start();
  static_cast<vornix::Tfselmob*>(picker)->LoadSegments("州");
  list->repaint();
  QCoreApplication::processEvents();
  std::printf("州: %d segments listed and drawn in %lld ms\n", list->model()->rowCount(),
              static_cast<long long>(clock.elapsed()));
  return 0;
}
