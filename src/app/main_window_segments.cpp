// Numbers from segments: the mobile segment picker, the typed segment entry, the landline
// picker, the region tree they show, and the generation that fills the source list.

#include <QTreeWidget>

#include "app/main_window.h"
#include "app/qt_text.h"
#include "app/segment_entry.h"
#include "app/segment_picker.h"
#include "classify/area_unit.h"
#include "classify/classification.h"
#include "segments/generation.h"

namespace vornix {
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
  return vornix::checkTypedSegment(segment, NumberMode_, classifier);
}

void Tfhmain::holdWithSourceList(QWidget* control) { holds_.addControl(ListSide::Source, control); }

bool Tfhmain::insertSegments(std::vector<std::string> segments) {
  if (segments.empty()) return false;
  // Built aside on a worker, the list held meanwhile: a thousand segments are ten million
  // numbers, and the window keeps answering while they are made.
  return runOnLists(
      {.name = "生成号码", .changes = {ListSide::Source}, .gauge = GaugeShows::Count, .stoppable = true,
       .keeps = UndoKeeps::SetAside},
      [segments = std::move(segments)](const WorkControl& control) { return generateSegmentNumbers(segments, control); },
      [this](NumberList& generated) {
        SourceNumbers.swap(generated);  // the old entries go, as the picker says; undo gives them back
        setAside(ListSide::Source, std::move(generated));
        RefreshSourceView();
      });
}

}  // namespace vornix
