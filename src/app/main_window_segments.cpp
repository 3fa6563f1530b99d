// Numbers from segments: the mobile segment picker, the typed segment entry, the landline
// picker, the region tree they show, and the generation that fills the source list.

#include <QTreeWidget>

#include "app/background_task.h"
#include "app/gauge.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "app/segment_entry.h"
#include "app/segment_picker.h"
#include "classify/area_unit.h"
#include "classify/classification.h"
#include "segments/generation.h"

namespace vornix {
namespace {

//! Segments between two progress posts of a generation.
constexpr std::size_t kGenerationProgressStep = 100;

}  // namespace

void Tfhmain::FillRegionTree(QTreeWidget* tree) const {
  if (!areas_) return;
  for (const AreaProvince& province : areas_->provinces()) {
    auto* node = new QTreeWidgetItem(tree, QStringList{qtext(province.Province)});
    for (const std::string& city : province.Cities) new QTreeWidgetItem(node, QStringList{qtext(city)});
  }
}

void Tfhmain::spSkinButton14Click() {
  if (!selmob_) {
    selmob_ = new Tfselmob(this);
    FillRegionTree(selmob_->tree());
  }
  selmob_->setManager(dataManager_.get());
  selmob_->show();
  selmob_->raise();
  selmob_->activateWindow();
}

void Tfhmain::spSkinButton3Click() { (new Tfrminput(this))->show(); }

void Tfhmain::spSkinButton7Click() {
  if (!selput_) {
    selput_ = new Tfselput(this);
    FillRegionTree(selput_->tree());
  }
  selput_->show();
  selput_->raise();
  selput_->activateWindow();
}

SegmentCheck Tfhmain::checkTypedSegment(std::string_view segment) const {
  const Classifier classifier(prefixTextsOf(prefixes_), NumberMode_, areas_.get(), nullptr);
  return CheckTypedSegment(segment, NumberMode_, classifier);
}

void Tfhmain::holdWithSourceList(QWidget* control) { holds_.addControl(ListSide::Source, control); }

bool Tfhmain::insertSegments(std::vector<std::string> segments) {
  if (segments.empty() || holds_.isHeld(ListSide::Source) || closing_.load()) return false;
  // Built aside on a worker, the list held meanwhile: a thousand segments are ten million
  // numbers, and the window keeps answering while they are made.
  auto generated = std::make_shared<NumberList>();
  auto complete = std::make_shared<bool>(false);
  tasks_.run(
      [this, generated, complete, segments = std::move(segments)](const StopFlag& stop) {
        PostedProgress progress(this);
        progress.start(static_cast<std::int64_t>(segments.size()));
        generated->reserve(segments.size() * kNumbersPerSegment);
        for (std::size_t i = 0; i < segments.size(); ++i) {
          if (stop.load(std::memory_order_relaxed)) return;
          if (i % kGenerationProgressStep == 0) progress.position(static_cast<std::int64_t>(i + 1));
          AppendSegmentNumbers(*generated, segments[i]);
        }
        progress.done();
        *complete = true;
      },
      [this, generated, complete, hold = holds_.hold(ListSide::Source)](const std::string& thrown) {
        gauge_->end();
        hold->release();
        if (reportFailure("生成号码失败", thrown)) return;  // the old entries stay
        if (!*complete) return;  // stopped: the window is closing
        SourceNumbers.swap(*generated);  // the old entries are gone, as the picker says
        RefreshSourceView();
      });
  return true;
}

}  // namespace vornix
