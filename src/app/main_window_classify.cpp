// The region table, the segment database with its loader, and the two commands that remove
// entries that are not numbers of the current kind.

#include "app/main_window.h"
#include "app/qt_text.h"
#include "classify/area_unit.h"
#include "classify/classification.h"
#include "classify/removal.h"
#include "segments/data_manager.h"
#include "segments/load_mob.h"


namespace vornix {

Result<void> Tfhmain::createAreaUnit() {
  auto table = TAreaUnit::load(options_.appDir + kRegionFileName);
  if (!table) return table.failure();
  areas_ = std::make_unique<TAreaUnit>(std::move(table).value());
  return {};
}

Result<void> Tfhmain::createDataManager() {
  auto manager = TDataManager::Create(kDatabaseFileName, options_.appDir);
  if (!manager) return manager.failure();
  dataManager_ = std::move(manager).value();
  return {};
}

void Tfhmain::startSegmentLoader() {
  if (dataManager_) loader_ = std::make_unique<TLoadMob>(*dataManager_, segmentMap_);
}

void Tfhmain::waitForSegmentLoader() {
  if (loader_) loader_->wait();
}

void Tfhmain::removeNonNumbers(bool mobile) {
  if (holds_.isHeld(ListSide::Source)) return;
  auto classifier =
      std::make_shared<const Classifier>(prefixTextsOf(prefixes_), NumberMode_, areas_.get(), segmentMap_.snapshot());
  // Without prefixes (or area codes) no entry can be judged; removing them all would be a guess.
  if (mobile ? !classifier->canJudgeMobile() : !classifier->canJudgeLandline()) {
    showInformation(qtext(mobile ? kMobilePrefixesEmptyMessage : kRegionTableEmptyMessage));
    return;
  }
  runOnLists({.name = mobile ? "清除非手机号" : "滤除非固定号", .changes = {ListSide::Source},
              .runs = RunOn::WindowThread, .gauge = GaugeShows::Count, .stoppable = true, .stopPutsBack = true},
             [this, mobile, classifier](const WorkControl& control) {
               return mobile ? removeNonMobile(SourceNumbers, *classifier, control)
                             : removeNonLandline(SourceNumbers, *classifier, control);
             },
             [this, mobile](std::size_t removed) {
               RefreshSourceView();
               showInformation(qtext(mobile ? nonMobileRemovedMessage(removed) : nonLandlineRemovedMessage(removed)));
             });
}

void Tfhmain::spSkinButton17Click() { removeNonNumbers(true); }
void Tfhmain::spSkinButton24Click() { removeNonNumbers(false); }

}  // namespace vornix
