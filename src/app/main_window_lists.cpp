// The list editing commands: import, drop, clear and shuffle (copy and paste:
// main_window_clipboard.cpp).

#include <QFileInfo>
#include <QListView>
#include <QTimer>
#include <QWebEngineView>

#include <utility>

#include "app/file_chooser.h"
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

}  // namespace

void Tfhmain::spSkinButton1Click() {
  if (holds_.isHeld(ListSide::Source)) return;
  const QString path = chooseOpenFile(numberFileFilter() + QStringLiteral(";;") + tableFileFilter());
  if (path.isEmpty()) return;
  // A .txt file is a number file, read as it always was; another may be a table by its content.
  if (!path.endsWith(QStringLiteral(".txt")) && openIfTable(path, nullptr, nullptr)) return;
  loadSourceFile(path, nullptr, nullptr);
}

bool Tfhmain::loadSourceFile(const QString& path, std::shared_ptr<ListHold> continues, std::function<void()> loaded,
                             std::function<void()> failed) {
  // A list that holds entries gains the file's non-empty lines; an empty one becomes the file.
  const bool append = !SourceNumbers.empty();
  const std::string file = nativePath(path);
  return runOnLists(
      {.name = "导入文件", .changes = {ListSide::Source}, .gauge = GaugeShows::Busy, .file = file,
       .continues = std::move(continues), .failed = std::move(failed), .stoppable = true,
       .keeps = append ? UndoKeeps::Length : UndoKeeps::SetAside},
      [file, append](const WorkControl&) -> Result<NumberList> {
        NumberList read;
        if (auto r = appendNumberFile(file, read, append ? EmptyLines::Skip : EmptyLines::Keep); !r)
          return r.failure();
        return read;
      },
      [this, append, loaded = std::move(loaded)](NumberList& read) {
        if (append) SourceNumbers.append(read);  // all or nothing
        else {
          SourceNumbers.swap(read);
          setAside(ListSide::Source, std::move(read));
        }
        RefreshSourceView();
        if (loaded) loaded();
      });
}

void Tfhmain::dropFiles(const QStringList& paths) {
  if (holds_.isHeld(ListSide::Source) || loop_.closing()) return;
  if (SourceOverlay) SourceOverlay->hide();
  dropNext(paths, holds_.hold(ListSide::Source));
}

void Tfhmain::dropNext(QStringList paths, std::shared_ptr<ListHold> hold) {
  if (paths.isEmpty()) {
    hold->release();  // the drop ends with its last file
    return;
  }
  const QString path = paths.takeFirst();
  // Every path is taken whole, whatever its length. A file that fails ends the drop (its
  // message said why): the drop's hold goes with the step that would have gone on.
  auto continueWithRest = [this, paths, hold] {
    RefreshSourceView();
    QTimer::singleShot(0, this, [this, paths, hold] { dropNext(paths, hold); });
  };
  if (isDroppableTextFile(path)) {
    loadSourceFile(path, hold, continueWithRest);
    return;
  }
  // A table, by its content whatever its name, opens "导入表格"; the drop goes on after it.
  if (QFileInfo(path).isFile() && openIfTable(path, hold, continueWithRest)) return;
  continueWithRest();
}

void Tfhmain::replaceList(ListSide side, NumberList numbers) {
  if (holds_.isHeld(side)) return;
  list(side).swap(numbers);
  history_.forget(side);  // changed outside the commands: its steps no longer fit
  showHistory();
  saveSession(side == ListSide::Source, side == ListSide::Target);
  refresh(side);
}

void Tfhmain::clearList(ListSide side) {
  runOnLists({.name = side == ListSide::Source ? "清空数据" : "清空列表", .changes = {side},
              .runs = RunOn::WindowThread, .gauge = GaugeShows::Nothing, .keeps = UndoKeeps::SetAside},
             [this, side](const WorkControl&) -> Result<void> {
               setAside(side, std::exchange(list(side), NumberList()));  // undo gives it back
               return {};
             },
             [this, side] { showCleared(side); });
}

void Tfhmain::showCleared(ListSide side) {
  const bool source = side == ListSide::Source;
  selection(side).clear();
  (source ? sourceModel_ : targetModel_)->clear();
  (source ? pnlpage : pnlxpage)->hide();
  if (QWidget* overlay = source ? static_cast<QWidget*>(SourceOverlay) : static_cast<QWidget*>(TargetOverlay))
    overlay->show();
  updateToolTips();
}

void Tfhmain::btnclearClick() { clearList(ListSide::Source); }
void Tfhmain::btndclearClick() { clearList(ListSide::Target); }

void Tfhmain::shuffleList(ListSide side) {
  NumberList* numbers = &list(side);
  runOnLists({.name = "号码乱序", .changes = {side}, .gauge = GaugeShows::Busy, .stoppable = true, .stopPutsBack = true},
             [numbers](const WorkControl& control) {
               return shuffleNumbers(*numbers, control);
             },
             [this, side] { refresh(side); });  // a failure or a stop leaves it as it was
}

void Tfhmain::spSkinButton5Click() { shuffleList(ListSide::Source); }
void Tfhmain::spSkinButton28Click() { shuffleList(ListSide::Target); }

}  // namespace vornix
