// The list editing commands: import, drop, copy and paste through the program's clipboard,
// clear and shuffle, and AppendEntries with the gauge.

#include <QFileInfo>
#include <QListView>
#include <QTimer>
#include <QWebEngineView>

#include <algorithm>

#include "app/file_chooser.h"
#include "app/gauge.h"
#include "app/main_window.h"
#include "app/page_model.h"
#include "app/qt_text.h"
#include "common/text.h"
#include "lists/list_ops.h"
#include "lists/number_file.h"

namespace vornix {
namespace {

// A dropped file is loaded when its extension, from the last "." of its name on, occurs in
// the text "*.txt" (so ".txt" does, ".TXT" does not).
bool isDroppableTextFile(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile()) return false;
  const std::string fileName = utf8(info.fileName());
  const size_t dot = fileName.rfind('.');
  if (dot == std::string::npos) return false;
  return std::string_view("*.txt").find(std::string_view(fileName).substr(dot)) != std::string_view::npos;
}

constexpr std::size_t kAppendStep = 500;

}  // namespace

void Tfhmain::spSkinButton1Click() {
  if (holds_.isHeld(ListSide::Source)) return;
  const QString path = chooser_->openFile(this, numberFileFilter());
  if (path.isEmpty()) return;
  loadSourceFile(path, holds_.hold(ListSide::Source), nullptr);
}

void Tfhmain::loadSourceFile(const QString& path, std::shared_ptr<ListHold> hold,
                             std::function<void(bool loaded)> next) {
  // A list that holds entries gains the file's non-empty lines; an empty one becomes the file.
  const bool append = !SourceNumbers.empty();
  auto loaded = std::make_shared<NumberList>();
  gauge_->setBusy(true);
  tasks_.run(
      [loaded, file = nativePath(path), append](const StopFlag&) {
        auto r = appendNumberFile(file, *loaded, append ? EmptyLines::Skip : EmptyLines::Keep);
        if (!r) throw std::runtime_error(r.error());
      },
      [this, loaded, append, hold, file = nativePath(path), next = std::move(next)](const std::string& thrown) mutable {
        gauge_->setBusy(false);
        std::string error = thrown;
        if (error.empty()) {
          try {
            if (append) SourceNumbers.append(*loaded);  // all or nothing
            else SourceNumbers.swap(*loaded);
          } catch (...) {
            error = currentFailure();
          }
        }
        hold->release();
        if (reportFailure("导入文件失败", error, file)) {
          if (next) next(false);  // the list and its view stay as they were, and a drop ends here
          next = nullptr;
          return;
        }
        RefreshSourceView();
        if (next) next(true);
      });
}

void Tfhmain::dropFiles(const QStringList& paths) {
  if (holds_.isHeld(ListSide::Source)) return;
  if (SourceOverlay) SourceOverlay->hide();
  dropNext(paths, holds_.hold(ListSide::Source));
}

void Tfhmain::dropNext(QStringList paths, std::shared_ptr<ListHold> hold) {
  if (paths.isEmpty()) {
    hold->release();  // the drop ends with its last file
    return;
  }
  const QString path = paths.takeFirst();
  // Every path is taken whole, whatever its length.
  auto continueWithRest = [this, paths, hold](bool loaded) {
    if (!loaded) return;  // a file that fails ends the drop: its message said why
    RefreshSourceView();
    QTimer::singleShot(0, this, [this, paths, hold] { dropNext(paths, hold); });
  };
  if (!isDroppableTextFile(path)) {
    continueWithRest(true);
    return;
  }
  // The file is loaded under this drop's own hold, which the loader must not release early.
  loadSourceFile(path, holds_.hold(ListSide::Source), continueWithRest);
}

void Tfhmain::replaceList(ListSide side, NumberList numbers) {
  if (holds_.isHeld(side)) return;
  list(side).swap(numbers);
  refresh(side);
}

void Tfhmain::AppendEntries(const NumberList& from, NumberList& to) {
  const std::size_t n = from.size();
  to.reserveToAppend(from);  // the one step that can fail: then nothing is appended
  gauge_->begin(static_cast<qint64>(n));
  ++uiLoops_;
  for (std::size_t i = 0; i < n; i += kAppendStep) {
    if (gauge_->dueForRepaint()) {
      gauge_->setPosition(static_cast<qint64>(i + 1));
      if (!letEventsRun()) break;  // the window is closing
    }
    to.append(from, i, std::min(kAppendStep, n - i));
  }
  --uiLoops_;
  gauge_->end();
  closeIfPending();
}

void Tfhmain::closeIfPending() {
  if (closePending_ && uiLoops_ == 0) {
    closePending_ = false;
    QTimer::singleShot(0, this, &QWidget::close);
  }
}

void Tfhmain::copyList(ListSide side, bool announce) {
  // Copying reads only its own list: the target copies while the source list is held.
  if (holds_.isHeld(side) || holds_.isHeld(ListSide::Clipboard)) return;
  NumberList copied;  // a copy that fails leaves the clipboard as it was
  bool done = false;
  {
    auto holdList = holds_.hold(side);
    auto holdClipboard = holds_.hold(ListSide::Clipboard);
    done = runGuarded("复制失败", [&] { AppendEntries(list(side), copied); });
  }
  if (!done || closing_.load()) return;
  ClipboardNumbers.swap(copied);
  if (announce) showInformation(QStringLiteral("复制成功！"));
}

void Tfhmain::spSkinButton25Click() { copyList(ListSide::Source, true); }
void Tfhmain::spSkinButton33Click() { copyList(ListSide::Target, false); }

void Tfhmain::spSkinButton8Click() {
  if (holds_.isHeld(ListSide::Source) || holds_.isHeld(ListSide::Clipboard)) return;
  bool done = false;
  {
    auto hold = holds_.hold(ListSide::Source);
    auto holdClipboard = holds_.hold(ListSide::Clipboard);
    done = runGuarded("粘贴号码失败", [&] { AppendEntries(ClipboardNumbers, SourceNumbers); });
    if (done) ClipboardNumbers.clear();  // a paste that fails leaves both lists as they were
  }
  if (done) RefreshSourceView();
}

void Tfhmain::clearList(ListSide side) {
  if (holds_.isHeld(side)) return;
  const bool source = side == ListSide::Source;
  list(side).clear();
  (source ? sourceModel_ : targetModel_)->clear();
  (source ? pnlpage : pnlxpage)->hide();
  if (QWidget* overlay = source ? static_cast<QWidget*>(SourceOverlay) : static_cast<QWidget*>(TargetOverlay))
    overlay->show();
}

void Tfhmain::btnclearClick() { clearList(ListSide::Source); }
void Tfhmain::btndclearClick() { clearList(ListSide::Target); }

void Tfhmain::shuffleList(ListSide side) {
  if (holds_.isHeld(side)) return;
  NumberList* numbers = &list(side);
  auto result = std::make_shared<ListWorkResult>();
  gauge_->setBusy(true);
  tasks_.run(
      [numbers, result](const StopFlag& stop) { *result = shuffleNumbers(*numbers, &stop); },
      [this, side, result, hold = holds_.hold(side)](const std::string& thrown) {
        gauge_->setBusy(false);
        hold->release();
        if (reportFailure("号码乱序失败", thrown.empty() ? result->error : thrown)) return;  // as it was
        refresh(side);
      });
}

void Tfhmain::spSkinButton5Click() { shuffleList(ListSide::Source); }
void Tfhmain::spSkinButton28Click() { shuffleList(ListSide::Target); }

}  // namespace vornix
