// Undo and redo of the commands on the lists: the two buttons at the right end of each list
// group's title row, Ctrl+Z / Ctrl+Y / Ctrl+Shift+Z, and the runs of a step, held like a command.

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>

#include "app/main_window.h"
#include "app/qt_text.h"

namespace vornix {
namespace {

//! Keeps `pinned` at the right end of its group's title row whatever the group's width.
class TitleRowPin : public QObject {
public:
  TitleRowPin(QWidget* group, QWidget* pinned) : QObject(group), group_(group), pinned_(pinned) {
    group->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == group_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) place();
    return false;
  }
  void place() { pinned_->move(group_->width() - pinned_->width() - 8, 0); }

private:
  QWidget* group_;
  QWidget* pinned_;
};

QString stepText(const char* verb, const ListStep& step) {
  return QStringLiteral("%1：%2（%3个号码）")
      .arg(QString::fromUtf8(verb), qtext(step.name))
      .arg(static_cast<qulonglong>(step.count()));
}

}  // namespace

void Tfhmain::buildHistoryButtons(QWidget* group, ListSide side) {
  const bool source = side == ListSide::Source;
  auto* row = new QWidget(group);
  row->setObjectName(QString::fromLatin1(source ? "pnlundo" : "pnlDundo"));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(4);
  auto button = [&](const char* objectName, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), row);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setFont(font());  // not the group's bold title font
    b->setFixedHeight(20);
    b->setFocusPolicy(Qt::TabFocus);
    b->setEnabled(false);
    h->addWidget(b);
    return b;
  };
  QPushButton* undoButton = button(source ? "btnundo" : "btnDundo", "撤销");
  QPushButton* redoButton = button(source ? "btnredo" : "btnDredo", "重做");
  (source ? btnundo : btnDundo) = undoButton;
  (source ? btnredo : btnDredo) = redoButton;
  connect(undoButton, &QPushButton::clicked, this, source ? &Tfhmain::btnundoClick : &Tfhmain::btnDundoClick);
  connect(redoButton, &QPushButton::clicked, this, source ? &Tfhmain::btnredoClick : &Tfhmain::btnDredoClick);
  row->adjustSize();
  (new TitleRowPin(group, row))->place();
  if (source) {
    // Once for the window: the latest step of either list.
    auto* undoKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
    connect(undoKey, &QShortcut::activated, this, &Tfhmain::undoLatest);
    // Both redo keys on every desktop (a key bound twice would fire neither).
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}) {
      auto* redoKey = new QShortcut(keys, this);
      connect(redoKey, &QShortcut::activated, this, &Tfhmain::redoLatest);
    }
    connect(this, &Tfhmain::holdsChanged, this, &Tfhmain::showHistory);
  }
}

void Tfhmain::btnundoClick() { undo(ListSide::Source); }
void Tfhmain::btnredoClick() { redo(ListSide::Source); }
void Tfhmain::btnDundoClick() { undo(ListSide::Target); }
void Tfhmain::btnDredoClick() { redo(ListSide::Target); }

bool Tfhmain::undo(ListSide side) { return runStep(history_.undoable(side), true); }
bool Tfhmain::redo(ListSide side) { return runStep(history_.redoable(side), false); }
bool Tfhmain::undoLatest() { return runStep(history_.latestUndoable(), true); }
bool Tfhmain::redoLatest() { return runStep(history_.latestRedoable(), false); }

bool Tfhmain::runStep(std::shared_ptr<ListStep> step, bool undo) {
  if (!step) return false;
  ListCommand command{.name = undo ? "撤销" : "重做", .runs = RunOn::Worker, .gauge = GaugeShows::Busy,
                      .keeps = UndoKeeps::Nothing};
  for (const ListStep::Part& p : step->parts) command.changes.push_back(p.side);
  // Never beside a worker that holds one of its lists: refused, the step stays where it was.
  if (!mayRun(command)) return false;
  command.failed = [this, step, undo] { history_.restore(step, undo); };  // the lists are as they were
  history_.take(step);
  return runOnLists(
      std::move(command),
      [this, step, undo](const WorkControl&) -> Result<void> {
        // A swap of lists, or the appended entries cut off or appended again: all or nothing.
        if (undo) history_.applyUndo(*step);
        else history_.applyRedo(*step);
        return {};
      },
      [this, step, undo] {
        if (undo) history_.undone(step);
        else history_.redone(step);
        for (const ListStep::Part& p : step->parts) showListAfterStep(p.side);
      });
}

void Tfhmain::showListAfterStep(ListSide side) {
  if (list(side).empty()) showCleared(side);
  else refresh(side);
}

void Tfhmain::showHistory() {
  if (!btnundo) return;
  for (ListSide side : {ListSide::Source, ListSide::Target}) {
    const bool source = side == ListSide::Source;
    QPushButton* undoButton = source ? btnundo : btnDundo;
    QPushButton* redoButton = source ? btnredo : btnDredo;
    auto free = [this](const std::shared_ptr<ListStep>& step) {
      if (!step || loop_.closing()) return false;
      for (const ListStep::Part& p : step->parts)
        if (holds_.isHeld(p.side)) return false;
      return true;
    };
    const std::shared_ptr<ListStep> undoStep = history_.undoable(side);
    const std::shared_ptr<ListStep> blocked = history_.blockedUndo(side);
    const std::shared_ptr<ListStep> redoStep = history_.redoable(side);
    undoButton->setEnabled(free(undoStep));
    redoButton->setEnabled(free(redoStep));
    QString undoTip = QStringLiteral("没有可撤销的操作");
    if (undoStep) {
      // How far back undo reaches, and whether older steps went to keep the memory budget.
      const auto depth = static_cast<qulonglong>(history_.undoDepth(side));
      undoTip = stepText("撤销", *undoStep) + QLatin1Char('\n') +
                (history_.droppedOlder(side)
                     ? QStringLiteral("可撤销最近%1步（更早的步骤超出内存上限，已丢弃）").arg(depth)
                     : QStringLiteral("可撤销%1步").arg(depth));
    } else if (blocked) {
      undoTip = stepText("撤销", *blocked) + QStringLiteral("\n请先撤销另一列表中此后的操作");
    }
    undoButton->setToolTip(undoTip);
    redoButton->setToolTip(redoStep ? stepText("重做", *redoStep) : QStringLiteral("没有可重做的操作"));
  }
}

}  // namespace vornix
