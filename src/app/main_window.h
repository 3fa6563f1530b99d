#pragma once
// Tfhmain: the one top-level window of Vornix. It owns the three number lists, the settings,
// the gauge, the overlays and every dialog, and hosts every command. Handlers keep their
// names from the window's design (control name + event); each gathers its inputs, calls the
// core, refreshes the views and shows the result through the message port.

#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/background_task.h"
#include "app/clipboard_text.h"
#include "app/file_chooser.h"
#include "app/list_command.h"
#include "app/list_hold.h"
#include "app/list_selection.h"
#include "app/list_history.h"
#include "app/ui_thread_loop.h"
#include "classify/classification.h"
#include "classify/number_mode.h"
#include "export/export.h"
#include "classify/segment_map.h"
#include "lists/list_select.h"
#include "lists/number_list.h"
#include "remote/config_url.h"
#include "remote/update_info.h"
#include "remote/update_key.h"
#include "segments/generation.h"
#include "settings/settings_file.h"
#include "tables/table_import.h"

class QAbstractButton;
class QActionGroup;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QStackedWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QUrl;
class QWebEnginePage;
class QWebEngineView;

namespace vornix {

class Gauge;
class TAreaUnit;
class TDataManager;
class TLoadMob;
class TAutoUpdate;
class THttpCreate;
class LinkLabel;
class PageModel;
class Tfmsys;
class Tfrmselpre;
class Tfrminput;
class Tfselmob;
class Tfselput;
class SessionWriter;

//! MoveDirection: the way a move takes numbers between the two lists.
enum class MoveWay : std::uint8_t {
  TargetToSource = 0,  //!< the left button of a pair: from the target up into the source
  SourceToTarget = 1,  //!< the right button: from the source down into the target
};

//! The selection type of the carrier and range dialogs.
enum class CarrierSelectionType : std::uint8_t {
  ChinaMobile = 0,   //!< by the prefixes of "ydhm"
  ChinaUnicom = 1,   //!< "lthm"
  ChinaTelecom = 2,  //!< "dxhm"
  Range = 3,         //!< by the numeric range of the two bounds
};

//! What the window needs from outside; tests give a folder of their own and answer the dialogs.
struct StartupOptions {
  std::string appDir;                 //!< installation folder with a trailing separator
  FileChooser* fileChooser = nullptr; //!< nullptr: the desktop's dialogs
  bool createBrowsers = true;         //!< the web views (overlays and wb2)
  std::string configUrl = std::string(ConfigUrl());  //!< the configuration's address; empty: not fetched
  std::string updateKey = std::string(updatePublicKey());  //!< update packages must be signed with it
  //! The most entries "复制" puts on the system clipboard as text (tests shrink it).
  std::size_t maxClipboardEntries = kMaxClipboardEntries;
  //! The lists of a session that did not end cleanly are restored without asking (the update's restart).
  bool restoreWithoutAsking = false;
};

class Tfhmain : public QWidget {
  Q_OBJECT
public:
  static constexpr int PageSize = 96;
  static constexpr int TargetPageSize = 132;
  //! The list views' grid: a cell takes an eleven-digit number at least, and widens to the
  //! widest entry of the page shown.
  static constexpr int kNumberCellWidth = 104;
  static constexpr int kNumberCellHeight = 20;
  //! The client area the controls are laid out in; it scrolls where the screen has less room.
  static constexpr QSize kClientSize{1024, 735};

  explicit Tfhmain(StartupOptions options, QWidget* parent = nullptr);
  ~Tfhmain() override;

  // The window's state, for the dialogs and the tests.
  const NumberList& sourceNumbers() const { return SourceNumbers; }
  const NumberList& targetNumbers() const { return TargetNumbers; }
  const NumberList& clipboardNumbers() const { return ClipboardNumbers; }
  NumberMode numberMode() const { return NumberMode_; }
  MoveWay moveDirection() const { return MoveDirection; }
  int sourcePage() const { return SourcePage; }
  int sourcePageCount() const { return SourcePageCount; }
  int targetPage() const { return TargetPage; }
  int targetPageCount() const { return TargetPageCount; }
  const PrefixSettings& prefixes() const { return prefixes_; }
  //! The index of the skin in use.
  int currentSkin() const { return currentSkin_; }
  const std::string& appDir() const { return options_.appDir; }
  QWidget* sourceOverlay() const;
  QWidget* targetOverlay() const;
  bool isHeld(ListSide side) const { return holds_.isHeld(side); }
  //! Running background work (workers not yet completed).
  int runningWorkers() const { return tasks_.running(); }
  //! The region table, the data manager and the segment map; absent when start-up ended early.
  const TAreaUnit* areaUnit() const { return areas_.get(); }
  TDataManager* dataManager() const { return dataManager_.get(); }
  std::shared_ptr<const SegmentRegionMap> segmentMap() const { return segmentMap_.snapshot(); }
  //! Waits until the segment loader has finished (it runs from the end of start-up).
  void waitForSegmentLoader();

  // Operations that other parts of the window and its dialogs call.
  void RefreshSourceView();
  void RefreshTargetView();
  void ShowSourcePage();
  void ShowTargetPage();
  void ApplySkin(int index, bool store);
  //! Stores the prefixes in "pas.dt" and then in memory; false (after telling the user which
  //! file could not be written) when the file was not written.
  bool SaveSettings(const PrefixSettings& prefixes);
  void SetModeLayout(NumberMode mode);
  //! A selection's completion: both views refreshed when it found something, "没有符合条件的号码"
  //! otherwise. (A run that failed part-way is told by the boundary: both lists shown as they
  //! now are, and how many entries moved.)
  void selectionDone(const Selection& result);
  //! The undo and redo steps of both lists.
  const ListHistory& history() const { return history_; }
  //! A running command hands over the old list of `side` that its undo gives back (moved).
  void setAside(ListSide side, NumberList&& old) { history_.setAside(side, std::move(old)); }
  //! Undo and redo of `side`'s latest step, and of the latest step of either list (Ctrl+Z,
  //! Ctrl+Y); false, nothing done, when there is none or a list it covers is held.
  bool undo(ListSide side);
  bool redo(ListSide side);
  bool undoLatest();
  bool redoLatest();
  //! Waits until the session's writer has written what it was handed (for the tests).
  void flushSession();
  //! Every command on the lists is told to `observer` (nullptr: to none); not owned.
  void setCommandObserver(ListCommandObserver* observer) { observer_ = observer; }

  //! Loads a list of paths as files dropped on the window are loaded.
  void dropFiles(const QStringList& paths);
  //! Replaces a whole list (numbers generated or loaded elsewhere) and refreshes its view.
  void replaceList(ListSide side, NumberList numbers);

  // Numbers from segments.
  //! The provinces of the region table with their cities, for a picker's tree.
  void FillRegionTree(QTreeWidget* tree) const;
  //! Replaces the source list with the 10000 numbers of each segment, in order, generated in
  //! the background; false (nothing done) while the source list is held.
  bool insertSegments(std::vector<std::string> segments);
  //! The typed segment entry's check by the current mode and settings.
  SegmentCheck checkTypedSegment(std::string_view segment) const;
  //! `control` is disabled while the source list is held (a dialog's button that fills it).
  void holdWithSourceList(QWidget* control);
  //! `control` is disabled while the list chosen for export is held (whichever it is then).
  void holdWithExportList(QWidget* control);

  // Exports.
  //! Whether the list chosen for export holds an entry; says so when not.
  bool HasNumbersToExport();
  void ExportInBatches(std::int64_t batchSize);
  void ExportByPrefix(std::int32_t prefixLength);
  void ExportByRegion(RegionUnit unit);

  //! Counts `side`'s list on a worker and then shows "号码统计"; false when the list is empty or held.
  bool showStats(ListSide side);

  // Messy numbers and tables.
  //! "规范号码格式": normalises `side`'s list in place on a worker (entries it cannot read stay as
  //! they are), then reports in Tfrmnormalized; false when the list is empty or held.
  bool normalizeNumbers(ListSide side);
  //! Takes a column of a table into the source list as "导入文件" takes a file (appended, or the
  //! list itself when it is empty) and tells how many numbers came and how many could not be
  //! read; false when the list is held. `continues` and `loaded`: as a drop's file has them.
  bool importTable(TableImportRequest request, std::shared_ptr<ListHold> continues = nullptr,
                   std::function<void()> loaded = nullptr);
  //! "导出为表格": the list chosen for export as a classified table, CSV or XLSX by the chosen
  //! name's ending; the list is left as it is.
  void exportTable();
  FileChooser* fileChooser() const { return chooser_; }
  //! A number file to open, or a file to save as `kind`, through the chooser; the dialog starts
  //! in the folder last chosen for its kind, which "pas.dt" keeps across starts.
  QString chooseOpenFile(const QString& filter = numberFileFilter());
  QString chooseSaveFile(QWidget* parent, SaveKind kind, const QString& filter, const QString& defaultSuffix,
                         bool confirmOverwrite);
  //! A message in the window's own box (caption "提示").
  void showMessage(const QString& text) { showInformation(text); }

  // The remote side.
  //! The brand file could not be read: start-up ended, and the program is to end with it.
  bool brandFailed() const { return brandFailed_; }
  //! A downloaded configuration document: kept until start-up has ended and the window is idle
  //! (no command's loop or modal box runs), then applied; never after a brand error or once
  //! the window is closing.
  void remoteConfigArrived(std::string body);
  //! Applies a configuration document at once (on the window's thread).
  void ApplyRemoteConfig(const std::string& body);
  //! A navigation of the source overlay to a number file (the page has cancelled it): a local
  //! file opened in the main frame of the shown overlay becomes the empty source list.
  void SourceOverlayBeforeNavigate(const QUrl& address, bool mainFrame);
  const std::string& checkPageUrl() const { return CheckPageUrl; }
  const std::string& smsPageUrl() const { return SmsPageUrl; }
  const std::string& targetOverlayUrl() const { return TargetOverlayUrl; }
  const std::string& sourceOverlayUrl() const { return SourceOverlayUrl; }
  const std::string& linkAddress() const { return lblurlAddress_; }
  const std::optional<TUpDateInfo>& updateInfo() const { return UpdateInfo; }

  // Moving numbers.
  //! Whether there is something to move in the current direction; says so when not.
  bool HasNumbersToMove();
  //! Whether work holds either list (no selection may start then).
  bool movesHeld() const;
  //! The selections, on the lists the current MoveDirection names (read now). The digit mask
  //! comes as the dialog's cells, one per position from the second character on.
  void StartDigitMaskSelection(std::vector<std::string> cells);
  void StartPatternSelection(PatternCriteria criteria);
  //! By a carrier's prefixes, or by the range of `low` and `high` (read only for Range).
  void StartCarrierSelection(CarrierSelectionType type, std::string low, std::string high);

Q_SIGNALS:
  //! A list was taken or given back by work.
  void holdsChanged();

public:

public Q_SLOTS:
  void btnmobClick();
  void btntelClick();
  void spSkinButton14Click();  // the mobile segment picker
  void spSkinButton3Click();   // the typed segment entry
  void spSkinButton7Click();   // the landline segment picker
  void btncheckClick();
  void spSkinSpeedButton9Click();
  void Image5Click();
  void spSkinButton1Click();   // import a file
  void spSkinButton8Click();   // paste
  void spSkinButton25Click();  // copy the source list
  void spSkinButton33Click();  // copy the target list
  void btnclearClick();
  void btndclearClick();
  void spSkinButton5Click();   // shuffle the source list
  void spSkinButton28Click();  // shuffle the target list
  void spSkinButton4Click();   // sort the source list
  void spSkinButton27Click();  // sort the target list
  void btnresetClick();        // de-duplicate the source list
  void spSkinButton31Click();  // de-duplicate the target list
  void btnfilterClick();       // filter the source list
  void spSkinButton26Click();  // filter the target list
  void spSkinButton17Click();  // remove non-mobile entries
  void spSkinButton24Click();  // remove non-landline entries
  void btnpreClick();
  void btnnextClick();
  void spSkinLinkLabel3Click();
  void btnDpreClick();
  void btnDnextClick();
  void spSkinLinkLabel4Click();
  void spSkinButton12Click();  // settings dialog
  void tmrwebTimer();
  void lblurlClick();
  void btnskinClick();
  void Optima1Click();
  void spSkinButton40Click();  // exit
  void spSkinSpeedButton1Click();  // digit mask, from the target up
  void spSkinSpeedButton2Click();  // digit mask, from the source down
  void spSkinSpeedButton3Click();  // patterns, down
  void spSkinSpeedButton4Click();  // patterns, up
  void spSkinSpeedButton5Click();  // carrier or range, up
  void spSkinSpeedButton6Click();  // carrier or range, down
  void spSkinSpeedButton7Click();  // all, up
  void spSkinSpeedButton8Click();  // all, down
  void spSkinButton10Click();  // export all
  void btnfpClick();           // export in batches
  void spSkinButton34Click();  // export by prefix
  void spSkinButton35Click();  // export by repeat count
  void spSkinButton36Click();  // export by region
  void btnyyClick();           // export by carrier
  void btnundoClick();         // undo and redo of the source list's steps
  void btnredoClick();
  void btnDundoClick();        // and of the target list's
  void btnDredoClick();

protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // Start-up and shut-down.
  void FormCreate();
  //! The steps of start-up in their order; the first that fails ends it.
  Result<void> startUp();
  void FormShow();
  //! Gives the window what fits of the client area's size on its screen and keeps it wholly
  //! there: centred, or moved as little as needed.
  void fitToScreen(bool centre);
  //! Fits the window again whenever it changes screens, its screen's room changes or a window
  //! manager frames it.
  void watchScreen();
  void FormDestroy();
  void buildUi();
  void buildTopBar(QWidget* parent);
  void buildSourceGroup(QWidget* page);
  void buildMoveBar(QWidget* page);
  void buildTargetGroup(QWidget* page);
  void buildBottomPanel(QWidget* page);
  void registerListControls();
  void createOverlays();
  void prepareWebView(QWebEngineView* view);
  void prepareOverlay(QWebEngineView* overlay);
  QWebEnginePage* overlayPage(QObject* parent);
  QWebEnginePage* sourceOverlayPage(QObject* parent);
  void startConfigFetch();
  bool idleForConfig() const;
  void applyConfigWhenIdle();
  //! Reads the brand file; without it the program is to end (its box has said so).
  Result<void> LoadBrandFile();
  void showWebPage(const std::string& address);
  void startUpdate();
  //! WM_UPDATEREADY: handled (true) when `event` is one.
  bool updateReadyEvent(QEvent* event);
  void updateReady(int wParam);
  void setUpListMenus();
  void paintOverlays();
  void loadSettings();
  //! The region table: an unreadable region file ends start-up (a missing one is an empty table).
  Result<void> createAreaUnit();
  //! The segment database: without its folder start-up ends.
  Result<void> createDataManager();
  void startSegmentLoader();
  void removeNonNumbers(bool mobile);
  void setMoveDirection(MoveWay direction);
  template <class Dialog>
  void openMoveDialog(MoveWay direction);
  void openCarrierDialog(MoveWay direction);
  void startSelection(std::function<Result<Selection>(NumberList&, NumberList&, const WorkControl&)> select);
  void moveAll(MoveWay direction);
  ListSide exportSide() const;
  //! Whether `side`'s list holds an entry; says "没有可保存的号码！" when not.
  bool hasNumbersToSave(ListSide side);
  //! The other list was chosen for export: the exports follow its holds.
  void exportListChosen();
  void runExport(ExportRequest request);

  //! Keeps the folder of `chosen` under `key` of "pas.dt".
  void rememberFolder(const char* key, const QString& chosen);

  // Lists.
  NumberList& list(ListSide side) { return side == ListSide::Source ? SourceNumbers : TargetNumbers; }
  void refresh(ListSide side);
  void clearList(ListSide side);
  void copyList(ListSide side, bool announce);
  void shuffleList(ListSide side);
  //! Reads `path` in the background and loads it into the source list by the import rule,
  //! as the command `continues` goes on with (or none); then runs `loaded`. A file that cannot
  //! be read is told, leaves the list as it was, and runs `failed` instead.
  bool loadSourceFile(const QString& path, std::shared_ptr<ListHold> continues, std::function<void()> loaded,
                      std::function<void()> failed = nullptr);
  void dropNext(QStringList paths, std::shared_ptr<ListHold> hold);
  //! A file chosen or dropped: a table by its content opens "导入表格" (false: it is no table).
  //! A table whose first rows cannot be read is told, and the drop ends.
  bool openIfTable(const QString& path, std::shared_ptr<ListHold> continues, std::function<void()> next);
  void sortList(ListSide side);
  //! The clear of `side`'s view once its list is empty: no page, its overlay shown.
  void showCleared(ListSide side);
  void handleListProgress(const ListProgressEvent& e);

  // The one boundary of the commands on the lists (main_window_commands.cpp).
  //! A command's work, its value kept aside for its last step: an error, or none.
  using CommandWork = std::function<Result<void>(const WorkControl& control)>;
  struct CommandRun;
  //! Runs `command`: takes its holds, starts the gauge, runs work(control) (returning a
  //! Result<T>) where the command says, with the progress and the stop flag of that place; then
  //! on the window's thread releases the holds, ends the gauge and hands the value to then(T&)
  //! (then() for Result<void>). An error, or what the work or its last step threw, is told
  //! instead, the lists as the work left them (as they were, for every command but a selection
  //! that failed part-way). False, and nothing done, when a list it holds is held already or
  //! the window is closing.
  template <class Work, class Then>
  bool runOnLists(ListCommand command, Work work, Then then);
  bool runCommand(ListCommand command, CommandWork work, std::function<void()> then);
  bool mayRun(const ListCommand& command) const;
  void finishCommand(CommandRun& run, Result<void> outcome);
  //! After its copies were taken: whether the work of `run` may begin; refuses later stops of an
  //! edit in place whose copies are missing (on the work's thread).
  bool keptForStop(CommandRun& run);
  void offerStopAgain();
  //! "停止" beside the gauge: shown while a stoppable command has run kStopOfferMs.
  void setUpStopButton();
  void offerStop();
  void btnstopClick();
  //! The command buttons' tool tips, with the counts they name as they are now (main_window_tips.cpp).
  void updateToolTips();
  void tellFailure(const ListCommand& command, const Error& error);

  // Keys in the lists and the whole list's selection (main_window_keys.cpp).
  void setUpListKeys();
  //! A key of a list view or a page box: handled (true) when it is one of theirs.
  bool listKeyEvent(QObject* watched, QEvent* event);
  ListSelection& selection(ListSide side);
  //! The index in its list of the first entry `side`'s view shows.
  std::size_t pageStart(ListSide side) const;
  void pageSelectionChanged(ListSide side);
  void showPageSelection(ListSide side);
  void selectWholeList(ListSide side);
  void copySelection(ListSide side);
  void deleteSelection(ListSide side);
  void pasteInto(ListSide side);

  // The system clipboard (main_window_clipboard.cpp).
  void setUpClipboard();
  //! Puts `text` on the system clipboard; `ownCopy`: it is the program's own copy as well.
  void putOnSystemClipboard(const QString& text, bool ownCopy);
  //! Appends the system clipboard's text to the source list, its lines cut as an import's.
  void pasteSystemClipboard();

  // Finding entries (main_window_find.cpp).
  struct FindBar {
    QWidget* panel = nullptr;
    QLineEdit* text = nullptr;
    std::string looked;     //!< the text of the last find
    std::size_t from = 0;   //!< where "下一个" goes on
  };
  QWidget* buildFindBar(ListSide side, QWidget* parent);
  FindBar& findBar(ListSide side);
  void showFindBar(ListSide side);
  bool findKeyEvent(QObject* watched, QEvent* event);
  void findNext(ListSide side);
  void showFound(ListSide side, std::size_t index);
  // Undo and redo (main_window_undo.cpp).
  void buildHistoryButtons(QWidget* group, ListSide side);
  bool runStep(std::shared_ptr<ListStep> step, bool undo);
  //! The undo and redo buttons' state and tooltips, after every change of the steps or holds.
  void showHistory();
  void showListAfterStep(ListSide side);

  // The session (main_window_session.cpp).
  //! Offers the lists of a session that did not end cleanly, then starts writing this one.
  void restoreSession();
  //! Hands the lists named (and any the session has not had yet) to the session's writer.
  void saveSession(bool source, bool target);
  void sessionWriteFailed(const Error& error);

  // Paging.
  void showPage(ListSide side);
  void jumpToPage(ListSide side);
  void stepPage(ListSide side, int delta);

  void showInformation(const QString& text);

  StartupOptions options_;
  std::unique_ptr<FileChooser> ownChooser_;
  FileChooser* chooser_ = nullptr;

  // The window's own state, in the order the design gives it.
  NumberList SourceNumbers;
  NumberList TargetNumbers;
  NumberList ClipboardNumbers;
  MoveWay MoveDirection = MoveWay::TargetToSource;
  int SourcePage = 0, SourcePageCount = 0, TargetPage = 0, TargetPageCount = 0;
  std::unique_ptr<SettingsFile> SettingsFile_;
  PrefixSettings prefixes_;
  std::string BrandVersion;
  std::string SmsPageUrl, CheckPageUrl, TargetOverlayUrl, SourceOverlayUrl;
  std::string lblurlAddress_ = VORNIX_DEFAULT_LINK_URL;  //!< where lblurl leads
  std::optional<TUpDateInfo> UpdateInfo;
  std::unique_ptr<THttpCreate> httpCreate_;
  std::optional<std::string> pendingConfig_;  //!< arrived, waiting for the window to be idle
  QTimer* configRetry_ = nullptr;             //!< looks again whether the window is idle
  bool startupDone_ = false;                  //!< FormCreate has ended (its boxes are closed)
  std::unique_ptr<TAutoUpdate> AutoUpdater;
  bool brandFailed_ = false;
  NumberMode NumberMode_ = NumberMode::Mobile;
  int currentSkin_ = 0;
  QColor listBackground_;  //!< the current skin's list colour, which the overlays take
  std::unique_ptr<TAreaUnit> areas_;
  std::unique_ptr<TDataManager> dataManager_;
  SegmentMapHolder segmentMap_;
  std::unique_ptr<TLoadMob> loader_;

  ListSelection sourceSelection_, targetSelection_;
  FindBar sourceFind_, targetFind_;
  bool showingSelection_ = false;  //!< the view's selection is being set from the list's
  //! The system clipboard changed after the own copy was made: a paste takes its text. At start
  //! the own copy is empty, and whatever the desktop holds is newer.
  bool systemClipboardNewer_ = true;
  ListHistory history_{SourceNumbers, TargetNumbers};
  ListHolds holds_;
  BackgroundTasks tasks_{this};
  UiThreadLoop loop_{this};  //!< the loops on this thread, and whether the window is closing
  ListCommandObserver* observer_ = nullptr;
  static constexpr int kStopOfferMs = 1000;
  std::vector<std::weak_ptr<CommandRun>> stoppable_;  //!< running commands that "停止" ends
  QTimer stopOffer_;
  std::unique_ptr<SessionWriter> session_;
  bool sessionHas_[2] = {};         //!< the session has had the source (target) list
  bool sessionFailureShown_ = false;  //!< a failed write is told once
  std::vector<QPointer<QAbstractButton>> tipButtons_;  //!< the buttons of the tool tips, found once
  bool shownOnce_ = false;

  QMetaObject::Connection screenWatch_;  //!< the room of the window's current screen
  QMargins fittedFrame_;                //!< the frame the last fit made room for

  // Controls (object names as designed).
  QScrollArea* pnlscroll_ = nullptr;  //!< scrolls the client area where the screen is too small
  QWidget* pnlclient_ = nullptr;      //!< the client area of the design, always of its size
  QStackedWidget* pgc = nullptr;
  QToolButton *btnmob = nullptr, *btntel = nullptr, *btncheck = nullptr, *spSkinSpeedButton9 = nullptr;
  QButtonGroup* modeGroup_ = nullptr;
  QLabel* Image5 = nullptr;
  QWidget *pnlsj = nullptr, *pnlgh = nullptr;
  QWidget* spSkinPaintPanel7 = nullptr;
  QListView *listview = nullptr, *listd = nullptr;
  PageModel *sourceModel_ = nullptr, *targetModel_ = nullptr;
  QWidget *pnlpage = nullptr, *pnlxpage = nullptr;
  QSpinBox *btnnum = nullptr, *btnDnum = nullptr;
  LinkLabel *spSkinLinkLabel3 = nullptr, *btnpre = nullptr, *btnnext = nullptr;
  LinkLabel *spSkinLinkLabel4 = nullptr, *btnDpre = nullptr, *btnDnext = nullptr;
  QLabel *lblpage = nullptr, *lbldpage = nullptr;
  QGroupBox* spSkinGroupBox1 = nullptr;
  QRadioButton *chksrc = nullptr, *chkdst = nullptr;
  QPushButton *btnyy = nullptr, *btnfp = nullptr, *btnall = nullptr, *btnskin = nullptr;
  LinkLabel* lblurl = nullptr;
  QProgressBar* pro1 = nullptr;
  QPushButton* btnstop = nullptr;
  QPushButton *btnundo = nullptr, *btnredo = nullptr, *btnDundo = nullptr, *btnDredo = nullptr;
  Gauge* gauge_ = nullptr;
  QTimer* tmrweb = nullptr;
  QMenu* popskin = nullptr;
  QWebEngineView *wb2 = nullptr, *SourceOverlay = nullptr, *TargetOverlay = nullptr;
  QPointer<Tfselmob> selmob_;  //!< the open mobile segment picker, forgotten when it closes
  QPointer<Tfselput> selput_;  //!< the open landline segment picker
  QPointer<Tfrmselpre> selpre_;  //!< the open dialog of the export by prefix
};

//! T of a command's work that returns Result<T>.
template <class R>
struct CommandValueOf;
template <class T>
struct CommandValueOf<Result<T>> {
  using type = T;
};

template <class Work, class Then>
bool Tfhmain::runOnLists(ListCommand command, Work work, Then then) {
  using Value = typename CommandValueOf<std::invoke_result_t<Work&, const WorkControl&>>::type;
  if constexpr (std::is_void_v<Value>) {
    return runCommand(std::move(command), std::move(work), std::move(then));
  } else {
    auto value = std::make_shared<std::optional<Value>>();
    return runCommand(
        std::move(command),
        [value, work = std::move(work)](const WorkControl& control) mutable -> Result<void> {
          Result<Value> made = work(control);
          if (!made) return made.failure();
          value->emplace(std::move(made).value());
          return {};
        },
        [value, then = std::move(then)]() mutable { then(**value); });
  }
}

}  // namespace vornix
