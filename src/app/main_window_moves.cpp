// Moving numbers between the two lists: the move bar's eight buttons, the check that there is
// something to move, the starters of the three selections and their completion, moving all.

#include <functional>
#include <utility>

#include "app/main_window.h"
#include "app/move_dialogs.h"
#include "app/qt_text.h"
#include "classify/prefix_items.h"
#include "lists/list_append.h"
#include "lists/list_select.h"

namespace vornix {

void Tfhmain::setMoveDirection(MoveWay direction) { MoveDirection = direction; }

bool Tfhmain::HasNumbersToMove() {
  const NumberList& from = MoveDirection == MoveWay::TargetToSource ? TargetNumbers : SourceNumbers;
  if (!from.empty()) return true;
  showInformation(QStringLiteral("没有可操作的号码！"));
  return false;
}

bool Tfhmain::movesHeld() const { return holds_.isHeld(ListSide::Source) || holds_.isHeld(ListSide::Target); }

template <class Dialog>
void Tfhmain::openMoveDialog(MoveWay direction) {
  setMoveDirection(direction);
  if (!HasNumbersToMove()) return;
  (new Dialog(this, NumberMode_))->show();
}

void Tfhmain::spSkinSpeedButton1Click() { openMoveDialog<Tfrmselval>(MoveWay::TargetToSource); }
void Tfhmain::spSkinSpeedButton2Click() { openMoveDialog<Tfrmselval>(MoveWay::SourceToTarget); }
void Tfhmain::spSkinSpeedButton4Click() { openMoveDialog<Tfrmselzh>(MoveWay::TargetToSource); }
void Tfhmain::spSkinSpeedButton3Click() { openMoveDialog<Tfrmselzh>(MoveWay::SourceToTarget); }
void Tfhmain::spSkinSpeedButton5Click() { openCarrierDialog(MoveWay::TargetToSource); }
void Tfhmain::spSkinSpeedButton6Click() { openCarrierDialog(MoveWay::SourceToTarget); }

void Tfhmain::openCarrierDialog(MoveWay direction) {
  if (NumberMode_ == NumberMode::Mobile) openMoveDialog<Tfrmsellx>(direction);
  else openMoveDialog<Tfrmselghl>(direction);
}

void Tfhmain::StartDigitMaskSelection(std::vector<std::string> cells) {
  startSelection([cells = std::move(cells)](NumberList& from, NumberList& to, const WorkControl& control) {
    return selectByMaskCells(from, to, cells, control);
  });
}

void Tfhmain::StartPatternSelection(PatternCriteria criteria) {
  startSelection([criteria = std::move(criteria)](NumberList& from, NumberList& to, const WorkControl& control) {
    return selectByPattern(from, to, criteria, PatternEngine::Scan, control);
  });
}

void Tfhmain::StartCarrierSelection(CarrierSelectionType type, std::string low, std::string high) {
  if (type == CarrierSelectionType::Range) {
    startSelection([low = std::move(low), high = std::move(high)](NumberList& from, NumberList& to,
                                                                  const WorkControl& control) {
      return selectByRange(from, to, low, high, control);
    });
    return;
  }
  const std::string& setting = type == CarrierSelectionType::ChinaMobile   ? prefixes_.ydhm
                               : type == CarrierSelectionType::ChinaUnicom ? prefixes_.lthm
                                                                           : prefixes_.dxhm;
  startSelection([items = readPrefixItems(setting)](NumberList& from, NumberList& to, const WorkControl& control) {
    return selectByPrefixes(from, to, items, control);
  });
}

void Tfhmain::startSelection(std::function<Result<Selection>(NumberList&, NumberList&, const WorkControl&)> select) {
  // Both lists are the worker's until its completion has run; the dialogs' OK is off meanwhile.
  const bool down = MoveDirection == MoveWay::SourceToTarget;  // read now, at OK
  NumberList* from = down ? &SourceNumbers : &TargetNumbers;
  NumberList* to = down ? &TargetNumbers : &SourceNumbers;
  auto moved = std::make_shared<std::size_t>(0);  // by a run that failed part-way
  runOnLists(
      {.name = "挑选号码", .changes = {ListSide::Source, ListSide::Target}, .gauge = GaugeShows::Count,
       .failureText = [moved](const Error& error) { return selectionFailedMessage(error, *moved); },
       // The numbers moved before the failure are in the other list already: both shown as they are.
       .failed =
           [this] {
             RefreshSourceView();
             RefreshTargetView();
           },
       .stoppable = true,
       .stopPutsBack = true},  // a stop gives both lists back, nothing moved
      [from, to, moved, select = std::move(select)](const WorkControl& control) {
        Result<Selection> selected = select(*from, *to, control);
        if (const Selection* reached = selected.reached()) *moved = reached->moved;
        return selected;
      },
      [this](Selection& result) { selectionDone(result); });
}

void Tfhmain::selectionDone(const Selection& result) {
  if (result.hasResult) {
    RefreshSourceView();
    RefreshTargetView();
    return;
  }
  showInformation(QStringLiteral("没有符合条件的号码"));
}

void Tfhmain::moveAll(MoveWay direction) {
  setMoveDirection(direction);
  if (movesHeld() || !HasNumbersToMove()) return;
  const ListSide emptied = direction == MoveWay::SourceToTarget ? ListSide::Source : ListSide::Target;
  const ListSide filled = emptied == ListSide::Source ? ListSide::Target : ListSide::Source;
  // A failed or stopped append added nothing, and nothing is cleared.
  // Undo cuts the appended entries off the filled list and gives the emptied one back.
  runOnLists({.name = "移动号码", .changes = {ListSide::Source, ListSide::Target}, .runs = RunOn::WindowThread,
              .gauge = GaugeShows::Count, .stoppable = true, .keeps = UndoKeeps::Length},
             [this, emptied, filled](const WorkControl& control) {
               return AppendEntries(list(emptied), list(filled), control);
             },
             [this, emptied, filled] {
               setAside(emptied, std::exchange(list(emptied), NumberList()));
               showCleared(emptied);
               refresh(filled);
             });
}

void Tfhmain::spSkinSpeedButton7Click() { moveAll(MoveWay::TargetToSource); }
void Tfhmain::spSkinSpeedButton8Click() { moveAll(MoveWay::SourceToTarget); }

}  // namespace vornix
