// The session: both lists written to "session/" in the background after every command that
// changed one, offered back at a start after an unclean end (restored without asking at the
// update's restart), and the folder emptied by "退  出".

#include <QMetaObject>

#include <new>

#include "app/main_window.h"
#include "app/qt_text.h"
#include "common/failure_text.h"
#include "common/messages.h"
#include "session/session_store.h"
#include "session/session_writer.h"

namespace vornix {

void Tfhmain::restoreSession() {
  const std::string folder = options_.appDir + kSessionFolderName;
  {
    SessionStore store(folder);
    if (store.holdsState()) {
      Result<std::optional<SessionLists>> read = store.read();
      bool restored = false;
      if (!read) {
        // Never half a state: nothing of it is loaded.
        showInformation(qtext("上次的会话文件已损坏，未能恢复：" + read.failure().message));
      } else if (read.value()) {
        SessionLists& lists = *read.value();
        const std::string question = "上次未正常退出，是否恢复原始号码（" + std::to_string(lists.source.size()) +
                                     "个）和目标号码（" + std::to_string(lists.target.size()) + "个）？";
        restored = options_.restoreWithoutAsking ||
                   ShowSkinMessage(question, "提示", MessageKind::Question) == kMessageOk;
        if (restored) {
          SourceNumbers.swap(lists.source);
          TargetNumbers.swap(lists.target);
          showListAfterStep(ListSide::Source);
          showListAfterStep(ListSide::Target);
        }
      }
      // What is not taken now is never offered again.
      if (!restored) static_cast<void>(store.clear());
    }
  }
  session_ = std::make_unique<SessionWriter>(folder, [this](const Error& error) {
    // From the writer's thread: told on the window's, unless the window has gone meanwhile.
    QMetaObject::invokeMethod(
        this, [this, error] { sessionWriteFailed(error); }, Qt::QueuedConnection);
  });
}

void Tfhmain::saveSession(bool source, bool target) {
  if (!session_ || loop_.closing()) return;
  source = source || !sessionHas_[0];
  target = target || !sessionHas_[1];
  // A list that work holds is changing: never copied now. Its command's end writes it, with the
  // other list if the session has never had that one.
  const bool sourceHeld = holds_.isHeld(ListSide::Source), targetHeld = holds_.isHeld(ListSide::Target);
  if ((sourceHeld && !sessionHas_[0]) || (targetHeld && !sessionHas_[1])) return;
  source = source && !sourceHeld;
  target = target && !targetHeld;
  if (!source && !target) return;
  try {
    // Copies, the lists going on changing while the writer works: into the memory of the last
    // snapshot written where it fits well (touching fresh pages is most of a large copy's time).
    auto snapshot = [this](int side) {
      const NumberList& from = side == 0 ? SourceNumbers : TargetNumbers;
      SessionWriter::Snapshot to = session_->takeSpare(side);
      if (to->memoryBytes() > 2 * from.memoryBytes() + (std::size_t{1} << 20)) to = std::make_shared<NumberList>();
      from.parallelCopyTo(*to);
      return to;
    };
    session_->save(source ? snapshot(0) : nullptr, target ? snapshot(1) : nullptr);
    sessionHas_[0] = sessionHas_[0] || source;
    sessionHas_[1] = sessionHas_[1] || target;
  } catch (const std::bad_alloc&) {
    sessionWriteFailed(outOfMemoryError());
  }
}

void Tfhmain::sessionWriteFailed(const Error& error) {
  if (sessionFailureShown_) return;
  sessionFailureShown_ = true;
  showInformation(qtext(workFailureText("会话保存失败", error) + "\n程序异常退出时，列表可能无法恢复。"));
}

void Tfhmain::flushSession() {
  if (session_) session_->flush();
}

}  // namespace vornix
