// Moving numbers between the two lists: the move bar's eight buttons, the check that there is
// something to move, the starters of the three selections and their completion, moving all.

#include <functional>

#include "app/background_task.h"
#include "app/gauge.h"
#include "app/main_window.h"
#include "app/move_dialogs.h"
#include "app/qt_text.h"
#include "classify/prefix_items.h"
#include "common/failure_text.h"
#include "lists/list_select.h"

namespace vornix {

void Tfhmain::setMoveDirection(std::uint8_t direction) { MoveDirection = direction; }

bool Tfhmain::HasNumbersToMove() {
  const NumberList& from = MoveDirection == 0 ? TargetNumbers : SourceNumbers;
  if (!from.empty()) return true;
  showInformation(QStringLiteral("没有可操作的号码！"));
  return false;
}

bool Tfhmain::movesHeld() const { return holds_.isHeld(ListSide::Source) || holds_.isHeld(ListSide::Target); }

template <class Dialog>
void Tfhmain::openMoveDialog(std::uint8_t direction) {
  setMoveDirection(direction);
  if (!HasNumbersToMove()) return;
  (new Dialog(this, NumberMode_))->show();
}

void Tfhmain::spSkinSpeedButton1Click() { openMoveDialog<Tfrmselval>(0); }
void Tfhmain::spSkinSpeedButton2Click() { openMoveDialog<Tfrmselval>(1); }
void Tfhmain::spSkinSpeedButton4Click() { openMoveDialog<Tfrmselzh>(0); }
void Tfhmain::spSkinSpeedButton3Click() { openMoveDialog<Tfrmselzh>(1); }
void Tfhmain::spSkinSpeedButton5Click() { openCarrierDialog(0); }
void Tfhmain::spSkinSpeedButton6Click() { openCarrierDialog(1); }

void Tfhmain::openCarrierDialog(std::uint8_t direction) {
  if (NumberMode_ == NumberMode::Mobile) openMoveDialog<Tfrmsellx>(direction);
  else openMoveDialog<Tfrmselghl>(direction);
}

void Tfhmain::StartDigitMaskSelection(std::vector<std::string> cells) {
  startSelection([cells = std::move(cells)](NumberList& from, NumberList& to, ProgressSink* p, const StopFlag* stop) {
    return selectByMaskCells(from, to, cells, p, stop);
  });
}

void Tfhmain::StartPatternSelection(PatternCriteria criteria) {
  startSelection([criteria = std::move(criteria)](NumberList& from, NumberList& to, ProgressSink* p,
                                                  const StopFlag* stop) {
    return selectByPattern(from, to, criteria, p, stop);
  });
}

void Tfhmain::StartCarrierSelection(std::uint8_t kind, std::string low, std::string high) {
  if (kind == 3) {
    startSelection([low = std::move(low), high = std::move(high)](NumberList& from, NumberList& to, ProgressSink* p,
                                                                  const StopFlag* stop) {
      return selectByRange(from, to, low, high, p, stop);
    });
    return;
  }
  const std::string& setting = kind == 0 ? prefixes_.ydhm : kind == 1 ? prefixes_.lthm : prefixes_.dxhm;
  startSelection([items = ReadPrefixItems(setting)](NumberList& from, NumberList& to, ProgressSink* p,
                                                    const StopFlag* stop) {
    return selectByPrefixes(from, to, items, p, stop);
  });
}

void Tfhmain::startSelection(std::function<SelectionResult(NumberList&, NumberList&, ProgressSink*, const StopFlag*)> select) {
  // Both lists are the worker's until its completion has run; the dialogs' OK is off meanwhile.
  if (movesHeld() || closing_.load()) return;
  NumberList* from = MoveDirection == 1 ? &SourceNumbers : &TargetNumbers;  // read now, at OK
  NumberList* to = MoveDirection == 1 ? &TargetNumbers : &SourceNumbers;
  auto result = std::make_shared<SelectionResult>();
  tasks_.run(
      [this, from, to, result, select = std::move(select)](const StopFlag& stop) {
        PostedProgress progress(this);
        *result = select(*from, *to, &progress, &stop);
      },
      [this, result, holdSource = holds_.hold(ListSide::Source),
       holdTarget = holds_.hold(ListSide::Target)](const std::string& thrown) {
        gauge_->end();  // also after a run that ended early and posted no done
        holdSource->release();
        holdTarget->release();
        if (result->error.empty()) result->error = thrown;
        SelectionDone(*result);
      });
}

void Tfhmain::SelectionDone(const SelectionResult& result) {
  if (!result.error.empty()) {
    // The numbers moved before the failure are in the other list already: show both as they are.
    RefreshSourceView();
    RefreshTargetView();
    showInformation(qtext(WorkFailureText("挑选未完成", result.error)) +
                    QStringLiteral("\n已移动%1个号码，其余号码仍在原列表中。").arg(result.moved));
    return;
  }
  if (result.hasResult) {
    RefreshSourceView();
    RefreshTargetView();
    return;
  }
  showInformation(QStringLiteral("没有符合条件的号码"));
}

void Tfhmain::moveAll(std::uint8_t direction) {
  setMoveDirection(direction);
  if (movesHeld() || !HasNumbersToMove()) return;
  const ListSide emptied = direction == 1 ? ListSide::Source : ListSide::Target;
  bool done = false;
  {
    auto holdSource = holds_.hold(ListSide::Source);
    auto holdTarget = holds_.hold(ListSide::Target);
    done = runGuarded("移动号码失败", [&] {
      AppendEntries(list(emptied), list(emptied == ListSide::Source ? ListSide::Target : ListSide::Source));
    });
  }
  // A failed append added nothing; one that stopped part-way because the window closes is
  // left so: nothing is cleared.
  if (!done || closing_.load()) return;
  clearList(emptied);
  refresh(emptied == ListSide::Source ? ListSide::Target : ListSide::Source);
}

void Tfhmain::spSkinSpeedButton7Click() { moveAll(0); }
void Tfhmain::spSkinSpeedButton8Click() { moveAll(1); }

}  // namespace vornix
