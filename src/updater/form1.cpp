#include "updater/form1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <filesystem>

#include "common/processes.h"
#include "common/failure_text.h"
#include "platform/read_file.h"
#include "platform/spawn.h"
#include "remote/brand_file.h"
#include "remote/package_file.h"
#include "remote/package_install.h"
#include "remote/remote_config.h"
#include "remote/update_files.h"
#include "remote/update_statement.h"

// The background is compiled into this library; its registration must be named outside any namespace.
static void initUpdaterResources() { Q_INIT_RESOURCE(updater); }

namespace vornix {
namespace {

QString qtext(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

void removeQuietly(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

TForm1::TForm1(UpdaterSetup setup, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), setup_(std::move(setup)) {
  initUpdaterResources();
  buildUi();
  FormCreate();
}

TForm1::~TForm1() { openmain(); }

void TForm1::buildUi() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("文件正在升级中..."));
  // A fixed frame without border icons: no system menu, no close button.
  setFixedSize(340, 114);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(0, 0, 340, 114);
  Image1->setPixmap(QPixmap(QStringLiteral(":/updater/background.png")));
  Image1->setScaledContents(true);

  pb_unzip = new QProgressBar(this);
  pb_unzip->setObjectName(QStringLiteral("pb_unzip"));
  pb_unzip->setGeometry(134, 64, 193, 16);
  pb_unzip->setOrientation(Qt::Horizontal);
  pb_unzip->setRange(0, 100);
  pb_unzip->setValue(0);
  pb_unzip->setFormat(QStringLiteral("%p%"));

  // Shown only when the update failed, in place of the bar.
  lblstatus = new QLabel(this);
  lblstatus->setObjectName(QStringLiteral("lblstatus"));
  lblstatus->setGeometry(12, 44, 318, 40);
  lblstatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblstatus->setWordWrap(true);
  lblstatus->setStyleSheet(QStringLiteral("QLabel { color: #a8201a; background: #eaf3fb; font-size: 9pt; }"));
  lblstatus->hide();
  btnclose = new QPushButton(QStringLiteral("确定"), this);
  btnclose->setObjectName(QStringLiteral("btnclose"));
  btnclose->setGeometry(276, 86, 54, 24);
  btnclose->hide();
  connect(btnclose, &QPushButton::clicked, this, &QWidget::close);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(setup_.startDelayMs);
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
  Timer1->start();  // enabled at creation
}

void TForm1::FormCreate() {
  try {
    ZipPath = setup_.appDir + kPackageFileName;
    // Only the Vornix of this installation, named by its full path, is ended.
    killProcessByPath(setup_.mainProgram);
    // An install that an earlier run left cut off is finished (forward or back) before anything
    // of the installation is read.
    if (auto finished = finishInterruptedInstalls(setup_.appDir); !finished) interrupted_ = qtext(finished.error());
    std::error_code error;
    if (!std::filesystem::exists(ZipPath, error) && interrupted_.isEmpty()) {
      // Nothing to install: the window goes as soon as the event loop runs; Vornix is started
      // again when the window is destroyed.
      Timer1->stop();
      QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
    removeQuietly(setup_.appDir + kMainRunTempFileName);
    show();
    // Centred once the frame that the desktop draws around it is known.
    if (const QScreen* desktop = screen())
      move(pos() + desktop->availableGeometry().center() - frameGeometry().center());
  } catch (...) {
  }
}

void TForm1::Timer1Timer() {
  Timer1->stop();
  unzipUpdate();
}

void TForm1::unzipUpdate() {
  if (!interrupted_.isEmpty())
    return showFailure(qtext(failureText("升级失败", "上次升级未能完成", interrupted_.toStdString())) +
                       QStringLiteral("，未安装新的文件。"));
  // The package lay on disk since Vornix checked it: it is checked again, from a private copy
  // whose bytes are then unpacked, whatever happens to the file meanwhile.
  auto package = PackageFile::open(ZipPath);
  const QString nothingInstalled = QStringLiteral("，未安装任何文件。");
  if (!package) return showFailure(qtext(failureText("升级失败", "升级包无法读取", package.error())) + nothingInstalled);
  bool installed = false;
  if (!checkPackage(package.value().bytes(), installed)) return;
  if (installed) return onUnzipDone();  // finished by this start, from the journal of the run cut off
  if (setup_.checked) setup_.checked();

  installing_ = true;
  auto done = installPackage(package.value().bytes(), setup_.appDir, [this](int percent) { onUnzipProcess(percent); },
                             setup_.step);
  installing_ = false;
  if (!done)
    return showFailure(qtext(failureText("升级失败", "文件无法安装", done.error())) + QStringLiteral("，原有文件已恢复。"));
  onUnzipDone();
}

bool TForm1::checkPackage(std::string_view bytes, bool& installed) {
  auto text = platform::readExistingFile(ZipPath + kPackageSignatureSuffix);
  if (!text) {
    showFailure(QStringLiteral("升级包缺少签名，未安装任何文件。"));
    return false;
  }
  auto claim = parseSignatureFile(text.value());
  Result<void> trusted = claim ? verifyPackageClaim(bytes, claim.value(), setup_.publicKey) : claim.failure();
  if (trusted && claim.value().role != PackageRole::Main)
    trusted = makeError("it is signed as the updater, not as the main package");
  if (!trusted) {
    showFailure(qtext(failureText("升级失败", "升级包签名无效", trusted.error())) + QStringLiteral("，未安装任何文件。"));
    return false;
  }
  // Only a newer version is taken; the installed one is that of its brand file.
  auto brand = LoadBrandFile(setup_.appDir);
  if (!brand) {
    showFailure(qtext(failureText("升级失败", "无法读取已安装的版本", brand.error())) +
                QStringLiteral("，未安装任何文件。"));
    return false;
  }
  const double offered = mainVersionValue(claim.value().version), current = mainVersionValue(brand.value().version);
  // The same version is what a start after a cut-off install has just finished: only the
  // package is left to remove.
  installed = offered == current;
  if (offered < current) {
    showFailure(QStringLiteral("升级包的版本 %1 不比已安装的版本 %2 新，未安装任何文件。")
                    .arg(qtext(claim.value().version), qtext(brand.value().version)));
    return false;
  }
  return true;
}

void TForm1::onUnzipProcess(int percent) {
  pb_unzip->setValue(percent);
  // Repainted at once; the user cannot act on the window meanwhile.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TForm1::onUnzipDone() {
  removeQuietly(ZipPath);
  removeQuietly(ZipPath + kPackageIniSuffix);
  removeQuietly(ZipPath + kPackageSignatureSuffix);
  close();
}

void TForm1::showFailure(const QString& text) {
  // The package stays for inspection; the old Vornix starts again when the window goes.
  failure_ = text;
  pb_unzip->hide();
  lblstatus->setText(text);
  lblstatus->setToolTip(text);
  lblstatus->show();
  btnclose->show();
  QTimer::singleShot(setup_.failureShownMs, this, &QWidget::close);
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (installing_) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void TForm1::openmain() {
  try {
    (void)platform::startDetached(setup_.mainProgram, {"-start"}, setup_.appDir);
  } catch (...) {
  }
}

}  // namespace vornix
