// The six exports: which list, the check that it holds something, their dialogs, the save
// dialog, and the export itself on a worker while the list is held. A successful export leaves
// in the list only what went into no file; a failed one leaves the list as it was.

#include <QRadioButton>

#include "app/background_task.h"
#include "app/export_dialogs.h"
#include "app/file_chooser.h"
#include "app/gauge.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "classify/classification.h"
#include "common/failure_text.h"
#include "common/messages.h"
#include "export/export.h"

namespace vornix {
namespace {

ExportRequest exportOf(ExportKind kind) {
  ExportRequest request;
  request.kind = kind;
  return request;
}

//! What a stopped export says: the files it wrote before it stopped, which stay.
std::string exportStoppedText(const std::vector<std::string>& written) {
  std::string text = written.empty() ? "导出已停止，没有写入文件。" : "导出已停止，已写入的文件：";
  for (const std::string& file : written) text += "\n" + file;
  return text + "\n列表中的号码未被清除。";
}

}  // namespace

ListSide Tfhmain::exportSide() const { return chksrc->isChecked() ? ListSide::Source : ListSide::Target; }

bool Tfhmain::HasNumbersToExport() { return hasNumbersToSave(exportSide()); }

bool Tfhmain::hasNumbersToSave(ListSide side) {
  if (!list(side).empty()) return true;
  showInformation(QStringLiteral("没有可保存的号码！"));
  return false;
}

void Tfhmain::holdWithExportList(QWidget* control) {
  holds_.addFollowingControl([this] { return exportSide(); }, control);
}

void Tfhmain::exportListChosen() {
  holds_.reapply();
  updateToolTips();
}

void Tfhmain::spSkinButton10Click() {
  if (HasNumbersToExport()) runExport(exportOf(ExportKind::All));
}

void Tfhmain::btnfpClick() {
  if (HasNumbersToExport()) (new Tfrmselpara(this))->show();
}

void Tfhmain::spSkinButton34Click() {
  if (!HasNumbersToExport()) return;
  if (!selpre_) selpre_ = new Tfrmselpre(this);
  selpre_->show();
  selpre_->raise();
  selpre_->activateWindow();
}

void Tfhmain::spSkinButton35Click() {
  if (HasNumbersToExport()) runExport(exportOf(ExportKind::RepeatCount));
}

void Tfhmain::spSkinButton36Click() {
  if (HasNumbersToExport()) (new Tfrmselarea(this))->show();
}

void Tfhmain::btnyyClick() {
  if (HasNumbersToExport()) runExport(exportOf(ExportKind::Carrier));
}

void Tfhmain::ExportInBatches(std::int64_t batchSize) {
  ExportRequest request = exportOf(ExportKind::Batches);
  request.batchSize = batchSize;
  runExport(std::move(request));
}

void Tfhmain::ExportByPrefix(std::int32_t prefixLength) {
  ExportRequest request = exportOf(ExportKind::Prefix);
  request.prefixLength = prefixLength;
  runExport(std::move(request));
}

void Tfhmain::ExportByRegion(RegionUnit unit) {
  ExportRequest request = exportOf(ExportKind::Region);
  request.regionUnit = unit;
  runExport(std::move(request));
}

void Tfhmain::runExport(ExportRequest request) {
  const ListSide side = exportSide();  // read again now that the export starts
  if (holds_.isHeld(side) || loop_.closing()) return;
  // The list may have emptied while the export's dialog was open, or while the save dialog was.
  if (!hasNumbersToSave(side)) return;
  // Hundreds of thousands of files are seldom what was meant: asked before the name is chosen.
  if (const std::optional<std::size_t> files = exportFileCount(list(side), request); files && *files > kManyExportFiles)
    if (ShowSkinMessage(manyExportFilesQuestion(*files), "提示", MessageKind::Question) != kMessageOk) return;
  const QString chosen = chooseSaveFile(this, SaveKind::Export, numberFileFilter(), QStringLiteral("txt"), false);
  if (chosen.isEmpty() || holds_.isHeld(side) || loop_.closing() || !hasNumbersToSave(side)) return;
  request.chosenName = nativePath(chosen);
  // Grouping by region names mobile numbers by the segment map as loaded at this moment.
  auto classifier =
      std::make_shared<const Classifier>(prefixTextsOf(prefixes_), NumberMode_, areas_.get(), segmentMap_.snapshot());
  const NumberList* numbers = &list(side);
  const GaugeShows gauge = exportReportsProgress(request.kind) ? GaugeShows::Count : GaugeShows::Busy;
  auto written = std::make_shared<std::vector<std::string>>();  // by a stopped export
  runOnLists(
      {.name = "导出", .changes = {side}, .gauge = gauge,
       // The files already written stay; the list keeps every entry.
       .failureText =
           [](const Error& error) {
             return workFailureText("导出失败", error, "文件无法写入") + "\n列表中的号码未被清除。";
           },
       .stoppable = true,
       .stoppedText = [written] { return exportStoppedText(*written); },
       .keeps = UndoKeeps::SetAside},
      [numbers, request = std::move(request), classifier, written](const WorkControl& control) -> Result<NumberList> {
        DiskExportWriter writer;
        Result<ExportOutcome> exported = vornix::runExport(*numbers, request, *classifier, writer, control);
        if (!exported && exported.reached()) *written = exported.reached()->files;
        if (!exported) return exported.failure();
        return std::move(exported.value().remaining);
      },
      [this, side](NumberList& remaining) {
        const std::size_t left = remaining.size();
        list(side).swap(remaining);
        setAside(side, std::move(remaining));  // the files stay written; undo gives the list back
        refresh(side);
        if (left == 0) showInformation(QStringLiteral("导出成功！"));
        else showInformation(QStringLiteral("导出成功！\n有%1个号码未写入任何文件，仍保留在列表中。").arg(left));
      });
}

}  // namespace vornix
