// Start-up, shut-down, the mode buttons and the window's own events.

#include "app/main_window.h"

#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QProgressBar>
#include <QRadioButton>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "app/file_chooser.h"
#include "app/gauge.h"
#include "app/qt_text.h"
#include "classify/area_unit.h"
#include "common/failure_text.h"
#include "common/messages.h"
#include "segments/data_manager.h"
#include "remote/auto_update.h"
#include "remote/http_create.h"
#include "segments/load_mob.h"
#include "session/session_writer.h"

// The skins are compiled into this library; their registration must be named outside any namespace.
static void initSkinResources() { Q_INIT_RESOURCE(skins); }

namespace vornix {

Tfhmain::Tfhmain(StartupOptions options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  initSkinResources();
  setObjectName(QStringLiteral("fhmain"));
  if (options_.fileChooser) {
    chooser_ = options_.fileChooser;
  } else {
    ownChooser_ = std::make_unique<DialogFileChooser>();
    chooser_ = ownChooser_.get();
  }
  buildUi();
  FormCreate();
}

Tfhmain::~Tfhmain() { FormDestroy(); }

void Tfhmain::FormCreate() {
  // A step that fails ends start-up there, without a word (the brand file's own box aside), and
  // the window opens with what was set up so far; what was not set up stays absent.
  const Result<void> started = [this]() -> Result<void> {
    try {
      return startUp();
    } catch (...) {
      return currentError();  // memory that ran out in a step of the window's own
    }
  }();
  static_cast<void>(started);  // nothing to tell: what was not set up stays absent
  // The lists survive whatever step start-up ended at; a program that ends with it asks nothing.
  if (!brandFailed_) {
    try {
      restoreSession();
    } catch (...) {
      showInformation(qtext(workFailureText("恢复上次的号码失败", currentError())));
    }
  }
  // From here the window may take its configuration, unless the program ends with start-up.
  startupDone_ = true;
}

Result<void> Tfhmain::startUp() {
  pnlclient_->setFixedSize(kClientSize);  // the desktop draws caption and frame
  fitToScreen(true);
  // The three lists exist (empty) with the window.
  pnlgh->hide();
  pnlsj->show();
  gauge_ = new Gauge(pro1, this);
  tmrweb = new QTimer(this);
  tmrweb->setObjectName(QStringLiteral("tmrweb"));
  tmrweb->setInterval(1000);
  tmrweb->setSingleShot(true);
  tmrweb->stop();
  connect(tmrweb, &QTimer::timeout, this, &Tfhmain::tmrwebTimer);
  configRetry_ = new QTimer(this);
  configRetry_->setInterval(100);
  configRetry_->setSingleShot(true);
  connect(configRetry_, &QTimer::timeout, this, &Tfhmain::applyConfigWhenIdle);
  gauge_->timer()->stop();
  MoveDirection = MoveWay::TargetToSource;
  pnlpage->hide();
  pnlxpage->hide();
  BrandVersion = "1.2";
  // The caption is the window's own: made the application's display name too, Qt would
  // append it to the title of every dialog and message box.
  setWindowTitle(QStringLiteral("%1 v%2").arg(QStringLiteral("Vornix"), qtext(BrandVersion)));
  registerListControls();
  setUpListMenus();
  setUpListKeys();
  setUpClipboard();
  setUpStopButton();
  updateToolTips();
  if (Result<void> r = createAreaUnit(); !r) return r;
  loadSettings();
  if (Result<void> r = createDataManager(); !r) return r;
  createOverlays();
  startConfigFetch();
  pgc->setCurrentIndex(0);
  setAcceptDrops(true);
  SetModeLayout(NumberMode::Mobile);
  if (Result<void> r = LoadBrandFile(); !r) return r;
  startSegmentLoader();
  return {};
}

void Tfhmain::registerListControls() {
  // Commands and paging of each list; the move bar touches both lists, the exports the list
  // chosen for export.
  const char* source[] = {"spSkinButton9", "spSkinButton3", "spSkinButton14", "spSkinButton7", "spSkinButton6",
                          "spSkinButton1", "spSkinButton15", "spSkinButton8", "spSkinButton11", "spSkinButton4",
                          "spSkinButton13", "spSkinButton5", "spSkinButton10", "btnfilter", "spSkinButton16",
                          "btnreset", "spSkinButton17", "spSkinButton24", "spSkinButton18", "spSkinButton25",
                          "spSkinButton2", "btnclear", "pnlpage"};
  const char* target[] = {"spSkinButton27", "spSkinButton28", "spSkinButton26", "spSkinButton31",
                          "spSkinButton33", "btndclear", "pnlxpage"};
  // Copy and paste fill and empty the clipboard.
  const char* clipboard[] = {"spSkinButton18", "spSkinButton25", "spSkinButton33", "spSkinButton15", "spSkinButton8"};
  const char* both[] = {"spSkinSpeedButton1", "spSkinSpeedButton2", "spSkinSpeedButton3", "spSkinSpeedButton4",
                        "spSkinSpeedButton5", "spSkinSpeedButton6", "spSkinSpeedButton7", "spSkinSpeedButton8"};
  const char* exports[] = {"spSkinButton34", "spSkinButton35", "spSkinButton36", "btnyy", "btnfp", "btnall"};
  holds_.onChange([this] { Q_EMIT holdsChanged(); });
  auto find = [this](const char* n) { return findChild<QWidget*>(QString::fromLatin1(n)); };
  for (const char* n : source) holds_.addControl(ListSide::Source, find(n));
  for (const char* n : target) holds_.addControl(ListSide::Target, find(n));
  for (const char* n : clipboard) holds_.addControl(ListSide::Clipboard, find(n));
  for (const char* n : both) {
    holds_.addControl(ListSide::Source, find(n));
    holds_.addControl(ListSide::Target, find(n));
  }
  for (const char* n : exports) holdWithExportList(find(n));
  connect(chksrc, &QRadioButton::toggled, this, &Tfhmain::exportListChosen);
}

void Tfhmain::createOverlays() {
  if (!options_.createBrowsers) return;
  TargetOverlay = new QWebEngineView(this);
  TargetOverlay->setObjectName(QStringLiteral("TargetOverlay"));
  TargetOverlay->setContextMenuPolicy(Qt::NoContextMenu);
  TargetOverlay->setPage(overlayPage(TargetOverlay));
  prepareOverlay(TargetOverlay);
  auto* targetCell = static_cast<QGridLayout*>(listd->parentWidget()->layout());
  targetCell->addWidget(TargetOverlay, 0, 0);
  TargetOverlay->show();

  SourceOverlay = new QWebEngineView(this);
  SourceOverlay->setObjectName(QStringLiteral("SourceOverlay"));
  SourceOverlay->setContextMenuPolicy(Qt::NoContextMenu);
  SourceOverlay->setPage(sourceOverlayPage(SourceOverlay));
  prepareOverlay(SourceOverlay);
  SourceOverlay->setAcceptDrops(true);
  SourceOverlay->installEventFilter(this);
  for (QWidget* child : SourceOverlay->findChildren<QWidget*>()) child->installEventFilter(this);
  auto* sourceCell = static_cast<QGridLayout*>(spSkinPaintPanel7->layout());
  sourceCell->addWidget(SourceOverlay, 0, 0);
  SourceOverlay->show();

  paintOverlays();

  wb2 = new QWebEngineView(pgc->widget(1));
  wb2->setObjectName(QStringLiteral("wb2"));
  prepareWebView(wb2);
  pgc->widget(1)->layout()->addWidget(wb2);
}

QWidget* Tfhmain::sourceOverlay() const { return SourceOverlay; }
QWidget* Tfhmain::targetOverlay() const { return TargetOverlay; }

void Tfhmain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!shownOnce_) {
    shownOnce_ = true;
    FormShow();
  }
}

void Tfhmain::FormShow() {
  fitToScreen(true);  // again, now that the screen and the frame's size are known
  watchScreen();
  // Raised above every other window when it first appears.
  raise();
  activateWindow();
}

void Tfhmain::closeEvent(QCloseEvent* event) {
  // From here on nothing may speak to the user: work ends at its next step, quietly. A loop
  // on this thread that still works on a list stops at its next step, then the window closes.
  if (!loop_.close()) {
    event->ignore();
    return;
  }
  // Stopped and joined here, with their completion handlers dropped, so that no message can
  // appear after the window and the program ends with it.
  tasks_.cancelAll();
  httpCreate_.reset();  // a configuration arriving now would be dropped anyway
  pendingConfig_.reset();
  loader_.reset();
  if (gauge_) gauge_->setBusy(false);
  // Dialogs of this window go with it; left open they would keep the program running.
  for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->isWindow() && w->isVisible()) w->close();
  QWidget::closeEvent(event);
}

void Tfhmain::FormDestroy() {
  try {
    // Background work holds the lists and the map: it ends before they go.
    httpCreate_.reset();
    AutoUpdater.reset();
    tasks_.stopAndWaitAll();
    session_.reset();  // what it was handed is written first
    loader_.reset();
    dataManager_.reset();
    areas_.reset();
    SettingsFile_.reset();
  } catch (...) {
  }
}

void Tfhmain::btnmobClick() {
  pgc->setCurrentIndex(0);
  pnlgh->hide();
  pnlsj->show();
  SetModeLayout(NumberMode::Mobile);
}

void Tfhmain::btntelClick() {
  pgc->setCurrentIndex(0);
  pnlsj->hide();
  pnlgh->show();
  btnyy->hide();
  SetModeLayout(NumberMode::Landline);
}

void Tfhmain::SetModeLayout(NumberMode mode) {
  NumberMode_ = mode;
  const bool mobile = mode == NumberMode::Mobile;
  btnyy->setVisible(mobile);
  btnfp->move(mobile ? 633 : 527, btnfp->y());
  btnall->move(mobile ? 733 : 627, btnall->y());
}

void Tfhmain::Image5Click() { QDesktopServices::openUrl(QUrl(QStringLiteral(VORNIX_SITE_URL))); }

void Tfhmain::spSkinButton40Click() {
  // A clean end: nothing is offered at the next start.
  if (session_) static_cast<void>(session_->finishAndClear());
  close();
}

bool Tfhmain::event(QEvent* e) {
  if (e->type() == ListProgressEvent::eventType()) {
    handleListProgress(static_cast<const ListProgressEvent&>(*e));
    return true;
  }
  if (updateReadyEvent(e)) return true;
  return QWidget::event(e);
}

void Tfhmain::handleListProgress(const ListProgressEvent& e) {
  switch (e.kind()) {
    case kProgressStart: gauge_->begin(e.value()); break;
    case kProgressPosition: gauge_->setPosition(e.value()); break;
    case kProgressDone: gauge_->end(); break;
    default: break;  // any other kind is ignored
  }
}

bool Tfhmain::eventFilter(QObject* watched, QEvent* e) {
  if (listKeyEvent(watched, e)) return true;
  if (watched == Image5 && e->type() == QEvent::MouseButtonRelease) {
    Image5Click();
    return true;
  }
  if (SourceOverlay && (watched == SourceOverlay || SourceOverlay->isAncestorOf(qobject_cast<QWidget*>(watched)))) {
    // The web view draws in a child widget that it may create later: watch that one too.
    if (e->type() == QEvent::ChildAdded) {
      if (QObject* child = static_cast<QChildEvent*>(e)->child(); child && child->isWidgetType())
        child->installEventFilter(this);
    }
    if (e->type() == QEvent::DragEnter) {
      // A file dragged onto the overlay is dropped on the window under it.
      SourceOverlay->hide();
      e->ignore();
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

void Tfhmain::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void Tfhmain::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths.append(url.toLocalFile());
  event->acceptProposedAction();
  dropFiles(paths);
}

void Tfhmain::showInformation(const QString& text) {
  if (loop_.closing()) return;  // a closing window reports nothing more
  ShowSkinMessage(utf8(text), "提示", MessageKind::Information);
}

}  // namespace vornix
