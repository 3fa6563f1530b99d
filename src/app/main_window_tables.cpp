// Messy numbers and tables: "规范号码格式" on either list, a CSV table or XLSX sheet taken into
// the source list through "导入表格", and "导出为表格" of the list chosen for export.

#include "app/file_chooser.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "app/table_dialogs.h"
#include "common/failure_text.h"
#include "normalize/normalize_list.h"
#include "tables/table_export.h"

namespace vornix {
namespace {

//! What a normalisation did, with the entries it could not read (copied while the list is held).
struct NormalizeReport {
  std::size_t rewritten = 0;
  NumberList unreadable;
};

}  // namespace

bool Tfhmain::normalizeNumbers(ListSide side) {
  if (list(side).empty()) return false;
  NumberList* numbers = &list(side);
  return runOnLists({.name = "规范号码格式", .changes = {side}, .gauge = GaugeShows::Count},
                    [numbers](const WorkControl& control) -> Result<NormalizeReport> {
                      Result<ListNormalization> done = normalizeList(*numbers, control);
                      if (!done) return done.failure();  // the list is as it was
                      NormalizeReport report;
                      report.rewritten = done.value().rewritten;
                      for (const NormalizeRejection& r : done.value().rejected) report.unreadable.append((*numbers)[r.index]);
                      return report;
                    },
                    [this, side](NormalizeReport& report) {
                      refresh(side);
                      (new Tfrmnormalized(this, report.rewritten, std::move(report.unreadable)))->show();
                    });
}

bool Tfhmain::openIfTable(const QString& path, std::shared_ptr<ListHold> continues, std::function<void()> next) {
  const std::string file = nativePath(path);
  const Result<TableKind> kind = detectTableKind(file);
  // A file that cannot be read goes the way of a number file, whose import tells why.
  if (!kind || kind.value() == TableKind::NotATable) return false;
  TableSource source{file, kind.value(), 0, {}};
  Result<TablePreview> preview = previewTable(source);
  if (!preview) {
    showInformation(qtext(fileReadFailureText("导入文件失败", file, preview.failure())));
    return true;  // told: a drop ends with it
  }
  (new Tfrmimporttable(this, std::move(source), std::move(preview.value()), std::move(continues), std::move(next)))
      ->show();
  return true;
}

bool Tfhmain::importTable(TableImportRequest request, std::shared_ptr<ListHold> continues,
                          std::function<void()> loaded) {
  const std::string file = request.source.path;
  const bool normalized = request.normalize;
  return runOnLists(
      {.name = "导入文件", .changes = {ListSide::Source}, .gauge = GaugeShows::Count, .file = file,
       .continues = std::move(continues)},
      [request = std::move(request)](const WorkControl& control) { return importTableColumn(request, control); },
      [this, normalized, loaded = std::move(loaded)](TableImport& imported) {
        const std::size_t count = imported.numbers.size();
        if (SourceNumbers.empty()) SourceNumbers.swap(imported.numbers);
        else SourceNumbers.append(imported.numbers);  // all or nothing
        RefreshSourceView();
        if (normalized)
          showInformation(QStringLiteral("已导入%1个号码，%2个号码无法识别（保留原样）").arg(count).arg(imported.rejected.size()));
        else
          showInformation(QStringLiteral("已导入%1个号码").arg(count));
        if (loaded) loaded();
      });
}

void Tfhmain::exportTable() {
  const ListSide side = exportSide();
  if (holds_.isHeld(side) || loop_.closing() || !hasNumbersToSave(side)) return;
  const QString chosen = chooseSaveFile(this, SaveKind::Table, tableFileFilter(), QStringLiteral("xlsx"), true);
  if (chosen.isEmpty() || holds_.isHeld(side) || loop_.closing() || !hasNumbersToSave(side)) return;
  const std::string path = nativePath(chosen);
  auto classifier =
      std::make_shared<const Classifier>(prefixTextsOf(prefixes_), NumberMode_, areas_.get(), segmentMap_.snapshot());
  const NumberList* numbers = &list(side);
  // A copy out, like "复制": the list only is read and keeps every entry.
  runOnLists({.name = "导出为表格", .reads = {side}, .gauge = GaugeShows::Count,
              .failureText = [](const Error& error) { return workFailureText("导出失败", error, "文件无法写入"); }},
             [numbers, classifier, path](const WorkControl& control) {
               return exportClassifiedTable(*numbers, *classifier, path, tableFormatOf(path), {}, control);
             },
             [this] { showInformation(QStringLiteral("导出成功！")); });
}

}  // namespace vornix
