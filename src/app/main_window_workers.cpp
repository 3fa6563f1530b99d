// Sort, de-duplication and the number filter: background workers for the source list and for
// sorting, the window's own thread (with the gauge) for de-duplicating and filtering the target.

#include "app/file_chooser.h"
#include "app/list_workers.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "lists/list_ops.h"

namespace vornix {

// Both callbacks share one TWithList, so it outlasts the run and its side can still be read when
// the view is refreshed. The size the run returns is not used here.
void Tfhmain::sortList(ListSide side) {
  auto worker = std::make_shared<TWithList>(TWithList::Mode::Sort, side, list(side));
  runOnLists({.name = "号码排序", .changes = {side}, .gauge = GaugeShows::Busy, .stoppable = true},
             [worker](const WorkControl& control) { return worker->Execute(control); },
             // A failed sort leaves the list, and so its view, as they were.
             [this, worker](std::size_t) { refresh(worker->side); });
}

void Tfhmain::spSkinButton4Click() { sortList(ListSide::Source); }
void Tfhmain::spSkinButton27Click() { sortList(ListSide::Target); }

// The run returns how many entries it removed. That count reaches the second callback, which
// refreshes the view before the message appears, so the user reads it over the shortened list.
void Tfhmain::btnresetClick() {
  auto worker = std::make_shared<TWithList>(TWithList::Mode::RemoveDuplicates, ListSide::Source, SourceNumbers);
  runOnLists({.name = "消除重号", .changes = {ListSide::Source}, .gauge = GaugeShows::Count, .stoppable = true},
             [worker](const WorkControl& control) { return worker->Execute(control); },
             [this](std::size_t removed) {
               RefreshSourceView();
               showInformation(qtext(duplicatesRemovedMessage(removed)));
             });
}

// There is no worker object here: the callback runs on the window's thread and works on
// TargetNumbers itself, with the control passed on so that the run can be stopped.
void Tfhmain::spSkinButton31Click() {
  runOnLists({.name = "消除重号", .changes = {ListSide::Target}, .runs = RunOn::WindowThread, .gauge = GaugeShows::Count,
              .stoppable = true},
             [this](const WorkControl& control) {
               return removeTargetDuplicates(TargetNumbers, control);
             },
             [this](std::size_t removed) {
               RefreshTargetView();
               showInformation(qtext(duplicatesRemovedMessage(removed)));
             });
}

void Tfhmain::btnfilterClick() {
  // Asked before the chooser opens, so the user does not pick a file for a list that is already
  // held. A cancelled chooser gives an empty path and nothing starts.
  if (holds_.isHeld(ListSide::Source)) return;
  const QString path = chooseOpenFile();
  if (path.isEmpty()) return;
  auto worker = std::make_shared<TFilterList>(nativePath(path), SourceNumbers);
  runOnLists({.name = "滤除号码", .changes = {ListSide::Source}, .gauge = GaugeShows::Count, .file = worker->filePath,
              .stoppable = true, .stopPutsBack = true},
             [worker](const WorkControl& control) { return worker->Execute(control); },
             [this](std::size_t) { RefreshSourceView(); });
}

void Tfhmain::spSkinButton26Click() {
  if (holds_.isHeld(ListSide::Target)) return;
  const QString path = chooseOpenFile();
  if (path.isEmpty()) return;
  // The path is copied into the command and into the callback, so neither depends on this local
  // once the handler has returned.
  const std::string file = nativePath(path);
  runOnLists({.name = "滤除号码", .changes = {ListSide::Target}, .runs = RunOn::WindowThread,
              .gauge = GaugeShows::Count, .file = file, .stoppable = true, .stopPutsBack = true},
             [this, file](const WorkControl& control) {
               return filterTargetNumbers(TargetNumbers, file, control);
             },
             [this](std::size_t) { RefreshTargetView(); });  // a failure leaves the list as it was
}

}  // namespace vornix
