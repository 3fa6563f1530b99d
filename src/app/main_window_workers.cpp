// Sort, de-duplication and the number filter: background workers for the source list and for
// sorting, the window's own thread (with the gauge) for de-duplicating and filtering the target.

#include <QProgressBar>

#include "app/file_chooser.h"
#include "app/gauge.h"
#include "app/list_workers.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "lists/list_ops.h"

namespace vornix {

Tfhmain::GaugeProgress::GaugeProgress(Tfhmain& window) : window_(window) { ++window_.uiLoops_; }

Tfhmain::GaugeProgress::~GaugeProgress() {
  --window_.uiLoops_;
  window_.gauge_->end();
  window_.closeIfPending();
}

void Tfhmain::GaugeProgress::start(std::int64_t total) { window_.gauge_->begin(total); }

void Tfhmain::GaugeProgress::position(std::int64_t reached) {
  if (window_.closing_.load()) throw WindowClosing();  // ends the loop: the list work stops quietly
  if (!window_.gauge_->dueForRepaint()) return;
  window_.gauge_->setPosition(reached);
  if (!window_.letEventsRun()) throw WindowClosing();
}

void Tfhmain::GaugeProgress::done() { window_.gauge_->end(); }

void Tfhmain::GaugeProgress::wait() {
  if (!window_.letEventsRun()) throw WindowClosing();
}

void Tfhmain::sortList(ListSide side) {
  if (holds_.isHeld(side)) return;
  auto worker = std::make_shared<TWithList>(this, TWithList::kSort, static_cast<std::uint8_t>(side), list(side));
  tasks_.run([worker](const StopFlag& stop) { worker->Execute(stop); },
             [this, worker, hold = holds_.hold(side)](const std::string& thrown) {
               gauge_->setBusy(false);
               hold->release();
               // A failed sort leaves the list, and so its view, as they were.
               if (reportFailure("号码排序失败", thrown.empty() ? worker->error : thrown)) return;
               refresh(worker->side == 0 ? ListSide::Source : ListSide::Target);
             });
  gauge_->setBusy(true);
}

void Tfhmain::spSkinButton4Click() { sortList(ListSide::Source); }
void Tfhmain::spSkinButton27Click() { sortList(ListSide::Target); }

void Tfhmain::btnresetClick() {
  if (holds_.isHeld(ListSide::Source)) return;
  auto worker = std::make_shared<TWithList>(this, TWithList::kRemoveDuplicates, 0, SourceNumbers);
  tasks_.run([worker](const StopFlag& stop) { worker->Execute(stop); },
             [this, worker, hold = holds_.hold(ListSide::Source)](const std::string& thrown) {
               hold->release();
               if (reportFailure("消除重号失败", thrown.empty() ? worker->error : thrown)) return;
               RefreshSourceView();
               showInformation(qtext(duplicatesRemovedMessage(worker->removed)));
             });
}

void Tfhmain::spSkinButton31Click() {
  if (holds_.isHeld(ListSide::Target)) return;
  ListWorkResult result;
  {
    auto hold = holds_.hold(ListSide::Target);
    GaugeProgress gauge(*this);
    result = removeTargetDuplicates(TargetNumbers, &gauge, &closing_);
  }
  if (reportFailure("消除重号失败", result.error)) return;
  RefreshTargetView();
  showInformation(qtext(duplicatesRemovedMessage(result.removed)));
}

void Tfhmain::btnfilterClick() {
  if (holds_.isHeld(ListSide::Source)) return;
  const QString path = chooser_->openFile(this, numberFileFilter());
  if (path.isEmpty()) return;
  auto worker = std::make_shared<TFilterList>(this, nativePath(path), SourceNumbers);
  tasks_.run([worker](const StopFlag& stop) { worker->Execute(stop); },
             [this, worker, hold = holds_.hold(ListSide::Source)](const std::string& thrown) {
               hold->release();
               if (reportFailure("滤除号码失败", thrown.empty() ? worker->error : thrown, worker->filePath)) return;
               RefreshSourceView();
             });
}

void Tfhmain::spSkinButton26Click() {
  if (holds_.isHeld(ListSide::Target)) return;
  const QString path = chooser_->openFile(this, numberFileFilter());
  if (path.isEmpty()) return;
  const std::string file = nativePath(path);
  ListWorkResult result;
  {
    auto hold = holds_.hold(ListSide::Target);
    GaugeProgress gauge(*this);
    result = filterTargetNumbers(TargetNumbers, file, &gauge, &closing_);
  }
  if (reportFailure("滤除号码失败", result.error, file)) return;  // the list is as it was
  RefreshTargetView();
}

}  // namespace vornix
