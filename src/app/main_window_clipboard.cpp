// Copy and paste: "复制" fills the program's own clipboard and puts the list on the system
// clipboard as text as well (up to kMaxClipboardEntries entries); "粘贴号码" takes the system
// clipboard's text when it changed after the own copy was made, else the own copy.

#include <QClipboard>
#include <QGuiApplication>

#include "app/clipboard_text.h"
#include "app/main_window.h"
#include "lists/list_append.h"

namespace vornix {

void Tfhmain::setUpClipboard() {
  connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
    // Our own text is no change from outside, whenever the platform tells of it (a platform
    // that tells at once is answered by putOnSystemClipboard itself).
    if (mode != QClipboard::Clipboard || QGuiApplication::clipboard()->ownsClipboard()) return;
    systemClipboardNewer_ = true;
  });
}

void Tfhmain::putOnSystemClipboard(const QString& text, bool ownCopy) {
  QGuiApplication::clipboard()->setText(text);
  systemClipboardNewer_ = !ownCopy;  // a selection copied by Ctrl+C is newer than the own copy
}

void Tfhmain::copyList(ListSide side, bool announce) {
  // Copying reads only its own list: the target copies while the source list is held. A copy
  // that fails leaves the clipboard as it was.
  runOnLists({.name = "复制", .changes = {ListSide::Clipboard}, .reads = {side}, .runs = RunOn::WindowThread,
              .gauge = GaugeShows::Count, .stoppable = true},
             [this, side](const WorkControl& control) -> Result<NumberList> {
               NumberList copied;
               if (Result<void> appended = AppendEntries(list(side), copied, control); !appended)
                 return appended.failure();
               return copied;
             },
             [this, announce](NumberList& copied) {
               ClipboardNumbers.swap(copied);
               if (ClipboardNumbers.size() > options_.maxClipboardEntries) {
                 // The desktop's clipboard keeps what it had; the program's own copy is whole.
                 systemClipboardNewer_ = false;
                 showInformation(QStringLiteral("复制成功！\n号码超过%1个，只复制到本程序内，未放入系统剪贴板。")
                                     .arg(options_.maxClipboardEntries));
                 return;
               }
               putOnSystemClipboard(entriesAsText(ClipboardNumbers), true);
               if (announce) showInformation(QStringLiteral("复制成功！"));
             });
}

void Tfhmain::spSkinButton25Click() { copyList(ListSide::Source, true); }
void Tfhmain::spSkinButton33Click() { copyList(ListSide::Target, false); }

void Tfhmain::spSkinButton8Click() {
  if (systemClipboardNewer_) {
    pasteSystemClipboard();
    return;
  }
  // A paste that fails leaves both lists as they were.
  runOnLists({.name = "粘贴号码", .changes = {ListSide::Source, ListSide::Clipboard}, .runs = RunOn::WindowThread,
              .gauge = GaugeShows::Count, .stoppable = true, .keeps = UndoKeeps::Length},
             [this](const WorkControl& control) {
               return AppendEntries(ClipboardNumbers, SourceNumbers, control);
             },
             [this] {
               ClipboardNumbers.clear();
               RefreshSourceView();
             });
}

void Tfhmain::pasteSystemClipboard() {
  if (holds_.isHeld(ListSide::Source) || loop_.closing()) return;
  // The text's lines by the import rule: an empty list takes every line, a full one gains the
  // non-empty ones. They are cut apart on a worker; the list gains them all or none.
  const bool keepEmpty = SourceNumbers.empty();
  runOnLists({.name = "粘贴号码", .changes = {ListSide::Source}, .gauge = GaugeShows::Busy, .stoppable = true,
              .keeps = UndoKeeps::Length},
             [text = QGuiApplication::clipboard()->text().toUtf8(), keepEmpty](const WorkControl&) {
               return entriesOfText(text, keepEmpty);
             },
             [this](NumberList& pasted) {
               SourceNumbers.append(pasted);
               RefreshSourceView();
             });
}

}  // namespace vornix
